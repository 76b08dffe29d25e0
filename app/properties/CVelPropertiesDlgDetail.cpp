/*
 * Turns a picture's raw shooting codes into the icon ids the details page draws. IconsFor reads no
 * member state: quality and panorama direction go through code tables, flash and macro count only
 * when exactly 1, and the picture mode picks one icon and may add a number.
 */
#include "app/properties/CVelPropertiesDlgDetail.h"

#include "app/properties/QzPropertyPageConstants.h"

namespace {

struct CodeIcon {
    int code, icon;
};

// The camera reports quality as 1..3 or, from later models, 8050..8053.
constexpr CodeIcon kQualityIcons[] = {
    {1, QzPropIcon::kQualityEconomy}, {8050, QzPropIcon::kQualityEconomy},
    {2, QzPropIcon::kQualityNormal},  {8051, QzPropIcon::kQualityNormal},
    {3, QzPropIcon::kQualityFine},    {8052, QzPropIcon::kQualityFine},
    {8053, QzPropIcon::kQualityFine},
};

constexpr CodeIcon kPanoramaIcons[] = {
    {1, QzPropIcon::kPanoramaLeftToRight},
    {2, QzPropIcon::kPanoramaRightToLeft},
    {3, QzPropIcon::kPanoramaBottomToTop},
    {4, QzPropIcon::kPanoramaTopToBottom},
};

// A code without a row gives kNone, so quality 0 or 4 shows no icon.
template <size_t N>
int Lookup(const CodeIcon (&table)[N], int code) {
    for (const CodeIcon& entry : table)
        if (entry.code == code) return entry.icon;
    return QzPropIcon::kNone;
}

}  // namespace

CVelPropertiesDlgDetail::Icons CVelPropertiesDlgDetail::IconsFor(int quality, int flash, int macro,
                                                                 int mode, int direction,
                                                                 int number) {
    Icons icons{Lookup(kQualityIcons, quality), flash == 1 ? QzPropIcon::kFlash : QzPropIcon::kNone,
                macro == 1 ? QzPropIcon::kMacro : QzPropIcon::kNone, QzPropIcon::kNone, 0};
    if (mode == kQzPictureSequence) icons.mode = QzPropIcon::kSequence;
    // An unlisted direction loses only the icon: mode 3, direction 9, number 2 gives kNone with 2
    // beside it.
    if (mode == kQzPicturePanorama) icons.mode = Lookup(kPanoramaIcons, direction);
    if (mode == kQzPictureSequence || mode == kQzPicturePanorama) icons.number = number;
    return icons;
}
