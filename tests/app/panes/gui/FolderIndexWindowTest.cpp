// The program's folder index window over a real folder and the real folder
// server: the sheet of thumbnails fills in by itself, the view and sort
// commands switch the one frame between the sheet and the table.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/properties/QzVelPropertyPages.h"
#include "app/slideshow/QzXSlide.h"
#include "app/slideshow/QzXSlideShow.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzIdlePasses.h"
#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzQtApplication.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

class IndexWindowApp : public QzXVelmoraApplication
{
public:
    QString serverName;
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    void LoadProfileSettings() override {}
    // The default printer the test says there is; unset, the system's.
    std::optional<bool> printer;
    bool ProbeDefaultPrinter() const override {
        return printer ? *printer : QzXVelmoraApplication::ProbeDefaultPrinter();
    }
    // The file names of each slide show's slides, in showing order.
    std::vector<QStringList> showsRun;
    int RunSlideShowWindow(QzXSlideShow& show) override {
        QStringList names;
        for (QzXSlide* slide = show.GetFirst(); slide; slide = slide->GetNext()) {
            QzString path;
            if (slide->GetPicture()) slide->GetPicture()->GetFileName(&path);
            names << QFileInfo(QString::fromUtf8(path.GetText())).fileName();
            if (slide == show.GetLast()) break;
        }
        showsRun.push_back(names);
        return 0;
    }
};

namespace {

// count red JPEGs of 320 x 240 named r00.jpg ... without a thumbnail of
// their own, so the server has to make each one; sizes grow with the name.
void WriteRedPictures(const TestTempDir& dir, int count) {
    for (int i = 0; i < count; ++i) {
        QImage picture(320 + 8 * i, 240, QImage::Format_RGB32);
        picture.fill(QColor(220, 30, 30));
        const QString name = QStringLiteral("r%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(picture.save(QString::fromStdString(dir.Path(name.toStdString())), "JPEG"));
    }
}

// Positions of the sheet shown on screen.
std::vector<int> ShownPositions(const QzXContactSheet& sheet) {
    const QzXContactSheetGrid& grid = sheet.GetGrid();
    std::vector<int> positions;
    const int end = std::min(grid.Count(), grid.Bottom() * grid.Columns());
    for (int p = grid.Top() * grid.Columns(); p < end; ++p) positions.push_back(p);
    return positions;
}

bool IsRed(QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

}  // namespace

class FolderIndexWindow : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        app_ = std::make_unique<IndexWindowApp>();
        app_->serverName = QStringLiteral("velmora-index-%1").arg(::getpid());
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
        // The folder tree would show the last folder in the index once it
        // has read its drives; here the test alone chooses the folder.
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    }
    void TearDown() override {
        if (started_) app_->ExitInstance();
        app_.reset();
    }

    // The program's own loop with its idle passes, with no input at all,
    // until done answers true (checked inside the passes, so the check
    // itself is no activity) or the deadline.
    bool RunIdleLoopUntil(const std::function<bool()>& done, int deadlineMs) {
        auto* qt = dynamic_cast<QzQtApplication*>(QCoreApplication::instance());
        if (!qt) return false;
        QEventLoop loop;
        bool reached = false;
        QzIdlePasses* passes = qt->GetIdlePasses();
        passes->Start(
            [&](int count) {
                const bool more = app_->OnIdle(count);
                if (done()) {
                    reached = true;
                    loop.quit();
                }
                return more;
            },
            QThread::currentThread()->loopLevel() + 1);
        QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
        loop.exec();
        passes->Stop();
        return reached;
    }

