/*
 * Holds the library's single state and picks the port and clock on each call: those given to
 * DravlinkUseBackends, or the system's where the pointer is null.
 */
#include "camlib/CamState.h"

#include "camlib/SystemPort.h"

namespace {

CamLibraryState gCam;
PortBackend* gPort = nullptr;
Clock* gClock = nullptr;

Clock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace

CamLibraryState& Cam() { return gCam; }

PortBackend& ActivePort() { return gPort != nullptr ? *gPort : TheSystemPort(); }

Clock& ActiveClock() { return gClock != nullptr ? *gClock : TheSystemClock(); }

void DravlinkUseBackends(PortBackend* port, Clock* clock) {
    // Only the pointers are kept, so both objects must outlive their use.
    gPort = port;
    gClock = clock;
}
