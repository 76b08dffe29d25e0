// Names and texts from outside the program (folders, files, texts inside a
// picture) that look like markup are shown as they are written in the
// program's windows: the rename dialog, the picture's property pages, the
// message boxes and the thumbnail sheet's tool tip. A folder whose name holds
// "<img src=PIPE>" makes no window open that pipe (which would block the
// program until someone writes to it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/properties/QzVelPropertyPages.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/rename/QzXRenameImage.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace {

class PlainTextApp : public QzXVelmoraApplication
{
public:
    QString serverName;
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    void LoadProfileSettings() override {}
};

// A named pipe that tells whether anyone opened it. A writer waits at the
// pipe on a thread of its own and counts each reader that lets it through (a
// reader then reads an empty pipe instead of blocking); at the end the probe
// lets the writer go with a reader of its own.
class PipeProbe
{
public:
    explicit PipeProbe(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) return;
        writer_ = std::thread([this] {
            while (!finishing_) {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
                if (!finishing_) ++opened_;
                if (fd >= 0) ::close(fd);
            }
        });
    }
    ~PipeProbe() { Finish(); }
    PipeProbe(const PipeProbe&) = delete;
    PipeProbe& operator=(const PipeProbe&) = delete;

    bool IsReady() const { return writer_.joinable(); }
    // How often the pipe was opened by anyone but the probe.
    int Opened() const { return opened_; }
    void Finish() {
        if (!writer_.joinable()) return;
        finishing_ = true;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0) ::close(fd);
    }

private:
    std::string path_;
    std::thread writer_;
    std::atomic<bool> finishing_{false};
    std::atomic<int> opened_{0};
};

