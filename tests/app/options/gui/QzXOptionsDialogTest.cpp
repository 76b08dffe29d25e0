// The options sheet driven through its controls: OK without changes writes
// and sends nothing, USB switches the speed off and stores -1, the interval
// and tolerance edits hold OK back until they are in range, the first table
// column stays, the recording page lists what the device offers, and the
// messages reach the main window's windows.
#include "app/options/QzXOptionsDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <vector>

#include "app/config/QzXVelmoraConfig.h"
#include "app/options/QzXOptionsChoicePages.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/ui/QzWnd.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"

namespace options_gui_test {

// A window that notes the option messages it is sent.
class MessageListener : public QWidget, public QzWnd
{
public:
    explicit MessageListener(QWidget* parent = nullptr) : QWidget(parent), QzWnd(this) {
        for (unsigned message = 1274; message <= 1279; ++message)
            AddMessageHandler(message, [this, message](uintptr_t, intptr_t) {
                heard.push_back(message);
                return intptr_t(0);
            });
    }
    std::vector<unsigned> heard;
};

// Every message box answers OK; the texts are kept.
class BoxRecorder
{
public:
    BoxRecorder() {
        m_previous = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            texts.push_back(request.text);
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { QzSetMessageBoxHandler(m_previous); }
    std::vector<QString> texts;

private:
    QzMessageBoxHandler m_previous;
};

class OptionsDialogTest : public ::testing::Test
{
protected:
    OptionsDialogTest() : config("Software", "Velmora Test", "OptionsDialog") {
        config.thumbnailDisplay = 0;
        config.imageWindowSize = 1;
        config.comPort = 2;
        config.baudRate = 4;
        config.nameSetting = 0;
        config.wallpaperPosition = 1;
        config.wallpaperColor = 0;
        config.slideInterval = 5;
        config.slideTransition = 1;
        config.jpegCompression = 1;
        config.wandTolerance = 32;
        config.recordChannels = 1;
        config.recordSampleRate = 8000;
        config.recordSampleSize = 8;
        config.SetDiskColumns(QzString("Name@Size@Modified@"));
        config.SetCameraColumns(QzString("Name@"));
        config.SetBackgroundSound(QzString("/music/one.wav*"));
        config.Save();  // clears the changed mark
    }

    // A sheet whose recording page sees offer and whose sound list is not
    // asked for.
    std::unique_ptr<QzXOptionsDialog> Sheet() {
        QzXOptionsDialog::Environment environment;
        environment.soundInput = [this] { return offer; };
        environment.editSoundList = [this](QWidget*, QString& list) {
            soundListAsked = list;
            if (!soundListAnswer.isEmpty()) list = soundListAnswer;
            return !soundListAnswer.isEmpty();
        };
        auto sheet = std::make_unique<QzXOptionsDialog>(config, nullptr, environment);
        sheet->show();
        return sheet;
    }
    static void ShowPage(QzXOptionsDialog& sheet, int index) {
        sheet.Tabs()->setCurrentIndex(index);
        QApplication::processEvents();
    }
    // OK, then the pages' changes written as Run writes them.
    bool Ok(QzXOptionsDialog& sheet) {
        sheet.accept();
        if (sheet.result() != QDialog::Accepted) return false;
        sheet.Values().Apply(config, QzOptionsBroadcastTo(&main), [this](int) { ++wandApplied; });
        return true;
    }

    struct ApplicationFirst {
        ApplicationFirst() { ui_test::EnsureUiApplication(); }
    } application;  // before any widget
    TestConfigHome configHome;
    app_test::ProgramStrings strings;  // before the configuration reads column names
    QzXVelmoraConfig config;
    QzXOptionsRecord::Offer offer{2, {16, 8}, {}, 8000, 22050};
    MessageListener main;
    MessageListener* child = new MessageListener(&main);
    BoxRecorder boxes;
    int wandApplied = 0;
    QString soundListAsked;   // what the sound list dialog was given
    QString soundListAnswer;  // its list after OK; empty: the user cancels
};

}  // namespace options_gui_test

using options_gui_test::OptionsDialogTest;

TEST_F(OptionsDialogTest, OkAfterVisitingEveryPageWritesAndSendsNothing) {
    ASSERT_TRUE(strings.IsOpen());
    // The stored rate is one the device does not offer: the page shows no
    // rate and must keep the stored one.
    config.recordSampleRate = 48000;
    auto sheet = Sheet();
    for (int page = 0; page < sheet->Tabs()->count(); ++page) {
        ShowPage(*sheet, page);
        EXPECT_TRUE(sheet->Page(page)->IsFilled()) << page;
    }
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.IsChanged(), 0);
    EXPECT_TRUE(main.heard.empty());
    EXPECT_TRUE(child->heard.empty());
    EXPECT_EQ(wandApplied, 0);
    EXPECT_EQ(config.recordSampleRate, 48000);
    EXPECT_EQ(config.comPort, 2);
    EXPECT_EQ(config.baudRate, 4);
    EXPECT_STREQ(config.GetDiskDetails().GetText(), "Name@Size@Modified@");
}