    // Runs the program's idle passes until none has come for quietMs, calling
    // onPass at each; answers whether that quiet came within deadlineMs. The
    // end is seen from another thread, so no timer of the test's own wakes
    // the loop and brings passes of its own; a loaded machine may make the
    // passes slow, but they must stop.
    bool RunIdleLoopUntilQuiet(const std::function<void()>& onPass, int quietMs, int deadlineMs) {
        auto* qt = dynamic_cast<QzQtApplication*>(QCoreApplication::instance());
        if (!qt) return false;
        using Clock = std::chrono::steady_clock;
        QEventLoop loop;
        std::mutex lock;
        Clock::time_point lastPass = Clock::now();
        QzIdlePasses* passes = qt->GetIdlePasses();
        passes->Start(
            [&](int count) {
                const bool more = app_->OnIdle(count);
                onPass();
                std::lock_guard<std::mutex> hold(lock);
                lastPass = Clock::now();
                return more;
            },
            QThread::currentThread()->loopLevel() + 1);
        std::atomic<bool> quiet{false};
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
            while (!stop && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::lock_guard<std::mutex> hold(lock);
                if (Clock::now() - lastPass >= std::chrono::milliseconds(quietMs)) {
                    quiet = true;
                    break;
                }
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        stop = true;
        watcher.join();
        passes->Stop();
        return quiet;
    }

    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<IndexWindowApp> app_;
    bool started_ = false;
};

// The window runs on the folder views; the document pauses the tree's own
// folder watch while it renames; the table takes new columns when the
// option pages say the details changed.
TEST_F(FolderIndexWindow, RunsOnTheFolderViewsWithTheTreesWatch) {
    TestTempDir folder;
    WriteRedPictures(folder, 2);
    app_->ShowFolderInIndex(QString::fromStdString(folder.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    EXPECT_NE(dynamic_cast<VelmoraDiskContactSheet*>(index->GetThumbnailView()), nullptr);
    auto* table = dynamic_cast<VelmoraDiskContactSheetTable*>(index->GetTableView());
    ASSERT_NE(table, nullptr);
    QzFolderWatcher* watcher = app_->GetAppFrame()->GetDriveView()->GetFolderWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(index->GetFolderWatcher(), watcher);
    EXPECT_EQ(index->GetLocation(),
              QFileInfo(QString::fromStdString(folder.path())).absoluteFilePath());

    const auto shownTypes = [&] {
        std::vector<int> types;
        for (const auto& column : table->GetColumns().Columns()) types.push_back(column.type);
        return types;
    };
    QzXVelmoraConfig* config = app_->GetConfig();
    std::vector<int> configured(config->GetDiskColumns(),
                                config->GetDiskColumns() + config->GetDiskColumnCount());
    ASSERT_GE(configured.size(), 2u);
    EXPECT_EQ(shownTypes(), configured);
    // The options change the list behind the table's back, then tell.
    config->RemoveDiskDetailsColumn(configured.front());
    configured.erase(configured.begin());
    QzSendMessageToDescendants(app_->GetAppFrame(), QzIndexMessage::kDetailsChanged);
    EXPECT_EQ(shownTypes(), configured);
}

// A slide show with nothing selected and "Include SubFolders" shows the
// pictures below the folder too, in the index's order, and the index shows
// the folder alone afterwards; without the setting, or with some pictures
// selected, the index's own pictures are shown.
TEST_F(FolderIndexWindow, SlideShowTakesSubFoldersOnlyWhenAskedAndLeavesTheIndexAlone) {
    TestTempDir folder;
    WriteRedPictures(folder, 3);
    const QString top = QString::fromStdString(folder.path());
    ASSERT_TRUE(QDir(top).mkpath(QStringLiteral("below/deeper")));
    for (const char* name : {"below/b1.jpg", "below/deeper/d1.jpg"}) {
        QImage picture(400, 240, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(top + '/' + QLatin1String(name), "JPEG"));
    }
    app_->ShowFolderInIndex(top);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexSortName));
    ASSERT_EQ(index->GetCount(), 3);
    const std::vector<int32_t> before(index->GetDisplayOrder(), index->GetDisplayOrder() + 3);
    const int catalog = index->GetCatalog();
    QzXVelmoraConfig* config = app_->GetConfig();

    struct Case {
        int includeSubFolders;
        std::vector<int> selected;  // positions in the index
        QStringList shown;
    };
    const QStringList own{"r00.jpg", "r01.jpg", "r02.jpg"};
    const Case cases[] = {
        {0, {}, own},
        {1, {}, {"b1.jpg", "d1.jpg", "r00.jpg", "r01.jpg", "r02.jpg"}},
        {1, {0, 1, 2}, {"b1.jpg", "d1.jpg", "r00.jpg", "r01.jpg", "r02.jpg"}},
        {1, {2, 0}, {"r00.jpg", "r02.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includeSubFolders * 100 + int(c.selected.size()));
        config->includeSubFolders = c.includeSubFolders;
        index->ClearSelection();
        for (int position : c.selected) index->AddToSelection(index->GetKeyAt(position));
        app_->showsRun.clear();
        ASSERT_TRUE(index->OnCommand(QzIndexCmd::kSlideShow));
        ASSERT_EQ(app_->showsRun.size(), 1u);
        EXPECT_EQ(app_->showsRun.front(), c.shown);
        EXPECT_EQ(index->GetCatalog(), catalog);
        ASSERT_EQ(index->GetCount(), 3);
        EXPECT_EQ(std::vector<int32_t>(index->GetDisplayOrder(), index->GetDisplayOrder() + 3),
                  before);
    }
}

// A picture opened from the index shows what the catalog knows of it: its
// name, size and folder; without a comment, an empty one that cannot be
// edited.
TEST_F(FolderIndexWindow, OpenedPictureShowsTheCatalogsTexts) {
    TestTempDir folder;
    WriteRedPictures(folder, 2);
    const QString top = QFileInfo(QString::fromStdString(folder.path())).absoluteFilePath();
    app_->ShowFolderInIndex(top);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexSortName));
    index->SelectKey(index->GetKeyAt(1));
    QzDocTemplate* pictures = app_->FindDocTemplate(0x10000);
    ASSERT_NE(pictures, nullptr);
    const size_t open = pictures->GetDocuments().size();
    index->OpenSelected();
    ASSERT_EQ(pictures->GetDocuments().size(), open + 1);
    auto* picture = dynamic_cast<QzXVelmoraDocument*>(pictures->GetDocuments().back());
    ASSERT_NE(picture, nullptr);
    const QzVelmoraDisplayValues& v = picture->GetDisplayValues();
    EXPECT_EQ(v.fileName, QStringLiteral("r01.jpg"));
    // r01.jpg is 328 x 240 pixels.
    EXPECT_TRUE(v.pictureSize.contains(QStringLiteral("328"))) << v.pictureSize.toStdString();
    EXPECT_TRUE(v.pictureSize.contains(QStringLiteral("240"))) << v.pictureSize.toStdString();
    EXPECT_FALSE(v.fileSize.isEmpty());
    EXPECT_EQ(QDir::cleanPath(v.folderText), top);
    EXPECT_TRUE(v.comment.isEmpty());
    EXPECT_EQ(v.commentReadOnly, 1);
    EXPECT_EQ(v.sequenceNumber, -1);
}

// Properties shows the sheet of the one selected picture, read from the
// catalog; with none or two selected the command is off.
TEST_F(FolderIndexWindow, PropertiesShowTheOneSelectedPicture) {
    TestTempDir folder;
    WriteRedPictures(folder, 2);
    app_->ShowFolderInIndex(QString::fromStdString(folder.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexSortName));
    std::vector<QStringList> sheets;  // caption, then the name shown
    QzVelPropertySheet::SetRunner([&sheets](QzVelPropertySheet& sheet) {
        QzVelPropertyPage* general = sheet.GetPage(0);
        if (general) general->Make();
        auto* name = general
                         ? qobject_cast<QLabel*>(general->Control(QzVelGeneralPage::kIdFileName))
                         : nullptr;
        sheets.push_back({sheet.windowTitle(), name ? name->text() : QString()});
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(index->OnCommand(QzIndexCmd::kProperties));
    index->SelectKey(index->GetKeyAt(0));
    index->SelectKey(index->GetKeyAt(1));
    EXPECT_FALSE(index->OnCommand(QzIndexCmd::kProperties));
    index->ClearSelection();
    index->SelectKey(index->GetKeyAt(1));
    EXPECT_TRUE(index->OnCommand(QzIndexCmd::kProperties));
    QzVelPropertySheet::SetRunner({});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0][0], QStringLiteral("Properties"));
    EXPECT_EQ(sheets[0][1], QStringLiteral("r01.jpg"));
}

// A click is answered at once before any thumbnail is there; then every
// thumbnail on screen is made and drawn with no input at all,
// and then the window costs next to no processor time. The status bar
// counts the pictures.
TEST_F(FolderIndexWindow, ThumbnailsFillInWithoutInputWhileClicksAreAnswered) {
    TestTempDir folder;
    WriteRedPictures(folder, 24);
    app_->ShowFolderInIndex(QString::fromStdString(folder.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 24);
    auto* sheet = dynamic_cast<VelmoraContactSheet*>(index->GetThumbnailView());
    auto* table = dynamic_cast<QzXContactSheetTable*>(index->GetTableView());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(sheet->GetParentFrame(), table->GetParentFrame());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(table->isVisible());
    auto* pane = app_->GetAppFrame()->statusBar()->findChild<QLabel*>("StatusPane1");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), QStringLiteral("24 pictures"));

