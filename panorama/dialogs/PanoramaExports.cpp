/*
 * Starts the library's dialogs and translates their end codes into the numbers the program
 * expects. The two panorama functions share RunPanorama and differ only in the full-turn flag.
 * DistortionFilter has a preparation step before its dialog and reports failures itself, after the
 * dialog is gone.
 */
#include "panorama/dialogs/PanoramaExports.h"

#include "panorama/PanoramaLibrary.h"
#include "panorama/PanoramaStringIds.h"
#include "panorama/dialogs/CDistortionDlg.h"
#include "panorama/dialogs/CPanoramaDlg.h"

namespace {

int RunPanorama(QzXImage** images, int16_t count, QzXImage* result, int direction,
                float focalLengthMm, float sensorDiagonalMm, const char* modelCode, QWidget* parent,
                bool is360) {
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    PanoramaResourceScope scope;
    int end = 0;
    // With a count of 0 or less no dialog is made, and end keeps its initial 0.
    if (count >= 1) {
        CPanoramaDlg dialog(images, count, result, direction, focalLengthMm, sensorDiagonalMm,
                            modelCode, is360, parent);
        end = dialog.exec();
    }
    switch (end) {
    case kPanoEndOk:
        return 0;
    case kPanoEndCancel:
        return 1;
    case kPanoEndWriteFailed:
        return 13;
    case 255:
        return 255;
    default:
        // No pictures, or the result could not be made: callers take every
        // non-zero result as a failure.
        return 11;
    }
}

}  // namespace

int PanoramaStitch(QzXImage** images, int16_t count, QzXImage* result, int direction,
                   float focalLengthMm, float sensorDiagonalMm, const char* modelCode,
                   QWidget* parent) {
    return RunPanorama(images, count, result, direction, focalLengthMm, sensorDiagonalMm, modelCode,
                       parent, false);
}

int Panorama360(QzXImage** images, int16_t count, QzXImage* result, int direction,
                float focalLengthMm, float sensorDiagonalMm, const char* modelCode,
                QWidget* parent) {
    return RunPanorama(images, count, result, direction, focalLengthMm, sensorDiagonalMm, modelCode,
                       parent, true);
}

int DistortionFilter(QzXImage* source, QzXImage* target, const float* distortionTable,
                     int rowSelect, QWidget* parent) {
    PanoramaResourceScope scope;
    int end = 0;
    {
        CDistortionDlg dialog(source, target, distortionTable, rowSelect, parent);
        // A non-zero result of Prepare is used as the end code directly, and the dialog is never
        // shown.
        end = dialog.Prepare();
        if (end == 0) end = dialog.exec();
    }
    unsigned text = 0;
    int result = 0;
    // The dialog has been destroyed at this point, but the resource scope still holds while the
    // message text is fetched and shown.
    switch (end) {
    // Cancelling is the user's own choice and returns without a message.
    case kPanoDistortionCancel:
        return 1;
    case kPanoDistortionNoMemory:
        text = kIdsPanoDistortionMemoryError;
        result = 2;
        break;
    case kPanoDistortionCreateFailed:
        text = kIdsPanoDistortionCreateError;
        result = 11;
        break;
    case kPanoDistortionReadFailed:
        text = kIdsPanoDistortionReadError;
        result = 12;
        break;
    case kPanoDistortionWriteFailed:
        text = kIdsPanoDistortionWriteError;
        result = 13;
        break;
    // Here the default is success, the reverse of RunPanorama: a new failure code of the dialog
    // needs its own case, or callers would receive 0.
    default:
        return 0;
    }
    PanoMessage(parent, kIdsPanoDistortionCaption, PanoText(text), true);
    return result;
}
