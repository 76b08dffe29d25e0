// The program as its user meets it. The real application object starts as
// the program's entry starts it, with fresh settings, a folder of pictures
// (two of one panorama series, one with a sound clip), a movie, and a camera
// on the simulator holding pictures. Each window kind is brought to the
// front in the states a user puts it in, and its menu bar, the tool bar and
// the context menus of those states are walked:
// - every item must reach a handler on the window's routing;
// - every item must be enabled in some state where it applies;
// - every command the window answers must be offered by one of them;
// - the commands that open a dialog open it (the test closes it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/camera/QzCameraIndexDocument.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "camera/QzCameraConstants.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/windows/QzXImageView.h"
#include "media/dialogs/QzCreateMovieDlg.h"
#include "media/dialogs/QzPlayMovieDlg.h"
#include "media/dialogs/QzRecordDlg.h"
#include "panorama/PanoramaLibrary.h"
#include "panorama/dialogs/CPanoramaDlg.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzContextMenu.h"
#include "platform/ui/QzView.h"
#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

namespace menu_walk {

using Ids = std::set<unsigned>;

// These values key the tables below: kNotOffered excuses commands by kind and kToolBarServes says
// which buttons count for a kind. A new kind needs a place in KindName, in kEveryKind and in the
// rows that apply to it, or its walk reports those commands as faults.
enum class Kind { kMainFrame, kFolderIndex, kCameraIndex, kPicture };

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::kMainFrame:
        return "main window alone";
    case Kind::kFolderIndex:
        return "folder index";
    case Kind::kCameraIndex:
        return "camera index";
    case Kind::kPicture:
        return "picture window";
    }
    // Reached just for a value that names no enumerator. The switch has no default, so a compiler
    // that checks switches can point out a kind added without a name.
    return "";
}

// The program, its camera on the simulator's line and a printer set up.
class WalkedVelmoraApp : public QzXVelmoraApplication
{
public:
    // The host is kept by reference, so it must outlive the application. TearDown destroys the
    // application before it lets the base class take the simulator down.
    explicit WalkedVelmoraApp(QzCameraHost& host) : host_(host) {}
    QString serverName;
    // What ProbeDefaultPrinter answers. A state that clears it also calls SetPrinterCheckStale(),
    // so that the program asks again. No state sets it back, which is why the "no printer set up"
    // states stand last in their lists.
    bool printer = true;

    // SetUp must fill serverName before InitInstance, because the started program takes its server
    // name from here.
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    // The caller receives the new camera as a bare pointer. The only thing that differs from a
    // real connection is the host it talks through.
    QzXVelmoraCamera* CreateCamera() override { return new QzXVelmoraCamera(host_); }
    bool ProbeDefaultPrinter() const override { return printer; }

private:
    QzCameraHost& host_;
};

// Every dialog the program runs modally while it is alive: its type is
// noted and it is closed as Cancel closes it.
class DialogWatch
{
public:
    // A modal dialog blocks the code that opened it but runs its own event loop, and the timer
    // goes on firing in there. So a watch made before a command is triggered closes the dialog
    // from inside, and the trigger then returns.
    DialogWatch() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Close(); });
        timer_.start();
    }
    // Holds the typeid names of the most derived types, in the order the dialogs came up. Compare
    // them with type_info::name() of the exact class: a class derived from the expected one has
    // another name.
    std::vector<std::string> seen;

private:
    void Close() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // A dialog busy with its work (a panorama being joined) may stay up
        // after a first Cancel: it is asked again until it goes.
        if (modal != last_) seen.push_back(typeid(*modal).name());
        // Remembering the dialog keeps one that stays up for several ticks from being noted again.
        // The pointer turns null when its widget is destroyed, so a later dialog that happens to
        // get the same address still counts as a new one.
        last_ = modal;
        // A dialog is rejected so that its caller gets the Cancel result. A modal widget that is
        // no QDialog has no such result and is just closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer timer_;
    QPointer<QWidget> last_;
};

// One item as a window offered it.
struct Offered {
    // The id is the key for all checks; where is text for failure messages; enabled is the item's
    // state at the moment it was read. One id can appear several times, for instance from the menu
    // bar and from the tool bar.
    unsigned id;
    std::string where;
    bool enabled;
};

// The command items of menu and its sub-menus, each brought up to date as
// opening it would.
void CollectMenu(QMenu* menu, const std::string& path, std::vector<Offered>* out) {
    // Handlers tied to this signal may fill the menu or grey its items, so it has to be sent
    // before the actions are read. The menu itself is not put on screen.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        std::string text = action->text().toStdString();
        // Takes out the shortcut marks so that paths read plainly: "&File" becomes "File", and an
        // item in it gives "menu bar > File > ...".
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        // An entry that opens a sub-menu is no command of its own, so its items are collected with
        // the longer path and the entry itself is left out.
        if (action->menu()) {
            CollectMenu(action->menu(), path + " > " + text, out);
            continue;
        }
        // An id of 0 means the action carries no command number, and such entries are passed over.
        if (const unsigned id = QzCommandAction::IdOf(action))
            out->push_back({id, path + " > " + text, action->isEnabled()});
    }
}

// The ids come out in ascending order, as the set keeps them, so two failure messages are easy to
// compare.
std::string IdList(const Ids& ids) {
    std::ostringstream text;
    for (unsigned id : ids) text << id << ' ';
    return text.str();
}

// Commands a window kind answers but offers in none of its menus, on
// purpose, and why.
struct NotOffered {
    // A row excuses the command for the listed kinds and no others. The reason in why is for the
    // reader; no check uses it.
    unsigned id;
    std::set<Kind> kinds;
    const char* why;
};
// This set and the next must stay above kNotOffered. Objects of one source file are initialized in
// the order they are written, and the table copies both sets while it is built.
const std::set<Kind> kEveryKind = {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex,
                                   Kind::kPicture};
