/*
 * Turns a resource string from UTF-8 into a QString, empty when the lookup gives null.
 */
#include "camera/windows/QzCameraWindowHost.h"

#include "resources/QzResourceModule.h"

QString QzCameraWindowHost::LoadText(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? QString::fromUtf8(text) : QString();
}
