// The catalogs' numeric property texts are made with a printf-style format
// the caller passes. Before one is used it must take exactly the integers
// the row fills in and nothing else: a "%s" would read a pointer that is not
// there.
#pragma once

// True when format takes exactly count integer arguments (d, i, u, x, X with
// flags, width and precision) and nothing else; "%%" is plain text.
bool QzFormatTakesIntegers(const char* format, int count);