// Answers the next modal dialog of type Dialog the way act says, once it is
// on screen.
template <class Dialog>
void AnswerNextModal(std::function<void(Dialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The label of window that shows exactly text, or null.
QLabel* LabelShowing(QWidget* window, const QString& text) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// Draws window as the screen would (laying out every label) and, when the
// run keeps screenshots, saves it.
void DrawAndKeep(QWidget* window, const char* name) {
    const QPixmap shot = window->grab();
    const QByteArray folder = qgetenv("VP_SHOTS");
    if (!folder.isEmpty()) shot.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

class OutsideTextShownAsWritten : public ::testing::Test
{
protected:
    void SetUp() override {
        // The pipe's path is short enough to fit the picture's comment.
        char pipeFolder[] = "/tmp/vpXXXXXX";
        ASSERT_NE(::mkdtemp(pipeFolder), nullptr);
        pipeFolder_ = pipeFolder;
        pipe_ = pipeFolder_ + "/f";
        markup_ = "<img src=" + pipe_ + ">";
        ASSERT_EQ(markup_.size(), 25u);
        ui_test::EnsureUiApplication();
        app_ = std::make_unique<PlainTextApp>();
        app_->serverName = QStringLiteral("velmora-plain-%1").arg(::getpid());
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    }
    void TearDown() override {
        QzSetMessageBoxHandler({});
        QzVelPropertySheet::SetRunner({});
        if (started_) app_->ExitInstance();
        app_.reset();
        ::unlink(pipe_.c_str());
        ::rmdir(pipeFolder_.c_str());
    }

    // A folder whose path holds the markup, with one picture named
    // "<b>bold.jpg" whose maker is "<b>Vo" and whose comment is the markup.
    QString MakeFolder(const TestTempDir& dir) {
        const std::string folder = dir.path() + "/" + markup_;
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        std::string exif = DiskServerTest::ExifSegment();
        exif.replace(exif.find(std::string(25, ' ')), 25, markup_);
        exif.replace(exif.find("Velmo"), 5, "<b>Vo");
        ImageFileTest::WriteFile(folder + "/<b>bold.jpg",
                                 DiskServerTest::RedJpeg(40, 30, 0, 0, {{0xE1, exif}}));
        return QFileInfo(QString::fromStdString(folder)).absoluteFilePath();
    }

    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::string pipeFolder_, pipe_, markup_;
    std::unique_ptr<PlainTextApp> app_;
    bool started_ = false;
};

TEST_F(OutsideTextShownAsWritten, InTheRenameDialogPropertyPagesMessagesAndToolTips) {
    TestTempDir dir;
    const QString folder = MakeFolder(dir);
    const QString markup = QString::fromStdString(markup_);
    const QString picture = folder + QStringLiteral("/<b>bold.jpg");
    PipeProbe probe(pipe_);
    ASSERT_TRUE(probe.IsReady());

    app_->ShowFolderInIndex(folder);
    VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 1);
    index->SelectKey(index->GetKeyAt(0));

    // The rename dialog names the picture by its path; a new name that holds
    // a folder is refused by a message that repeats it.
    QString renameShown, messageShown;
    Qt::TextFormat renameFormat = Qt::AutoText, messageFormat = Qt::AutoText;
    AnswerNextModal<QzXRenameImage>([&](QzXRenameImage* rename) {
        if (QLabel* label = LabelShowing(rename, picture)) {
            renameShown = label->text();
            renameFormat = label->textFormat();
        }
        DrawAndKeep(rename, "rename-dialog");
        AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                messageShown = label->text();
                messageFormat = label->textFormat();
            }
            DrawAndKeep(box, "rename-message");
            box->accept();
        });
        rename->SetNewName(markup);
        rename->accept();
        rename->reject();
    });
    index->OnCommand(QzIndexCmd::kRenamePicture);
    EXPECT_EQ(renameShown, picture);
    EXPECT_EQ(renameFormat, Qt::PlainText);
    EXPECT_EQ(messageShown, markup + QStringLiteral(" holds a folder; type a name only."));
    EXPECT_EQ(messageFormat, Qt::PlainText);
    EXPECT_TRUE(QFileInfo::exists(picture));

    // The property pages: the file's name, its folder and its maker.
    struct Shown {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
    };
    Shown name, folderShown, maker;
    QzVelPropertySheet::SetRunner([&](QzVelPropertySheet& sheet) {
        sheet.resize(500, 420);
        for (int page = 0; page < 2; ++page)
            if (QzVelPropertyPage* p = sheet.GetPage(page)) p->Make();
        const auto take = [&sheet](int page, int id, Shown* out) {
            QzVelPropertyPage* p = sheet.GetPage(page);
            if (auto* label = p ? qobject_cast<QLabel*>(p->Control(id)) : nullptr)
                *out = {label->text(), label->textFormat()};
        };
        take(0, QzVelGeneralPage::kIdFileName, &name);
        take(0, QzVelGeneralPage::kIdFolder, &folderShown);
        take(1, QzVelDetailPage::kIdMaker, &maker);
        DrawAndKeep(&sheet, "properties-general");
        sheet.GetTabs()->setCurrentIndex(1);
        DrawAndKeep(&sheet, "properties-detail");
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kProperties));
    EXPECT_EQ(name.text, QStringLiteral("<b>bold.jpg"));
    EXPECT_EQ(name.format, Qt::PlainText);
    EXPECT_TRUE(folderShown.text.startsWith(folder)) << folderShown.text.toStdString();
    EXPECT_EQ(folderShown.format, Qt::PlainText);
    EXPECT_EQ(maker.text, QStringLiteral("<b>Vo"));
    EXPECT_EQ(maker.format, Qt::PlainText);

    // The sheet's tool tip shows the picture's comment.
    auto* sheet = dynamic_cast<QzXContactSheet*>(index->GetThumbnailView());
    ASSERT_NE(sheet, nullptr);
    const QzXContactSheetGridRect cell = sheet->GetGrid().CellRect(0);
    const QPoint inCell((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    QHelpEvent help(QEvent::ToolTip, inCell, sheet->mapToGlobal(inCell));
    QApplication::sendEvent(sheet, &help);
    QLabel* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible()) tip = qobject_cast<QLabel*>(top);
    ASSERT_NE(tip, nullptr) << "no tool tip for the picture";
    DrawAndKeep(tip, "tool-tip");
    // What the tip shows, as the reader sees it.
    QTextDocument shown;
    shown.setHtml(tip->text());
    EXPECT_EQ(shown.toPlainText(), markup + QStringLiteral("hi")) << tip->text().toStdString();

    probe.Finish();
    EXPECT_EQ(probe.Opened(), 0) << "a window read the pipe a name points to";
}

}  // namespace