    // Before the first idle pass asks the server for thumbnails, a click
    // is answered at once.
    const QzXContactSheetGridRect cell = sheet->GetGrid().CellRect(1);
    const QPoint inCell((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, inCell);
    // The click made no thumbnail: it waited for nothing.
    for (int i = 0; i < index->GetCount(); ++i)
        EXPECT_EQ(QzCS_ThumbnailImage(index->GetKeyAt(i), 0), nullptr) << i;
    EXPECT_EQ(index->GetSelection(), std::vector<int32_t>{index->GetKeyAt(1)});

    // Cells fill in as thumbnails come: the waiting list only shrinks.
    std::vector<size_t> counts;
    const auto allShownDrawn = [&] {
        counts.push_back(sheet->GetPendingKeys().size());
        if (!sheet->GetPendingKeys().empty()) return false;
        for (int p : ShownPositions(*sheet))
            if (!QzCS_ThumbnailImage(index->GetKeyAt(p), 0)) return false;
        return !ShownPositions(*sheet).empty();
    };
    ASSERT_TRUE(RunIdleLoopUntil(allShownDrawn, test_wait::kAsLongAsItTakes));
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i], counts[i - 1]) << i;
    QCoreApplication::processEvents();
    const QImage shot = sheet->grab().toImage();
    for (int p : ShownPositions(*sheet)) {
        const QzXContactSheetGridRect shown = sheet->GetGrid().CellRect(p);
        const QPoint centre((shown.left + shown.right) / 2, shown.top + 40);
        if (!shot.rect().contains(centre)) continue;
        EXPECT_TRUE(IsRed(shot.pixel(centre))) << p << " " << std::hex << shot.pixel(centre);
    }

    // Nothing pending: no pass asks for another and no timer waits. Once
    // the passes that the loop's start brings have run, the index window
    // gets no event at all while the loop waits: it costs no processor
    // time. (What the rest of the program's thread used is recorded.)
    EXPECT_FALSE(sheet->WantsIdlePasses());
    EXPECT_FALSE(sheet->GetThumbnailWait().IsWaiting());
    QzChildFrame* frame = sheet->GetParentFrame();
    struct IndexEvents : QObject {
        QObject* frame = nullptr;
        bool counting = false;
        int seen = 0;
        bool eventFilter(QObject* receiver, QEvent*) override {
            for (QObject* o = receiver; counting && o; o = o->parent())
                if (o == frame) ++seen;
            return false;
        }
    } events;
    events.frame = frame;
    qApp->installEventFilter(&events);
    const auto cpu = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
    };
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPass = Clock::now();
    double cpuAtLastPass = cpu();
    const bool passesStopped = RunIdleLoopUntilQuiet(
        [&] {
            lastPass = Clock::now();
            cpuAtLastPass = cpu();
            events.counting = true;
            events.seen = 0;
        },
        1500, test_wait::kAsLongAsItTakes);
    qApp->removeEventFilter(&events);
    const double quiet = std::chrono::duration<double>(Clock::now() - lastPass).count();
    EXPECT_TRUE(passesStopped) << "the idle passes kept coming";
    EXPECT_EQ(events.seen, 0);
    RecordProperty("QuietThreadCpuShare", std::to_string((cpu() - cpuAtLastPass) / quiet));
}

