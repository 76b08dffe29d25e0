/*
 * Picks out a strongly coloured spot by its saturation and recolours it. The press handler reads
 * the clicked pixel, sets the first tolerance pair from its saturation and calls the inherited
 * RunClick, which comes back to BuildRegion and FillRegion here. BuildRegion borrows the
 * snapshot's colour channels for HSV values while the wand works and then restores them;
 * FillRegion filters the previous picture and copies the result into the snapshot.
 */
#include "editing/tools/fill/QzXToolRedEye.h"

#include <algorithm>

#include "core/base/QzList.h"
#include "core/convert/QzConvertRows.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/filters/QzXRedEye.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXOneChannelImage.h"
#include "editing/masks/QzXWandSelect.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXView.h"

QzXToolRedEye::QzXToolRedEye() : QzXToolFill(int(kCommand)) { QzXToolRedEye::InitDefaults(); }

void QzXToolRedEye::InitDefaults() {
    QzXToolFill::InitDefaults();
    cursor_ = kCursor;
    // The first pair, 64 and 128, is replaced by the press handler before it calls RunClick; the
    // other two pairs stay as set here.
    params_ = Parameters{64, 128, 48, 32, 48, 32, 2, 0, 0};
    radius_ = kSearchRadius;
}

int QzXToolRedEye::OnButtonDown(QzView* view, QPoint point, int) {
    if (!IsClickAccepted(view, point)) return 0;
    QzPoint p{0, 0};
    ViewToImagePoint(view, p, point);
    QzView* own = GetView();
    auto* document = own ? dynamic_cast<QzXImageDocument*>(own->GetDocument()) : nullptr;
    QzXImage* top = document ? document->GetTopImage() : nullptr;
    if (!top || (top->GetChannelMask() & kQzChanColorBits) != kQzChanThree) return 0;
    if (p.x < 0 || p.y < 0 || p.x >= top->GetWidth() || p.y >= top->GetHeight()) return 0;
    const QzRect at(p.x, p.y, int16_t(p.x + 1), int16_t(p.y + 1));
    if (top->GetPixels(pixel_, 3, at, kQzChanThree, 1) != kQzOk) return 0;
    uint8_t hsv[3] = {0, 0, 0};
    ConvertRgbToHsvRows(pixel_, hsv, 1, 1, 3, 3, 3, 3);
    if (hsv[1] < kMinSaturation) return 0;
    // Every saturation from the threshold up joins the region.
    params_.below0 = int16_t(hsv[1] - kMinSaturation);
    params_.above0 = 255;
    return RunClick(p);
}

QzRect QzXToolRedEye::SearchArea(QzXImage* target, QzPoint p) const {
    QzRect area;
    if (target->HasMask()) {
        target->GetSelectionRect(area);
        return area;
    }
    // With radius 50, a click at (20, 300) in a 640 x 480 picture gives left 0, top 250, right 70
    // and bottom 350.
    return QzRect(int16_t(std::max(0, p.x - radius_)), int16_t(std::max(0, p.y - radius_)),
                  int16_t(std::min(target->GetWidth(), p.x + radius_)),
                  int16_t(std::min(target->GetHeight(), p.y + radius_)));
}

int QzXToolRedEye::BuildRegion(QzXImage* target, QzXImage* previous, QzPoint p) {
    const QzRect area = SearchArea(target, p);
    if (area.IsEmpty() || !area.Contains(p.x, p.y)) return kQzNothingDone;

    // The area's HSV values go into the snapshot's colour channels, so its
    // second channel holds the saturation there.
    QzXModeChangedImage hsv;
    QzXFramedImage previousArea, hsvArea, targetArea;
    int status = hsv.Attach(previous, kQzPixHSV, nullptr, 0);
    if (status == kQzOk) status = previousArea.Attach(previous, area);
    if (status == kQzOk) status = hsvArea.Attach(&hsv, area);
    if (status == kQzOk) status = targetArea.Attach(target, area);
    if (status == kQzOk)
        status = CopyImageBlocks(&targetArea, kQzChanThree, &hsvArea, kQzChanThree, 0, nullptr);
    if (status != kQzOk) return status;

    // Without a selection the mask is all set; outside the area it must
    // select nothing, since the region is intersected with it. (With a
    // selection the area is its bounding box, clear outside already.)
    if (!target->HasMask()) {
        // The order matters: the whole mask is cleared first and the area set second, as clearing
        // last would wipe it.
        status = target->FillValue(0, target->GetBounds(), kQzChanMask, 0);
        if (status == kQzOk) status = target->FillValue(255, area, kQzChanMask, 0);
        if (status != kQzOk) return status;
    }

    // The wand looks at the saturation inside the area only.
    QzXOneChannelImage saturation;
    status = saturation.Attach(&targetArea, kQzChan1);
    if (status == kQzOk) {
        QzXWandSelect wand;
        wand.SetTolerances(params_.below0, params_.above0, params_.below1, params_.above1,
                           params_.below2, params_.above2);
        // The wand works on the framed area, whose origin is its own corner: a click at (120, 80)
        // with the area at (70, 30) becomes (50, 50).
        QzPoint seed{int16_t(p.x - area.left), int16_t(p.y - area.top)};
        QzList seeds;
        seeds.Add(&seed);
        status = wand.MakeRegion(&saturation, &seeds, QzXMaskSelect::kIntersect, params_.smooth,
                                 params_.feather);
    }
    // On success only the mask stays changed. After a failure the HSV values are left in place,
    // and RunClick discards them with the snapshot.
    if (status == kQzOk)
        status =
            CopyImageBlocks(&targetArea, kQzChanThree, &previousArea, kQzChanThree, 0, nullptr);
    return status;
}

int QzXToolRedEye::FillRegion(QzXImage* target, QzXImage* previous, QzPoint) {
    QzRect area;
    // Cleared before the rectangle is read, so that the read does not rely on one kept from before
    // the wand wrote the mask.
    target->SetSelectionRectValid(0);
    target->GetSelectionRect(area);
    QzXRedEye pipe(kStrength);
    QzXFilteredImage filtered;
    if (const int status = filtered.Attach(previous, &pipe)) return status;
    return CopyImageRect(target, area, &filtered, area, kQzChanThree, 1, nullptr, 1);
}
