// The pictures of the movie and recording buttons and the bars' background,
// by their resource ids. They are drawn here rather than shipped as files:
// plain glyphs (triangle, square, circle, bars) on a grey face, with a
// darker face for pressed and a faded glyph for disabled.
#pragma once

#include <QPixmap>

// Ids of the pictures.
constexpr int kQzBmpStepBackDisabled = 203;
constexpr int kQzBmpStepBack = 204;
constexpr int kQzBmpStepBackDown = 205;
constexpr int kQzBmpStepForwardDisabled = 206;
constexpr int kQzBmpStepForward = 207;
constexpr int kQzBmpStepForwardDown = 208;
constexpr int kQzBmpPauseDisabled = 212;
constexpr int kQzBmpPause = 213;
constexpr int kQzBmpPauseDown = 214;
constexpr int kQzBmpExportDown = 222;
constexpr int kQzBmpExport = 223;
constexpr int kQzBmpPlayDown = 935;
constexpr int kQzBmpPlayDisabled = 936;
constexpr int kQzBmpRecord = 937;
constexpr int kQzBmpStopDown = 938;
constexpr int kQzBmpStopDisabled = 939;
constexpr int kQzBmpStop = 940;
constexpr int kQzBmpRecordDisabled = 941;
constexpr int kQzBmpRecordDown = 942;
constexpr int kQzBmpPlay = 943;
constexpr int kQzBmpBackground = 947;

// The picture of id at the size given (the background is a gradient of
// greys, any size); a null pixmap for an unknown id.
QPixmap QzMediaBitmap(int id, int width = 51, int height = 51);
