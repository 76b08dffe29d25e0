#include "app/frame/QzXVelmoraAppFrameWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/application/QzAppCameraWindowHost.h"
#include "app/application/QzVelmoraIds.h"
#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "app/windows/VelmoraMDIClientWnd.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "camera/windows/QzXCamView.h"
#include "camera/windows/QzXCameraSettings.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "framework/app/QzXProfile.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzPlainText.h"
#include "framework/windows/QzXViewContainer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzCommandIds.h"
#include "platform/ui/QzMdiArrange.h"
#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzView.h"
#include "resources/QzStringIds.h"

namespace {

// What a drop on the workspace opens, through the application.
QzWorkspaceDropTarget::Hooks WorkspaceDropHooks(QWidget* frame) {
    QzWorkspaceDropTarget::Hooks hooks;
    hooks.openPath = [](const QString& path) {
        if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get()) app->OpenPath(path);
    };
    hooks.openFolder = [](const QString& folder, const QStringList& files) {
        QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
        if (!app) return;
        const QDir top(folder);
        for (const QString& file : files) {
            // Hidden files and folders are the system's, not the user's pictures.
            const QStringList parts = top.relativeFilePath(file).split('/');
            if (std::none_of(parts.begin(), parts.end(),
                             [](const QString& part) { return part.startsWith('.'); }))
                app->OpenPath(file);
        }
    };
    hooks.openIndexSelection = [] {
        QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
        if (VelmoraDiskContactSheetDocument* index = app ? app->GetFolderIndexDocument() : nullptr)
            index->OpenSelected();
    };
    hooks.confirmManyFiles = [frame](int files) {
        QzMessageBoxRequest request;
        request.owner = frame;
        request.text = QzXApplication::LoadText(kIdsOpenManyFiles).arg(files);
        request.icon = QMessageBox::Question;
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        return QzMessageBox(request) == QMessageBox::Yes;
    };
    hooks.activateWorkspace = [frame] { frame->activateWindow(); };
    return hooks;
}

// A section of the program's profile.
class FrameProfile : public QzXProfile
{
public:
    explicit FrameProfile(const char* section)
        : QzXProfile("Software", qzvelmora::kRegistryCompany,
                     QCoreApplication::applicationName().toUtf8().constData(), section, nullptr) {}
};

// The tool bar's buttons: command, standard icon, text.
struct ToolButton {
    unsigned id;
    QStyle::StandardPixmap icon;
    const char* text;
};

constexpr ToolButton kToolButtons[] = {
    {kIdFileOpen, QStyle::SP_DialogOpenButton, "Open"},
    {kIdFileSave, QStyle::SP_DialogSaveButton, "Save"},
    {kIdFilePrint, QStyle::SP_FileDialogDetailedView, "Print"},
    {0, QStyle::SP_CustomBase, nullptr},
    {qzvelmora::kCmdRefresh, QStyle::SP_BrowserReload, "Refresh"},
    {qzvelmora::kCmdDownloadAll, QStyle::SP_ArrowDown, "Download All"},
    {qzvelmora::kCmdCameraSettings, QStyle::SP_ComputerIcon, "Camera Settings"},
    {qzvelmora::kCmdSlideShow, QStyle::SP_MediaPlay, "Slide Show"},
    {0, QStyle::SP_CustomBase, nullptr},
    {qzvelmora::kCmdOptions, QStyle::SP_FileDialogInfoView, "Options"},
    {qzvelmora::kCmdAppAbout, QStyle::SP_MessageBoxQuestion, "About"},
};

}  // namespace

QzXSplitWnd::QzXSplitWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setChildrenCollapsible(false);
}

QWidget* QzXSplitWnd::GetActivePane() const {
    if (auto* frame = dynamic_cast<QzFrame*>(window()))
        if (QzView* view = frame->GetActiveView()) return view;
    return QApplication::focusWidget();
}