TEST_F(OptionsDialogTest, PagesNeverShownWriteNothingAndCancelWritesNothing) {
    {
        auto sheet = Sheet();  // only the first page is shown
        EXPECT_TRUE(sheet->Page(QzXOptionsDialog::kDisplay)->IsFilled());
        EXPECT_FALSE(sheet->Page(QzXOptionsDialog::kDownload)->IsFilled());
        ASSERT_TRUE(Ok(*sheet));
    }
    {
        auto sheet = Sheet();
        ShowPage(*sheet, QzXOptionsDialog::kJpeg);
        sheet->Page(QzXOptionsDialog::kJpeg)->Control<QButtonGroup>(110)->button(0)->click();
        sheet->reject();
    }
    EXPECT_EQ(config.IsChanged(), 0);
    EXPECT_EQ(config.jpegCompression, 1);
    EXPECT_TRUE(child->heard.empty());
}

TEST_F(OptionsDialogTest, UsbSwitchesTheSpeedOffAndStoresMinusOne) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kDownload);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kDownload);
    auto* port = page->Control<QComboBox>(QzXOptionsDownloadPage::kIdPort);
    auto* speed = page->Control<QComboBox>(QzXOptionsDownloadPage::kIdSpeed);
    ASSERT_NE(port, nullptr);
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(port->count(), 6);
    EXPECT_EQ(speed->count(), 7);
    EXPECT_EQ(port->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(speed->currentIndex(), 4);
    EXPECT_TRUE(speed->isEnabled());

    port->setCurrentIndex(port->findText(QStringLiteral("USB")));
    EXPECT_FALSE(speed->isEnabled());
    port->setCurrentIndex(1);
    EXPECT_TRUE(speed->isEnabled());
    port->setCurrentIndex(5);
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.comPort, 7);
    EXPECT_EQ(config.baudRate, -1);
    EXPECT_EQ(config.IsChanged(), 1);
    // The windows below the main window hear it, and so does the main
    // window, which owns the camera.
    EXPECT_EQ(child->heard, std::vector<unsigned>{1276});
    EXPECT_EQ(main.heard, std::vector<unsigned>{1276});
}

TEST_F(OptionsDialogTest, IntervalEditHoldsOkBackUntilItIsInRange) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kSlideShow);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kSlideShow);
    auto* edit = page->Control<QLineEdit>(QzXOptionsSlideshowPage::kIdInterval);
    auto* slider = page->Control<QSlider>(QzXOptionsSlideshowPage::kIdSlider);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(slider->value(), 5);

    // The slider follows the edit, held at 60 above 59; the edit keeps
    // what was typed and OK is refused with the range message.
    struct Case {
        const char* typed;
        int slider;
        bool accepted;
    };
    for (const Case& c : {Case{"75", 60, false}, Case{"2", 3, false}, Case{"-4", 60, false},
                          Case{"abc", 60, false}, Case{"61", 60, false}}) {
        edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(slider->value(), c.slider) << c.typed;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        const size_t boxesBefore = boxes.texts.size();
        sheet->accept();
        EXPECT_FALSE(sheet->isHidden()) << c.typed;
        ASSERT_EQ(boxes.texts.size(), boxesBefore + 1) << c.typed;
        EXPECT_TRUE(boxes.texts.back().contains(QStringLiteral("3")) &&
                    boxes.texts.back().contains(QStringLiteral("60")));
    }
    // Leaving the page with a bad interval brings the user back to it.
    ShowPage(*sheet, QzXOptionsDialog::kJpeg);
    EXPECT_EQ(sheet->Tabs()->currentIndex(), QzXOptionsDialog::kSlideShow);

    // Moving the slider writes its position into the edit.
    slider->setValue(12);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    edit->setText(QStringLiteral("60"));
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.slideInterval, 60);
    EXPECT_EQ(child->heard, std::vector<unsigned>{1278});
}

