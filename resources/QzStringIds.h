// Ids of the texts in the resource module's string table (VelmoraStrings.cpp).
// Code names a text by one of these, never by a bare number.
#pragma once

// Program
constexpr unsigned kIdsApplicationName = 2;
constexpr unsigned kIdsResourceModuleFile = 3;  // also the program's own string 3

// Drawing
constexpr unsigned kIdsAbbreviationMark = 144;  // ends a text shortened to fit

// Application and documents
constexpr unsigned kIdsCannotOpenFile = 1184;  // %s: a file the shell named cannot be read
constexpr unsigned kIdsDiskFullDetail = 1185;  // follows the save failure when the disk is full
constexpr unsigned kIdsAppTitle = 57344;       // the application's window title
constexpr unsigned kIdsSaveFailed = 61493;     // a document could not be saved
constexpr unsigned kIdsAskToSave = 61699;      // %1: the document's title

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

// File errors
constexpr unsigned kIdsAccessDeniedHint = 61523;  // follows the system's access-denied text
