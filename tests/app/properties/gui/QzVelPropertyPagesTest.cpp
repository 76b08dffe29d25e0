// The property sheet's pages as windows: what each shows for folder and
// camera pictures, the comment edited and handed back, the protection
// written to the camera only when it changed, and the picture window's
// Properties command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <map>
#include <utility>
#include <vector>

#include "app/image/QzXVelmoraDocument.h"
#include "app/properties/CVelPropDlg.h"
#include "app/properties/QzPropertyPageConstants.h"
#include "app/properties/QzVelPropertyPages.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace property_pages_test {

// Qt widgets need an application object before the first one is built, so the tests call this at
// their start. An instance that already exists is kept, because Qt allows one at a time.
inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // The program's own application class, whichever test comes first.
    ui_test::EnsureUiApplication();
}

// A catalog of one picture that records the protect calls.
class OnePictureCatalog : public QzVelPictureCatalog
{
public:
    // The state reported to the dialogs. ImageProtect does not alter it, so ImageIsProtected keeps
    // giving the starting value, and writes are judged by protectCalls.
    int isProtected = 0;
    int flash = 0, macro = 0, quality = 0;
    int sequence = 0, panorama = 0, direction = 0;
    // Texts by property number. A number without an entry makes ImageProperty return 1 and leave
    // the output string untouched.
    std::map<int, std::string> properties;
    std::vector<int> protectCalls;

    // The casts narrow to the widths of the interface: a quality of 8053 fits its 16 bits, but a
    // value above 65535 would wrap.
    int ImageModeInfo(int32_t, uint8_t* f, uint8_t* m, uint16_t* q) override {
        *f = uint8_t(flash), *m = uint8_t(macro), *q = uint16_t(quality);
        return 0;
    }
    int ImageSequenceInfo(int32_t, int* number) override { return *number = sequence, 0; }
    int ImagePanoramaInfo(int32_t, int* number, int* d) override {
        *number = panorama, *d = direction;
        return 0;
    }
    int ImageProperty(int32_t, int property, QzString* out, QzString*) override {
        const auto found = properties.find(property);
        if (found == properties.end()) return 1;
        *out = QzString(found->second.c_str());
        return 0;
    }
    QzXDocumentFile* ImageDocFile(int32_t) override { return nullptr; }
    int ImageIsProtected(int32_t, uint8_t* out) override { return *out = uint8_t(isProtected), 0; }
    int ImageProtect(int32_t, int protect) override {
        protectCalls.push_back(protect);
        return 0;
    }
    QzXImage* ThumbnailImage(int32_t, int) override { return nullptr; }
};

// Runs a sheet of the two pages, letting act work on the shown pages.
template <class Act>
int RunSheet(CVelPropertiesDlgGeneral& general, CVelPropertiesDlgDetail& detail, Act act,
             int answer = QDialog::Accepted) {
    QzVelPropertySheet sheet(QStringLiteral("Properties"));
    auto* generalPage = new QzVelGeneralPage(general);
    auto* detailPage = new QzVelDetailPage(detail);
    sheet.AddPage(generalPage, QStringLiteral("General"));
    sheet.AddPage(detailPage, QStringLiteral("Details"));
    // The runner answers in place of a user: it lets act work on the two pages, then returns the
    // code the sheet is to end with. It holds references to act, answer and the page pointers,
    // which live as long as this call.
    QzVelPropertySheet::SetRunner([&](QzVelPropertySheet&) {
        act(*generalPage, *detailPage);
        return answer;
    });
    const int result = sheet.DoModal();
    // The runner is set on the class and not on this sheet, so it would outlive the call. Left in
    // place, it would give a later sheet references to locals that are gone.
    QzVelPropertySheet::SetRunner({});
    return result;
}

// A control that is missing or is not a label gives "(none)", since qobject_cast passes null
// through. A wrong id therefore shows up as a text mismatch and not as a crash.
inline QString Shown(const QzVelPropertyPage& page, int id) {
    auto* label = qobject_cast<QLabel*>(page.Control(id));
    return label ? label->text() : QStringLiteral("(none)");
}

}  // namespace property_pages_test

