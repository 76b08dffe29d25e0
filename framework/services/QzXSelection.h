// Selecting all of a picture and selecting nothing, as the documents and the
// filters need them. A picture's selection is its mask channel with its
// has-mask flag: nothing selected is a mask of 255 everywhere with the flag
// cleared, everything selected the same mask with the flag set. The mask
// builders of editing (QzXMaskSelect) answer these two through here.
#pragma once

class QzXImage;

// Every mask byte 255 and the flag set; 0 or the picture's status (the flag
// then stays as it was).
int QzSelectAll(QzXImage* picture);
// QzSelectAll, then the flag cleared.
int QzDeselect(QzXImage* picture);
