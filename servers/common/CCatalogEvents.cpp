/*
 * Opens the four named events together on the first call; their order here must follow the
 * struct's fields.
 */
#include "servers/common/CCatalogEvents.h"

const CCatalogEvents& CCatalogEvents::Get() {
    static const CCatalogEvents events{
        QzNamedEvent::Open("Integrity Check", false, false),
        QzNamedEvent::Open("Pause Event", true, true),
        QzNamedEvent::Open("Thumbnail Run Event", true, false),
        QzNamedEvent::Open("Pause Complete Event", false, false),
    };
    return events;
}
