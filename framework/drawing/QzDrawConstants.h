// Constants of drawing through display contexts: transparency modes of the
// sinks, scaling qualities, text alignment codes and the answers of the
// printer's document calls.
#pragma once

// Transparency of a screen sink (SetTransparency).
constexpr int kQzTransparencyNone = 0;
constexpr int kQzTransparencyColorKey = 1;  // pixels of the key colour keep the background

// Scaling quality handed to the picture copy.
constexpr int kQzScaleNearest = 0;   // pixel replication: the screen kinds
constexpr int kQzScaleBilinear = 1;  // the memory and printer kinds

// Horizontal alignment of DrawText and DrawCaption; every other value is left.
constexpr int kQzAlignLeft = 0;
constexpr int kQzAlignCenter = 1;
constexpr int kQzAlignRight = 2;

// Vertical placement of DrawCaption; every other value is the top.
constexpr int kQzCaptionMiddle = 4;
constexpr int kQzCaptionBottom = 5;

// Background mode of a font info: this value draws text without a background.
constexpr int kQzBackTransparent = 1;

// Answers of StartDoc, StartPage, EndPage and EndDoc.
constexpr int kQzPrintFailed = 0;
constexpr int kQzPrintOk = 1;

// Point size from which captions' pixel heights are computed: 72 points an inch.
constexpr int kQzPointsPerInch = 72;
