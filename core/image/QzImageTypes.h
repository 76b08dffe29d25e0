// Constants of the image model: status codes of image operations, the error
// sub-codes a picture keeps, pixel types and channel bits.
//
// Every image operation answers a plain integer, 0 for success; callers all
// over the program compare against these names, never against bare numbers.
#pragma once

// Status codes of image operations.
constexpr int kQzOk = 0;
constexpr int kQzCancelled = 1;  // the progress object's cancel query answered yes
constexpr int kQzOutOfMemory = 2;
constexpr int kQzWrongType = 7;     // wrong picture type for the operation
constexpr int kQzNotSupported = 8;  // the picture's error sub-code says why
constexpr int kQzTmmFailure = 9;    // the tiled memory could not serve the request
constexpr int kQzNothingDone = 11;

// Error sub-codes kept by QzXImage::SetErrorCode (which then answers kQzNotSupported).
constexpr int kQzSubNone = 0;
constexpr int kQzSubBadInput = 2;  // the input cannot be taken over (format, missing palette)
constexpr int kQzSubUnavailable =
    3;  // not available on this picture, or its storage is unreachable

// Pixel types.
constexpr int kQzPixBilevel =
    0;                          // 1 bit a pixel in storage, most significant bit first, set = white
constexpr int kQzPixGray4 = 1;  // one byte; carried as a type value only
constexpr int kQzPixGray = 2;   // one byte, 0 black .. 255 white
constexpr int kQzPixIndexed = 3;  // one byte, an index into the picture's palette
constexpr int kQzPixRGB = 4;      // bytes R, G, B
constexpr int kQzPixBGR = 5;      // bytes B, G, R
constexpr int kQzPixRGB16 = 6;    // carried as a type value only
constexpr int kQzPixHSV = 7;
constexpr int kQzPixYIQ = 8;
constexpr int kQzPixYCC = 9;
constexpr int kQzPixCMYK = 10;  // four bytes
constexpr int kQzPixTypeCount = 11;

// Channel bits. Bit k of the low four bits is byte k of the colour pixel;
// 0x80 is the selection mask (255 selected, 0 not, in between partly), kept
// apart from the colour pixel. A channel set names the channels one operation
// moves; its rows hold one byte per set bit for each pixel, except the bit
// rows of a bilevel picture (QzXImage::MovesBits).
constexpr int kQzChan0 = 0x01;
constexpr int kQzChan1 = 0x02;
constexpr int kQzChan2 = 0x04;
constexpr int kQzChan3 = 0x08;
constexpr int kQzChanOne = 0x01;    // bilevel, gray, indexed and the other one-byte types
constexpr int kQzChanThree = 0x07;  // RGB, BGR, HSV, YIQ, YCC
constexpr int kQzChanFour = 0x0F;   // CMYK
constexpr int kQzChanColorBits = 0x0F;
constexpr int kQzChanMask = 0x80;  // the selection mask

// Row order of a channel set that holds the mask with colour channels: the
// mask byte comes FIRST in each pixel, then the colour bytes in bit order
// (so channel set 0x87 reads as M, R, G, B). Every storage picture, view and
// the tiled memory lay such rows out this way.

// Pictures are 16-bit on a side; Create and every reader refuse sizes outside this.
constexpr int kQzMaxSide = 32767;
