// The tolerance mix-in lives with the tools that offer it; the application
// reaches it from here.
#pragma once

#include "editing/tools/QzMToleranceTool.h"
