/*
 * Builds and runs the main window: two trees stacked on the left, the MDI area on the right, with
 * a tool bar and a status bar around them. Create moves the MDI area into the splitters, the first
 * show applies the stored pane sizes, and closing writes the sizes, the bars' state and the folder
 * index's place back to the profile. Commands are registered in the constructor, before the panes
 * and bars exist, so many methods test their pointers first. Idle passes refresh the check buttons
 * and the picture count.
 */
#include "app/frame/QzXVelmoraAppFrameWindow.h"

#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <map>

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
#include "platform/ui/QzMdiArrange.h"
#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzView.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

// What a drop on the workspace opens, through the application.
QzWorkspaceDropTarget::Hooks WorkspaceDropHooks(QWidget* frame) {
    // The hooks look the application up at each use but keep the frame pointer, so the drop target
    // must not call them after the frame is gone.
    QzWorkspaceDropTarget::Hooks hooks;
    hooks.openPath = [](const QString& path) {
        if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get()) app->OpenPath(path);
    };
    hooks.openFolder = [](const QString& folder, const QStringList& files) {
        QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
        if (!app) return;
        // The parts are taken relative to the dropped folder, so a hidden folder above it does not
        // count. After a drop of "/p/.q", "/p/.q/a.jpg" is opened and "/p/.q/.t/b.jpg" is not. A
        // path outside the folder begins with ".." and is left out too.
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
        // Without an application or a folder index document the drop does nothing.
        if (VelmoraDiskContactSheetDocument* index = app ? app->GetFolderIndexDocument() : nullptr)
            index->OpenSelected();
    };
    hooks.confirmManyFiles = [frame](int files) {
        QzMessageBoxRequest request;
        request.owner = frame;
        request.text = QzXApplication::LoadText(kIdsOpenManyFiles).arg(files);
        request.icon = QMessageBox::Question;
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        // Closing the box in another way than with Yes counts as a refusal.
        return QzMessageBox(request) == QMessageBox::Yes;
    };
    hooks.activateWorkspace = [frame] { frame->activateWindow(); };
    return hooks;
}

// A section of the program's profile.
class FrameProfile : public QzXProfile
{
public:
    // The section lies below the application's key. The application name is read at each
    // construction, so it has to be set before the first profile is made, or reading and writing
    // would use different keys.
    explicit FrameProfile(const char* section)
        : QzXProfile("Software", qzvelmora::kRegistryCompany,
                     QCoreApplication::applicationName().toUtf8().constData(), section, nullptr) {}
};

// The pictures of the buttons the style has none for, drawn at 16 x 16.
enum class DrawnIcon {
    // Marks a button that takes its picture from the style; CreateToolBar does not call
    // MakeDrawnIcon for it.
    kNone,
    kPan,
    kSelectRectangle,
    kSelectEllipse,
    kSelectPolygon,
    kSelectLasso,
    kSelectWand,
    kLargeThumbnails,
    kSmallThumbnails,
    kDetails,
};

// Buttons of one check group stay pressed until another of the group is.
enum class ButtonGroup { kNone, kTools, kViewModes };

// The tool bar's buttons: command, standard or drawn icon, text, group; a
// command of 0 is a separator.
struct ToolButton {
    // Also the id under which the button's command is sent and its state is asked for; with 0,
    // CreateToolBar reads none of the other fields.
    unsigned id;
    QStyle::StandardPixmap icon;
    DrawnIcon drawn;
    const char* text;
    ButtonGroup group;
};

// Fills the icon field where no standard picture is meant. The choice is made by the drawn field,
// so this value is not looked up in the style.
constexpr QStyle::StandardPixmap kDrawn = QStyle::SP_CustomBase;

