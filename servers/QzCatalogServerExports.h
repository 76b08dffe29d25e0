// The exports both catalog server modules share: each is a thin shell that
// makes one call on the module's catalog manager and answers its result.
// Each module compiles QzCatalogServerExports.cpp itself and supplies
// QzCatalogServerManager; a module whose manager could not be made at load
// answers every export with the interface's defaults.
#pragma once

#include "servers/QzCatalogServerInterface.h"

class CCatalogManager;

// The module's one manager; null when it could not be made.
CCatalogManager* QzCatalogServerManager();

// Marks a function as one the module exports; everything else of a module
// stays hidden.
#define QZCS_EXPORT extern "C" __attribute__((visibility("default")))
