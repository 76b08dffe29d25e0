// Ids of the texts in the resource module's string table (VelmoraStrings.cpp).
// Code names a text by one of these, never by a bare number.
#pragma once

// Program
constexpr unsigned kIdsApplicationName = 2;
constexpr unsigned kIdsResourceModuleFile = 3;  // also the program's own string 3

// Drawing
constexpr unsigned kIdsAbbreviationMark = 144;  // ends a text shortened to fit

// Error messages (QzShowErrorMessage)
constexpr unsigned kIdsDiskFullOrUnwritable = 266;
constexpr unsigned kIdsNoSpillFileReserve = 6001;  // no room on disk for the picture memory

// Descriptions of the document-file kinds
constexpr unsigned kIdsKindJpeg = 35000;
constexpr unsigned kIdsKindTiff = 35001;
constexpr unsigned kIdsKindBmp = 35002;
constexpr unsigned kIdsKindExifJpeg = 35003;
constexpr unsigned kIdsKindExifTiff = 35004;
constexpr unsigned kIdsKindJfifTemplate = 35005;
constexpr unsigned kIdsKindQuickTime = 35006;

// Camera messages (QzCameraMessageId and the camera object's clock check)
constexpr unsigned kIdsCameraConnectionLost = 16011;
constexpr unsigned kIdsCameraClockReset = 61473;
constexpr unsigned kIdsCameraNotMakers = 61474;
constexpr unsigned kIdsCameraNoMemoryCard = 61475;
constexpr unsigned kIdsCameraBatteryLow = 61476;
constexpr unsigned kIdsCameraNoRoomForUpload = 61489;
constexpr unsigned kIdsCameraPictureUnsuitable = 61492;

// File errors
constexpr unsigned kIdsAccessDeniedHint = 61523;  // follows the system's access-denied text
