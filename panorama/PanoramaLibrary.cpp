/*
 * Holds the state the panorama code shares: one resource module, the hooks through which the
 * program lends its message pump and wait cursor, and the trace sink. The module is loaded by
 * PanoramaInitialize and stays until PanoramaShutdown; texts are looked up in it first and then in
 * a built-in table, so PanoramaString works without it as well. Each hook may be null, and the
 * calls that would use it then do nothing. The globals have no locking, so they belong to a single
 * thread.
 */
#include "panorama/PanoramaLibrary.h"

#include "panorama/PanoramaStringIds.h"
#include "resources/QzResourceModule.h"

#include <cstdarg>
#include <cstdio>

namespace {

QzResourceModule* g_panoModule = nullptr;
PanoPumpHook g_pumpHook = nullptr;
bool g_pumpBlocked = false;
PanoBusyHook g_busyHook = nullptr;
PanoTraceSink g_traceSink = nullptr;

struct PanoBuiltInText {
    unsigned id;
    const char* text;
};

// The library's own table: what the dialogs show when the module lacks a text.
constexpr PanoBuiltInText kPanoBuiltInTexts[] = {
    {kIdsPanoStitchErrorCaption, "Stitch error"},
    {kIdsPanoImageCreateError, "Image create error"},
    {kIdsPanoImageWriteError, "Image write error"},
    {kIdsPanoMemoryAllocError, "Memory alloc error"},
    {kIdsPanoInputAreaError, "Input image area error"},
    {kIdsPanoImageReadError, "Image read error"},
    {kIdsPanoOtherStitchError, "Other stitch error"},
    {kIdsPanoMoveInside,
     "Unable to stitch images with the indicated position.\nPlease move alignment indicators to a "
     "inside position and try again.\n(%s)"},
    {kIdsPanoMoveElsewhere,
     "Unable to stitch images with the indicated position.\nPlease move alignment indicators to a "
     "different position and try again."},
    {kIdsPanoStitchTitle, "Stitch - %d / %d (%d)"},
    {kIdsPanoRedLeft, "Red indicator in the left side"},
    {kIdsPanoBlueLeft, "Blue indicator in the left side"},
    {kIdsPanoRedRight, "Red indicator in the right side"},
    {kIdsPanoBlueRight, "Blue indicator in the right side"},
    {kIdsPanoDistortionCaption, "Distortion error"},
    {kIdsPanoDistortionCreateError, "Image create error"},
    {kIdsPanoDistortionWriteError, "Image write error"},
    {kIdsPanoDistortionMemoryError, "Memory alloc error"},
    {kIdsPanoDistortionReadError, "Image read error"},
    {kIdsPanoCaption360, "Panorama 360"},
    {kIdsPanoCannotClose360,
     "Cannot create the panorama 360 image.\nPlease press Start button to try again."},
};

}  // namespace

const char* PanoramaResourceFileName() { return VP_PANORAMA_RESOURCE_FILE; }

int PanoramaInitialize(std::string* message) {
    return PanoramaInitializeFrom(PanoramaResourceFileName(), message);
}

int PanoramaInitializeFrom(const char* fileName, std::string* message) {
    // While a module is loaded the file name is ignored. After a failure the pointer stays null,
    // so a later call tries again; message is written only in that case.
    if (g_panoModule != nullptr) return 0;
    std::string why;
    g_panoModule = QzResourceModule::Open(fileName, &why);
    if (g_panoModule != nullptr) return 0;
    PanoTrace("%s\n", why.c_str());
    if (message != nullptr) {
        char text[512];
        std::snprintf(text, sizeof(text), kPanoModuleMissingFormat, fileName ? fileName : "");
        *message = text;
    }
    return -1;
}

void PanoramaShutdown() {
    delete g_panoModule;
    // Cleared so that a second shutdown does nothing and a later initialization loads afresh.
    g_panoModule = nullptr;
}

QzResourceModule* PanoramaResources() { return g_panoModule; }

const char* PanoramaString(unsigned id) {
    if (g_panoModule != nullptr) {
        if (const char* text = g_panoModule->FindString(id)) return text;
    }
    // Texts with %d or %s are returned unformatted; the caller has to supply matching arguments.
    for (const PanoBuiltInText& entry : kPanoBuiltInTexts)
        if (entry.id == id) return entry.text;
    return nullptr;
}

// The caller's module is remembered even when the library has none loaded, because the destructor
// puts it back without a check. Nested scopes unwind in reverse order.
PanoramaResourceScope::PanoramaResourceScope() : m_saved(QzResourceModule::Current()) {
    if (g_panoModule != nullptr) QzResourceModule::SetCurrent(g_panoModule);
}

PanoramaResourceScope::~PanoramaResourceScope() { QzResourceModule::SetCurrent(m_saved); }

void PanoSetPumpHook(PanoPumpHook hook) { g_pumpHook = hook; }

void PanoPumpMessages() {
    // The blocked flag is passed on rather than tested here, so the hook is called either way and
    // must honour it itself.
    if (g_pumpHook != nullptr) g_pumpHook(g_pumpBlocked);
}

void PanoSetPumpBlocked(bool blocked) { g_pumpBlocked = blocked; }

bool PanoPumpBlocked() { return g_pumpBlocked; }

void PanoSetBusyHook(PanoBusyHook hook) { g_busyHook = hook; }

PanoBusyScope::PanoBusyScope() {
    if (g_busyHook != nullptr) g_busyHook(true);
}

PanoBusyScope::~PanoBusyScope() {
    if (g_busyHook != nullptr) g_busyHook(false);
}

void PanoSetTraceSink(PanoTraceSink sink) { g_traceSink = sink; }

void PanoTrace(const char* format, ...) {
    // With no sink the text is not even formatted. Longer texts are cut to 511 characters, and a
    // sink that keeps the text must copy it, since the buffer ends with this call.
    if (g_traceSink == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_traceSink(text);
}
