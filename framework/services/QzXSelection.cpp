#include "framework/services/QzXSelection.h"

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"

int QzSelectAll(QzXImage* picture) {
    if (!picture) return kQzNothingDone;
    const int status = picture->FillValue(255, picture->GetBounds(), kQzChanMask, 0);
    if (status != kQzOk) return status;
    // Asking for the selection's rectangle brings the picture's cached one
    // up to date with the full mask.
    QzRect selected;
    picture->GetSelectionRect(selected);
    picture->SetHasMask(1);
    return kQzOk;
}

int QzDeselect(QzXImage* picture) {
    const int status = QzSelectAll(picture);
    if (picture && status == kQzOk) picture->SetHasMask(0);
    return status;
}