using property_pages_test::OnePictureCatalog;
using property_pages_test::RunSheet;

// Follows the text from the edit field back to the page object: once RunSheet has returned,
// general must hold what was typed and know whether it differs from "Garden".
TEST(QzVelPropertyPages, CommentEditedOnTheGeneralPage) {
    property_pages_test::EnsureGuiApplication();
    struct Case {
        const char* typed;  // null: the page is never shown
        int changed;
        const char* comment;
    };
    const Case cases[] = {
        {"Garden", 0, "Garden"},  // typed over with the same text
        {"garden", 1, "garden"},  // letter case alone is a change
        {"Garden party", 1, "Garden party"},
        {nullptr, 0, "Garden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(not shown)");
        CVelPropertiesDlgGeneral general(1);
        CVelPropertiesDlgDetail detail(1);
        general.SetComment("Garden");
        general.SetCommentReadOnly(0);
        RunSheet(general, detail, [&](QzVelGeneralPage& page, QzVelDetailPage&) {
            // Leaving before Make means the edit field is not touched or even looked up. This row
            // checks that closing the sheet then keeps the comment and does not take it as
            // emptied.
            if (!c.typed) return;
            page.Make();
            auto* edit = qobject_cast<QPlainTextEdit*>(page.Control(QzVelGeneralPage::kIdComment));
            // A failed ASSERT leaves just this lambda, not the test, so the checks after RunSheet
            // still run.
            ASSERT_NE(edit, nullptr);
            EXPECT_FALSE(edit->isReadOnly());
            // With everything selected, the insertion replaces the old text. Without this,
            // "garden" would be joined to the "Garden" already there and the expected comments
            // would not match.
            edit->selectAll();
            edit->insertPlainText(QString::fromLatin1(c.typed));
        });
        EXPECT_EQ(general.IsCommentChanged(), c.changed);
        QzString comment;
        general.GetComment(comment);
        EXPECT_STREQ(comment.GetText(), c.comment);
    }
}

TEST(QzVelPropertyPages, CommentFieldHoldsWhatTheFileHolds) {
    property_pages_test::EnsureGuiApplication();
    CVelPropertiesDlgGeneral general(1);
    CVelPropertiesDlgDetail detail(1);
    general.SetCommentReadOnly(0);
    // Plain ASCII on purpose: each letter is one unit of the QString and one byte of the QzString,
    // so both lengths can be compared with the same limit.
    const QString typed = QString(120, QChar('a'));
    RunSheet(general, detail, [&](QzVelGeneralPage& page, QzVelDetailPage&) {
        page.Make();
        auto* edit = qobject_cast<QPlainTextEdit*>(page.Control(QzVelGeneralPage::kIdComment));
        edit->insertPlainText(typed);
        // Checked while the sheet is still open, so the field itself has to drop the surplus and
        // cannot leave the cut to the page object.
        EXPECT_EQ(edit->toPlainText().size(), kQzCommentLimit);
    });
    QzString comment;
    general.GetComment(comment);
    EXPECT_EQ(comment.GetLength(), kQzCommentLimit);
}

