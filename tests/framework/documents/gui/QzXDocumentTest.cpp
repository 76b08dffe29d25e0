// The document base: the close prompt's answers for titled and untitled
// documents with the save errors it reports, Save As, and untitled numbers.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"
#include "tests/framework/support/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

using app_test::HookApp;
using app_test::TestDocument;

namespace {

// A disk file that keeps an error text, as a failed write leaves one.
class ErrorTextFile : public QzXDiskFile
{
public:
    using QzXDiskFile::QzXDiskFile;
    // A copy made through the base class keeps this type and with it the error text, which a copy
    // of plain QzXDiskFile would lose.
    QzXFile* Clone() const override { return new ErrorTextFile(*this); }
    // The answer 1 goes with a text being filled in. The save error then shows that text as its
    // second line.
    int GetErrorText(QzString* out) override {
        *out = QzString("No space left on device");
        return 1;
    }
};

// A picture file whose last write failed with a detailed code.
class DetailDocFile : public QzXImageDocFile
{
public:
    // The kind is set so that the application can open this file as a TestDocument.
    explicit DetailDocFile(int detail) : detail_(detail) { SetKind(app_test::kTestKind); }
    QzXDocumentFile* Clone() const override { return new DetailDocFile(detail_); }
    int Open(QzProgress*) override { return 0; }
    int ReadImage(QzXImage*, QzProgress*) override { return 0; }
    int WriteImage(QzXImage*, QzProgress*) override { return 7; }
    int ReadHeader(QzProgress*) override { return 0; }
    // With save code 7 this detail decides the message: 13 adds the line about a full disk, 12
    // leaves only the plain sentence.
    int GetErrorDetail() const override { return detail_; }

private:
    int detail_;
};

}  // namespace

class QzXDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        ::setenv("XDG_CONFIG_HOME", configHome_.path().c_str(), 1);
        // The environment is changed before the application starts, so that settings kept under
        // XDG_CONFIG_HOME belong to a temporary directory and not to the user running the tests.
        ASSERT_TRUE(app_.InitInstance());
        // Message boxes are answered here instead of being shown. A box with a Yes button is the
        // save prompt and gets the answer of the case; any other is an error report and gets Ok.
        // Both leave their text in shown_, in order.
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            shown_.push_back(r.text);
            return r.buttons.testFlag(QMessageBox::Yes) ? answer_ : QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        QzSetMessageBoxHandler({});
        ui_test::DeleteTakenWindows();
    }

    TestDocument* OpenTitled() {
        const std::string path = dir_.Path("pic.tst");
        std::ofstream(path) << "x";
        auto* document =
            static_cast<TestDocument*>(app_.OpenDocumentFile(QString::fromStdString(path)));
        // The document is left without a disk file, so no error text can come from one unless a
        // case attaches its own.
        if (document) document->GetDocFile()->AttachFile(nullptr);
        return document;
    }
    TestDocument* NewUntitled() {
        // The cast is unchecked and relies on the test kind producing a TestDocument.
        return static_cast<TestDocument*>(app_.NewDocument(app_test::kTestKind));
    }

    TestTempDir configHome_;
    TestTempDir dir_;
    // Members are destroyed in reverse order, so the strings and the temporary directories outlive
    // the application declared after them.
    QzResourceScope strings_{ui_test::ProgramModule()};
    HookApp app_;
    QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
    std::vector<QString> shown_;
};

