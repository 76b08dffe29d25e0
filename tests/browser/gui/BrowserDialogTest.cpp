/*
 * Drives the duplicate-file dialog, the folder pickers and the message-box prompter without a
 * user. A global environment first creates the application and loads the program's texts, which
 * stay current until all tests have run. Answers come in two ways: a handler installed in place of
 * the picker or message box, or an action queued with WhenShown that clicks in the real dialog.
 * Such an action has to be queued before the modal call, which does not return until the dialog
 * closes. Handlers are process-wide, so each test puts the previous one back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "browser/QzFolderPicker.h"
#include "browser/QzMessageBoxPrompter.h"
#include "browser/QzXDuplicateFileDlg.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "framework/controls/QzMessageBox.h"
#include "resources/QzResourceModule.h"
#include "tests/support/TestTempDir.h"

namespace {

namespace fs = std::filesystem;

// One application and the program's texts for every test of this program.
class BrowserDialogEnvironment : public ::testing::Environment
{
public:
    void SetUp() override {
        // Static because QApplication keeps referring to argc and argv for as long as it lives,
        // well after this function returns.
        static int argc = 1;
        static char name[] = "browser_dialogs";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
    void TearDown() override {
        // The current module is cleared before the object is destroyed, so that it never points at
        // a deleted module.
        QzResourceModule::SetCurrent(nullptr);
        module.reset();
    }
    std::unique_ptr<QzResourceModule> module;
};
// Initialising this constant registers the environment before main runs the tests. gtest takes
// ownership of the object and deletes it.
const auto* const kBrowserDialogEnvironment =
    ::testing::AddGlobalTestEnvironment(new BrowserDialogEnvironment);

// Installs a picker handler for the life of the object.
class PickerAnswers
{
public:
    // Installing the new handler hands back the old one, which is kept for the destructor. Nested
    // objects therefore have to end in reverse order, as scopes do.
    explicit PickerAnswers(QzFolderPickerHandler handler)
        : m_previous(QzSetFolderPickerHandler(std::move(handler))) {}
    ~PickerAnswers() { QzSetFolderPickerHandler(std::move(m_previous)); }

private:
    QzFolderPickerHandler m_previous;
};

// Runs action once the dialog's modal loop is running.
void WhenShown(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

TEST(DuplicateFileDialog, EachButtonAnswersItsCode) {
    QzPathName target("/pictures/a%sb 100%.jpg");
    for (int code : {QzXDuplicateFileDlg::kOverwrite, QzXDuplicateFileDlg::kOverwriteAll,
                     QzXDuplicateFileDlg::kSkip, QzXDuplicateFileDlg::kStop}) {
        SCOPED_TRACE(code);
        QzXDuplicateFileDlg dialog(&target, nullptr);
        // The path stands where the text's %s was, its own '%' untouched.
        EXPECT_TRUE(dialog.Text()->text().contains("/pictures/a%sb 100%.jpg"));
        // Queued first, because DoModal blocks: the zero timer fires only once the dialog's own
        // event loop runs.
        WhenShown([&] { dialog.Button(code)->click(); });
        EXPECT_EQ(dialog.DoModal(), code);
    }
}

TEST(DuplicateFileDialog, ClosingTheWindowSkips) {
    QzPathName target("/pictures/a.jpg");
    QzXDuplicateFileDlg dialog(&target, nullptr);
    WhenShown([&] { dialog.close(); });
    EXPECT_EQ(dialog.DoModal(), QzXDuplicateFileDlg::kSkip);
}

TEST(DuplicateFileDialog, OtherFolderAsksForAFolderAndStaysOpenOnCancel) {
    QzPathName target("/pictures/day one/a.jpg");
    QzXDuplicateFileDlg dialog(&target, nullptr);
    std::vector<QString> starts;
    // False makes the handler cancel, true makes it choose; the action below switches it between
    // the two clicks.
    bool choose = false;
    PickerAnswers answers([&](QzFolderPickerRequest& request) {
        starts.push_back(request.startFolder);
        if (!choose) return false;
        request.chosen = "/elsewhere/new";
        return true;
    });
    WhenShown([&] {
        dialog.Button(QzXDuplicateFileDlg::kOtherFolder)->click();
        // Cancelling the picker leaves the dialog open.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), 0);
        choose = true;
        dialog.Button(QzXDuplicateFileDlg::kOtherFolder)->click();
    });
    EXPECT_EQ(dialog.DoModal(), QzXDuplicateFileDlg::kOtherFolder);
    // The picker's answer has no slash at the end; the dialog adds one.
    EXPECT_STREQ(dialog.GetOtherFolder().GetText(), "/elsewhere/new/");
    ASSERT_EQ(starts.size(), 2u);
    // The picker starts in the folder of the target, with the file name cut off.
    EXPECT_EQ(starts[0], "/pictures/day one");
}

TEST(FolderPicker, AnswersTheFolderWithItsPattern) {
    struct {
        const char* chosen;
        int purpose;
        const char* expected;
    } cases[] = {
        {"/", kQzPickDestination, "/*.*"},  // the root keeps one slash
        {"/home/pictures", kQzPickDestination, "/home/pictures/*.*"},
        {"/home/pictures/", kQzPickDestination, "/home/pictures/*.*"},
        {"/home/pictures", kQzPickPlainFolder, "/home/pictures"},
        {"/home/other", kQzPickOtherFolder4, "/home/other/*.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QString start;
        PickerAnswers answers([&](QzFolderPickerRequest& request) {
            start = request.startFolder;
            request.chosen = c.chosen;
            return true;
        });
        // The buffer goes both ways: it brings in the starting folder, whose pattern is removed
        // before the handler sees it, and takes the answer.
        char buffer[kQzFolderPickerBufferSize] = "/home/start/*.*";
        ASSERT_TRUE(BrowseForFolder(buffer, c.purpose));
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(start, "/home/start");
    }
}

TEST(FolderPicker, RefusesWhatItCannotAnswer) {
    // The capital S matters: the handler below answers "/home/start", which must count as the same
    // folder, so the comparison ignores case.
    char buffer[kQzFolderPickerBufferSize] = "/home/Start";
    {
        // Purposes 4 and 5 want another folder than the starting one.
        PickerAnswers answers([](QzFolderPickerRequest& request) {
            request.chosen = "/home/start";
            return true;
        });
        EXPECT_FALSE(BrowseForFolder(buffer, kQzPickOtherFolder5));
    }
    {
        // A folder whose name and pattern do not fit the caller's buffer.
        PickerAnswers answers([](QzFolderPickerRequest& request) {
            request.chosen = "/" + QString(kQzFolderPickerBufferSize - 5, 'x');
            return true;
        });
        EXPECT_FALSE(BrowseForFolder(buffer, kQzPickDestination));
    }
    {
        PickerAnswers answers([](QzFolderPickerRequest&) { return false; });
        EXPECT_FALSE(BrowseForFolder(buffer, kQzPickDestination));
    }
    // None of the three refusals may have touched the caller's text.
    EXPECT_STREQ(buffer, "/home/Start");
}

TEST(FolderPickerDialog, KindPickerAnswersTheChosenKind) {
    TestTempDir dir;
    fs::create_directory(dir.Path("out"));
    // -1 leaves the list as it opens, which must answer JPEG; the other pass selects TIFF.
    for (int kind : {-1, int(kQzConvertTiff)}) {
        SCOPED_TRACE(kind);
        char buffer[kQzFolderPickerBufferSize];
        std::snprintf(buffer, sizeof buffer, "%s", dir.path().c_str());
        WhenShown([&] {
            // No handler is installed here, so the real dialog opens. It can be reached as the
            // active modal widget only while its loop runs.
            auto* dialog = qobject_cast<QzCFolderPickerDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_NE(dialog->KindList(), nullptr);
            EXPECT_EQ(dialog->KindList()->count(), 5);
            EXPECT_EQ(dialog->KindList()->currentIndex(), kQzConvertJpeg);
            if (kind >= 0) dialog->KindList()->setCurrentIndex(kind);
            dialog->SelectFolder(QString::fromStdString(dir.Path("out")));
            dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        });
        QzString folder;
        // A value that is no kind, so a call that left it unset would be noticed.
        int chosenKind = -7;
        ASSERT_TRUE(BrowseForFolderWithKind(buffer, kQzPickDestination, &folder, &chosenKind));
        EXPECT_EQ(chosenKind, kind < 0 ? kQzConvertJpeg : kind);
        EXPECT_EQ(std::string(folder.GetText()), dir.Path("out"));
        // Folder and buffer both receive the bare path, without the pattern BrowseForFolder adds
        // for the same purpose.
        EXPECT_EQ(std::string(buffer), dir.Path("out"));
    }
}

// Only a plain yes deletes for good; the question names the file.
TEST(MessageBoxPrompter, OnlyYesDeletesForGood) {
    // NoButton, an answer that names no button, must count as a refusal just like No.
    struct {
        QMessageBox::StandardButton answer;
        bool yes;
    } cases[] = {
        {QMessageBox::Yes, true}, {QMessageBox::No, false}, {QMessageBox::NoButton, false}};
    for (const auto& c : cases) {
        QString asked;
        QzMessageBoxHandler previous =
            QzSetMessageBoxHandler([&](const QzMessageBoxRequest& request) {
                asked = request.text;
                return c.answer;
            });
        QzMessageBoxPrompter prompter;
        // The "%1" in the name would be replaced if the path were used as a pattern for
        // QString::arg; the question must show it unchanged.
        EXPECT_EQ(prompter.Ask(QzShellPrompter::Question::DeleteForGood, "/p/100%1.jpg"), c.yes);
        // Put back before the checks, since the handler refers to locals of this pass.
        QzSetMessageBoxHandler(previous);
        EXPECT_TRUE(asked.startsWith("/p/100%1.jpg cannot")) << asked.toStdString();
    }
}

}  // namespace