TEST(QzVelPropertyPages, CameraPictureHasNoFolderAndAReadOnlyComment) {
    property_pages_test::EnsureGuiApplication();
    OnePictureCatalog catalog;
    // Keys 10 and 9 supply the file name and the comment that the page must show below.
    catalog.properties = {{10, "PIC00012.JPG"}, {9, "Harbour"}};
    CVelPropDlgGeneral general(12, 0, catalog);
    CVelPropertiesDlgDetail detail(0);
    // The folder is filled in although the picture is in the camera, so the hidden controls below
    // must follow from the kind of picture and not from an empty text.
    general.SetFolder("/home/someone/Pictures");
    RunSheet(general, detail, [&](QzVelGeneralPage& page, QzVelDetailPage&) {
        page.Make();
        EXPECT_EQ(property_pages_test::Shown(page, QzVelGeneralPage::kIdFileName), "PIC00012.JPG");
        auto* edit = qobject_cast<QPlainTextEdit*>(page.Control(QzVelGeneralPage::kIdComment));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), "Harbour");
        // isHidden tells the control's own state. isVisible would also be false when a parent is
        // not on the screen, and so could not tell the two kinds of picture apart.
        EXPECT_TRUE(page.Control(QzVelGeneralPage::kIdFolder)->isHidden());
        EXPECT_TRUE(page.Control(QzVelGeneralPage::kIdFolderLabel)->isHidden());
    });
    // A folder picture shows its folder.
    CVelPropertiesDlgGeneral folderPicture(1);
    folderPicture.SetFolder("/home/someone/Pictures");
    RunSheet(folderPicture, detail, [&](QzVelGeneralPage& page, QzVelDetailPage&) {
        page.Make();
        EXPECT_FALSE(page.Control(QzVelGeneralPage::kIdFolder)->isHidden());
        EXPECT_EQ(property_pages_test::Shown(page, QzVelGeneralPage::kIdFolder),
                  "/home/someone/Pictures");
    });
}

TEST(QzVelPropertyPages, DetailsShowTheCamerasCodesAsIcons) {
    property_pages_test::EnsureGuiApplication();
    OnePictureCatalog catalog;
    catalog.quality = 8053;
    catalog.flash = 1;
    // Number 3 with direction 2 must come out as icon 883 showing 3. The sequence number stays 0,
    // so the picture does not pass for one of a sequence.
    catalog.panorama = 3;
    catalog.direction = 2;
    catalog.properties = {{8, "Maker"}, {21, "Model 7"}, {0x16829A, "1/60"}};
    CVelPropertiesDlgGeneral general(1);
    CVelPropDlgDetail detail(5, 1, catalog);
    RunSheet(general, detail, [&](QzVelGeneralPage&, QzVelDetailPage& page) {
        page.Make();
        // Gives the icon and its number together. A missing control, or one of another class,
        // gives {0, 0}, which matches none of the pairs with 890, 886 or 883.
        auto icon = [&](int id) {
            auto* w = qobject_cast<QzVelPropertyIcon*>(page.Control(id));
            return w ? std::pair{w->GetIcon(), w->GetNumber()} : std::pair{0, 0};
        };
        EXPECT_EQ(icon(QzVelDetailPage::kIdQuality), std::pair(890, 0));
        EXPECT_EQ(icon(QzVelDetailPage::kIdFlash), std::pair(886, 0));
        EXPECT_EQ(icon(QzVelDetailPage::kIdMacro), std::pair(QzPropIcon::kNone, 0));
        EXPECT_EQ(icon(QzVelDetailPage::kIdMode), std::pair(883, 3));
        EXPECT_EQ(property_pages_test::Shown(page, QzVelDetailPage::kIdModel), "Model 7");
        // Compares the start alone, up to the space after the time, so the wording that follows
        // may change without failing here.
        EXPECT_TRUE(
            property_pages_test::Shown(page, QzVelDetailPage::kIdExposure).startsWith("1/60 "));
        EXPECT_TRUE(property_pages_test::Shown(page, QzVelDetailPage::kIdCameraId).isEmpty());
        // A folder picture has no protection.
        EXPECT_TRUE(page.Control(QzVelDetailPage::kIdProtect)->isHidden());
        EXPECT_FALSE(page.Control(QzVelDetailPage::kIdProtect)->isEnabled());
    });
    // Called even though the box is hidden and disabled: for a folder picture it must not reach
    // ImageProtect.
    detail.ApplyProtection();
    EXPECT_TRUE(catalog.protectCalls.empty());
}

