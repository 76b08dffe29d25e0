// The folder tree of the main window's left column: the mounted volumes and
// the home folder with their folders. Selecting a folder, by the user or by
// the program, opens it in the folder index window after a short pause, so
// that running through the tree with the keys does not load every folder on
// the way.
#pragma once

#include <QString>
#include <QTimer>
#include <QTreeView>
#include <functional>

class QFileSystemModel;

class QzXDriveView : public QTreeView
{
public:
    static constexpr int kOpenDelayMs = 500;
    static constexpr int kRefreshDelayMs = 1000;

    explicit QzXDriveView(QWidget* parent = nullptr);

    // Called with the selected folder once the selection has rested.
    void SetOpenFolderHandler(std::function<void(const QString&)> handler);
    // Selects and shows folder; a folder that does not exist gives its
    // nearest existing parent, else the home folder.
    void SelectFolder(const QString& folder);
    // The folder selected, empty when none.
    QString GetSelectedFolder() const;
    // Remembers folder (empty: the one selected) and selects it again after
    // the refresh pause; ignored while a refresh is waiting.
    void RequestRefresh(const QString& folder);

private:
    void SelectionRested();

    QFileSystemModel* model_;
    QTimer openTimer_;
    QTimer refreshTimer_;
    QString pendingRefresh_;
    std::function<void(const QString&)> openFolder_;
};
