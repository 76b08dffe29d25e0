// A font description for labels drawn by display contexts and print pages:
// face, size in tenths of a point, the resolution that turns it into pixels,
// style, text and background colours and the background mode. It keeps the
// concrete font built from those (GetLogFont) current through its setters.
//
// Copying carries the built font only: a copy keeps its own defaults (copy
// construction) or previous values (assignment) for the other members, as the
// text tool that hands fonts around expects.
#pragma once

#include <QFont>
#include <cstdint>

#include "core/base/QzString.h"

// The built font: what text is drawn and measured with.
struct QzLogFont {
    int height = 0;    // negative: character height in pixels
    int weight = 400;  // 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    char faceName[32] = {};

    // The font; false when there is none to be had (no face name, no height).
    bool MakeFont(QFont& out) const;
};

class QzXFontInfo
{
public:
    QzXFontInfo();
    QzXFontInfo(const QzXFontInfo& other);
    QzXFontInfo& operator=(const QzXFontInfo& other);
    virtual ~QzXFontInfo() = default;

    // Rebuilds the font from face, size, resolution and style.
    virtual void BuildLogFont();
    // Resolution from the screen (72 without one), face "Times New Roman",
    // 18 points; the style and colours stay.
    virtual void ResetToDefaults();

    void SetFaceName(const QzString& face);
    void SetPointSize(int tenths);
    void SetBold(int flag);
    void SetResolution(int dpi);
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b);
    void SetBackColor(uint8_t r, uint8_t g, uint8_t b);
    void SetBackgroundMode(int mode) { backgroundMode_ = mode; }

    const QzLogFont& GetLogFont() const { return logFont_; }
    // Takes a font built elsewhere (a font dialog's choice) as it is.
    void SetLogFont(const QzLogFont& font) { logFont_ = font; }
    const QzString& GetFaceName() const { return faceName_; }
    int GetPointSize() const { return pointSize_; }
    int GetResolution() const { return resolution_; }
    int GetBold() const { return bold_; }
    // The colours as three bytes R, G, B and as R | G << 8 | B << 16.
    const uint8_t* GetTextColor() const { return textColor_; }
    const uint8_t* GetBackColor() const { return backColor_; }
    uint32_t GetTextColorRef() const;
    uint32_t GetBackColorRef() const;
    int GetBackgroundMode() const { return backgroundMode_; }

private:
    QzLogFont logFont_;
    QzString faceName_{"Times New Roman"};
    int16_t pointSize_ = 180;  // tenths of a point
    int16_t resolution_ = 72;  // dots per inch
    int bold_ = 0;
    int italic_ = 0;
    int underline_ = 0;
    int strikeOut_ = 0;
    uint8_t textColor_[3] = {0, 0, 0};
    uint8_t backColor_[3] = {255, 255, 255};
    int backgroundMode_ = 1;
};
