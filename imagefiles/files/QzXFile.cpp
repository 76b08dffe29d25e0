#include "imagefiles/files/QzXFile.h"

// The base has no texts for its errors; it only reports and forgets them.
int QzXFile::GetErrorText(QzString* out) {
    (void)out;
    if (m_error == 0) return 0;
    m_error = 0;
    return 1;
}