// The bar shows the buttons in this order. A button's row needs either a standard icon with
// DrawnIcon::kNone, or kDrawn with one of the drawn pictures.
constexpr ToolButton kToolButtons[] = {
    {kIdFileOpen, QStyle::SP_DialogOpenButton, DrawnIcon::kNone, "Open", ButtonGroup::kNone},
    {kIdFileSave, QStyle::SP_DialogSaveButton, DrawnIcon::kNone, "Save", ButtonGroup::kNone},
    {kIdFilePrint, QStyle::SP_FileDialogDetailedView, DrawnIcon::kNone, "Print",
     ButtonGroup::kNone},
    {0, kDrawn, DrawnIcon::kNone, nullptr, ButtonGroup::kNone},
    {QzToolCmd::kPan, kDrawn, DrawnIcon::kPan, "Pan", ButtonGroup::kTools},
    {QzToolCmd::kSelectRectangle, kDrawn, DrawnIcon::kSelectRectangle, "Rectangle Selection",
     ButtonGroup::kTools},
    {QzToolCmd::kSelectEllipse, kDrawn, DrawnIcon::kSelectEllipse, "Ellipse Selection",
     ButtonGroup::kTools},
    {QzToolCmd::kSelectPolygon, kDrawn, DrawnIcon::kSelectPolygon, "Polygon Selection",
     ButtonGroup::kTools},
    {QzToolCmd::kSelectLasso, kDrawn, DrawnIcon::kSelectLasso, "Free-hand Selection",
     ButtonGroup::kTools},
    {QzToolCmd::kSelectWand, kDrawn, DrawnIcon::kSelectWand, "Magic Wand", ButtonGroup::kTools},
    {0, kDrawn, DrawnIcon::kNone, nullptr, ButtonGroup::kNone},
    {QzIndexCmd::kViewLarge, kDrawn, DrawnIcon::kLargeThumbnails, "Large Thumbnails",
     ButtonGroup::kViewModes},
    {QzIndexCmd::kViewSmall, kDrawn, DrawnIcon::kSmallThumbnails, "Small Thumbnails",
     ButtonGroup::kViewModes},
    {QzIndexCmd::kViewTable, kDrawn, DrawnIcon::kDetails, "Details", ButtonGroup::kViewModes},
    {0, kDrawn, DrawnIcon::kNone, nullptr, ButtonGroup::kNone},
    {qzvelmora::kCmdRefresh, QStyle::SP_BrowserReload, DrawnIcon::kNone, "Refresh",
     ButtonGroup::kNone},
    {qzvelmora::kCmdDownloadAll, QStyle::SP_ArrowDown, DrawnIcon::kNone, "Download All",
     ButtonGroup::kNone},
    {qzvelmora::kCmdCameraSettings, QStyle::SP_ComputerIcon, DrawnIcon::kNone, "Camera Settings",
     ButtonGroup::kNone},
    {qzvelmora::kCmdSlideShow, QStyle::SP_MediaPlay, DrawnIcon::kNone, "Slide Show",
     ButtonGroup::kNone},
    {0, kDrawn, DrawnIcon::kNone, nullptr, ButtonGroup::kNone},
    {qzvelmora::kCmdOptions, QStyle::SP_FileDialogInfoView, DrawnIcon::kNone, "Options",
     ButtonGroup::kNone},
    {qzvelmora::kCmdAppAbout, QStyle::SP_MessageBoxQuestion, DrawnIcon::kNone, "About",
     ButtonGroup::kNone},
};

