#pragma once
// The camera library's module state: one connection to one camera per process,
// shared by the link and the session, and the port and clock they talk to.
// Nothing here is locked; the library's callers keep their calls single.

#include <cstdint>

#include "camlib/Clock.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/PortBackend.h"

struct CamLibraryState {
    // Session.
    int state = 0;       // 0 closed, 1 ready, 2 camera gone, 3 error, 4 busy, 5
    int lastError = 0;   // read by Cam_error
    int port = -1;       // -1 none, 1..9 serial, 160 USB
    int speedIndex = 0;  // into the speed table
    bool speedVerified = false;
    int failureCounter = 0;
    bool reconnected = false;
    uint64_t actionDeadlineMs = 0;
    uint64_t lastPollMs = 0;
    CamProgressCallback callback = nullptr;
    void* callbackUser = nullptr;
    ComUsbDeviceRecord usb{};
    // A push-mode close shuts the port but keeps the state and the port number;
    // whatever closes the session next must not close the port a second time.
    bool portShut = false;

    // Link.
    uint8_t sendSeq = 0;
    uint8_t expectSeq = 0;
    bool waitFlag = false;  // the host sent ACK, NAK or CAN: pause before the next packet
};

CamLibraryState& Cam();

// The port and clock the link and session use: the system's unless a test
// swapped in its own. Null puts the system's back.
PortBackend& ActivePort();
Clock& ActiveClock();

// Short names the link and the session use on every transaction.
inline int Port() { return Cam().port; }
inline bool OnUsb() { return Cam().port == dravlink::kUsbPort; }
inline PortBackend& P() { return ActivePort(); }
void DravlinkUseBackends(PortBackend* port, Clock* clock);
