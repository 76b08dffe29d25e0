/*
 * Converts a picture to another pixel type by copying a converting view of the source into the
 * emptied target. The fixed types go straight to Convert; the palette filters first build
 * palette_, which stays theirs and must outlive the copy.
 */
#include "editing/filters/mode/QzXModeChangeFilters.h"

#include "core/convert/QzPaletteBuilders.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/controls/QzXProgress.h"

QzXFilterModeChange::QzXFilterModeChange() {
    progressTextId = 34009;
    // A picture has a single pixel type, so the change can't be confined to a selection.
    flags1 = static_cast<uint16_t>((flags1 & ~kHasDialog) | kWholePicture);
}

// Gives 0 for bilevel and for indexed with a palette of up to 16 entries, otherwise 2. An indexed
// target with 17 entries, or with no palette, therefore gets 2.
int QzXFilterModeChange::DitherFor(int pixelType, const QzPalette* palette) {
    if (pixelType == kQzPixBilevel) return 0;
    if (pixelType == kQzPixIndexed && palette && palette->GetCount() <= 16) return 0;
    return 2;
}

int QzXFilterModeChange::Convert(QzXImage* source, QzXImage* target, int pixelType,
                                 const QzPalette* palette) {
    if (!source || !target) return kQzNothingDone;
    QzXModeChangedImage view;
    const int attached = view.Attach(source, pixelType, palette, DitherFor(pixelType, palette));
    if (attached != kQzOk) return attached;
    QzXProgress progress((flags1 & kNestedProgress) ? uiContext : nullptr);
    progress.SetTextId(progressTextId);
    // Released only after the view attached, so a refused conversion leaves the target whole. The
    // view still reads source during the copy, so source and target must be different pictures.
    target->Release();
    return target->CopyFrom(&view, &progress);
}

int QzXFilterModeChangeToType::IsApplicable(QzXImage* picture, int) {
    return picture && picture->GetPixelType() != pixelType_;
}

int QzXFilterModeChangeToType::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                     const QzRect&) {
    return Convert(source, target, pixelType_, nullptr);
}

QzXFilterModeChangeBilevel::QzXFilterModeChangeBilevel()
    : QzXFilterModeChangeToType(kQzPixBilevel) {}
QzXFilterModeChangeGray::QzXFilterModeChangeGray() : QzXFilterModeChangeToType(kQzPixGray) {}
QzXFilterModeChangeRGB::QzXFilterModeChangeRGB() : QzXFilterModeChangeToType(kQzPixRGB) {}

int QzXFilterModeChangePalette::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                      const QzRect&) {
    const int built = BuildPalette(source);
    // The palette decides, not the status: without one, a zero status still becomes
    // kQzNothingDone, so a missing palette never counts as success.
    if (!palette_) return built ? built : kQzNothingDone;
    return Convert(source, target, kQzPixIndexed, palette_.get());
}

int QzXFilterModeChangePalette::OfferedFor(QzXImage* picture,
                                           int (*isSamePalette)(const QzPalette*)) const {
    if (!picture) return 0;
    // The comparison runs only for indexed pictures; other types are always offered.
    return !(picture->GetPixelType() == kQzPixIndexed && isSamePalette(picture->GetPalette()));
}

int QzXFilterModeChangePaletteSystem::IsApplicable(QzXImage* picture, int) {
    return OfferedFor(picture, IsColorCubePalette);
}
int QzXFilterModeChangePaletteSystem::BuildPalette(QzXImage*) {
    // Reset first, so that a failed build can't leave the last run's palette for Apply to use.
    palette_.reset();
    return CreateStandardPalette(palette_, 8);
}

int QzXFilterModeChangePaletteCustom::IsApplicable(QzXImage* picture, int) {
    return OfferedFor(picture, IsCustomPalette);
}
// This palette depends on the source's pixels, so one from an earlier picture would not fit.
int QzXFilterModeChangePaletteCustom::BuildPalette(QzXImage* source) {
    palette_.reset();
    return CreateOptimalPalette(palette_, source, 256, 0);
}

int QzXFilterModeChangePaletteFixed16::IsApplicable(QzXImage* picture, int) {
    return OfferedFor(picture, IsVgaPalette);
}
int QzXFilterModeChangePaletteFixed16::BuildPalette(QzXImage*) {
    palette_.reset();
    return CreateStandardPalette(palette_, 4);
}