const std::set<Kind> kIndexKinds = {Kind::kFolderIndex, Kind::kCameraIndex};
// Walk looks here just for commands that a window answers and none of its menus offered. A row
// does not require the command to be answered or to be missing from the menus.
const NotOffered kNotOffered[] = {
    {qzvelmora::kCmdFileNewAlternate, kEveryKind, "File New under a second number"},
    {kIdAppAbout, kEveryKind, "the framework's plain about box; the program's About is its own"},
    {kIdWindowTileHorz, kEveryKind, "Qt tiles one way only: Tile is the program's own command"},
    {kIdFileClose, kIndexKinds, "the index windows stay open; Close is answered to keep them"},
    {kIdFileSave, kIndexKinds, "an index holds no file of its own to save"},
    {kIdFileSaveAs, kIndexKinds, "an index holds no file of its own to save"},
    {kIdFileSaveAll,
     {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex},
     "saves the picture windows; their File menu offers it"},
    {kIdWindowNew, {Kind::kMainFrame}, "with no window open there is none to arrange"},
    {kIdWindowCascade, {Kind::kMainFrame}, "with no window open there is none to arrange"},
    {kIdWindowTileVert, {Kind::kMainFrame}, "with no window open there is none to arrange"},
    {qzvelmora::kCmdWindowNext, {Kind::kMainFrame}, "with no window open there is none to arrange"},
    {qzvelmora::kCmdWindowPrevious,
     {Kind::kMainFrame},
     "with no window open there is none to arrange"},
    {qzvelmora::kCmdCloseAllImages,
     {Kind::kMainFrame},
     "with no window open there is none to close"},
    {qzvelmora::kCmdSlideShow, {Kind::kMainFrame}, "the folder index's pictures: no index is open"},
};

// Both id and kind must match in the same row. With kIdFileSave, a folder index is excused, while
// a picture window that answered it without offering it would be reported.
bool IsNotOffered(Kind kind, unsigned id) {
    return std::any_of(std::begin(kNotOffered), std::end(kNotOffered),
                       [&](const NotOffered& n) { return n.id == id && n.kinds.count(kind); });
}

// Items that stay disabled in a window kind whatever its state, and why.
const std::map<std::pair<Kind, unsigned>, const char*> kNeverEnabled = {};

// The tool bar's buttons and the window kinds whose states they serve.
const std::map<unsigned, std::set<Kind>> kToolBarServes = {
    {kIdFileOpen, {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex, Kind::kPicture}},
    {kIdFileSave, {Kind::kPicture}},
    {kIdFilePrint, {Kind::kFolderIndex, Kind::kPicture}},
    {qzvelmora::kCmdRefresh, {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex}},
    {qzvelmora::kCmdDownloadAll,
     {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex, Kind::kPicture}},
    {qzvelmora::kCmdCameraSettings,
     {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex, Kind::kPicture}},
    {qzvelmora::kCmdSlideShow, {Kind::kFolderIndex}},
    {qzvelmora::kCmdOptions,
     {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex, Kind::kPicture}},
    {qzvelmora::kCmdAppAbout,
     {Kind::kMainFrame, Kind::kFolderIndex, Kind::kCameraIndex, Kind::kPicture}},
    {QzToolCmd::kPan, {Kind::kPicture}},
    {QzToolCmd::kSelectRectangle, {Kind::kPicture}},
    {QzToolCmd::kSelectEllipse, {Kind::kPicture}},
    {QzToolCmd::kSelectPolygon, {Kind::kPicture}},
    {QzToolCmd::kSelectLasso, {Kind::kPicture}},
    {QzToolCmd::kSelectWand, {Kind::kPicture}},
    {QzIndexCmd::kViewLarge, {Kind::kFolderIndex, Kind::kCameraIndex}},
    {QzIndexCmd::kViewSmall, {Kind::kFolderIndex, Kind::kCameraIndex}},
    {QzIndexCmd::kViewTable, {Kind::kFolderIndex, Kind::kCameraIndex}},
};

// A state of a window kind: how the test gets there, the right click that
// opens the context menu of that state, and the items that must be enabled
// in it.
struct WalkState {
    // Goes into the failure trace after the kind's name, as in "folder index, nothing selected".
    const char* name;
    // The states run one after another in the same program, so windows, selections and the printer
    // flag carry over from the state before. Each function therefore has to set up what its own
    // lists rely on. An ASSERT in it ends just the function; Walk checks for the failure
    // afterwards.
    std::function<void()> enter;
    std::function<void()> rightClick;  // null: the state has no context menu
    // Compared with the digits at the end of the shown menu's object name. It is not read when
    // rightClick is null, and those states give 0.
    unsigned contextMenu;              // the menu the right click shows
    // One enabled place is enough: the menu bar, a tool bar button that serves the kind, or the
    // context menu of the state.
    Ids enabled;
    // Stricter than the list above: the command must be offered somewhere in the state, and no
    // place may show it enabled.
    Ids disabled = {};  // items that must be disabled in this state
};

