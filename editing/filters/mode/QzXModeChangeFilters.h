// The colour-mode commands: the whole picture converted to bilevel, grey,
// RGB or indexed colour with the fixed cube palette, an optimal palette of
// the picture or the 16 VGA colours, through the image core's mode-changed
// view. The document drops a floating picture or the selection first.
#pragma once

#include <memory>

#include "core/image/QzPalette.h"
#include "editing/filters/base/QzXImageFilterBase.h"

class QzXFilterModeChange : public QzXImageFilterBase
{
public:
    QzXFilterModeChange();
    // The ditherer for a target: none for bilevel and for palettes of at
    // most 16 colours (error diffusion there only adds noise), else 2.
    static int DitherFor(int pixelType, const QzPalette* palette);
    // Replaces target with source seen as pixelType (and palette).
    virtual int Convert(QzXImage* source, QzXImage* target, int pixelType,
                        const QzPalette* palette);
};

// Converts to one pixel type without a palette; offered on other types.
class QzXFilterModeChangeToType : public QzXFilterModeChange
{
public:
    explicit QzXFilterModeChangeToType(int pixelType) : pixelType_(pixelType) {}
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;

private:
    int pixelType_;
};

class QzXFilterModeChangeBilevel : public QzXFilterModeChangeToType
{
public:
    QzXFilterModeChangeBilevel();
};
class QzXFilterModeChangeGray : public QzXFilterModeChangeToType
{
public:
    QzXFilterModeChangeGray();
};
class QzXFilterModeChangeRGB : public QzXFilterModeChangeToType
{
public:
    QzXFilterModeChangeRGB();
};

// Converts to indexed colour with a palette it builds for each run and owns
// until the next run.
class QzXFilterModeChangePalette : public QzXFilterModeChange
{
public:
    int IsApplicable(QzXImage*, int) override { return 0; }
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
    virtual int BuildPalette(QzXImage* source) = 0;
    const QzPalette* GetPalette() const { return palette_.get(); }

protected:
    // Indexed pictures whose palette already is the one this filter makes
    // have nothing to convert to.
    int OfferedFor(QzXImage* picture, int (*isSamePalette)(const QzPalette*)) const;
    std::unique_ptr<QzPalette> palette_;
};

class QzXFilterModeChangePaletteSystem : public QzXFilterModeChangePalette
{
public:
    int IsApplicable(QzXImage* picture, int floating) override;
    int BuildPalette(QzXImage* source) override;
};
class QzXFilterModeChangePaletteCustom : public QzXFilterModeChangePalette
{
public:
    int IsApplicable(QzXImage* picture, int floating) override;
    int BuildPalette(QzXImage* source) override;
};
class QzXFilterModeChangePaletteFixed16 : public QzXFilterModeChangePalette
{
public:
    int IsApplicable(QzXImage* picture, int floating) override;
    int BuildPalette(QzXImage* source) override;
};
