// Lens correction: hands the picture to the panorama library's distortion
// dialog with the lens table the camera wrote into the picture's file (its
// maker-note properties), so a picture taken with the converter lens comes
// out straight. A picture never saved has no file and gets the zero table.
#pragma once

#include <cstdint>

#include "editing/filters/base/QzXImageFilterBase.h"

class QWidget;

class QzXFilterVelmoraDistortion : public QzXImageFilterBase
{
public:
    // The maker-note properties the camera writes: the table row it used
    // (a short) and six signed shorts in hundredths.
    static constexpr uint32_t kRowSelectProperty = 0x160202;
    static constexpr uint32_t kDistortionProperty = 0x160206;
    static constexpr int kTableSize = 6;

    // The panorama library's export; tests put their own in its place.
    using Export = int (*)(QzXImage* source, QzXImage* target, const float* distortionTable,
                           int rowSelect, QWidget* parent);
    static void SetExport(Export exportFunction);

    QzXFilterVelmoraDistortion();
    // Every run takes an undo snapshot; nothing else is reset.
    void ResetState() override;
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
};
