// A text of the resource module as a QString, for the browser's windows.
#pragma once

#include <QString>

#include "core/base/QzString.h"

inline QString QzBrowserText(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return QString::fromUtf8(text.GetText());
}
