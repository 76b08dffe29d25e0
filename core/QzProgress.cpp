/*
 * Builds one shared instance at the first call and returns it every time.
 */
#include "core/QzProgress.h"

QzNullProgress& QzNullProgress::Instance() {
    static QzNullProgress instance;
    return instance;
}
