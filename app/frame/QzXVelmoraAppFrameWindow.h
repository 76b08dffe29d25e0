// The program's main window. Its client area is split in two columns: on the
// left the folder tree above the camera tree, on the right the area in which
// the index windows and picture windows open. It owns the tool bar and the
// status bar, keeps the sizes of the trees and whether the bars are shown in
// the profile, and runs the six-second guard that keeps camera refreshes
// apart.
#pragma once

#include <memory>

#include <QAction>
#include <QSplitter>
#include <QString>

#include "app/application/QzVelmoraIds.h"
#include "app/frame/QzSplitLayout.h"
#include "framework/windows/QzXFrameWindows.h"

class VelmoraMDIClientWnd;

class QzXCamView;
class QzXCameraTreeDoc;
class QzAppCameraWindowHost;
class QzXDriveView;
class QzXViewContainer;

// The splitter of both splits: the mouse wheel over the bar scrolls the
// active pane rather than doing nothing.
class QzXSplitWnd : public QSplitter
{
public:
    explicit QzXSplitWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    // The frame's active view, or else the widget with the keyboard focus.
    QWidget* GetActivePane() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class QzXVelmoraAppFrameWindow : public QzXAppFrameWindow
{
public:
    QzXVelmoraAppFrameWindow();
    ~QzXVelmoraAppFrameWindow() override;

    // The base's frame and bars, then the two splits with their panes. A
    // pane that cannot be made is left out; only the bars fail the frame.
    bool Create(unsigned resourceId) override;
    int CreateToolBar() override;
    int CreateStatusBar() override;
    // Every image document is asked first; then the trees' sizes and the
    // bars' states are kept and the base closes the frame.
    void OnClose() override;

    // The folder tree selects folder (null: the configuration's last folder).
    virtual void SelectFolder(const QString* folder);
    // 0 makes the folder tree the active pane, anything else the camera tree.
    virtual void ActivateTreePane(int mode);
    // Hides the index window of the tree that is not active.
    virtual void HideInactiveIndexWindow();

    QzXDriveView* GetDriveView() const { return driveView_; }
    QzXCamView* GetCamView() const { return camView_; }
    QzXViewContainer* GetViewContainer() const { return container_; }
    // The workspace: what is dropped on it opens.
    VelmoraMDIClientWnd* GetWorkspace() const { return workspace_; }
    QzXSplitWnd* GetOuterSplitter() const { return outer_; }
    QzXSplitWnd* GetInnerSplitter() const { return inner_; }
    int GetTreeMode() const { return treeMode_; }

    // While the guard runs: true and nothing else; else the guard starts and
    // the camera tree is built on location.
    bool RebuildCameraTree(const QString& location);
    // Non-zero while a camera refresh waits out the guard.
    int GetCameraGuard() const { return cameraGuard_; }
    // The guard's timer fired: it ends. Other timers are not the frame's.
    void OnTimer(int id) override;
    void RefreshDriveTree(const QString& folder);
    // Pane 0 is the message area, pane 1 the picture count of the index in
    // front.
    void SetPaneText(int pane, const QString& text);
    // Idle pass 0: the bars come up to date, and a check group whose
    // commands the window in front does not have shows none of its buttons
    // pressed; then pane 1 (the pane of id 44) asks the routing for its
    // text: a picture window in front shows its picture's size there, else
    // the pane keeps the index's picture count.
    void OnIdleUpdateCmdUI() override;
    QString GetPaneText(int pane) const;

    // Every window inside hears of the device change too, the trees
    // included (a camera or a card may have come or gone).
    void OnDeviceChange(uintptr_t event, intptr_t data) override;

    // The trees' sizes now.
    QzSplitSizes GetSplitSizes() const;
    // The sizes stored in the profile, or the defaults for the current size.
    void ApplyStoredSplitSizes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ToggleToolBar();
    void ToggleStatusBar();
    void CascadeWindows();
    void TileWindows();

    QzXSplitWnd* outer_ = nullptr;
    QzXSplitWnd* inner_ = nullptr;
    QzXDriveView* driveView_ = nullptr;
    std::unique_ptr<QzAppCameraWindowHost> cameraHost_;
    QzXCameraTreeDoc* cameraTreeDoc_ = nullptr;  // owned by the frame
    QzXCamView* camView_ = nullptr;
    QzXViewContainer* container_ = nullptr;
    VelmoraMDIClientWnd* workspace_ = nullptr;  // owned by the MDI area
    class QToolBar* toolBar_ = nullptr;
    class QLabel* countPane_ = nullptr;
    QString countText_;  // what the index last put in pane 1
    QAction paneItem_;   // pane 1's update item: a handler sets its text
    int treeMode_ = 0;
    int cameraGuard_ = 0;  // the guard's timer id while it runs
    bool splitApplied_ = false;
};
