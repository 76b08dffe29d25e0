// The four named events that both catalog servers open. Being named, they
// are the same events for both servers: setting "Thumbnail Run Event" ends
// the thumbnail loop of every catalog of either server before its next
// picture.
#pragma once

#include <memory>

#include "platform/os/QzNamedEvent.h"

struct CCatalogEvents {
    std::shared_ptr<QzNamedEvent> integrityCheck;  // "Integrity Check": automatic, clear
    std::shared_ptr<QzNamedEvent> pause;           // "Pause Event": manual, set
    std::shared_ptr<QzNamedEvent> thumbnailRun;    // "Thumbnail Run Event": manual, clear
    std::shared_ptr<QzNamedEvent> pauseComplete;   // "Pause Complete Event": automatic, clear

    // The events of this module, opened on first use.
    static const CCatalogEvents& Get();
};
