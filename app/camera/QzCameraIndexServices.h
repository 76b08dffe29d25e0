// Lends the camera index (browser/camera) what the application keeps: the
// camera object and its connected flag, the camera messages, the folder
// picker, the configuration values it reads and writes, the temporary folder
// and opening a downloaded picture in an image window with the camera's
// values of it.
#pragma once

#include <cstdint>

class QzXVelmoraApplication;
class QzXVelmoraDocument;

void QzInstallCameraIndexServices(QzXVelmoraApplication* app);
void QzRemoveCameraIndexServices();

// Fills the image document's properties with the camera catalog's values of
// key: a camera picture, its file, shot and protection as the camera keeps
// them.
void QzFillCameraImageInfo(QzXVelmoraDocument* document, int32_t key);

// The property sheet of the camera picture key, read from the camera
// catalog; closed with OK, the camera takes the protection the details page
// now shows.
void QzRunCameraProperties(int32_t key);
