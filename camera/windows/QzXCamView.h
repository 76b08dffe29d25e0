#pragma once
// The camera pane beside the folder tree: its root names the camera (its ID
// once a camera answered) and, for cameras with folders, the camera's
// folders hang below it. Every item keeps its camera path ("" the root,
// folder names joined by '\' below it). Choosing an item opens the camera
// index on it; choosing the root before any camera answered connects first.

#include <QString>
#include <QTreeView>

class QStandardItem;
class QStandardItemModel;
class QzXCameraTreeDoc;

class QzXCamView : public QTreeView
{
    Q_OBJECT
public:
    // The item data role that holds an item's camera path.
    static constexpr int kPathRole = Qt::UserRole + 1;

    explicit QzXCamView(QWidget* parent = nullptr);

    // The document the view opens locations through (not owned; null: none).
    void SetDocument(QzXCameraTreeDoc* document) { document_ = document; }
    QzXCameraTreeDoc* GetDocument() const { return document_; }

    // Rebuilds the tree from the camera; true when path was found and
    // selected (only cameras with folders have paths).
    bool BuildTree(const QString& path);
    // The root named again from the camera and the tree rebuilt.
    void Refresh() { BuildTree(QString()); }
    // Notes text (an item's label) as the folder to open and opens it once
    // control returns to the event loop; with skip-once set it only clears
    // the flag.
    virtual void SetPendingFolder(const QString& text);
    void SkipNextPendingFolder() { skipOnce_ = true; }

    // Adds the camera's folders below parent, walking each by its full path;
    // false when a camera call failed.
    bool AddFolderItems(QStandardItem* parent, const QString& path);
    // The item with that camera path, or null.
    QStandardItem* FindItemByPath(const QString& path) const;
    static QString GetItemPath(const QStandardItem* item);
    void DeleteChildren(QStandardItem* item);

    QStandardItem* RootItem() const;
    QStandardItemModel* Model() const { return model_; }
    const QString& GetCurrentFolder() const { return currentFolder_; }
    const QString& RootLabel() const { return rootLabel_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void OpenPendingFolder();
    // Connects when the program does not know the camera as connected;
    // false when that failed (reported).
    bool EnsureConnected();
    void Select(QStandardItem* item);
    QStandardItem* SelectedItem() const;

    QStandardItemModel* model_ = nullptr;
    QzXCameraTreeDoc* document_ = nullptr;
    QString rootLabel_;
    QString currentFolder_;
    bool skipOnce_ = false;
};