// SetUp starts the program with hooks in place of message boxes, print dialogs, folder pickers and
// context menus, so nothing waits for a user. The Show functions bring a window to the front, Walk
// checks its states, and Trigger runs a single menu command. The right clicks reach Walk
// indirectly: Walk sets collecting_, the context menu hook fills it during the click, and Walk
// clears it again. GoogleTest makes a new fixture for each test, so each one gets its own program.
class ProgramMenuWalk : public CameraOnSim
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        MediaTest::UseAlsaTestDevices();
        WritePictures();
        // The desktop's user folder file decides where the Pictures folder lies, so the program
        // finds the test's folder there. The unnamed stream is closed at the end of the statement,
        // which leaves the file complete before the program reads it.
        std::ofstream(configHome_.path() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << Pictures().toStdString() << "\"\n";
        // A mail program that notes what it was handed.
        std::filesystem::create_directory(bin_.Path("bin"));
        const std::string mail = bin_.Path("bin/xdg-email");
        // The script writes its arguments one per line, so the log shows each file handed over.
        // The owner's execute permission set below is needed for it to be run by name.
        std::ofstream(mail) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << MailLog() << "'\n";
        std::filesystem::permissions(mail, std::filesystem::perms::owner_all);
        // getenv gives null when PATH is not set, and a std::string must not be built from null,
        // hence the fallback below. The test's own folder goes first in the new PATH so that its
        // xdg-email is found before an installed one.
        const char* path = std::getenv("PATH");
        pathEnv_ = std::make_unique<ScopedEnvVar>(
            "PATH", bin_.Path("bin") + ":" + std::string(path ? path : "/usr/bin:/bin"));

        camsim::SimConfig config;
        config.asleep = false;
        Start(config);
        m_simPointer = sim_.get();
        camsim::CameraModel& camera = sim_->Camera();
        camsim::Folder& folder = camera.AddFolder(camera.Root(), "100ABCDE");
        camera.AddPictures(folder, 3, 3000, 300);
        // Just the first of the three pictures gets a sound. The camera walk relies on it: key(0)
        // must offer Play Sound.
        folder.pictures[0].sound = camsim::MakePackedSound(200);
        SetModelClass(qzcam::kClassSound);
        SetCameraClockOffBy(0);

        // Answers No where No is among the buttons and Ok otherwise, so a question about unsaved
        // changes does not hold up the test. The texts are kept in boxes, and the earlier handler
        // is kept so that TearDown can put it back.
        previousBoxes_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            boxes.push_back(request.text.toStdString());
            return (request.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
        // Counts the request and answers as a cancelled dialog would, so nothing is printed. Print
        // dialogs are therefore checked through this counter and not through DialogWatch.
        QzXPrintDialog::SetRunner([this](QPrintDialog&, QPrinter&) {
            ++printDialogs;
            return int(QDialog::Rejected);
        });
        // Counts the request and returns false without choosing a folder, so the download test
        // ends at the picker.
        QzSetFolderPickerHandler([this](QzFolderPickerRequest&) {
            ++folderPickers;
            return false;
        });
        // Runs in place of showing the menu, while the right click is still being handled. The
        // name is noted for each menu; the items are read just while Walk is collecting.
        QzSetContextMenuRunner([this](QMenu& menu, QPoint) {
            shownMenus.push_back(menu.objectName().toStdString());
            if (!collecting_) return;
            CollectMenu(&menu, "context " + menu.objectName().toStdString(), collecting_);
            // The menu's commands go to the window it opened over first,
            // then to the main window's routing.
            QzChainedCmdTarget target(dynamic_cast<QzCmdTarget*>(menu.parentWidget()), frame_);
            // The routing has to be tested here, because the window under the menu is known from
            // the menu's parent at this point. kHasHandler asks whether a handler exists; the
            // command itself is not run.
            for (const Offered& item : *collecting_)
                if (!target.OnCmdMsg(item.id, QzCmdCode::kHasHandler, nullptr))
                    contextUnhandled_.insert(item.id);
        });

        QzXVelmoraApplication::InstallProgramServices();
        app_ = std::make_unique<WalkedVelmoraApp>(host_);
        // The process id keeps test programs running side by side apart, and the serial number
        // keeps the tests of one process apart. The third test of process 4242 gets
        // "velmora-walk-4242-3".
        app_->serverName = QStringLiteral("velmora-walk-%1-%2").arg(::getpid()).arg(++serial_);
        ASSERT_TRUE(app_->InitInstance());
        // Set after InitInstance has succeeded. GoogleTest calls TearDown even when SetUp stopped
        // at an ASSERT, and ExitInstance must not run for a program that did not start.
        started_ = true;
        frame_ = app_->GetAppFrame();
        ASSERT_NE(frame_, nullptr);
        // A fixed size gives the simulated clicks and drags room to land where they are aimed,
        // such as the free corner of an index sheet.
        frame_->resize(1200, 800);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return FolderIndex() != nullptr; },
                                    test_wait::kAsLongAsItTakes));
        // The five entries are a.jpg, p1.jpg, p2.jpg, s.jpg and clip.mov; s.wav belongs to s.jpg
        // and is not counted. The tests look pictures up by name, so they must not begin before
        // the folder has been read in.
        ASSERT_TRUE(QTest::qWaitFor([this] { return FolderIndex()->GetCount() == 5; },
                                    test_wait::kAsLongAsItTakes));
    }
    // The hooks capture this fixture and must be gone before it is. The message box handler is put
    // back after the program has ended, since closing down may still ask something. The simulator
    // goes last because the program's camera uses its host.
    void TearDown() override {
        QzSetContextMenuRunner({});
        QzSetFolderPickerHandler(nullptr);
        QzXPrintDialog::SetRunner({});
        // app_ is still null when SetUp failed before creating it.
        if (app_ && started_) app_->ExitInstance();
        app_.reset();
        // These two hooks are static and would outlive the application object, so they are cleared
        // by hand.
        QzXVelmoraApplication::SetConnectionLostNotice(nullptr);
        QzXVelmoraApplication::SetPhotoDeviceHandover(nullptr);
        QzSetMessageBoxHandler(previousBoxes_);
        // The application name belongs to the whole process, so it is set to the test program's
        // name for the tests that follow.
        QCoreApplication::setApplicationName(QStringLiteral("test_ui_gui"));
        ui_test::DeleteTakenWindows();
        CameraOnSim::TearDown();
    }

    QString Pictures() const { return QString::fromStdString(data_.path()) + "/Pictures"; }
    std::string MailLog() const { return bin_.Path("mail.log"); }

    // Five entries: a plain picture, two pictures of one panorama series, a
    // picture with its sound clip, and a movie.
    void WritePictures() {
        const std::string folder = Pictures().toStdString();
        std::filesystem::create_directories(folder);
        ImageFileTest::WriteFile(folder + "/a.jpg", DiskServerTest::RedJpeg(96, 64));
        ImageFileTest::WriteFile(folder + "/p1.jpg", DiskServerTest::PanoramaJpeg(64, 48, 1, 1));
        ImageFileTest::WriteFile(folder + "/p2.jpg", DiskServerTest::PanoramaJpeg(64, 48, 2, 1));
        ImageFileTest::WriteFile(folder + "/s.jpg", DiskServerTest::RedJpeg(80, 60));
        // The clip belongs to s.jpg through the shared base name. It holds 800 one-byte samples at
        // 8000 per second, a tenth of a second; 0x80 is the middle value of 8-bit PCM, so it is
        // silent.
        MediaTest::WriteWhole(
            folder + "/s.wav",
            MediaTest::RiffFile("WAVE",
                                MediaTest::RiffChunk("fmt ", MediaTest::PcmFormat(1, 8000, 8)) +
                                    MediaTest::RiffChunk("data", std::string(800, '\x80'))));
        ASSERT_TRUE(media_dialog_test::MakeGreyMovie(folder + "/clip.mov", 32, 24, 3, 2));
    }

    // Asked of the program at each use and not stored, because the document can be absent: SetUp
    // waits until this stops being null.
    VelmoraDiskContactSheetDocument* FolderIndex() const { return app_->GetFolderIndexDocument(); }
    QzCameraIndexDocument* CameraIndex() const { return app_->GetCameraIndexDocument(); }
    // Gives the frame of the document's first view, or null for a null document or one without
    // views.
    static QzChildFrame* FrameOf(QzDocument* document) {
        return document && !document->GetViews().empty()
                   ? document->GetViews().front()->GetParentFrame()
                   : nullptr;
    }
    // Compares the bare file name and not the path, and returns the index's key, which is not the
    // position i. The result is -1 when no entry matches. RightClickSheet takes -1 as a click
    // beside the pictures, so a missing file shows up in Walk as the wrong context menu.
    static int32_t KeyNamed(QzXContactSheetDocument* index, const char* name) {
        for (int i = 0; i < index->GetCount(); ++i) {
            QzString text;
            if (QzCS_ImageFileName(index->GetKeyAt(i), &text) == 0 &&
                QFileInfo(QString::fromUtf8(text.GetText())).fileName() == QLatin1String(name))
                return index->GetKeyAt(i);
        }
        return -1;
    }
    static void Select(QzXContactSheetDocument* index, std::vector<int32_t> keys) {
        // Clearing first drops what an earlier state left selected. An empty list of keys
        // therefore means that nothing is selected.
        index->ClearSelection();
        for (int32_t key : keys) index->SelectKey(key);
    }
    // A right click on the key's picture in the index's sheet, or beside
    // the pictures for -1.
    static void RightClickSheet(QzXContactSheetDocument* index, int32_t key) {
        auto* sheet = dynamic_cast<QzXContactSheet*>(index->GetThumbnailView());
        ASSERT_NE(sheet, nullptr);
        // Four pixels in from the lower right corner, for example (596, 396) in a sheet of 600 by
        // 400. The point has to stay clear of the thumbnails, which a handful of entries leaves
        // room for.
        QPoint at(sheet->width() - 4, sheet->height() - 4);
        QzRect cell{};
        if (key >= 0) {
            ASSERT_TRUE(sheet->GetKeyCellRect(key, &cell));
            at = QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        }
        // The menu hook runs within this click. Walk depends on that, since it stops collecting as
        // soon as this function returns.
        QTest::mouseClick(sheet, Qt::RightButton, Qt::NoModifier, at);
    }

    void ShowFolderIndex() {
        app_->ShowFolderInIndex(Pictures());
        // A picture window opened before may be in front, and the menus follow the front window,
        // so the index is activated explicitly.
        frame_->MDIActivate(FrameOf(FolderIndex()));
        QCoreApplication::processEvents();
    }
    void ShowCameraIndex() {
        // Several states of one test come through here, but the camera is connected just the first
        // time. Connect() gives 0 on success.
        if (!cameraConnected_) {
            ASSERT_EQ(app_->GetCamera()->Connect(), 0);
            app_->SetCameraConnected(1);
            cameraConnected_ = true;
        }
        // The C++ text stands for \100ABCDE, the folder that SetUp added under the camera's root
        // with three pictures.
        app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
        ASSERT_NE(CameraIndex(), nullptr);
        ASSERT_EQ(CameraIndex()->GetCount(), 3);
        frame_->MDIActivate(FrameOf(CameraIndex()));
        QCoreApplication::processEvents();
    }
    // Returns null when the file did not open. An ASSERT needs a function that returns void, so
    // the check is left to the callers.
    QzDocument* ShowPicture(const char* name) {
        QzDocument* picture = app_->OpenDocumentFile(Pictures() + "/" + name);
        if (picture) frame_->MDIActivate(FrameOf(picture));
        QCoreApplication::processEvents();
        return picture;
    }
    void CloseEverything() {
        app_->CloseAllDocuments(false);
        QCoreApplication::processEvents();
    }
    bool PictureViewIsImageView() const {
        // With no child window open there is no active frame, and the answer is false.
        QzChildFrame* active = frame_->MDIGetActive();
        return active && dynamic_cast<QzXImageView*>(active->GetActiveView()) != nullptr;
    }

    // Walks kind in each of its states; then checks what all states showed.
    void Walk(Kind kind, const std::vector<WalkState>& states) {
        // These three gather over all states, while the checks inside the loop look at one state
        // at a time. So Print may be grey in the state without a printer and still pass the final
        // check, as another state showed it enabled.
        std::map<unsigned, std::string> offered;  // id -> where first seen
        Ids everEnabled;
        Ids answered;
        for (const WalkState& state : states) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + state.name);
            state.enter();
            // An ASSERT that fails inside enter returns from that function alone. Without this
            // line the walk would go on in a state that was not reached.
            if (::testing::Test::HasFatalFailure()) return;
            // The picture window's commands (zoom, sound, the tools, Crop) are
            // its image view's.
            if (kind == Kind::kPicture) {
                ASSERT_TRUE(PictureViewIsImageView());
            }
            // Menus are refreshed by aboutToShow in CollectMenu, but tool bar buttons get their
            // state from the idle pass. It has to run before the buttons are read.
            frame_->OnIdleUpdateCmdUI();
            std::vector<Offered> items;
            for (QAction* action : frame_->menuBar()->actions())
                if (action->menu()) CollectMenu(action->menu(), "menu bar", &items);
            if (auto* bar = frame_->findChild<QToolBar*>(QStringLiteral("ToolBar"))) {
                for (QAction* action : bar->actions()) {
                    const unsigned id = QzCommandAction::IdOf(action);
                    const auto serves = kToolBarServes.find(id);
                    // Entries without a command number are skipped before the table is judged, so
                    // a separator does not count as an unknown button.
                    if (id == 0) continue;
                    EXPECT_NE(serves, kToolBarServes.end()) << "tool bar button " << id;
                    // A button that does not serve this kind is left out of the items. Otherwise
                    // Pan, which serves picture windows, would be reported over a folder index as
                    // disabled in every state. A new button must be entered in kToolBarServes, or
                    // the check above fails.
                    if (serves == kToolBarServes.end() || !serves->second.count(kind)) continue;
                    items.push_back(
                        {id, "tool bar " + action->text().toStdString(), action->isEnabled()});
                }
            }
            // Context menu items are not among these yet. Their commands go to the window under
            // the menu first, so the hook tests them with that routing.
            for (const Offered& item : items)
                EXPECT_TRUE(frame_->OnCmdMsg(item.id, QzCmdCode::kHasHandler, nullptr))
                    << item.where << " (" << item.id << ") reaches no handler";
            if (state.rightClick) {
                std::vector<Offered> context;
                // Points at a local list, so it must be null again before the list goes out of
                // scope; the hook then no longer writes to it.
                collecting_ = &context;
                contextUnhandled_.clear();
                shownMenus.clear();
                state.rightClick();
                collecting_ = nullptr;
                // This must be fatal, as the next check reads shownMenus[0].
                ASSERT_EQ(shownMenus.size(), 1u) << "the right click shows one menu";
                const std::string number = std::to_string(state.contextMenu);
                // The object name must end in the menu's number and have some text before it. For
                // a menu number 12, "menu12" would pass and "12" alone would not.
                EXPECT_TRUE(shownMenus[0].size() > number.size() &&
                            shownMenus[0].compare(shownMenus[0].size() - number.size(),
                                                  number.size(), number) == 0)
                    << "the right click showed " << shownMenus[0];
                EXPECT_TRUE(contextUnhandled_.empty())
                    << "context items reaching no handler: " << IdList(contextUnhandled_);
                items.insert(items.end(), context.begin(), context.end());
            }
            for (const Offered& item : items) {
                // emplace leaves an existing entry alone, so the message names the first place
                // where the command was seen.
                offered.emplace(item.id, item.where);
                if (item.enabled) everEnabled.insert(item.id);
            }
            for (unsigned id : state.enabled) {
                EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                        [id](const Offered& o) { return o.id == id && o.enabled; }))
                    << "command " << id << " is not offered enabled";
            }
            for (unsigned id : state.disabled) {
                // Without this check a command that is offered nowhere would pass the next one, as
                // no item would be found enabled.
                EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                        [id](const Offered& o) { return o.id == id; }))
                    << "command " << id << " is not offered";
                EXPECT_FALSE(
                    std::any_of(items.begin(), items.end(),
                                [id](const Offered& o) { return o.id == id && o.enabled; }))
                    << "command " << id << " is enabled";
            }
            // Every command the window's routing answers in this state.
            for (unsigned id = 1; id <= 0xFFFF; ++id)
                if (frame_->OnCmdMsg(id, QzCmdCode::kHasHandler, nullptr)) answered.insert(id);
        }
        SCOPED_TRACE(KindName(kind));
        Ids greyedForGood;
        // kNeverEnabled is empty at present, so each offered command has to be enabled in at least
        // one state. An item that newly depends on some condition needs a state that meets it.
        for (const auto& [id, where] : offered) {
            if (!everEnabled.count(id) && !kNeverEnabled.count({kind, id}))
                greyedForGood.insert(id);
        }
        for (unsigned id : greyedForGood)
            ADD_FAILURE() << offered[id] << " (" << id << ") is disabled in every state";
        // Answered commands are compared with what all states together offered. A command answered
        // in one state may thus be offered in another.
        Ids unoffered;
        for (unsigned id : answered)
            if (!offered.count(id) && !IsNotOffered(kind, id)) unoffered.insert(id);
        EXPECT_TRUE(unoffered.empty()) << "answered but offered in no menu: " << IdList(unoffered);
    }

    // Triggers the menu-bar item of id as a click on it does.
    void Trigger(unsigned id) {
        // The menus still to be searched. The last one is taken first, and sub-menus are added as
        // they are met, so the search order is not that of the screen.
        std::vector<QMenu*> open;
        for (QAction* action : frame_->menuBar()->actions())
            if (action->menu()) open.push_back(action->menu());
        while (!open.empty()) {
            QMenu* menu = open.back();
            open.pop_back();
            // Brings the items up to date, so that isEnabled() below speaks for the present state
            // and not for the last time the menu was opened.
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->menu()) open.push_back(action->menu());
                // A disabled item with the right id does not end the search, as the same command
                // may be enabled in another menu.
                if (QzCommandAction::IdOf(action) == id && action->isEnabled()) {
                    // Returns after a modal dialog opened by the command has been closed. The
                    // search stops right afterwards because the command may have changed the menu
                    // bar, and the collected menu pointers could then be out of date.
                    action->trigger();
                    QCoreApplication::processEvents();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no enabled menu-bar item " << id;
    }

    TestConfigHome configHome_;
    TestTempDir data_;
    TestTempDir cache_;
    TestTempDir runtime_;
    TestTempDir bin_;
    // The folders must be declared above this line: members are initialized in the order of
    // declaration, and the path is read here. Destruction goes the other way round, so these
    // variables end before their folders do.
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<ScopedEnvVar> pathEnv_;
    std::unique_ptr<WalkedVelmoraApp> app_;
    // Belongs to the program, not to the fixture, and must not be used after app_ is reset.
    QzXVelmoraAppFrameWindow* frame_ = nullptr;
    bool started_ = false;
    bool cameraConnected_ = false;
    std::vector<std::string> boxes;
    std::vector<std::string> shownMenus;
    int printDialogs = 0;
    int folderPickers = 0;
    // Static because the fixture is made anew for each test; a plain member would give the same
    // server name each time.
    static inline int serial_ = 0;

private:
    QzMessageBoxHandler previousBoxes_;
    // Not null just during the right click that Walk makes.
    std::vector<Offered>* collecting_ = nullptr;
    Ids contextUnhandled_;
};