void QzXSplitWnd::wheelEvent(QWheelEvent* event) {
    QWidget* pane = GetActivePane();
    auto* area = qobject_cast<QAbstractScrollArea*>(pane);
    if (!area) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    area->verticalScrollBar()->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

QzXVelmoraAppFrameWindow::QzXVelmoraAppFrameWindow()
    : cameraHost_(std::make_unique<QzAppCameraWindowHost>()),
      cameraTreeDoc_(new QzXCameraTreeDoc(*cameraHost_, this)) {
    AddCommand(qzvelmora::kCmdViewToolBar, [this] { ToggleToolBar(); });
    AddUpdateCommandUI(qzvelmora::kCmdViewToolBar, [this](QzCmdUI* ui) {
        ui->SetCheck(toolBar_ && toolBar_->isVisible() ? 1 : 0);
    });
    AddCommand(qzvelmora::kCmdViewStatusBar, [this] { ToggleStatusBar(); });
    AddUpdateCommandUI(qzvelmora::kCmdViewStatusBar,
                       [this](QzCmdUI* ui) { ui->SetCheck(statusBar()->isHidden() ? 0 : 1); });
    AddCommand(qzvelmora::kCmdWindowCascade, [this] { CascadeWindows(); });
    AddCommand(qzvelmora::kCmdWindowTileVert, [this] { TileWindows(); });
    AddCommand(qzvelmora::kCmdWindowNext, [this] { GetMDIClient()->activateNextSubWindow(); });
    AddCommand(qzvelmora::kCmdCameraSettings, [this] {
        QzXCameraSettings settings(*cameraHost_, this);
        settings.Run();
    });
    AddCommand(qzvelmora::kCmdWindowPrevious,
               [this] { GetMDIClient()->activatePreviousSubWindow(); });
}

QzXVelmoraAppFrameWindow::~QzXVelmoraAppFrameWindow() = default;

bool QzXVelmoraAppFrameWindow::Create(unsigned resourceId) {
    if (!QzXAppFrameWindow::Create(resourceId)) return false;
    // The MDI area moves into the right pane, so that the index and picture
    // windows open beside the trees rather than under them.
    QWidget* mdi = takeCentralWidget();
    outer_ = new QzXSplitWnd(Qt::Horizontal, this);
    outer_->setObjectName(QStringLiteral("OuterSplitter"));
    inner_ = new QzXSplitWnd(Qt::Vertical, outer_);
    inner_->setObjectName(QStringLiteral("InnerSplitter"));
    container_ = new QzXViewContainer(outer_);
    container_->SetClient(mdi);
    if (auto* area = qobject_cast<QMdiArea*>(mdi))
        workspace_ = new VelmoraMDIClientWnd(area, WorkspaceDropHooks(this));
    driveView_ = new QzXDriveView(inner_);
    camView_ = new QzXCamView(inner_);
    camView_->setObjectName(QStringLiteral("CameraTree"));
    for (QWidget* pane : {static_cast<QWidget*>(driveView_), static_cast<QWidget*>(camView_)})
        pane->setMinimumSize(kQzMinimumPaneSize, kQzMinimumPaneSize);
    inner_->setMinimumWidth(kQzMinimumPaneSize);
    outer_->addWidget(inner_);
    outer_->addWidget(container_);
    outer_->setStretchFactor(1, 1);
    setCentralWidget(outer_);
    driveView_->SetOpenFolderHandler([](const QString& folder) {
        if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
            app->ShowFolderInIndex(folder);
    });
    // Choosing in the camera tree opens the camera index through its document.
    camView_->SetDocument(cameraTreeDoc_);
    return true;
}

int QzXVelmoraAppFrameWindow::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Standard"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    for (const ToolButton& button : kToolButtons) {
        if (button.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        auto* action =
            new QzCommandAction(button.id, this, QString::fromUtf8(button.text), toolBar_);
        action->setIcon(style()->standardIcon(button.icon));
        toolBar_->addAction(action);
    }
    FrameProfile profile(qzvelmora::kSectionConfiguration);
    toolBar_->setVisible(profile.GetInt(qzvelmora::kValueToolBarRead, 1) != 0);
    return 0;
}

