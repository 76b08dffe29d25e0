/*
 * Turns a description of a font (face, size in tenths of a point, resolution, style) into a
 * concrete pixel-sized font and that into a QFont. The setters for face, size, bold and resolution
 * store their value and then run BuildLogFont, so the built font follows at once; colours take no
 * part in it. MakeFont is the last step, run by whoever draws or measures. A font that came by
 * copying or SetLogFont stays until the next such setter or reset, which rebuilds it from this
 * object's own members.
 */
#include "framework/text/QzXFontInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace {

// The screen's vertical resolution; 72 when there is no screen to ask.
int ScreenResolution() {
    // A plain QCoreApplication has no screens, so the kind of application is checked before the
    // primary screen is asked for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 72;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 72;
}

uint32_t ColorRef(const uint8_t* rgb) {
    return rgb[0] | (uint32_t(rgb[1]) << 8) | (uint32_t(rgb[2]) << 16);
}

}  // namespace

// On false, out is left untouched. A height of 0 is refused because QFont needs a pixel size above
// zero.
bool QzLogFont::MakeFont(QFont& out) const {
    if (faceName[0] == '\0' || height == 0) return false;
    QFont font(QString::fromUtf8(faceName));
    // Heights are built negative: the character height in pixels.
    font.setPixelSize(height < 0 ? -height : height);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    // Text must look the same on every surface: no hinting that depends on
    // the device.
    font.setHintingPreference(QFont::PreferNoHinting);
    out = font;
    return true;
}

QzXFontInfo::QzXFontInfo() { ResetToDefaults(); }

QzXFontInfo::QzXFontInfo(const QzXFontInfo& other) : QzXFontInfo() { logFont_ = other.logFont_; }

QzXFontInfo& QzXFontInfo::operator=(const QzXFontInfo& other) {
    if (this != &other) logFont_ = other.logFont_;
    return *this;
}

void QzXFontInfo::BuildLogFont() {
    faceName_.CopyTo(logFont_.faceName, sizeof(logFont_.faceName));
    // Adding 360, half of 720, rounds to the nearest pixel: 180 tenths at 96 dpi give (17280 +
    // 360) / 720 = 24, stored as -24.
    logFont_.height = -((resolution_ * pointSize_ + 360) / 720);
    logFont_.weight = bold_ ? 700 : 400;
    logFont_.italic = static_cast<uint8_t>(italic_);
    logFont_.underline = static_cast<uint8_t>(underline_);
    logFont_.strikeOut = static_cast<uint8_t>(strikeOut_);
}

void QzXFontInfo::ResetToDefaults() {
    resolution_ = static_cast<int16_t>(ScreenResolution());
    logFont_ = QzLogFont();
    faceName_.SetText("Times New Roman");
    pointSize_ = 180;
    BuildLogFont();
}

void QzXFontInfo::SetFaceName(const QzString& face) {
    faceName_ = face;
    BuildLogFont();
}

void QzXFontInfo::SetPointSize(int tenths) {
    pointSize_ = static_cast<int16_t>(tenths);
    BuildLogFont();
}

void QzXFontInfo::SetBold(int flag) {
    bold_ = flag;
    BuildLogFont();
}

void QzXFontInfo::SetResolution(int dpi) {
    resolution_ = static_cast<int16_t>(dpi);
    BuildLogFont();
}

void QzXFontInfo::SetTextColor(uint8_t r, uint8_t g, uint8_t b) {
    textColor_[0] = r;
    textColor_[1] = g;
    textColor_[2] = b;
}

void QzXFontInfo::SetBackColor(uint8_t r, uint8_t g, uint8_t b) {
    backColor_[0] = r;
    backColor_[1] = g;
    backColor_[2] = b;
}

uint32_t QzXFontInfo::GetTextColorRef() const { return ColorRef(textColor_); }

uint32_t QzXFontInfo::GetBackColorRef() const { return ColorRef(backColor_); }