// A drawn button picture: the selection tools' outlines dashed as the
// selection itself is, the view modes as what they show.
QIcon MakeDrawnIcon(DrawnIcon icon, const QColor& ink) {
    QPixmap picture(16, 16);
    // A new pixmap has undefined content, so it is cleared before the strokes are drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Only the curved outlines are smoothed; straight lines one pixel wide stay sharp at this size
    // without it.
    painter.setRenderHint(QPainter::Antialiasing,
                          icon == DrawnIcon::kSelectEllipse || icon == DrawnIcon::kSelectLasso);
    QPen dashed(ink, 1, Qt::DashLine);
    // The pattern counts in pen widths: at width 1, two pixels of ink and two of gap.
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    switch (icon) {
    case DrawnIcon::kNone:
        break;
    case DrawnIcon::kPan:
        // The pictures that are not outlines of a selection replace the dashed pen with a solid
        // one.
        painter.setPen(QPen(ink, 1.5));
        painter.drawLine(8, 1, 8, 15);
        painter.drawLine(1, 8, 15, 8);
        painter.drawPolyline(QPolygon({{5, 4}, {8, 1}, {11, 4}}));
        painter.drawPolyline(QPolygon({{5, 12}, {8, 15}, {11, 12}}));
        painter.drawPolyline(QPolygon({{4, 5}, {1, 8}, {4, 11}}));
        painter.drawPolyline(QPolygon({{12, 5}, {15, 8}, {12, 11}}));
        break;
    case DrawnIcon::kSelectRectangle:
        painter.drawRect(2, 3, 12, 10);
        break;
    case DrawnIcon::kSelectEllipse:
        painter.drawEllipse(QRectF(1.5, 3.5, 13, 9));
        break;
    case DrawnIcon::kSelectPolygon:
        painter.drawPolygon(QPolygon({{2, 13}, {5, 2}, {14, 5}, {10, 9}, {13, 14}}));
        break;
    case DrawnIcon::kSelectLasso: {
        // The path is left open: it starts at (3, 10) and ends at (7, 9), so the loop looks drawn
        // by hand.
        QPainterPath loop(QPointF(3, 10));
        loop.cubicTo(0, 2, 15, 0, 14, 7);
        loop.cubicTo(13, 13, 5, 14, 7, 9);
        painter.drawPath(loop);
        break;
    }
    case DrawnIcon::kSelectWand:
        painter.setPen(QPen(ink, 2));
        painter.drawLine(2, 14, 10, 6);
        painter.setPen(QPen(ink, 1));
        painter.drawLine(12, 1, 12, 7);
        painter.drawLine(9, 4, 15, 4);
        break;
    case DrawnIcon::kLargeThumbnails:
        // Squares of 5 pixels, 7 apart, start at 2 and 9 and so end at pixel 13, inside the 16.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(2 + column * 7, 2 + row * 7, 5, 5, ink);
        break;
    case DrawnIcon::kSmallThumbnails:
        // Squares of 3 pixels, 5 apart, start at 2, 7 and 12 and end at pixel 14.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                painter.fillRect(2 + column * 5, 2 + row * 5, 3, 3, ink);
        break;
    case DrawnIcon::kDetails:
        // Four rows at heights 3, 6, 9 and 12, with a small square for the picture and a bar for
        // its values.
        for (int row = 0; row < 4; ++row) {
            painter.fillRect(2, 3 + row * 3, 2, 2, ink);
            painter.fillRect(5, 3 + row * 3, 9, 2, ink);
        }
        break;
    }
    return QIcon(picture);
}

}  // namespace

QzXSplitWnd::QzXSplitWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    // By default a splitter lets the user drag a pane down to nothing, past its minimum size.
    setChildrenCollapsible(false);
}

// The frame's active view comes before the widget with the focus. The result is null when there is
// neither.
QWidget* QzXSplitWnd::GetActivePane() const {
    if (auto* frame = dynamic_cast<QzFrame*>(window()))
        if (QzView* view = frame->GetActiveView()) return view;
    return QApplication::focusWidget();
}

