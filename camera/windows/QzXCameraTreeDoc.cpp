/*
 * Hands the chosen tree location unchanged to the host's ShowCameraFolder.
 */
#include "camera/windows/QzXCameraTreeDoc.h"

#include "camera/windows/QzCameraWindowHost.h"

void QzXCameraTreeDoc::ShowFolder(const QString& location) { host_.ShowCameraFolder(location); }