TEST_F(OptionsDialogTest, SlideShowPageWritesItsChoices) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kSlideShow);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kSlideShow);
    auto* transition = page->Control<QComboBox>(QzXOptionsSlideshowPage::kIdTransition);
    ASSERT_NE(transition, nullptr);
    ASSERT_EQ(transition->count(), 8);
    // Item 1 is the downward wipe, the stored choice.
    EXPECT_EQ(transition->currentIndex(), 1);
    EXPECT_EQ(transition->currentText(), QStringLiteral("Wipe Down"));
    transition->setCurrentIndex(7);
    page->Control<QCheckBox>(QzXOptionsSlideshowPage::kIdLooping)->setChecked(true);
    page->Control<QCheckBox>(QzXOptionsSlideshowPage::kIdPlayBackground)->setChecked(true);
    // The sound list dialog gets the stored list; a cancel keeps it.
    auto* sounds = page->Control<QPushButton>(QzXOptionsSlideshowPage::kIdSounds);
    ASSERT_NE(sounds, nullptr);
    sounds->click();
    EXPECT_EQ(soundListAsked, QStringLiteral("/music/one.wav*"));
    soundListAnswer = QStringLiteral("/music/two.mid*/music/three.mp3*");
    sounds->click();
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_STREQ(config.GetBackgroundSound().GetText(), "/music/two.mid*/music/three.mp3*");
    EXPECT_EQ(config.slideTransition, 7);
    EXPECT_EQ(config.slideShowLooping, 1);
    EXPECT_EQ(config.playBackgroundSound, 1);
    EXPECT_EQ(config.slideShowAdvance, 0);
    EXPECT_EQ(config.IsChanged(), 1);
    EXPECT_EQ(child->heard, std::vector<unsigned>{1278});
}

TEST_F(OptionsDialogTest, FirstColumnCannotBeRemoved) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kDetails);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kDetails);
    auto* shown = page->Control<QListWidget>(QzXOptionsDetailsPage::kIdDiskShown);
    auto* available = page->Control<QListWidget>(QzXOptionsDetailsPage::kIdDiskAvailable);
    auto* remove = page->Control<QPushButton>(QzXOptionsDetailsPage::kIdRemove);
    auto* add = page->Control<QPushButton>(QzXOptionsDetailsPage::kIdAdd);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->count(), 3);
    EXPECT_EQ(available->count(), 15 - 3);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(page->Control<QListWidget>(QzXOptionsDetailsPage::kIdCameraShown)->isVisible());

    // Choosing only the first column leaves nothing to remove.
    shown->item(0)->setSelected(true);
    EXPECT_FALSE(shown->item(0)->isSelected());
    EXPECT_FALSE(remove->isEnabled());
    // All of them: every column but the first goes.
    shown->selectAll();
    EXPECT_FALSE(shown->item(0)->isSelected());
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    ASSERT_EQ(shown->count(), 1);
    EXPECT_EQ(shown->item(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(available->count(), 14);
    EXPECT_FALSE(remove->isEnabled());

    // The camera table's lists take over when it is chosen.
    page->Control<QRadioButton>(QzXOptionsDetailsPage::kIdCameraTable)->click();
    auto* cameraAvailable = page->Control<QListWidget>(QzXOptionsDetailsPage::kIdCameraAvailable);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(shown->isEnabled());
    EXPECT_TRUE(cameraAvailable->isVisible());
    ASSERT_EQ(cameraAvailable->count(), 6);
    cameraAvailable->item(2)->setSelected(true);
    cameraAvailable->item(0)->setSelected(true);
    EXPECT_TRUE(add->isEnabled());
    add->click();
    EXPECT_FALSE(add->isEnabled());

    ASSERT_TRUE(Ok(*sheet));
    EXPECT_STREQ(config.GetDiskDetails().GetText(), "Name@");
    // Added in the available list's order, after the first column.
    const QString camera = QString::fromUtf8(config.GetCameraDetails().GetText());
    const QStringList names = camera.split('@', Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("Name"));
    EXPECT_EQ(names[1], QStringLiteral("Date Taken"));
    EXPECT_EQ(names[2], QStringLiteral("Panorama"));
    EXPECT_EQ(child->heard, std::vector<unsigned>{1275});
}

TEST_F(OptionsDialogTest, WandToleranceIsCheckedKeptAndApplied) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kWand);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kWand);
    auto* edit = page->Control<QLineEdit>(QzXOptionsWandPage::kIdEdit);
    auto* slider = page->Control<QSlider>(QzXOptionsWandPage::kIdSlider);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("32"));
    EXPECT_EQ(slider->value(), 32);
    EXPECT_EQ(slider->maximum(), 255);
    edit->setText(QStringLiteral("300"));
    EXPECT_EQ(slider->value(), 255);
    sheet->accept();
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(boxes.texts.size(), 1u);
    slider->setValue(100);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.wandTolerance, 100);
    EXPECT_EQ(wandApplied, 1);
    // Kept: the configuration is marked, so the value reaches the store.
    EXPECT_EQ(config.IsChanged(), 1);
    EXPECT_TRUE(child->heard.empty());
}

