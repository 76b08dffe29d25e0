// The dialog behind the folder pickers: a tree of the file system's folders,
// with the list of picture kinds below it for the convert command. OK takes
// the selected folder; for the purposes that want another folder than the
// starting one it is enabled only when the selection differs from it.
#pragma once

#include <QDialog>

#include "browser/QzFolderPicker.h"

class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QTreeView;

class QzCFolderPickerDialog : public QDialog
{
    Q_OBJECT
public:
    QzCFolderPickerDialog(const QzFolderPickerRequest& request, QWidget* parent);

    // The selected folder, empty when none.
    QString SelectedFolder() const;
    // Selects folder in the tree (and shows it).
    void SelectFolder(const QString& folder);
    // The kind chosen in the list (0 without the list).
    int Kind() const;

    QTreeView* Tree() const { return m_tree; }
    QComboBox* KindList() const { return m_kinds; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    void UpdateOk();

    QzFolderPickerRequest m_request;
    QFileSystemModel* m_model;
    QTreeView* m_tree;
    QComboBox* m_kinds = nullptr;
    bool m_followStart = true;  // keep the starting folder in view
    QDialogButtonBox* m_buttons;
};
