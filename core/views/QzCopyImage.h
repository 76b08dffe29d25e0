// The one operation that moves a picture into another, whatever the sizes and
// pixel types: drawing, thumbnails, filters, pasting, saving and the picture's
// own CopyFrom all end here.
//
// CopyImage stacks views over the source as needed: a resized view when the
// sizes differ, then a mode-changed view when the pixel types (or, between
// indexed pictures, the palettes) differ, and copies channel sets block by
// block in the source's block size, so no copy holds more than one block.
// The selection mask goes first, in a step of its own; each step reports on a
// nested progress level. A cancel request answers kQzCancelled and leaves
// the blocks not yet copied as they were.
#pragma once

#include "core/base/QzRect.h"

class QzProgress;
class QzXImage;

// Copies sourceRect of source into targetRect of target, through crop views
// where a rectangle is not the whole picture, and resized when their sizes
// differ. channels names the channels both carry; throughMask writes through
// the target's selection; quality 0 resizes by nearest neighbour, 1
// bilinearly. progress may be null.
int CopyImageRect(QzXImage* target, const QzRect& targetRect, QzXImage* source,
                  const QzRect& sourceRect, int channels, int throughMask, QzProgress* progress,
                  int quality);

// Copies the whole source into the whole target (see CopyImageRect).
int CopyImage(QzXImage* target, QzXImage* source, int channels, int throughMask,
              QzProgress* progress, int quality);

// Copies sourceChannels of source into targetChannels of target, of one
// size, block by block; progress runs over the source's rows.
int CopyImageBlocks(QzXImage* target, int targetChannels, QzXImage* source, int sourceChannels,
                    int throughMask, QzProgress* progress);