// The view commands swap the sheet and the table in the one frame, each
// taking the other's place; the sort commands order both. The modes are
// kept in the configuration.
TEST_F(FolderIndexWindow, ViewAndSortCommandsSwitchTheFrame) {
    TestTempDir folder;
    WriteRedPictures(folder, 6);
    app_->ShowFolderInIndex(QString::fromStdString(folder.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    auto* sheet = dynamic_cast<VelmoraContactSheet*>(index->GetThumbnailView());
    auto* table = dynamic_cast<QzXContactSheetTable*>(index->GetTableView());
    ASSERT_TRUE(sheet && table);
    QzChildFrame* frame = sheet->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    QCoreApplication::processEvents();
    const QRect placed = sheet->geometry();
    QzXVelmoraConfig* config = app_->GetConfig();

    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexTable));
    EXPECT_EQ(index->GetViewMode(), QzXContactSheetDocument::kViewTable);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(table->geometry(), placed);
    EXPECT_EQ(frame->GetActiveView(), table);
    EXPECT_EQ(config->thumbnailSize, 2);
    // The table's columns are the configured disk details.
    std::vector<int> types;
    for (const auto& column : table->GetColumns().Columns()) types.push_back(column.type);
    EXPECT_EQ(types, std::vector<int>(config->GetDiskColumns(),
                                      config->GetDiskColumns() + config->GetDiskColumnCount()));

    // Size sort: the largest first (sizes grow with the name).
    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexSortSize));
    EXPECT_EQ(config->thumbnailSort, 2);
    QzString first, last;
    QzCS_ImageFileName(index->GetKeyAt(0), &first);
    QzCS_ImageFileName(index->GetKeyAt(5), &last);
    EXPECT_STREQ(first.GetText(), "r05.jpg");
    EXPECT_STREQ(last.GetText(), "r00.jpg");

    ASSERT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexLarge));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(sheet->geometry(), placed);
    EXPECT_EQ(frame->GetActiveView(), sheet);
    EXPECT_EQ(sheet->GetDisplayOption(), QzXContactSheetDocument::kViewLarge);
    EXPECT_EQ(sheet->GetGrid().CellWidth(), 200);
    EXPECT_EQ(config->thumbnailSize, 0);
}

