#pragma once
// The camera pane beside the folder tree: its root names the camera (its ID
// once a camera answered) and, for cameras with folders, the camera's
// folders hang below it. Every item keeps its camera path ("" the root,
// folder names joined by '\' below it). Choosing an item opens the camera
// index on it; choosing the root before any camera answered connects first.
// Dragging an item out drags its pictures as files; files dropped on the
// root are sent into the camera.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTreeView>

class QMimeData;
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

    // The files of a drop the tree takes (local files only); empty for
    // anything else.
    static QStringList DroppedPaths(const QMimeData* data);

    // How close to the top or bottom edge a drag scrolls the tree.
    static constexpr int kScrollMargin = 10;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OpenPendingFolder();
    // Connects when the program does not know the camera as connected;
    // false when that failed (reported).
    bool EnsureConnected();
    // Drags the armed item's pictures out; its location when the camera
    // has folders, else the whole camera.
    void StartDragOut();
    void SetDropItem(QStandardItem* item);
    void Select(QStandardItem* item);
    QStandardItem* SelectedItem() const;

    QStandardItemModel* model_ = nullptr;
    QzXCameraTreeDoc* document_ = nullptr;
    QString rootLabel_;
    QString currentFolder_;
    bool skipOnce_ = false;

    // A drag out: armed by a press on an item while the camera is known as
    // connected.
    QPersistentModelIndex dragItem_;
    QPoint dragStart_;
    bool dragging_ = false;
    // The item a drop would land on, highlighted meanwhile.
    QPersistentModelIndex dropItem_;
};
