// The three functions through which the program reaches the panorama
// library. Each runs one modal dialog of the library on the caller's UI
// thread with the library's own resource module current, gives the caller's
// module back on every path, and maps the dialog's end code to a result.
#pragma once

#include <cstdint>

class QWidget;
class QzXImage;

// Joins count pictures (in stitching order) into result. 0 written, 1
// cancelled (result untouched), 13 the result could not be written, 255
// passed through, 11 for every other end (no pictures, the result could not
// be made).
int PanoramaStitch(QzXImage** images, int16_t count, QzXImage* result, int direction,
                   float focalLengthMm, float sensorDiagonalMm, const char* modelCode,
                   QWidget* parent);
// The same for a full turn: the first picture is joined again after the
// last and the strip's ends are closed.
int Panorama360(QzXImage** images, int16_t count, QzXImage* result, int direction,
                float focalLengthMm, float sensorDiagonalMm, const char* modelCode,
                QWidget* parent);
// Corrects the lens distortion of source into target. 0 written, 1
// cancelled, 2 out of memory, 11 target not made, 12 source not read, 13
// target not written; each failure after its message.
int DistortionFilter(QzXImage* source, QzXImage* target, const float* distortionTable,
                     int rowSelect, QWidget* parent);