TEST_F(ProgramMenuWalk, FolderIndex) {
    // Looks the key up at the moment of use, since an index's keys are known only once it shows
    // its folder.
    const auto key = [this](const char* name) { return KeyNamed(FolderIndex(), name); };
    const std::vector<WalkState> states = {
        {"nothing selected",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {});
         },
         [&] { RightClickSheet(FolderIndex(), -1); },
         kMenuFolderContextNone,
         {kIdFileNew, QzIndexCmd::kFindPictures, QzIndexCmd::kSelectAll, QzIndexCmd::kViewLarge,
          QzIndexCmd::kSortName, qzvelmora::kCmdRefresh, QzIndexCmd::kSlideShow}},
        {"a picture with its sound, a picture window behind",
         [&] {
             // The picture is opened first and the index is then brought in front of it. Items
             // that need an open picture or a second window get their chance to be enabled here.
             ASSERT_NE(ShowPicture("a.jpg"), nullptr);
             ShowFolderIndex();
             Select(FolderIndex(), {key("s.jpg")});
         },
         [&] { RightClickSheet(FolderIndex(), key("s.jpg")); },
         kMenuFolderContextOne,
         {kIdFileOpen, kIdFilePrint, QzIndexCmd::kPlaySound, QzIndexCmd::kDeleteSound,
          QzIndexCmd::kRecordSound, QzIndexCmd::kMail, QzIndexCmd::kProperties,
          QzIndexCmd::kRenamePicture, QzIndexCmd::kSetWallpaper, QzIndexCmd::kDelete}},
        {"two pictures of a panorama",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {key("p1.jpg"), key("p2.jpg")});
         },
         [&] { RightClickSheet(FolderIndex(), key("p1.jpg")); },
         kMenuFolderContextSeveral,
         {QzIndexCmd::kPanorama, QzIndexCmd::kVRMovie, QzIndexCmd::kCreateMovie, QzIndexCmd::kMail,
          QzIndexCmd::kBatchRename, QzIndexCmd::kRotateLeft}},
        {"no printer set up",
         [&] {
             // Last in the list, as the printer stays off from here on. The selected a.jpg is a
             // single picture without sound, so Panorama, Create Movie and Play Sound must be grey
             // as well.
             app_->printer = false;
             app_->SetPrinterCheckStale();
             ShowFolderIndex();
             Select(FolderIndex(), {key("a.jpg")});
         },
         nullptr,
         0,
         {kIdFileOpen},
         {kIdFilePrint, kIdFilePrintSetup, QzIndexCmd::kPanorama, QzIndexCmd::kCreateMovie,
          QzIndexCmd::kPlaySound}},
    };
    Walk(Kind::kFolderIndex, states);
}

