#pragma once
// Which message the user sees for a camera answer: the one place that turns
// the camera object's codes and the camera library's codes into message ids.
// The same number can mean different things from the two (5 is "no room for
// the upload" from the object but a failed file write from the library), so
// an answer says whose code it is.

struct QzCameraAnswer {
    int code = 0;
    bool own = false;  // the object's own code, not the library's
};

// 250: the program's upload check found a picture that does not suit the camera.
inline constexpr int kQzUploadIncompatible = 250;

// The message id for the answer, 0 when the code is shown to nobody (the
// caller handles it). A camera that is not connected always gives the
// "connection lost" message.
unsigned QzCameraMessageId(QzCameraAnswer answer, bool connected);