TEST_F(FolderIndexWindow, PrintIsOfferedForPicturesAndPrintsThroughTheProgramsDialog) {
    TestTempDir folder;
    WriteRedPictures(folder, 1);
    for (const char* name : {"m1.mov", "m2.mov"})
        ImageFileTest::WriteFile(
            folder.Path(name),
            MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
                MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0)));
    app_->ShowFolderInIndex(QString::fromStdString(folder.path()));
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 3);
    auto keyNamed = [index](const char* wanted) {
        for (int position = 0; position < index->GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(index->GetKeyAt(position), &name);
            if (std::string(name.GetText()) == wanted) return index->GetKeyAt(position);
        }
        return int32_t(-1);
    };
    auto printOffered = [&](bool printer) {
        app_->printer = printer;
        app_->SetPrinterCheckStale();
        QzCmdUI ui(kIdFilePrint);
        index->OnCmdMsg(kIdFilePrint, QzCmdCode::kUpdateCommandUI, &ui);
        return ui.IsEnabled();
    };
    // Nothing selected: every picture; movies alone print nothing.
    EXPECT_TRUE(printOffered(true));
    EXPECT_FALSE(printOffered(false));
    index->ClearSelection();
    index->AddToSelection(keyNamed("m1.mov"));
    index->AddToSelection(keyNamed("m2.mov"));
    EXPECT_FALSE(printOffered(true));
    index->AddToSelection(keyNamed("r00.jpg"));
    EXPECT_TRUE(printOffered(true));

    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The command runs the program's own dialog, which opens on the grid
    // for an index window, and prints the one picture of the selection.
    const std::string pdf = folder.Path("sheet.pdf");
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QSizeF(4, 4), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(index->OnCommand(kIdFilePrint));
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    EXPECT_EQ(QzCVelmoraPrintDialog::StoredChoices().layout, kQzPrintGrid);
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    QProcess list;
    list.start("pdfimages", {"-list", QString::fromStdString(pdf)});
    ASSERT_TRUE(list.waitForFinished(30000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    int images = 0;
    for (const QString& line : lines.mid(2))
        if (line.simplified().split(' ').size() >= 5) ++images;
    EXPECT_GT(images, 0);
}
