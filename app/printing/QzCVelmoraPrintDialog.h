// The program's print dialog: the system print dialog with a choice of page
// layouts (one picture, a grid with captions, photo sizes), margins, picture
// size and captions. Once it has its choices it builds the page description
// every print path uses: the image view's and the contact sheet's printing,
// and its own preview.
#pragma once

#include "app/printing/QzVelmoraPrintChoices.h"
#include "framework/printing/QzXPrintDialog.h"

class QzXDisplayContext;
class VelmoraPrintPage;

class QzCVelmoraPrintDialog : public QzXPrintDialog
{
public:
    static constexpr double kHeaderHeight = 0.2;      // inches
    static constexpr double kFooterHeight = 0.2;      // inches
    static constexpr double kGapFraction = 0.1;       // of a cell's share of the body
    static constexpr double kCaptionLine = 0.13333;   // inches: 9.6 points
    static constexpr int kCaptionPointSize = 80;      // tenths of a point
    static constexpr double kFontToLine = 0.8333;     // font size from line height
    static constexpr double kBesideCaptionMin = 0.2;  // of the body width

    QzCVelmoraPrintDialog() = default;

    // Takes the count and the picture's shape into the choices.
    int DoModal(int count, int option) override;

    // The page on dc, filled by the chosen layout; owned by the caller.
    VelmoraPrintPage* CreatePrintPage(QzXDisplayContext* dc);
    // 1, or 0 when a layout or frame could not be made.
    int FillSinglePicturePage(VelmoraPrintPage* page);
    int FillGridPage(VelmoraPrintPage* page);
    int FillPhotoSizePage(VelmoraPrintPage* page);

    QzVelmoraPrintChoices choices;
};
