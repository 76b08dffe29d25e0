// Tone correction and blend weights shared by the translation merge, the
// rotated merge and the 360-degree closure.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

// {gainA, offsetA, gainB, offsetB}: a channel value v maps to v * gain + offset.
struct PanoToneStats {
    double gainA = 1.0;
    double offsetA = 0.0;
    double gainB = 1.0;
    double offsetB = 0.0;
};

// Standard deviations below this count as a flat band: gain 1 and the offset
// that moves the means, in place of a division by zero.
constexpr double kPanoFlatDeviation = 1e-6;

void BuildToneLut(uint8_t* lut, double gain, double offset);
void ApplyToneLuts(uint8_t* pixels, int width, int height, const uint8_t* lut0, const uint8_t* lut1,
                   const uint8_t* lut2);
// Weights of B over a blend zone: rising 3t^2 - 2t^3 with t = k / count, and
// falling 1 - rising. Nothing for count < 1.
void BlendWeights(double* falling, double* rising, int count);
// Gains and offsets from the two pictures' samples over A's grid (x0..x1,
// y0..y1 exclusive, every step) with the pair's rotation split between them.
int MeasureToneRotated(const PanoBuffer& a, const PanoBuffer& b, int rotationSplit,
                       const PanoPointPair& pair, double x0, double y0, double x1, double y1,
                       double step, int toneMode, int channel, PanoToneStats* stats);
// The same on two windows of width x height without rotation; modes 0-2 as
// above, modes ending in 3 or 4 weight the target mean by mode / 10.
int MeasureTone(const PanoBuffer& a, const PanoBuffer& b, int ax, int ay, int bx, int by, int width,
                int height, int step, int mode, int channel, PanoToneStats* stats);
// 256 rows of 256: row 0 the full correction, row 255 the identity.
void BuildBlendLut2D(uint8_t* table, double gain, double offset);

// Six tone tables: A's three channels, then B's.
struct PanoToneTables {
    uint8_t lut[6][256];
};
// Measures the pair over the grid as MeasureToneRotated does and fills the
// tables: for toneChannel 0-2 that channel's tables serve all three, for 3
// each channel is measured by itself.
void PanoBuildToneTables(const PanoBuffer& a, const PanoBuffer& b, int rotationSplit,
                         const PanoPointPair& pair, double x0, double y0, double x1, double y1,
                         int toneMode, int toneChannel, PanoToneTables* tables);

// The angles of A and B for the pair's angle and the split (0: half each,
// 1: B alone, 2: A alone), in radians.
void PanoSplitAngle(double angleDeg, int rotationSplit, double* tA, double* tB);