int QzXVelmoraAppFrameWindow::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->showMessage(QString());
    // The pane of string 44 (the picture count of the index in front).
    countPane_ = QzNewPlainLabel(QString(), bar);
    countPane_->setObjectName(QStringLiteral("StatusPane1"));
    countPane_->setMinimumWidth(200);
    countText_ = QzXApplication::LoadText(kIdsStatusPane);
    countPane_->setText(countText_);
    bar->addPermanentWidget(countPane_);
    FrameProfile profile(qzvelmora::kSectionConfiguration);
    bar->setVisible(profile.GetInt(qzvelmora::kValueStatusBar, 1) != 0);
    return 0;
}

void QzXVelmoraAppFrameWindow::OnClose() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    if (app && !app->IsStartupFinished()) return;
    if (app && !app->SaveAllImageDocuments()) return;
    if (outer_ && inner_) {
        FrameProfile settings(qzvelmora::kSectionSettings);
        const QSize screen = app ? app->ScreenSize() : QSize(0, 0);
        settings.WriteString(qzvelmora::kValueSplitInfo,
                             QzSplitInfoText(screen, GetSplitSizes()).toLatin1().constData());
    }
    // The folder index window's place, when it is the one shown (a hidden
    // index window's place is the other's).
    if (VelmoraDiskContactSheetDocument* index = app ? app->GetFolderIndexDocument() : nullptr)
        if (!index->GetViews().empty())
            if (auto* child = dynamic_cast<QzXVelmoraDocumentFrameWindow*>(
                    index->GetViews().front()->GetParentFrame());
                child && child->isVisible() && child->isEnabled()) {
                FrameProfile settings(qzvelmora::kSectionSettings);
                settings.WriteString(qzvelmora::kValueIndexPos,
                                     child->IndexPosText(app->ScreenSize()).toLatin1().constData());
            }
    FrameProfile configuration(qzvelmora::kSectionConfiguration);
    configuration.WriteInt(qzvelmora::kValueToolBarWritten,
                           toolBar_ && !toolBar_->isHidden() ? 1 : 0);
    configuration.WriteInt(qzvelmora::kValueStatusBar, statusBar()->isHidden() ? 0 : 1);
    QzXAppFrameWindow::OnClose();
}

QzSplitSizes QzXVelmoraAppFrameWindow::GetSplitSizes() const {
    QzSplitSizes sizes;
    if (outer_ && !outer_->sizes().isEmpty()) sizes.columnWidth = outer_->sizes().front();
    if (inner_ && !inner_->sizes().isEmpty()) sizes.rowHeight = inner_->sizes().front();
    return sizes;
}

void QzXVelmoraAppFrameWindow::ApplyStoredSplitSizes() {
    if (!outer_ || !inner_) return;
    QzXApplication* app = QzXApplication::Get();
    FrameProfile settings(qzvelmora::kSectionSettings);
    QzString stored;
    settings.GetString(stored, qzvelmora::kValueSplitInfo, QzString("*"));
    const QSize screen = app ? app->ScreenSize() : QSize(0, 0);
    const QzSplitSizes sizes =
        QzSplitSizesFromProfile(QString::fromUtf8(stored.GetText()), screen, outer_->size());
    const int total = outer_->width();
    outer_->setSizes({sizes.columnWidth, std::max(total - sizes.columnWidth, 1)});
    const int height = inner_->height() > 0 ? inner_->height() : outer_->height();
    inner_->setSizes({sizes.rowHeight, std::max(height - sizes.rowHeight, 1)});
    splitApplied_ = true;
}

