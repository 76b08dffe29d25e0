/*
 * Picks the message by whose code the answer is: a lost connection wins over any code, then the
 * program's own 250, then the library's or the object's table. A 5 from the object gives the
 * no-room message, a 5 from the library gives 0.
 */
#include "camera/QzCameraMessages.h"

#include "camera/QzCameraConstants.h"
#include "resources/QzStringIds.h"

unsigned QzCameraMessageId(QzCameraAnswer answer, bool connected) {
    if (!connected) return kIdsCameraConnectionLost;
    if (answer.code == kQzUploadIncompatible) return kIdsCameraPictureUnsuitable;
    if (!answer.own) {
        switch (answer.code) {
        case 1:  // the library's "too big": the picture does not suit the camera
            return kIdsCameraPictureUnsuitable;
        case 255:
            return kIdsCameraConnectionLost;
        default:
            return 0;
        }
    }
    switch (answer.code) {
    case qzcam::kNoRoomForUpload:
        return kIdsCameraNoRoomForUpload;
    case qzcam::kNoMemoryCard:
        return kIdsCameraNoMemoryCard;
    case qzcam::kBatteryLow:
        return kIdsCameraBatteryLow;
    case qzcam::kNotMakersCamera:
        return kIdsCameraNotMakers;
    case qzcam::kNamesUnsupported:
        return kIdsCameraConnectionLost;
    default:
        return 0;
    }
}