void QzXSplitWnd::wheelEvent(QWheelEvent* event) {
    QWidget* pane = GetActivePane();
    // The wheel works on the active pane, not on the one under the pointer. The cast also gives
    // null for a null pane, and the ignored event then goes on to the parent.
    auto* area = qobject_cast<QAbstractScrollArea*>(pane);
    if (!area) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    // One event moves the bar by a single step, however large its delta is.
    area->verticalScrollBar()->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

// The tree document is made from *cameraHost_, so the host has to be initialised first; members
// are initialised in the order of their declaration, not of this list.
QzXVelmoraAppFrameWindow::QzXVelmoraAppFrameWindow()
    : cameraHost_(std::make_unique<QzAppCameraWindowHost>()),
      cameraTreeDoc_(new QzXCameraTreeDoc(*cameraHost_, this)) {
    AddCommand(qzvelmora::kCmdViewToolBar, [this] { ToggleToolBar(); });
    AddUpdateCommandUI(qzvelmora::kCmdViewToolBar, [this](QzCmdUI* ui) {
        // The tool bar may not have been made yet when the state is asked for; the command then
        // shows unchecked.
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
    // The base makes the central widget that is taken out below, so it has to run first; when it
    // fails, no panes are made.
    if (!QzXAppFrameWindow::Create(resourceId)) return false;
    // The MDI area moves into the right pane, so that the index and picture
    // windows open beside the trees rather than under them.
    QWidget* mdi = takeCentralWidget();
    outer_ = new QzXSplitWnd(Qt::Horizontal, this);
    outer_->setObjectName(QStringLiteral("OuterSplitter"));
    inner_ = new QzXSplitWnd(Qt::Vertical, outer_);
    inner_->setObjectName(QStringLiteral("InnerSplitter"));
    container_ = new QzXViewContainer(outer_);
    // The area was taken out of the frame without being deleted, and the container now holds it.
    // Left in place, it would be deleted when setCentralWidget below replaces it.
    container_->SetClient(mdi);
    if (auto* area = qobject_cast<QMdiArea*>(mdi))
        workspace_ = new VelmoraMDIClientWnd(area, WorkspaceDropHooks(this));
    // A splitter takes in child widgets in the order they are made, so the drive tree is above the
    // camera tree. GetSplitSizes relies on this when it takes the first size as the row height.
    driveView_ = new QzXDriveView(inner_);
    camView_ = new QzXCamView(inner_);
    camView_->setObjectName(QStringLiteral("CameraTree"));
    for (QWidget* pane : {static_cast<QWidget*>(driveView_), static_cast<QWidget*>(camView_)})
        pane->setMinimumSize(kQzMinimumPaneSize, kQzMinimumPaneSize);
    inner_->setMinimumWidth(kQzMinimumPaneSize);
    outer_->addWidget(inner_);
    outer_->addWidget(container_);
    // The right pane takes the extra width when the window grows; the tree column, with stretch 0,
    // keeps its own.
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
    // Each check group shows which of its buttons is on: the tool in use
    // in the picture window, the index window's view mode. None is when the
    // window in front has no such choice.
    std::map<ButtonGroup, QActionGroup*> groups;
    // The colour is read once, so the drawn icons keep it if the palette changes later.
    const QColor ink = palette().color(QPalette::ButtonText);
    for (const ToolButton& button : kToolButtons) {
        if (button.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        auto* action =
            new QzCommandAction(button.id, this, QString::fromUtf8(button.text), toolBar_);
        action->setIcon(button.drawn == DrawnIcon::kNone ? style()->standardIcon(button.icon)
                                                         : MakeDrawnIcon(button.drawn, ink));
        if (button.group != ButtonGroup::kNone) {
            // A first look-up puts a null pointer into the map, and the reference lets the new
            // group be stored there for the later buttons of the same kind.
            QActionGroup*& group = groups[button.group];
            if (!group) {
                group = new QActionGroup(toolBar_);
                // At most one button is on, and none may be, which the plain exclusive policy does
                // not offer the user.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            action->setCheckable(true);
            group->addAction(action);
        }
        toolBar_->addAction(action);
    }
    FrameProfile profile(qzvelmora::kSectionConfiguration);
    // The bar is shown when the profile has no value for it.
    toolBar_->setVisible(profile.GetInt(qzvelmora::kValueToolBarRead, 1) != 0);
    return 0;
}

int QzXVelmoraAppFrameWindow::CreateStatusBar() {
    // Qt makes the status bar at the first call if there is none, which is why it is used
    // elsewhere without a null test.
    QStatusBar* bar = statusBar();
    bar->showMessage(QString());
    // The pane of string 44 (the picture count of the index in front).
    countPane_ = QzNewPlainLabel(QString(), bar);
    countPane_->setObjectName(QStringLiteral("StatusPane1"));
    countPane_->setMinimumWidth(200);
    // Kept beside the label because each idle pass starts again from this text.
    countText_ = QzXApplication::LoadText(kIdsStatusPane);
    countPane_->setText(countText_);
    // A permanent widget stays in view while temporary messages are shown.
    bar->addPermanentWidget(countPane_);
    FrameProfile profile(qzvelmora::kSectionConfiguration);
    bar->setVisible(profile.GetInt(qzvelmora::kValueStatusBar, 1) != 0);
    return 0;
}

// Both early returns leave the window open, since the base's OnClose is not reached, and they come
// before anything is written to the profile.
void QzXVelmoraAppFrameWindow::OnClose() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    if (app && !app->IsStartupFinished()) return;
    if (app && !app->SaveAllImageDocuments()) return;
    if (outer_ && inner_) {
        FrameProfile settings(qzvelmora::kSectionSettings);
        // Without an application the screen is written as 0 x 0, which QzSplitSizesFromProfile
        // accepts on every screen.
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
    // isHidden tells of the bar's own state; isVisible would also be false while the frame itself
    // is not on screen.
    configuration.WriteInt(qzvelmora::kValueToolBarWritten,
                           toolBar_ && !toolBar_->isHidden() ? 1 : 0);
    configuration.WriteInt(qzvelmora::kValueStatusBar, statusBar()->isHidden() ? 0 : 1);
    // Comes last, so that the panes, index window and bars were still there to be measured.
    QzXAppFrameWindow::OnClose();
}

QzSplitSizes QzXVelmoraAppFrameWindow::GetSplitSizes() const {
    QzSplitSizes sizes;
    // The first size belongs to the tree column, as the inner splitter is the outer one's first
    // pane. A splitter not made yet leaves its size at 0.
    if (outer_ && !outer_->sizes().isEmpty()) sizes.columnWidth = outer_->sizes().front();
    if (inner_ && !inner_->sizes().isEmpty()) sizes.rowHeight = inner_->sizes().front();
    return sizes;
}

void QzXVelmoraAppFrameWindow::ApplyStoredSplitSizes() {
    if (!outer_ || !inner_) return;
    QzXApplication* app = QzXApplication::Get();
    FrameProfile settings(qzvelmora::kSectionSettings);
    QzString stored;
    // The default "*" is not four numbers, so a profile without the value leads to the shares of
    // the client area.
    settings.GetString(stored, qzvelmora::kValueSplitInfo, QzString("*"));
    const QSize screen = app ? app->ScreenSize() : QSize(0, 0);
    const QzSplitSizes sizes =
        QzSplitSizesFromProfile(QString::fromUtf8(stored.GetText()), screen, outer_->size());
    const int total = outer_->width();
    // A column wider than the window leaves 1 rather than a negative size for the right pane, and
    // the splitter then scales both to the width it has. With 1000 in all and a column of 200, the
    // right pane gets 800.
    outer_->setSizes({sizes.columnWidth, std::max(total - sizes.columnWidth, 1)});
    // The inner splitter may have no height before its first layout; the outer one's height stands
    // in for it.
    const int height = inner_->height() > 0 ? inner_->height() : outer_->height();
    inner_->setSizes({sizes.rowHeight, std::max(height - sizes.rowHeight, 1)});
    // Later shows of the window keep the sizes the user has dragged since.
    splitApplied_ = true;
}

void QzXVelmoraAppFrameWindow::showEvent(QShowEvent* event) {
    QzXAppFrameWindow::showEvent(event);
    // The sizes are measured against the placed window, which only exists
    // once it is shown.
    if (!splitApplied_) ApplyStoredSplitSizes();
}

// Null asks for the last folder of the configuration, or for the samples folder when there is no
// configuration. An empty text is not null and is passed on to the tree as it is.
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

// Mode 0 is the drive tree and every other value the camera tree. The mode is kept even when the
// pane does not exist yet.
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
    // While the guard runs, a repeated request is answered with true without building the tree,
    // and its location is dropped.
    if (cameraGuard_) return true;
    // When no timer can be had, the guard stays off; otherwise nothing would clear it and later
    // requests would be refused for good.
    if (SetTimer(qzvelmora::kTimerCameraGuard, qzvelmora::kCameraGuardMs))
        cameraGuard_ = qzvelmora::kTimerCameraGuard;
    return camView_ ? camView_->BuildTree(location) : false;
}

void QzXVelmoraAppFrameWindow::OnDeviceChange(uintptr_t event, intptr_t data) {
    QzXAppFrameWindow::OnDeviceChange(event, data);
    // Passes the message on to the windows below the frame after the base has handled it.
    QzSendMessageToDescendants(this, kQzMsgDeviceChange, event, data);
}

void QzXVelmoraAppFrameWindow::OnTimer(int id) {
    if (id != qzvelmora::kTimerCameraGuard) return;
    // The timer would fire again by itself. Stopping it and clearing the guard together lets the
    // next RebuildCameraTree build and start a new wait.
    KillTimer(id);
    cameraGuard_ = 0;
}

void QzXVelmoraAppFrameWindow::RefreshDriveTree(const QString& folder) {
    if (driveView_) driveView_->RequestRefresh(folder);
}

void QzXVelmoraAppFrameWindow::SetPaneText(int pane, const QString& text) {
    if (pane == 1) {
        // Remembered as well as shown: the idle pass starts from countText_ and would otherwise
        // put the former text back. Before the status bar exists, only the member is set.
        countText_ = text;
        if (countPane_) countPane_->setText(text);
        return;
    }
    SetStatusText(pane, text);
}

void QzXVelmoraAppFrameWindow::OnIdleUpdateCmdUI() {
    QzXAppFrameWindow::OnIdleUpdateCmdUI();
    // Runs after the base's pass. A disabled button of a check group would otherwise go on showing
    // a choice the window in front does not have.
    if (toolBar_)
        for (QAction* action : toolBar_->actions())
            if (action->actionGroup() && !action->isEnabled()) action->setChecked(false);
    if (!countPane_) return;
    // The item stands in for the pane, so that the count can be updated like a command. It is
    // reset each time, so a text from an earlier update does not stay when nobody sets a new one.
    paneItem_.setText(countText_);
    QzCmdUI pane(kIdsStatusPane, &paneItem_);
    pane.DoUpdate(this, false);
    // The label is written only when the text differs, since this runs at each idle pass.
    if (countPane_->text() != paneItem_.text()) countPane_->setText(paneItem_.text());
}

QString QzXVelmoraAppFrameWindow::GetPaneText(int pane) const {
    // Reads the label rather than countText_, so the answer includes what an idle update put
    // there.
    if (pane == 1) return countPane_ ? countPane_->text() : QString();
    return statusBar()->currentMessage();
}

void QzXVelmoraAppFrameWindow::ToggleToolBar() {
    if (!toolBar_) return;
    // Goes by the bar's own hidden flag, so the switch is right even while the frame is not on
    // screen.
    toolBar_->setVisible(toolBar_->isHidden());
    update();
}

void QzXVelmoraAppFrameWindow::ToggleStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
}

void QzXVelmoraAppFrameWindow::CascadeWindows() {
    QzMdiArrange::Cascade(GetMDIClient());
    // Has to follow the arranging, which may show the other index window again.
    HideInactiveIndexWindow();
}

void QzXVelmoraAppFrameWindow::TileWindows() {
    // The Tile command tiles vertically: the windows side by side.
    QzMdiArrange::Tile(GetMDIClient(), true);
    HideInactiveIndexWindow();
}