void QzXVelmoraAppFrameWindow::showEvent(QShowEvent* event) {
    QzXAppFrameWindow::showEvent(event);
    // The sizes are measured against the placed window, which only exists
    // once it is shown.
    if (!splitApplied_) ApplyStoredSplitSizes();
}

void QzXVelmoraAppFrameWindow::SelectFolder(const QString* folder) {
    if (!driveView_) return;
    if (folder) {
        driveView_->SelectFolder(*folder);
        return;
    }
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    QzXVelmoraConfig* config = app ? app->GetConfig() : nullptr;
    const QzString last = config ? config->GetLastFolder() : QzXVelmoraConfig::SamplesFolder();
    driveView_->SelectFolder(QString::fromUtf8(last.GetText()));
}

void QzXVelmoraAppFrameWindow::ActivateTreePane(int mode) {
    treeMode_ = mode;
    QWidget* pane = mode == 0 ? static_cast<QWidget*>(driveView_) : camView_;
    if (pane) pane->setFocus();
}

void QzXVelmoraAppFrameWindow::HideInactiveIndexWindow() {
    // Only the index of the tree in front is shown; the other steps aside,
    // whatever arranged the windows (cascading, tiling) showed it again.
    if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get())
        app->HideIndexWindow(app->GetIndexMode() == 0 ? 0 : 1);
}

bool QzXVelmoraAppFrameWindow::RebuildCameraTree(const QString& location) {
    if (cameraGuard_) return true;
    if (SetTimer(qzvelmora::kTimerCameraGuard, qzvelmora::kCameraGuardMs))
        cameraGuard_ = qzvelmora::kTimerCameraGuard;
    return camView_ ? camView_->BuildTree(location) : false;
}

void QzXVelmoraAppFrameWindow::OnDeviceChange(uintptr_t event, intptr_t data) {
    QzXAppFrameWindow::OnDeviceChange(event, data);
    QzSendMessageToDescendants(this, kQzMsgDeviceChange, event, data);
}

void QzXVelmoraAppFrameWindow::OnTimer(int id) {
    if (id != qzvelmora::kTimerCameraGuard) return;
    KillTimer(id);
    cameraGuard_ = 0;
}

void QzXVelmoraAppFrameWindow::RefreshDriveTree(const QString& folder) {
    if (driveView_) driveView_->RequestRefresh(folder);
}

void QzXVelmoraAppFrameWindow::SetPaneText(int pane, const QString& text) {
    if (pane == 1) {
        countText_ = text;
        if (countPane_) countPane_->setText(text);
        return;
    }
    SetStatusText(pane, text);
}

void QzXVelmoraAppFrameWindow::OnIdleUpdateCmdUI() {
    QzXAppFrameWindow::OnIdleUpdateCmdUI();
    if (!countPane_) return;
    paneItem_.setText(countText_);
    QzCmdUI pane(kIdsStatusPane, &paneItem_);
    pane.DoUpdate(this, false);
    if (countPane_->text() != paneItem_.text()) countPane_->setText(paneItem_.text());
}

QString QzXVelmoraAppFrameWindow::GetPaneText(int pane) const {
    if (pane == 1) return countPane_ ? countPane_->text() : QString();
    return statusBar()->currentMessage();
}

void QzXVelmoraAppFrameWindow::ToggleToolBar() {
    if (!toolBar_) return;
    toolBar_->setVisible(toolBar_->isHidden());
    update();
}

void QzXVelmoraAppFrameWindow::ToggleStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
}

void QzXVelmoraAppFrameWindow::CascadeWindows() {
    QzMdiArrange::Cascade(GetMDIClient());
    HideInactiveIndexWindow();
}

void QzXVelmoraAppFrameWindow::TileWindows() {
    // The Tile command tiles vertically: the windows side by side.
    QzMdiArrange::Tile(GetMDIClient(), true);
    HideInactiveIndexWindow();
}
