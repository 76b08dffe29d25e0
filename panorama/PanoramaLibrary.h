// The panorama library's frame: its own resource module, its message pump
// and its trace sink. The library starts no threads; everything here is
// state of the UI thread.
#pragma once

#include <string>

class QzResourceModule;

// The file name of the library's resource module, beside the program.
const char* PanoramaResourceFileName();

// Loads the library's resource module from the install folder. A shared
// library cannot fail its own load cleanly, so the program calls this at
// start-up and ends when it fails; *message then holds "%s is not found."
// made with the module's file name. Calling it again while loaded is 0.
int PanoramaInitialize(std::string* message);
// The same with another module file name (for a program that ships it under
// another name, and for tests).
int PanoramaInitializeFrom(const char* fileName, std::string* message);
// Frees the resource module.
void PanoramaShutdown();
// The loaded module, or null.
QzResourceModule* PanoramaResources();
// A text of the library by id: the module's when it has one, else the
// library's own table; null for an unknown id.
const char* PanoramaString(unsigned id);

// Makes the library's module the current resource module for one call of an
// export and gives the caller's back on every path.
class PanoramaResourceScope
{
public:
    PanoramaResourceScope();
    ~PanoramaResourceScope();
    PanoramaResourceScope(const PanoramaResourceScope&) = delete;
    PanoramaResourceScope& operator=(const PanoramaResourceScope&) = delete;

private:
    QzResourceModule* m_saved;
};

// The message pump. The dialogs install the hook; the matchers call
// PanoPumpMessages once per candidate column so the program keeps
// repainting and Stop is seen. With pumpBlocked set the hook is asked only
// to show the wait cursor (blocked = true) and must dispatch nothing.
using PanoPumpHook = void (*)(bool blocked);
void PanoSetPumpHook(PanoPumpHook hook);
void PanoPumpMessages();
void PanoSetPumpBlocked(bool blocked);
bool PanoPumpBlocked();

// Wait cursor around long work that does not pump (the projection).
using PanoBusyHook = void (*)(bool busy);
void PanoSetBusyHook(PanoBusyHook hook);
class PanoBusyScope
{
public:
    PanoBusyScope();
    ~PanoBusyScope();
    PanoBusyScope(const PanoBusyScope&) = delete;
    PanoBusyScope& operator=(const PanoBusyScope&) = delete;
};

// Diagnostic traces of the engine go to this sink; none is shown by default.
using PanoTraceSink = void (*)(const char* text);
void PanoSetTraceSink(PanoTraceSink sink);
void PanoTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