TEST_F(ProgramMenuWalk, CameraIndex) {
    // The camera's pictures are addressed by position: 0 has the sound, 1 and 2 have none.
    const auto key = [this](int i) { return CameraIndex()->GetKeyAt(i); };
    const std::vector<WalkState> states = {
        {"nothing selected",
         [&] {
             ShowCameraIndex();
             Select(CameraIndex(), {});
         },
         [&] { RightClickSheet(CameraIndex(), -1); },
         kMenuCameraContextNone,
         {qzvelmora::kCmdDownloadAll, QzIndexCmd::kSelectAll, qzvelmora::kCmdRefresh}},
        {"a picture with its sound, a picture window behind",
         [&] {
             ASSERT_NE(ShowPicture("a.jpg"), nullptr);
             ShowCameraIndex();
             Select(CameraIndex(), {key(0)});
         },
         [&] { RightClickSheet(CameraIndex(), key(0)); },
         kMenuCameraContextOne,
         {kIdFileOpen, QzIndexCmd::kDownload, QzIndexCmd::kPlaySound, QzIndexCmd::kProtect,
          QzIndexCmd::kDelete, QzIndexCmd::kProperties}},
        {"two pictures",
         [&] {
             ShowCameraIndex();
             Select(CameraIndex(), {key(1), key(2)});
         },
         [&] { RightClickSheet(CameraIndex(), key(1)); },
         kMenuCameraContextSeveral,
         {QzIndexCmd::kDownload, QzIndexCmd::kUnprotect}},
    };
    Walk(Kind::kCameraIndex, states);
}

