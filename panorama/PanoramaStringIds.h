// Ids of the panorama library's own texts, the same in its resource module.
#pragma once

constexpr unsigned kIdsPanoStitchErrorCaption = 100;
constexpr unsigned kIdsPanoImageCreateError = 101;
constexpr unsigned kIdsPanoImageWriteError = 102;
constexpr unsigned kIdsPanoMemoryAllocError = 103;
constexpr unsigned kIdsPanoInputAreaError = 104;
constexpr unsigned kIdsPanoImageReadError = 105;
constexpr unsigned kIdsPanoOtherStitchError = 106;
constexpr unsigned kIdsPanoMoveInside = 107;     // "... inside position ...\n(%s)"
constexpr unsigned kIdsPanoMoveElsewhere = 108;  // "... different position ..."
constexpr unsigned kIdsPanoStitchTitle = 111;    // "Stitch - %d / %d (%d)"
constexpr unsigned kIdsPanoRedLeft = 121;
constexpr unsigned kIdsPanoBlueLeft = 122;
constexpr unsigned kIdsPanoRedRight = 123;
constexpr unsigned kIdsPanoBlueRight = 124;
constexpr unsigned kIdsPanoDistortionCaption = 200;
constexpr unsigned kIdsPanoDistortionCreateError = 201;
constexpr unsigned kIdsPanoDistortionWriteError = 202;
constexpr unsigned kIdsPanoDistortionMemoryError = 203;
constexpr unsigned kIdsPanoDistortionReadError = 204;
constexpr unsigned kIdsPanoCaption360 = 206;
constexpr unsigned kIdsPanoCannotClose360 = 207;
// Not a resource: the message when the module itself is missing.
constexpr const char* kPanoModuleMissingFormat = "%s is not found.";