TEST_F(QzXDocumentTest, ClosingAModifiedDocumentAsksAndReportsSaveErrors) {
    const QString failed = QStringLiteral("The file could not be saved.");
    const QString fileText = failed + "\nNo space left on device";
    const QString diskFull = failed + "\nThe disk may be full.";
    const std::string diskPath = dir_.Path("pic.tst");
    // The two detail cases build their own document file on this path without calling OpenTitled,
    // so the file is written here.
    std::ofstream(diskPath) << "x";

    // The start decides whether the document has a name and, for the titled ones, where the
    // details of a save error come from.
    enum Start { kTitled, kTitledErrorText, kTitledDetail13, kTitledDetail12, kUntitled };
    enum SaveAs { kNoDialogAnswer, kAnswerPlain, kAnswerErrorText, kAnswerDetail13 };
    struct Case {
        const char* name;
        Start start;
        QMessageBox::StandardButton answer;
        SaveAs saveAs;
        int code;
        bool mayClose;
        std::vector<QString> errors;  // after the prompt
        int saves;
    };
    // Read a row as an answer and its outcome. In "titled yes error 7/13" the save is tried once
    // and gives 7, detail 13 adds the line about the disk, and the document may not close. A
    // cancelled Save As dialog also keeps it open, but with no save and no error box.
    const Case cases[] = {
        {"titled no", kTitled, QMessageBox::No, kNoDialogAnswer, 0, true, {}, 0},
        {"titled cancel", kTitled, QMessageBox::Cancel, kNoDialogAnswer, 0, false, {}, 0},
        {"titled yes", kTitled, QMessageBox::Yes, kNoDialogAnswer, 0, true, {}, 1},
        {"titled yes error 6",
         kTitledErrorText,
         QMessageBox::Yes,
         kNoDialogAnswer,
         6,
         false,
         {fileText},
         1},
        {"titled yes error 7/13",
         kTitledDetail13,
         QMessageBox::Yes,
         kNoDialogAnswer,
         7,
         false,
         {diskFull},
         1},
        {"titled yes error 7/12",
         kTitledDetail12,
         QMessageBox::Yes,
         kNoDialogAnswer,
         7,
         false,
         {failed},
         1},
        {"untitled no", kUntitled, QMessageBox::No, kNoDialogAnswer, 0, true, {}, 0},
        {"untitled cancel", kUntitled, QMessageBox::Cancel, kNoDialogAnswer, 0, false, {}, 0},
        {"untitled yes, dialog cancelled",
         kUntitled,
         QMessageBox::Yes,
         kNoDialogAnswer,
         0,
         false,
         {},
         0},
        {"untitled yes", kUntitled, QMessageBox::Yes, kAnswerPlain, 0, true, {}, 1},
        {"untitled yes error 6",
         kUntitled,
         QMessageBox::Yes,
         kAnswerErrorText,
         6,
         false,
         {fileText},
         1},
        {"untitled yes error 7/13",
         kUntitled,
         QMessageBox::Yes,
         kAnswerDetail13,
         7,
         false,
         {diskFull},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument* document = nullptr;
        switch (c.start) {
        case kTitled:
            document = OpenTitled();
            break;
        case kTitledErrorText: {
            document = OpenTitled();
            // The file is attached after OpenTitled, because OpenTitled detaches whatever the
            // document had.
            ErrorTextFile file(diskPath.c_str());
            if (document) document->GetDocFile()->AttachFile(&file);
            break;
        }
        case kTitledDetail13:
        case kTitledDetail12: {
            auto* docFile = new DetailDocFile(c.start == kTitledDetail13 ? 13 : 12);
            QzXDiskFile file(diskPath.c_str());
            docFile->AttachFile(&file);
            document = static_cast<TestDocument*>(app_.OpenDocFile(docFile, app_test::kTestKind));
            break;
        }
        case kUntitled:
            document = NewUntitled();
            break;
        }
        ASSERT_NE(document, nullptr);
        const bool untitled = c.start == kUntitled;
        EXPECT_EQ(document->GetUntitledNumber() != 0, untitled);
        // The title and document file are noted before the save, since a successful Save As
        // replaces both and any other outcome must leave both alone.
        const QString title = document->GetTitle();
        QzXDocumentFile* before = document->GetDocFile();
        const std::string savedPath = dir_.Path("saved.tst");
        switch (c.saveAs) {
        case kNoDialogAnswer:
            break;
        case kAnswerPlain:
        case kAnswerErrorText:
            // The function runs later, inside SaveModified. It refers to savedPath, which lives
            // until the end of this pass, while errorText is held by value.
            document->saveAsAnswer = [&, errorText = c.saveAs == kAnswerErrorText] {
                auto* file = new app_test::TestDocFile;
                if (errorText) {
                    ErrorTextFile disk(savedPath.c_str());
                    file->AttachFile(&disk);
                } else {
                    QzXDiskFile disk(savedPath.c_str());
                    file->AttachFile(&disk);
                }
                return file;
            };
            break;
        case kAnswerDetail13:
            document->saveAsAnswer = [] { return new DetailDocFile(13); };
            break;
        }
        // This is the result the test document gives when it is saved. The modified flag below is
        // what makes SaveModified ask at all.
        document->saveCode = c.code;
        document->SetModifiedFlag(true);
        answer_ = c.answer;
        // Texts from the previous case are dropped, so the comparison covers only this prompt and
        // its errors.
        shown_.clear();

        EXPECT_EQ(document->SaveModified(), c.mayClose);
        std::vector<QString> expected{"Save changes to " + title + "?"};
        expected.insert(expected.end(), c.errors.begin(), c.errors.end());
        EXPECT_EQ(shown_, expected);
        // Attempts are counted, not successes, so a case whose save fails still expects 1.
        EXPECT_EQ(static_cast<int>(document->savedTo.size()), c.saves);
        // Only a successful save clears the flag. Answering No lets the document close but leaves
        // it modified, as do Cancel and a failed save.
        EXPECT_EQ(document->IsModified(), !c.mayClose || c.answer == QMessageBox::No);
        // The Save As dialog comes up once, and only when an untitled document is to be saved.
        EXPECT_EQ(document->saveAsAsked, untitled && c.answer == QMessageBox::Yes ? 1 : 0);
        if (untitled && c.mayClose && c.answer == QMessageBox::Yes) {
            // Saved under the new name: titled from now on.
            EXPECT_EQ(document->GetUntitledNumber(), 0);
            EXPECT_EQ(document->GetTitle(), "saved.tst");
            EXPECT_NE(document->GetDocFile(), nullptr);
        } else {
            // After a failed Save As the document must still have its old file and title, or an
            // untitled one would take a name it was never saved under.
            EXPECT_EQ(document->GetDocFile(), before);
            EXPECT_EQ(document->GetTitle(), title);
        }
        // Some cases leave the document modified; it is closed in the unmodified state whatever
        // the outcome was. The pointer is not used after the close.
        document->SetModifiedFlag(false);
        document->OnCloseDocument();
    }
}

TEST_F(QzXDocumentTest, NewDocumentsAreNumberedAndSaveIsEnabledForThemOrWhenModified) {
    // The counter is shared by the test documents, so it is reset to make the first number 1.
    TestDocument::Counter() = 0;
    TestDocument* first = NewUntitled();
    TestDocument* second = NewUntitled();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTitle(), "Image1");
    EXPECT_EQ(second->GetTitle(), "Image2");
    TestDocument* titled = OpenTitled();
    ASSERT_NE(titled, nullptr);
    // The update command writes its answer into cmdUI, so the state can only be read after
    // OnCmdMsg returns.
    auto saveEnabled = [](QzDocument* document) {
        QzCmdUI cmdUI(kIdFileSave);
        document->OnCmdMsg(kIdFileSave, QzCmdCode::kUpdateCommandUI, &cmdUI);
        return cmdUI.IsEnabled();
    };
    // An untitled document can be saved even without changes, because it has no file yet. A titled
    // one has to be modified first.
    EXPECT_TRUE(saveEnabled(first));
    EXPECT_FALSE(saveEnabled(titled));
    titled->SetModifiedFlag(true);
    EXPECT_TRUE(saveEnabled(titled));
    titled->SetModifiedFlag(false);
}
