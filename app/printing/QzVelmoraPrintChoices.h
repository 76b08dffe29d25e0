// What the print dialog hands to the page composition: the layout and its
// settings, the number of pictures and their shape. Lengths in inches.
#pragma once

#include <cstdint>

// Page layouts.
constexpr int kQzPrintOnePicture = 0;  // one picture per page
constexpr int kQzPrintGrid = 1;        // a grid of cells with captions
constexpr int kQzPrintPhotoSizes = 2;  // fixed photo sizes on a choice of papers
constexpr int kQzPrintPaperChoices = 5;

// Photo mode of the photo sizes.
constexpr int kQzPhotoSamePicture = 0;  // the same picture in every cell of a page
constexpr int kQzPhotoOnePerCell = 1;

struct QzVelmoraPrintChoices {
    int layout = kQzPrintOnePicture;
    int paper = 0;        // photo sizes: 0 .. kQzPrintPaperChoices - 1
    int orientation = 0;  // 0 portrait, 1 landscape
    int header = 0;       // grid: the title above
    int footer = 0;       // grid: the page number below
    double leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    int rows = 6, columns = 4;        // grid: 1 .. 12 each
    int captionFlags[3] = {0, 0, 0};  // grid: the caption lines printed
    int photoMode = kQzPhotoSamePicture;
    int date = 0;        // one picture: the shooting date stamped on it
    int customSize = 0;  // one picture: print at pictureWidth x pictureHeight
    double pictureWidth = 0, pictureHeight = 0;
    int pictureCount = 1;  // how many pictures the job prints
    double aspect = 1.0;   // width / height of the picture
};

// One paper of the photo sizes in one orientation, in millimetres.
struct QzPhotoSizeSheet {
    double left, right, top, bottom;  // margins
    double cellWidth, cellHeight;
    int columns, rows;
    double columnGap, rowGap;
};

// [paper][orientation].
extern const QzPhotoSizeSheet kQzPhotoSizeSheets[kQzPrintPaperChoices][2];