TEST(QzVelPropertyPages, ProtectionIsWrittenOnlyWhenItChanged) {
    property_pages_test::EnsureGuiApplication();
    struct Case {
        int inCamera;
        int tick;  // -1: the page is never shown; else the box's new state
        int answer;
        // The values ImageProtect must receive, in order. Comparing the whole list catches a
        // repeated call as well as a wrong value.
        std::vector<int> calls;
    };
    const Case cases[] = {
        {0, 1, QDialog::Accepted, {1}}, {1, 0, QDialog::Accepted, {0}},
        {1, 1, QDialog::Accepted, {}},  {0, -1, QDialog::Accepted, {}},
        {0, 1, QDialog::Rejected, {}},  // the owner applies only after OK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inCamera << " " << c.tick << " " << c.answer);
        OnePictureCatalog catalog;
        catalog.isProtected = c.inCamera;
        CVelPropertiesDlgGeneral general(0);
        CVelPropDlgDetail detail(7, 0, catalog);
        const int result = RunSheet(
            general, detail,
            [&](QzVelGeneralPage&, QzVelDetailPage& page) {
                if (c.tick < 0) return;
                page.Make();
                auto* box = qobject_cast<QCheckBox*>(page.Control(QzVelDetailPage::kIdProtect));
                ASSERT_NE(box, nullptr);
                EXPECT_FALSE(box->isHidden());
                // The box must open with the catalog's state, as nothing in the test sets it on
                // the detail object.
                EXPECT_EQ(box->isChecked(), c.inCamera != 0);
                box->setChecked(c.tick != 0);
            },
            c.answer);
        // The test plays the sheet's owner. The Rejected row skips this call, so its tick from 0
        // to 1 is dropped, while the row from 1 to 1 does get here and must still write nothing.
        if (result == QDialog::Accepted) detail.ApplyProtection();
        EXPECT_EQ(catalog.protectCalls, c.calls);
    }
}

TEST(QzXVelmoraDocumentProperties, EditedCommentModifiesTheDocument) {
    property_pages_test::EnsureGuiApplication();
    app_test::ProgramStrings strings;
    for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        SCOPED_TRACE(answer);
        // A new document for each answer, so that the modified flag and the comment from one round
        // cannot reach the next.
        QzXVelmoraDocument document;
        document.DisplayValues().comment = QStringLiteral("Lake");
        document.DisplayValues().commentReadOnly = 0;
        document.DisplayValues().fileName = QStringLiteral("lake.jpg");
        // The set starts empty, so a comment property found in it at the end was put there by
        // OnProperties.
        document.SetPropertySet(new QzXImageFilePropertySet);
        QString caption;
        int tabs = 0;
        // OnProperties makes its own sheet, so RunSheet cannot be used and the runner is set here.
        // It stores the caption and tab count in locals, to be checked after the sheet has closed.
        QzVelPropertySheet::SetRunner([&](QzVelPropertySheet& sheet) {
            caption = sheet.windowTitle();
            tabs = sheet.GetTabs()->count();
            auto* page = sheet.GetPage(0);
            page->Make();
            EXPECT_EQ(property_pages_test::Shown(*page, QzVelGeneralPage::kIdFileName), "lake.jpg");
            auto* edit = qobject_cast<QPlainTextEdit*>(page->Control(QzVelGeneralPage::kIdComment));
            edit->selectAll();
            edit->insertPlainText(QStringLiteral("LAKE"));
            return answer;
        });
        document.OnProperties();
        QzVelPropertySheet::SetRunner({});
        EXPECT_FALSE(caption.isEmpty());
        EXPECT_EQ(tabs, 2);
        const bool ok = answer == QDialog::Accepted;
        EXPECT_EQ(document.IsModified(), ok);
        EXPECT_EQ(document.GetDisplayValues().comment, ok ? "LAKE" : "Lake");
        const QzXImageFileProperty* p = document.GetPropertySet()->Find(QzProp::kUserComment);
        // After Cancel the property must be absent, and after OK present. The type and count are
        // then read in the second case alone.
        ASSERT_EQ(p != nullptr, ok);
        if (p) {
            EXPECT_EQ(p->GetType(), QzProp::kAscii);
            // "LAKE" is four characters, and the zero makes five.
            EXPECT_EQ(p->GetCount(), 5u);  // with its terminating zero
        }
    }
}
