// The print dialog's numbers without its controls: margins and picture size
// in inches and in the unit shown (inch or millimetre), their limits from the
// printer's paper, the rounding the fields show, and the preview's pages.
// Margins stay in inches whatever unit is shown.
#pragma once

#include <string>

// Units of the fields.
constexpr int kQzUnitInch = 0;
constexpr int kQzUnitMillimetre = 1;

// The paper as a printer context reports it, in dots.
struct QzPrinterMetrics {
    int resolution;
    int width, height;                  // printable area
    int physicalWidth, physicalHeight;  // the whole sheet
    int offsetX, offsetY;               // where the printable area starts
};

class QzVelmoraPrintSetup
{
public:
    enum Margin { kLeft, kRight, kTop, kBottom, kMargins };

    static constexpr double kMillimetresPerInch = 25.4;
    static constexpr double kInchesPerMillimetre = 0.03937007874015748;
    static constexpr double kMaxMarginFraction = 0.4;  // of the page's width or height

    // The integer part of value x steps (+ 0.5 when round), over steps.
    static double RoundToStep(double value, int steps, bool round);

    // Steps per unit: 100 an inch, 10 a millimetre.
    int Steps() const { return unit == kQzUnitMillimetre ? 10 : 100; }
    double ToShown(double inches) const;
    double ToInches(double shown) const;
    // "%0.2f" for inches, "%0.1f" for millimetres.
    std::string NumberText(double shown) const;

    // Page size and unprintable margins from the printer; the margins become
    // the unprintable margins and their maximums 0.4 of the page.
    void ReadPrinterMetrics(const QzPrinterMetrics& metrics);
    // Each margin cut to a step and held within its limits (minimum rounded,
    // maximum cut), as the fields show it.
    void UpdateMarginFields();
    // The one-picture size's limits from the page and margins; with one
    // picture they keep its aspect.
    void UpdateSizeLimits(int pictureCount, double aspect);
    // The size held in its limits.
    void HoldSizeInLimits();
    // The largest size when the size lies outside its limits.
    void MaximumSizeWhenOutside();
    // The paper turned: the margins go back to the printer's unprintable
    // margins of the new orientation; the size is held in its new limits with
    // a custom size, else it becomes the largest.
    void ChangeOrientation(const QzPrinterMetrics& turned, bool customSize, int pictureCount,
                           double aspect);

    // The preview's pages for layouts per page; current page 1 when the count
    // changes. No layouts: page 0 of 0.
    void UpdatePages(int layoutsPerPage, int pictureCount);
    bool CanGoBack() const { return currentPage > 1; }
    bool CanGoNext() const { return currentPage < pageCount; }
    // "current / count".
    std::string PageIndicator() const;

    int unit = kQzUnitInch;
    double margin[kMargins] = {0, 0, 0, 0};  // inches
    double shownMargin[kMargins] = {0, 0, 0, 0};
    double minMargin[kMargins] = {0, 0, 0, 0};  // inches
    double maxMargin[kMargins] = {0, 0, 0, 0};  // inches
    double pageWidth = 0, pageHeight = 0;       // inches
    double printableWidth = 0, printableHeight = 0;
    double pictureWidth = 0, pictureHeight = 0;  // inches
    double minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    int currentPage = 0, pageCount = 0;
};
