/*
 * Creates the shared null progress on first call and reuses it afterwards.
 */
#include "core/image/QzProgress.h"

QzNullProgress& QzNullProgress::Instance() {
    static QzNullProgress instance;
    return instance;
}
