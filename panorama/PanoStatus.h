// Results of the panorama engine: 0 is success, failures are small negative
// numbers that the stitch dialogs turn into messages and end codes.
#pragma once

constexpr int kPanoOk = 0;
constexpr int kPanoFailed = -1;           // missing buffer or pixels, bad argument
constexpr int kPanoNoMemory = -4;         // a working buffer could not be allocated
constexpr int kPanoNoOverlap = -7;        // the pictures leave no usable overlap
constexpr int kPanoEmptyCell = -5;        // a feature cell with no room
constexpr int kPanoUnknownMeasure = -7;   // a feature measure that does not exist
constexpr int kPanoBorderMatch = -101;    // best match on the border of its window (a warning)
constexpr int kPanoNoReducedCopy = -102;  // a reduced copy could not be allocated
constexpr int kPanoBadVerticalMode = -103;
constexpr int kPanoNoToneBand = -104;        // the tone sampling band could not be found
constexpr int kPanoNarrowOverlap = -152;     // fewer than 2 overlap columns
constexpr int kPanoTemplateOutsideA = -501;  // -501 red point, -502 blue point
constexpr int kPanoSearchOutsideB = -601;    // -601 red point, -602 blue point

// MatchTemplate's own results.
constexpr int kPanoTemplateOnBorder = -1;
constexpr int kPanoTemplateNoNeighbours = -2;

// ResampleWidthToMultiple's own results.
constexpr int kPanoResampleNoMemory = -1;
constexpr int kPanoResampleBadRounding = -2;
constexpr int kPanoResampleBadMultiple = -3;
