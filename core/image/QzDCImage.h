// A write-only picture whose rows are drawn on a drawing target: drawing any
// picture is a copy into it, which converts the picture to B, G, R rows on the
// way, resizing it to the destination. Draw retypes and resizes it for each
// call.
//
// Qt draws on true-colour surfaces only, so there is no palette to realise
// before drawing: a picture is ready to draw as soon as it is made, and rows
// always go out as B, G, R.
#pragma once

#include "core/image/QzDrawTarget.h"
#include "core/image/QzXImage.h"

class QzProgress;

class QzDCImage : public QzXImage
{
public:
    QzDCImage() = default;
    ~QzDCImage() override;

    void Release() override;
    // Write-only: kQzNotSupported with kQzSubUnavailable.
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Draws the rows at the drawing origin; outside Draw kQzNotSupported with
    // kQzSubUnavailable.
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // Draws sourceRect of source into destRect of target, resized to it and
    // converted to B, G, R rows. Answers the copy's result.
    virtual int Draw(QzDrawTarget* target, const QzRect& destRect, QzXImage* source,
                     const QzRect& sourceRect, QzProgress* progress);

private:
    QzDrawTarget* target_ = nullptr;  // set only while Draw runs
    int originX_ = 0;                 // device position of the picture's (0, 0)
    int originY_ = 0;
};
