// The option pages' rules: OK without changes writes and sends nothing, USB
// disables the speed and stores -1, the interval edit's limits, the first
// table column stays, and the wand tolerance is kept.
#include <gtest/gtest.h>

#include <vector>

#include "app/config/QzXVelmoraConfig.h"
#include "app/options/QzXOptionsPages.h"

namespace options_test {

// Exercises the option pages' values without any widgets. A test fills a configuration, lets a
// page read it through Show, changes the page's fields or calls its setters, and then calls Apply.
// What counts afterwards is the configuration, its changed mark and the messages gathered in order
// by Sent.
struct Sent {
    std::vector<unsigned> messages;
    // The returned function keeps a pointer to this object, so the object must stay in place and
    // alive while a page can still call it.
    QzOptionsBroadcast Sender() {
        return [this](unsigned m) { messages.push_back(m); };
    }
};

// Plain assignments that leave the changed mark alone; the tests rely on IsChanged() being 0 until
// an Apply writes something.
void Defaults(QzXVelmoraConfig& c) {
    c.thumbnailDisplay = 1;
    c.imageWindowSize = 0;
    c.comPort = 2;
    c.baudRate = 4;
    c.nameSetting = 1;
    c.slideInterval = 5;
    c.slideTransition = 1;
    c.jpegCompression = 1;
    c.wandTolerance = 32;
}

}  // namespace options_test

using options_test::Sent;

TEST(QzXOptionsPagesTest, OkWithoutChangesWritesAndSendsNothing) {
    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    QzXOptionsSheet sheet;
    sheet.display.Show(config);
    sheet.download.Show(config);
    sheet.wallpaper.Show(config);
    sheet.slideshow.Show(config);
    sheet.jpeg.Show(config);
    sheet.wand.Show(config);
    Sent sent;
    int wandApplied = 0;
    // The wand tolerance is handed on through its own callback instead of a message, so its
    // silence has to be counted separately.
    sheet.Apply(config, sent.Sender(), [&](int) { ++wandApplied; });
    EXPECT_TRUE(sent.messages.empty());
    EXPECT_EQ(config.IsChanged(), 0);
    EXPECT_EQ(wandApplied, 0);
    EXPECT_EQ(config.comPort, 2);
    EXPECT_EQ(config.baudRate, 4);
    EXPECT_EQ(config.slideInterval, 5);
}

TEST(QzXOptionsPagesTest, EachChangedPageWritesAndSendsItsMessage) {
    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    QzXOptionsSheet sheet;
    sheet.display.Show(config);
    sheet.display.second = 1;
    sheet.slideshow.Show(config);
    sheet.slideshow.looping = 1;
    Sent sent;
    sheet.Apply(config, sent.Sender(), {});
    // The comparison covers order as well as content. Pages that were never shown must stay
    // silent, or their initial values would replace the stored ones.
    EXPECT_EQ(sent.messages, (std::vector<unsigned>{1274, 1278}));
    EXPECT_EQ(config.imageWindowSize, 1);
    EXPECT_EQ(config.slideShowLooping, 1);
    EXPECT_EQ(config.IsChanged(), 1);
}

TEST(QzXOptionsPagesTest, UsbDisablesTheSpeedAndStoresMinusOne) {
    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    QzXOptionsDownload page;
    page.Show(config);
    EXPECT_TRUE(page.SpeedEnabled());
    page.SelectPort(5);  // the USB item, after automatic and four serial ports
    EXPECT_FALSE(page.SpeedEnabled());
    Sent sent;
    page.Apply(config, sent.Sender());
    // The stored port number is not the item's index: item 5 is stored as 7, and Show has to map 7
    // back to item 5 below.
    EXPECT_EQ(config.comPort, 7);
    EXPECT_EQ(config.baudRate, -1);
    EXPECT_EQ(sent.messages, std::vector<unsigned>{1276});
    // Shown again, USB is selected and speed -1 shows the first item.
    QzXOptionsDownload again;
    again.Show(config);
    EXPECT_EQ(again.portItem, 5);
    EXPECT_EQ(again.speedItem, 0);
    EXPECT_FALSE(again.SpeedEnabled());
}

