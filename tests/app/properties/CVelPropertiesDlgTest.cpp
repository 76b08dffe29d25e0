// The property pages' rules: which icon stands for which camera code, and
// when an edited comment counts as changed and how it is cut to its field.
#include <gtest/gtest.h>

#include <string>

#include "app/properties/CVelPropertiesDlgDetail.h"
#include "app/properties/CVelPropertiesDlgGeneral.h"
#include "app/properties/QzPropertyPageConstants.h"

// Each row feeds six codes to a fresh page and checks the four icon numbers and the counter that
// GetIcons derives from them. Different quality codes can share an icon, as 2 and 8051 both give
// 889, while 0 and 4 give none.
TEST(CVelPropertiesDlgDetail, IconsForTheCameraCodes) {
    struct Case {
        int quality, flash, macro, mode, direction, number;
        int qualityIcon, flashIcon, macroIcon, modeIcon, shownNumber;
    };
    // The value GetIcons reports for a slot that has no icon.
    const int none = -1;
    const Case cases[] = {
        {1, 0, 0, 1, 0, 0, 888, none, none, none, 0},
        {8050, 1, 0, 1, 0, 0, 888, 886, none, none, 0},
        {2, 0, 1, 1, 0, 0, 889, none, 887, none, 0},
        {8051, 1, 1, 1, 0, 0, 889, 886, 887, none, 0},
        {3, 0, 0, 1, 0, 0, 890, none, none, none, 0},
        {8052, 0, 0, 1, 0, 0, 890, none, none, none, 0},
        {8053, 0, 0, 1, 0, 0, 890, none, none, none, 0},
        {0, 2, 2, 1, 0, 5, none, none, none, none, 0},  // unknown codes, single: no number
        {4, 0, 0, 2, 0, 7, none, none, none, 885, 7},   // sequence
        {3, 0, 0, 3, 1, 2, 890, none, none, 884, 2},    // panorama, each direction
        {3, 0, 0, 3, 2, 3, 890, none, none, 883, 3},
        {3, 0, 0, 3, 3, 4, 890, none, none, 881, 4},
        {3, 0, 0, 3, 4, 5, 890, none, none, 882, 5},
        {3, 0, 0, 3, 5, 6, 890, none, none, none, 6},  // no such direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quality << " " << c.mode << "/" << c.direction);
        CVelPropertiesDlgDetail page(1);
        page.SetQuality(c.quality);
        page.SetFlash(c.flash);
        page.SetMacro(c.macro);
        // The mode decides whether direction and number count. Mode 1 shows 0 even when the number
        // is 5, mode 2 shows icon 885 with its number, and mode 3 picks the icon by direction, so
        // direction 3 gives 881 and 4 gives 882. An unknown direction drops the icon but keeps the
        // number.
        page.SetPictureMode(c.mode);
        page.SetPanoramaDirection(c.direction);
        page.SetSequenceNumber(c.number);
        const auto icons = page.GetIcons();
        EXPECT_EQ(icons.quality, c.qualityIcon);
        EXPECT_EQ(icons.flash, c.flashIcon);
        EXPECT_EQ(icons.macro, c.macroIcon);
        EXPECT_EQ(icons.mode, c.modeIcon);
        EXPECT_EQ(icons.number, c.shownNumber);
    }
}

TEST(CVelPropertiesDlgGeneral, AnEditedCommentIsAChangeIfAnyCharacterDiffers) {
    // The longest comment kept is 117 bytes, so this text with "tail" added, 121 bytes, loses its
    // last four.
    const std::string long117(117, 'x');
    // 116 ASCII then a two-byte character: it does not fit whole and is left out.
    const std::string split = std::string(116, 'y') + "\xC3\xA9" + "z";
    struct Case {
        const char* what;
        std::string edited;
        // The edit field's modified flag as handed to the page. Being set is not enough for a
        // change: "same text" has 1 here and still expects 0 for changed.
        int modified;
        int changed;
        std::string comment;
    };
    const Case cases[] = {
        {"untouched", "Lake", 0, 0, "Lake"},
        {"same text", "Lake", 1, 0, "Lake"},
        {"letter case only", "LAKE", 1, 1, "LAKE"},
        {"new text", "Boat", 1, 1, "Boat"},
        {"emptied", "", 1, 1, ""},
        {"cut to 117", long117 + "tail", 1, 1, long117},
        {"cut before a split character", split, 1, 1, std::string(116, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVelPropertiesDlgGeneral page(1);
        page.SetComment("Lake");
        page.TakeEditedComment(c.edited.c_str(), c.modified);
        EXPECT_EQ(page.IsCommentChanged(), c.changed);
        QzString comment, original;
        page.GetComment(comment);
        page.GetOriginalComment(original);
        EXPECT_EQ(std::string(comment.GetText()), c.comment);
        // The edit must leave the original alone, whatever was typed, since it is what the new
        // text is compared with.
        EXPECT_STREQ(original.GetText(), "Lake");
    }
}