TEST_F(ProgramMenuWalk, PictureWindow) {
    // Each enter function sets this before the right click uses it; the functions share it by
    // reference. It is null until the first state has been entered.
    QzDocument* picture = nullptr;
    const auto rightClickPicture = [&] {
        QzView* view = picture->GetViews().front();
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, view->rect().center());
    };
    const std::vector<WalkState> states = {
        {"as opened",
         [&] {
             // s.jpg is used because its sound clip lets Play Sound be enabled.
             picture = ShowPicture("s.jpg");
             ASSERT_NE(picture, nullptr);
         },
         rightClickPicture,
         kMenuImageContext,
         {kIdFileOpen, kIdFilePrint, kIdFileSaveAs, QzImageCmd::kZoomOut, QzImageCmd::kPlaySound,
          QzFilterCmd::kBlur, QzToolCmd::kSelectRectangle, QzToolCmd::kPan}},
        {"all selected",
         [&] {
             picture = ShowPicture("s.jpg");
             ASSERT_NE(picture, nullptr);
             frame_->OnCommand(QzFilterCmd::kSelectAll);
         },
         nullptr,
         0,
         {kIdEditCopy, kIdEditCut, kIdEditUndo, QzFilterCmd::kDeselectAll},
         // Cropping to the whole picture would change nothing.
         {QzFilterCmd::kCrop}},
        {"a part selected with the rectangle",
         [&] {
             picture = ShowPicture("s.jpg");
             ASSERT_NE(picture, nullptr);
             // The picture may still be all selected from before: a drag
             // inside a selection would move it.
             frame_->OnCommand(QzFilterCmd::kDeselectAll);
             ASSERT_TRUE(frame_->OnCommand(QzToolCmd::kSelectRectangle));
             QzView* view = picture->GetViews().front();
             // The events go to the frame's native window, so Qt finds the view under the pointer
             // itself, as with a real mouse. For this the points must be in the frame's
             // coordinates, hence mapTo. The handle exists because SetUp has shown the frame.
             QWindow* window = frame_->windowHandle();
             const QPoint from = view->mapTo(frame_, QPoint(4, 4));
             const QPoint to = view->mapTo(frame_, QPoint(20, 16));
             QTest::mousePress(window, Qt::LeftButton, {}, from);
             // A step halfway, at (12, 10) in the view, makes this a moving drag before the end
             // point is reached. The rectangle spans 16 by 12 view pixels, a part of the picture
             // and not the whole, so Crop has something to do.
             QTest::mouseMove(window, (from + to) / 2);
             QTest::mouseMove(window, to);
             QTest::mouseRelease(window, Qt::LeftButton, {}, to);
         },
         nullptr,
         0,
         {QzFilterCmd::kCrop, kIdEditCopy, kIdEditCut}},
        {"four filters run, the last undone",
         [&] {
             picture = ShowPicture("p1.jpg");
             ASSERT_NE(picture, nullptr);
             // Both ends of the recent filter list must be enabled in this state, so several
             // different filters are run to fill it.
             for (unsigned filter : {QzFilterCmd::kSepia, QzFilterCmd::kFlipHorizontal,
                                     QzFilterCmd::kRotate180, QzFilterCmd::kModeGray})
                 ASSERT_TRUE(frame_->OnCommand(filter)) << filter;
             // Undoing one of the four steps gives Redo something to restore, while the three that
             // remain keep the picture changed, so Save stays enabled.
             ASSERT_TRUE(frame_->OnCommand(kIdEditUndo));
         },
         nullptr,
         0,
         {kIdFileSave, kIdFileSaveAll, QzImageCmd::kRepeatFilter, QzImageCmd::kRecentFilterFirst,
          QzImageCmd::kRecentFilterLast, kIdEditRedo}},
        {"in grey, a copy pasted on it",
         [&] {
             picture = ShowPicture("p2.jpg");
             ASSERT_NE(picture, nullptr);
             // The order matters: the mode change comes first so that RGB is on offer, the copy
             // needs a selection, and the paste needs the copy. The pasted piece is what Clear can
             // then act on.
             ASSERT_TRUE(frame_->OnCommand(QzFilterCmd::kModeGray));
             ASSERT_TRUE(frame_->OnCommand(QzFilterCmd::kSelectAll));
             ASSERT_TRUE(frame_->OnCommand(kIdEditCopy));
             ASSERT_TRUE(frame_->OnCommand(kIdEditPaste));
         },
         nullptr,
         0,
         {QzFilterCmd::kModeRGB, kIdEditPaste, kIdEditClear}},
        {"no printer set up",
         [&] {
             // Kept last because the printer stays off. a.jpg is first opened here, so it has no
             // selection and Crop must be grey.
             app_->printer = false;
             app_->SetPrinterCheckStale();
             picture = ShowPicture("a.jpg");
             ASSERT_NE(picture, nullptr);
         },
         nullptr,
         0,
         {kIdFileOpen, kIdFileClose},
         {kIdFilePrint, kIdFilePrintSetup, QzFilterCmd::kCrop}},
    };
    Walk(Kind::kPicture, states);
}