TEST_F(OptionsDialogTest, RecordingPageListsTheDeviceOfferAndWritesTheFormat) {
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kRecord);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kRecord);
    auto* channels = page->Control<QComboBox>(QzXOptionsRecordPage::kIdChannels);
    auto* rate = page->Control<QComboBox>(QzXOptionsRecordPage::kIdRate);
    auto* size = page->Control<QComboBox>(QzXOptionsRecordPage::kIdSize);
    auto* dataRate = page->Control<QLabel>(QzXOptionsRecordPage::kIdDataRate);
    ASSERT_NE(channels, nullptr);
    // A range of 8000 to 22050 Hz offers the table's rates inside it.
    ASSERT_EQ(rate->count(), 3);
    EXPECT_EQ(rate->itemText(0), QStringLiteral("8000 Hz"));
    EXPECT_EQ(rate->itemText(1), QStringLiteral("11025 Hz"));
    EXPECT_EQ(rate->itemText(2), QStringLiteral("22050 Hz"));
    ASSERT_EQ(size->count(), 2);
    EXPECT_EQ(size->itemText(0), QStringLiteral("8"));
    EXPECT_EQ(size->itemText(1), QStringLiteral("16"));
    EXPECT_EQ(channels->count(), 2);
    // 8000 Hz x 1 channel x 1 byte = 8000 bytes a second.
    EXPECT_EQ(dataRate->text(), QStringLiteral("8 KB per second"));
    channels->setCurrentIndex(1);
    rate->setCurrentIndex(2);
    size->setCurrentIndex(1);
    // 22050 x (2 x 16 / 8) = 88200 bytes a second.
    EXPECT_EQ(dataRate->text(), QStringLiteral("88 KB per second"));
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.recordChannels, 2);
    EXPECT_EQ(config.recordSampleRate, 22050);
    EXPECT_EQ(config.recordSampleSize, 16);
    EXPECT_EQ(config.IsChanged(), 1);
    EXPECT_TRUE(child->heard.empty());
}

TEST_F(OptionsDialogTest, RecordingPageWithoutADeviceKeepsTheFormat) {
    offer = {};
    auto sheet = Sheet();
    ShowPage(*sheet, QzXOptionsDialog::kRecord);
    QzXOptionsPage* page = sheet->Page(QzXOptionsDialog::kRecord);
    for (int id : {QzXOptionsRecordPage::kIdChannels, QzXOptionsRecordPage::kIdRate,
                   QzXOptionsRecordPage::kIdSize})
        EXPECT_FALSE(page->Control<QComboBox>(id)->isEnabled()) << id;
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.IsChanged(), 0);
    EXPECT_EQ(config.recordSampleRate, 8000);
}

TEST_F(OptionsDialogTest, DisplayAndWallpaperRadiosWriteTheirPairs) {
    auto sheet = Sheet();
    QzXOptionsPage* display = sheet->Page(QzXOptionsDialog::kDisplay);
    EXPECT_TRUE(display->Control<QButtonGroup>(115)->button(1)->isChecked());
    display->Control<QButtonGroup>(115)->button(0)->click();
    ShowPage(*sheet, QzXOptionsDialog::kWallpaper);
    QzXOptionsPage* wallpaper = sheet->Page(QzXOptionsDialog::kWallpaper);
    EXPECT_TRUE(wallpaper->Control<QButtonGroup>(112)->button(1)->isChecked());
    wallpaper->Control<QButtonGroup>(114)->button(2)->click();
    ASSERT_TRUE(Ok(*sheet));
    EXPECT_EQ(config.imageWindowSize, 0);
    EXPECT_EQ(config.thumbnailDisplay, 0);
    EXPECT_EQ(config.wallpaperColor, 2);
    EXPECT_EQ(config.wallpaperPosition, 1);
    EXPECT_EQ(child->heard, (std::vector<unsigned>{1274, 1277}));
}

// The sheet runs modally; OK from inside the loop applies and tells.
TEST_F(OptionsDialogTest, RunShowsTheSheetModallyAndAppliesOnOk) {
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<QzXOptionsDialog*>(QApplication::activeModalWidget());
        if (!sheet) return;
        ShowPage(*sheet, QzXOptionsDialog::kJpeg);
        sheet->Page(QzXOptionsDialog::kJpeg)->Control<QButtonGroup>(110)->button(2)->click();
        sheet->accept();
    });
    QzXOptionsDialog::Environment environment;
    environment.soundInput = [] { return QzXOptionsRecord::Offer{}; };
    EXPECT_TRUE(QzXOptionsDialog::Run(
        config, &main, [this] { ++wandApplied; }, environment));
    EXPECT_EQ(config.jpegCompression, 2);
    EXPECT_EQ(child->heard, std::vector<unsigned>{1279});
    EXPECT_EQ(wandApplied, 0);
}
