// The dialog in which the user picks a folder: a tree of the file system's
// folders, optionally with the files of a chosen type shown in it (so the
// user sees which folder holds the pictures) and with a list of picture
// kinds below it. OK takes the selected folder (a selected file stands for
// its folder). For the purposes that want another folder than the starting
// one, OK is enabled only when the selection differs from it.
//
// Every folder picker of the program runs through QzRunFolderPicker, and it
// through one handler, as message boxes do: the dialog, or what a test
// installs to answer in the user's place.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QTreeView;

// Purposes: every caller passes kQzPickDestination. With 4 and 5 OK is
// allowed only for a folder other than the starting one; 6 answers the
// folder as it is, without the "/*.*" tail.
constexpr int kQzPickDestination = 2;
constexpr int kQzPickOtherFolder4 = 4;
constexpr int kQzPickOtherFolder5 = 5;
constexpr int kQzPickPlainFolder = 6;

struct QzFolderPickerRequest {
    QString title;
    QString caption;      // window caption; empty: the application's
    QString startFolder;  // selected at first
    int purpose = kQzPickDestination;
    // A list of kinds to choose from below the tree (empty: none), and the
    // one chosen at first.
    QStringList kinds;
    // Types of files shown in the tree: texts and their patterns
    // ("*.JPG;*.TIF", matched without regard to case); empty: folders only.
    QStringList filterTexts;
    QStringList filterPatterns;
    int filterIndex = 0;
    // Answers of the picker.
    QString chosen;
    int kind = 0;
};

// Answers true when the user chose a folder (request.chosen, and kind).
using QzFolderPickerHandler = std::function<bool(QzFolderPickerRequest&)>;
// Installs the handler and answers the one it replaces; empty: the dialog.
QzFolderPickerHandler QzSetFolderPickerHandler(QzFolderPickerHandler handler);
// Runs the picker through the handler, modal over the active window.
bool QzRunFolderPicker(QzFolderPickerRequest& request);

// True when OK may take folder in a picker started on start with purpose.
bool QzFolderPickerAccepts(const QString& start, const QString& folder, int purpose);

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
    QComboBox* FilterList() const { return m_filters; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    void UpdateOk();
    void ApplyFilter(int index);

    QzFolderPickerRequest m_request;
    QFileSystemModel* m_model;
    QTreeView* m_tree;
    QComboBox* m_kinds = nullptr;
    QComboBox* m_filters = nullptr;
    QDialogButtonBox* m_buttons;
    bool m_followStart = true;  // keep the starting folder in view
};