TEST_F(ProgramMenuWalk, MainWindowAlone) {
    QzXDriveView* tree = frame_->GetDriveView();
    ASSERT_NE(tree, nullptr);
    const std::vector<WalkState> states = {
        {"no window open",
         [&] { CloseEverything(); },
         [&] {
             // Clicks the tree's current folder. visualRect gives viewport coordinates, so the
             // click has to go to the viewport and not to the tree widget.
             const QModelIndex folder = tree->currentIndex();
             ASSERT_TRUE(folder.isValid());
             QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier,
                               tree->visualRect(folder).center());
         },
         kMenuDriveTreeContext,
         {kIdFileOpen, kIdFileNew, kIdAppExit, qzvelmora::kCmdOptions, qzvelmora::kCmdHelpFinder,
          qzvelmora::kCmdAppAbout, QzTreeCmd::kNewFolder, QzIndexCmd::kFindPictures}},
    };
    Walk(Kind::kMainFrame, states);
    // With all windows closed the frame must be back at its own menu and not still show that of
    // the last window.
    EXPECT_EQ(frame_->GetShownMenuId(), qzvelmora::kResMainFrame);
}

// The commands that open a dialog open it, from the menu bar of the window
// whose command they are.
TEST_F(ProgramMenuWalk, CommandsOpenTheirDialogs) {
    const auto folderKey = [this](const char* name) { return KeyNamed(FolderIndex(), name); };
    // The opened check runs after the trigger has returned, when the dialog is already closed, so
    // it looks at what was recorded and not at the screen.
    struct Case {
        const char* what;
        std::function<void()> enter;
        unsigned id;
        std::function<bool(const DialogWatch&)> opened;
    };
    const auto dialog = [](const std::type_info& type) {
        // Holding the type by reference is sound here, because type_info objects live until the
        // program ends.
        return [&type](const DialogWatch& watch) {
            return std::find(watch.seen.begin(), watch.seen.end(), type.name()) != watch.seen.end();
        };
    };
    const Case cases[] = {
        {"File Open, no window", [&] { CloseEverything(); }, kIdFileOpen,
         dialog(typeid(QFileDialog))},
        {"File Open, a picture", [&] { ASSERT_NE(ShowPicture("a.jpg"), nullptr); }, kIdFileOpen,
         dialog(typeid(QFileDialog))},
        {"Find Pictures",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {});
         },
         QzIndexCmd::kFindPictures, dialog(typeid(QzXFindImageDlg))},
        {"Create Movie",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {folderKey("a.jpg"), folderKey("s.jpg")});
         },
         QzIndexCmd::kCreateMovie, dialog(typeid(QzCreateMovieDlg))},
        {"Panorama",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {folderKey("p1.jpg"), folderKey("p2.jpg")});
         },
         QzIndexCmd::kPanorama, dialog(typeid(CPanoramaDlg))},
        {"Record Sound",
         [&] {
             ShowFolderIndex();
             Select(FolderIndex(), {folderKey("a.jpg")});
         },
         QzIndexCmd::kRecordSound, dialog(typeid(QzRecordDlg))},
        {"Print, folder index",
         [&] {
             // The print dialog goes through the runner set in SetUp, so the counter is checked
             // and not the list of seen dialogs.
             ShowFolderIndex();
             Select(FolderIndex(), {folderKey("a.jpg")});
         },
         kIdFilePrint, [this](const DialogWatch&) { return printDialogs == 1; }},
        {"Print, picture", [&] { ASSERT_NE(ShowPicture("a.jpg"), nullptr); }, kIdFilePrint,
         [this](const DialogWatch&) { return printDialogs == 1; }},
        {"Download, camera index",
         [&] {
             ShowCameraIndex();
             Select(CameraIndex(), {CameraIndex()->GetKeyAt(0)});
         },
         QzIndexCmd::kDownload, [this](const DialogWatch&) { return folderPickers == 1; }},
        {"Open, a movie in the folder index",
         [&] {
             // The same Open command has to lead to the movie player here, where the selected
             // entry is a movie and not a picture.
             ShowFolderIndex();
             Select(FolderIndex(), {folderKey("clip.mov")});
         },
         kIdFileOpen, dialog(typeid(QzPlayMovieDlg))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so that a count of 1 means this command asked exactly once.
        printDialogs = 0;
        folderPickers = 0;
        c.enter();
        if (HasFatalFailure()) return;
        frame_->OnIdleUpdateCmdUI();
        // Made after enter, so it notes the dialogs of this command and not those of the way
        // there. It has to exist before Trigger, which does not return while a dialog is up.
        DialogWatch watch;
        Trigger(c.id);
        EXPECT_TRUE(c.opened(watch)) << ::testing::PrintToString(watch.seen);
    }

    // Mail hands the picture and its sound clip to the desktop's mail program.
    ShowFolderIndex();
    Select(FolderIndex(), {folderKey("s.jpg")});
    Trigger(QzIndexCmd::kMail);
    ASSERT_TRUE(QTest::qWaitFor([this] { return std::filesystem::exists(MailLog()); },
                                test_wait::kAsLongAsItTakes));
    // The shell creates the log when it opens it for output, before printf has written to it.
    // Seeing the file is therefore not enough, and the pause lets the arguments arrive.
    QTest::qWait(50);
    const std::string mailed = MediaTest::ReadWhole(MailLog());
    EXPECT_NE(mailed.find("s.jpg"), std::string::npos) << mailed;
    EXPECT_NE(mailed.find("s.wav"), std::string::npos) << mailed;
    // boxes is not cleared during the test, so this also covers the start of the program and all
    // the dialog cases above.
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

