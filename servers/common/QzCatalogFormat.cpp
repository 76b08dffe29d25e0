/*
 * Counts a format's integer conversions: "%d x %d" passes for 2, while "%s", "%ld", "%*d" or a '%'
 * at the end makes the whole format fail.
 */
#include "servers/common/QzCatalogFormat.h"

#include <cstring>

bool QzFormatTakesIntegers(const char* format, int count) {
    if (!format) return false;
    int found = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (!*p || !std::strchr("diuxX", *p)) return false;
        ++found;
    }
    return found == count;
}
