/*
 * Gathers six distortion values and a row number from the target document's file and passes them
 * with both pictures to the distortion function. Whatever can't be read stays zero, so missing
 * properties don't stop the run; a picture that isn't RGB does. The function is reached through
 * one pointer shared by all instances.
 */
#include "editing/filters/lens/QzXFilterVelmoraDistortion.h"

#include <cstring>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/documents/QzXImageDocument.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "panorama/dialogs/PanoramaExports.h"
#include "resources/QzStringIds.h"

namespace {
QzXFilterVelmoraDistortion::Export g_distortionExport = &DistortionFilter;
}  // namespace

void QzXFilterVelmoraDistortion::SetExport(Export exportFunction) {
    // Null puts the library's own function back, so the pointer can always be called.
    g_distortionExport = exportFunction ? exportFunction : &DistortionFilter;
}

QzXFilterVelmoraDistortion::QzXFilterVelmoraDistortion() {
    // No dialog of ours (the library shows its own) and not repeatable from
    // the recent list.
    flags1 = static_cast<uint16_t>(flags1 & ~(kHasDialog | kRecording));
}

void QzXFilterVelmoraDistortion::ResetState() { flags1 |= kSnapshot; }

int QzXFilterVelmoraDistortion::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                      const QzRect&) {
    if (!source || !target) return kQzNothingDone;
    float table[kTableSize] = {};
    int rowSelect = 0;
    // The file is found through the document, not through source. With no document, or a file of
    // another class, both properties are skipped.
    QzXImageDocument* document = QzXImageDocument::GetFilterTargetDocument();
    const auto* file =
        document ? dynamic_cast<const QzXImageDocFile*>(document->GetDocFile()) : nullptr;
    if (file) {
        if (const QzXImageFileProperty* row = file->GetProperty(kRowSelectProperty)) {
            uint16_t value = 0;
            if (row->GetShort(&value) == kQzOk) rowSelect = value;
        }
        const QzXImageFileProperty* lens = file->GetProperty(kDistortionProperty);
        const uint8_t* data = nullptr;
        // The table is taken whole or not at all: another type or a count other than six leaves
        // all zeros, while a row number already read is kept.
        if (lens && lens->GetType() == QzProp::kSShort && lens->GetCount() == kTableSize &&
            lens->GetData(&data) == kQzOk && data) {
            // The values are held in this machine's order, as every short
            // property is once read.
            for (int i = 0; i < kTableSize; ++i) {
                int16_t value = 0;
                // Copied bytewise because a byte pointer need not be aligned for int16_t.
                std::memcpy(&value, data + 2 * i, 2);
                // Stored hundredths become units: -125 turns into -1.25.
                table[i] = float(value) * 0.01f;
            }
        }
    }
    if (source->GetPixelType() != kQzPixRGB) {
        QzMessageBoxRequest request;
        request.text = QzXApplication::LoadText(kIdsLensNeedsColour);
        request.buttons = QMessageBox::Ok;
        QzMessageBox(request);
        return kQzNothingDone;
    }
    // Cancelled or failed, the library has told the user; the document
    // takes its snapshot back either way.
    return g_distortionExport(source, target, table, rowSelect, nullptr) == 0 ? kQzOk
                                                                              : kQzNothingDone;
}