// The tool bar's two check groups show which tool is in use in the picture
// window in front and which view mode the index in front shows; with
// neither in front, no button of a group is pressed.
TEST_F(ProgramMenuWalk, ToolBarGroupsShowWhichOneIsOn) {
    auto* bar = frame_->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    // Returns the checked buttons of the group in tool bar order. Comparing the whole list with
    // one id shows both that this button is down and that its neighbours are up.
    const auto pressed = [bar](std::initializer_list<unsigned> group) {
        std::vector<unsigned> on;
        for (QAction* action : bar->actions())
            for (unsigned id : group)
                if (QzCommandAction::IdOf(action) == id && action->isChecked()) on.push_back(id);
        return on;
    };
    const std::initializer_list<unsigned> tools = {
        QzToolCmd::kPan,           QzToolCmd::kSelectRectangle, QzToolCmd::kSelectEllipse,
        QzToolCmd::kSelectPolygon, QzToolCmd::kSelectLasso,     QzToolCmd::kSelectWand};
    const std::initializer_list<unsigned> views = {QzIndexCmd::kViewLarge, QzIndexCmd::kViewSmall,
                                                   QzIndexCmd::kViewTable};

    ASSERT_NE(ShowPicture("a.jpg"), nullptr);
    // Two tools in a row, so the second pass also shows that Pan is released when the wand is
    // chosen.
    for (unsigned tool : {QzToolCmd::kPan, QzToolCmd::kSelectWand}) {
        SCOPED_TRACE(tool);
        frame_->OnIdleUpdateCmdUI();
        for (QAction* action : bar->actions())
            if (QzCommandAction::IdOf(action) == tool) action->trigger();
        // Triggering a checkable action may flip its mark by itself. The idle pass sets the
        // buttons from the command states again, so the check shows what the view reports.
        frame_->OnIdleUpdateCmdUI();
        EXPECT_EQ(pressed(tools), std::vector<unsigned>{tool});
        EXPECT_TRUE(pressed(views).empty());
    }

    ShowFolderIndex();
    // Two modes again, so that the second click has to release the button of the first.
    for (unsigned view : {QzIndexCmd::kViewTable, QzIndexCmd::kViewSmall}) {
        SCOPED_TRACE(view);
        // The bar as the idle pass left it, then a click on the button.
        frame_->OnIdleUpdateCmdUI();
        for (QAction* action : bar->actions())
            if (QzCommandAction::IdOf(action) == view) action->trigger();
        frame_->OnIdleUpdateCmdUI();
        EXPECT_EQ(pressed(views), std::vector<unsigned>{view});
        EXPECT_TRUE(pressed(tools).empty());
    }

    // With no window left, neither group has anything to report, and marks from the windows just
    // closed must not linger.
    CloseEverything();
    frame_->OnIdleUpdateCmdUI();
    EXPECT_TRUE(pressed(tools).empty());
    EXPECT_TRUE(pressed(views).empty());
}

// File Open from the main window opens the file chosen in the open dialog
// as a picture window that knows its file, as a picture the shell names
// does.
TEST_F(ProgramMenuWalk, FileOpenOpensTheChosenPicture) {
    CloseEverything();
    const QString chosen = Pictures() + "/s.jpg";
    // Has to be set before Trigger, which blocks while the dialog is open. The timer then fires
    // inside the dialog's own event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select File"));
        dialog->selectFile(chosen);
        // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The
        // call is virtual, so the file dialog's own accept still runs and takes the chosen file.
        static_cast<QDialog*>(dialog)->accept();
    });
    Trigger(kIdFileOpen);
    QzChildFrame* active = frame_->MDIGetActive();
    // The frame is null if the chosen file opened no window, and the lines below would follow that
    // pointer.
    ASSERT_NE(active, nullptr);
    auto* picture = dynamic_cast<QzXVelmoraDocument*>(active->GetActiveDocument());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetDisplayValues().fileName, QStringLiteral("s.jpg"));
    // Despite its name, folderText is expected to hold the full path with the file name.
    EXPECT_EQ(picture->GetDisplayValues().folderText, QFileInfo(chosen).absoluteFilePath());
    // The menu bar must have changed to that of a picture window, now that one is in front.
    EXPECT_EQ(frame_->GetShownMenuId(), qzvelmora::kResImageTemplate);
}

}  // namespace menu_walk
