/*
 * Turns the printer's paper data and the margins and picture size held here into numbers the print
 * dialog can show. Dots become inches first, the margins are held in their limits next, and the
 * size limits follow from page and margins. So the order is ReadPrinterMetrics,
 * UpdateMarginFields, UpdateSizeLimits, then holding or enlarging the size, as ChangeOrientation
 * runs them. The page count is worked out apart from this and needs no paper data.
 */
#include "app/printing/QzVelmoraPrintSetup.h"

#include <algorithm>
#include <cstdio>

double QzVelmoraPrintSetup::RoundToStep(double value, int steps, bool round) {
    // The cast cuts toward zero, so adding 0.5 rounds to the nearest step for values of zero or
    // more. With 100 steps, 0.126 is cut to 0.12 and rounded to 0.13. Steps must not be zero.
    return double(static_cast<long long>(value * steps + (round ? 0.5 : 0))) / steps;
}

double QzVelmoraPrintSetup::ToShown(double inches) const {
    return unit == kQzUnitMillimetre ? inches * kMillimetresPerInch : inches;
}

double QzVelmoraPrintSetup::ToInches(double shown) const {
    return unit == kQzUnitMillimetre ? shown * kInchesPerMillimetre : shown;
}

std::string QzVelmoraPrintSetup::NumberText(double shown) const {
    char text[32];
    std::snprintf(text, sizeof text, unit == kQzUnitMillimetre ? "%0.1f" : "%0.2f", shown);
    return text;
}

void QzVelmoraPrintSetup::ReadPrinterMetrics(const QzPrinterMetrics& m) {
    // The values below are divided by the resolution; without a usable one the earlier numbers all
    // stay as they were.
    if (m.resolution <= 0) return;
    const double r = m.resolution;
    printableWidth = m.width / r, printableHeight = m.height / r;
    pageWidth = m.physicalWidth / r, pageHeight = m.physicalHeight / r;
    const double left = m.offsetX / r, top = m.offsetY / r;
    minMargin[kLeft] = left;
    minMargin[kTop] = top;
    // The far margins are what the sheet has left over. At 600 dots an inch, a 5100-dot sheet with
    // 4800 printable dots starting at 150 gives 8.5 - 0.25 - 8 = 0.25 inch on the right.
    minMargin[kRight] = pageWidth - left - printableWidth;
    minMargin[kBottom] = pageHeight - top - printableHeight;
    for (int i = 0; i < kMargins; ++i) margin[i] = minMargin[i];
    maxMargin[kLeft] = maxMargin[kRight] = kMaxMarginFraction * pageWidth;
    maxMargin[kTop] = maxMargin[kBottom] = kMaxMarginFraction * pageHeight;
}

void QzVelmoraPrintSetup::UpdateMarginFields() {
    const int steps = Steps();
    for (int i = 0; i < kMargins; ++i) {
        double shown = RoundToStep(ToShown(margin[i]), steps, false);
        // The minimum is rounded while the margin is cut, so a margin equal to its minimum can
        // still be raised. At 0.167 inch it shows as 0.16, the limit is 0.17, and the margin
        // becomes 0.17.
        const double low = RoundToStep(ToShown(minMargin[i]), steps, true);
        const double high = RoundToStep(ToShown(maxMargin[i]), steps, false);
        bool held = false;
        if (shown < low) shown = low, held = true;
        // Tested after the minimum, so the maximum wins if the two limits cross.
        if (shown > high) shown = high, held = true;
        shownMargin[i] = shown;
        // A margin brought into its limits is that limit from now on; one
        // within them keeps its exact inches, so switching units does not
        // lose what was typed.
        if (held) margin[i] = ToInches(shown);
    }
}

void QzVelmoraPrintSetup::UpdateSizeLimits(int pictureCount, double aspect) {
    // The smallest picture is what both margins leave at their maximums: with 0.4 on each side, a
    // 10 inch page leaves 2 inches.
    minWidth = pageWidth - maxMargin[kLeft] - maxMargin[kRight];
    maxWidth = pageWidth - margin[kLeft] - margin[kRight];
    minHeight = pageHeight - maxMargin[kTop] - maxMargin[kBottom];
    maxHeight = pageHeight - margin[kTop] - margin[kBottom];
    // Both pairs of limits shrink to the picture's aspect and never grow. With aspect 1.5, a
    // largest size of 8 x 10.5 keeps its width and becomes 8 x 5.33. The tests on the heights and
    // the aspect keep the divisions below from dividing by zero.
    if (pictureCount == 1 && aspect > 0 && minHeight > 0 && maxHeight > 0) {
        if (minWidth / minHeight > aspect) minWidth = minHeight * aspect;
        minHeight = minWidth / aspect;
        if (aspect < maxWidth / maxHeight) maxWidth = aspect * maxHeight;
        maxHeight = maxWidth / aspect;
    }
}

void QzVelmoraPrintSetup::HoldSizeInLimits() {
    // std::clamp needs a lower bound no greater than the upper one. Wide margins can push the
    // maximum below the minimum, and then the maximum is used for both.
    pictureWidth = std::clamp(pictureWidth, std::min(minWidth, maxWidth), maxWidth);
    pictureHeight = std::clamp(pictureHeight, std::min(minHeight, maxHeight), maxHeight);
}

void QzVelmoraPrintSetup::MaximumSizeWhenOutside() {
    // One side outside its limits is enough to replace both, so the new size is a matching pair.
    if (pictureWidth < minWidth || pictureWidth > maxWidth || pictureHeight < minHeight ||
        pictureHeight > maxHeight) {
        pictureWidth = maxWidth;
        pictureHeight = maxHeight;
    }
}

void QzVelmoraPrintSetup::ChangeOrientation(const QzPrinterMetrics& turned, bool customSize,
                                            int pictureCount, double aspect) {
    // The metrics must already be those of the turned paper. Reading them overwrites the margins,
    // and the two calls after it depend on those.
    ReadPrinterMetrics(turned);
    UpdateMarginFields();
    UpdateSizeLimits(pictureCount, aspect);
    if (customSize) {
        HoldSizeInLimits();
    } else {
        pictureWidth = maxWidth;
        pictureHeight = maxHeight;
    }
}

void QzVelmoraPrintSetup::UpdatePages(int layoutsPerPage, int pictureCount) {
    if (layoutsPerPage <= 0) {
        currentPage = pageCount = 0;
        return;
    }
    // Division rounded up: 7 pictures at 3 layouts a page give (7 + 2) / 3 = 3 pages. A negative
    // picture count is taken as 0.
    const int count = (std::max(pictureCount, 0) + layoutsPerPage - 1) / layoutsPerPage;
    // With an unchanged count the preview stays on the page it was showing.
    if (count != pageCount) currentPage = 1;
    pageCount = count;
}

std::string QzVelmoraPrintSetup::PageIndicator() const {
    return std::to_string(currentPage) + " / " + std::to_string(pageCount);
}