TEST(QzXOptionsPagesTest, IntervalEditLimits) {
    struct Case {
        const char* text;
        int slider;
        bool valid;
    };
    // The slider is held in range while validity judges the typed text, so "75" puts it at 60 and
    // is still refused. A negative number also lands on 60, not on the lower end, and "abc" leaves
    // the slider at the stored 5.
    const Case cases[] = {
        {"75", 60, false}, {"60", 60, true},  {"59", 59, true},  {"3", 3, true},
        {"2", 3, false},   {"-4", 60, false}, {"abc", 5, false}, {"10", 10, true},
    };
    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    for (const Case& c : cases) {
        // A fresh page for each case: on a shared one, "abc" would find the slider at 60, where
        // "-4" left it.
        QzXOptionsSlideshow page;
        page.Show(config);
        page.SetIntervalText(c.text);
        EXPECT_EQ(page.slider, c.slider) << c.text;
        EXPECT_EQ(page.IntervalValid(), c.valid) << c.text;
    }
    // A refused interval writes nothing.
    QzXOptionsSlideshow page;
    page.Show(config);
    page.SetIntervalText("75");
    // A good change beside the bad interval: the page must still send nothing, so the interval
    // holds back the whole page.
    page.looping = 1;
    Sent sent;
    page.Apply(config, sent.Sender());
    EXPECT_TRUE(sent.messages.empty());
    EXPECT_EQ(config.slideInterval, 5);
}

TEST(QzXOptionsPagesTest, TheFirstColumnCannotBeRemoved) {
    QzXOptionsColumns table;
    // The stored names match regardless of case, and the shown list takes the spelling of the full
    // list.
    table.Show({"Name", "Size", "Date", "Type", "Width"}, "name@date@");
    EXPECT_EQ(table.shown, (QStringList{"Name", "Date"}));
    EXPECT_EQ(table.available, (QStringList{"Size", "Type", "Width"}));
    // Both indexes refer to the available list as it was before the call (0 is Size, 2 is Width),
    // and the columns are appended in that list's order, not in the order given.
    table.Add({2, 0});
    EXPECT_EQ(table.shown, (QStringList{"Name", "Date", "Size", "Width"}));
    EXPECT_EQ(table.available, QStringList{"Type"});
    table.Remove({0, 1, 2, 3});
    EXPECT_EQ(table.shown, QStringList{"Name"});
    EXPECT_EQ(table.Text(), "Name@");
    table.Remove({0});
    EXPECT_EQ(table.shown, QStringList{"Name"});
    EXPECT_TRUE(table.changed);
}

TEST(QzXOptionsPagesTest, WandToleranceIsHeldAndKept) {
    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    QzXOptionsWand page;
    page.Show(config);
    for (const auto& [text, want] :
         std::vector<std::pair<QString, int>>{{"300", 255}, {"-3", 0}, {"77", 77}}) {
        // The page is reused, so the last text, 77, is the value that Apply hands on below.
        page.SetText(text);
        EXPECT_EQ(page.value, want) << text.toStdString();
    }
    int applied = -1;
    page.Apply(config, [&](int v) { applied = v; });
    EXPECT_EQ(applied, 77);
    EXPECT_EQ(config.wandTolerance, 77);
    EXPECT_EQ(config.IsChanged(), 1);  // else the new value would be lost at exit
}

TEST(QzXOptionsPagesTest, RecordingRatesAndDataRate) {
    QzXOptionsRecord::Offer range;
    range.channels = 2;
    range.lowestRate = 8000;
    range.highestRate = 22050;
    // Both ends of the range count as offered.
    EXPECT_EQ(QzXOptionsRecord::RatesOffered(range), (std::vector<int>{8000, 11025, 22050}));
    QzXOptionsRecord::Offer list;
    list.channels = 1;
    list.rates = {48000, 11025};
    // An explicit list needs no range and comes back in ascending order.
    EXPECT_EQ(QzXOptionsRecord::RatesOffered(list), (std::vector<int>{11025, 48000}));

    QzXVelmoraConfig config("Software", "Velmora Test", "Options");
    options_test::Defaults(config);
    QzXOptionsRecord page;
    page.Show(config, range);
    page.channels = 2;
    page.rate = 48000;
    page.size = 16;
    // A sample frame takes 2 * 16 / 8 = 4 bytes, so 48000 * 4 / 1000 gives 192.
    EXPECT_EQ(page.DataRate(), 48000 * (2 * 16 / 8) / 1000);
    page.Apply(config);
    EXPECT_EQ(config.recordSampleRate, 48000);
    EXPECT_EQ(config.IsChanged(), 1);

    QzXVelmoraConfig untouched("Software", "Velmora Test", "Options");
    QzXOptionsRecord noDevice;
    // An empty offer stands for no recording device. The page is then disabled, and even a rate
    // set afterwards must not replace the stored format.
    noDevice.Show(untouched, QzXOptionsRecord::Offer{});
    EXPECT_FALSE(noDevice.enabled);
    noDevice.rate = 8000;
    noDevice.Apply(untouched);
    EXPECT_EQ(untouched.IsChanged(), 0);
}
