// Printing an index window's pictures: the selected ones, or all of them
// when none is selected, through the program's print dialog and its page
// layouts. Movies take no place on the page. The same page fill draws the
// print dialog's preview, where a catalog thumbnail of the picture's shape
// stands in for the decoded picture.
#pragma once

#include <cstdint>
#include <vector>

class QzCVelmoraPrintDialog;
class QzXContactSheetDocument;
class VelmoraPrintPage;

class QzContactSheetPrint
{
public:
    // The highest and lowest thumbnail-to-picture shape ratio a preview
    // takes the thumbnail for.
    static constexpr double kShapeTolerance = 0.07;

    explicit QzContactSheetPrint(QzXContactSheetDocument* document);

    // Whether key is a picture that prints (a movie does not).
    static bool IsPrintable(int32_t key);
    static int CountPrintable(const std::vector<int32_t>& keys);
    // Whether a thumbnail of that size has the picture's shape closely
    // enough to stand for it in a preview.
    static bool ThumbnailServes(int thumbWidth, int thumbHeight, int width, int height);

    // The keys printed: the selection, or the whole display order when
    // nothing is selected (selection then false).
    std::vector<int32_t> Keys(bool* selection = nullptr) const;
    // The printer is there and at least one of the keys prints.
    bool CanPrint(bool hasPrinter) const;

    // The print command: the dialog, then every page of the job.
    void PrintContactSheet();
    // Fills page pageNumber (from 1), or with pageNumber below 1 the whole
    // job. Throws an image status code when a picture cannot be read and 4
    // when the page or the printer fails; answers 0, or -1 for a page that
    // holds no picture.
    int PrintPage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page, int pageNumber,
                  bool useThumbnails);

private:
    QzXContactSheetDocument* document_;  // not owned
};
