// The tone and colour filters: brightness, contrast, colour balance, gamma,
// automatic levels and sepia. Each maps every pixel on its own through one
// of the image core's point pipes, so a run streams the picture once
// (automatic levels twice: once for its histograms).
#pragma once

#include "editing/filters/base/QzXPipeFilter.h"

// Amount -100..100 shifts every level by amount x 60 / 100.
class QzXFilterBrightness : public QzXPipeFilter
{
public:
    QzXFilterBrightness();

protected:
    int SetPipe(const int16_t* params) override;
};

// Amount -100..100 scales the distance of every level from 150.
class QzXFilterContrast : public QzXPipeFilter
{
public:
    QzXFilterContrast();

protected:
    int SetPipe(const int16_t* params) override;
};

// Three values -100..100 toward red, green and blue.
class QzXFilterColorBalance : public QzXPipeFilter
{
public:
    QzXFilterColorBalance();
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;

protected:
    int SetPipe(const int16_t* params) override;
};

// Gamma in tenths, 8..22; 10 leaves the picture as it is.
class QzXFilterGamma : public QzXPipeFilter
{
public:
    QzXFilterGamma();
    // table[0] = 0, table[i] = trunc(255 ((i + 1) / 256)^(10 / tenths)); the
    // identity for 0.
    static void BuildTable(int tenths, uint8_t table[256]);

protected:
    int SetPipe(const int16_t* params) override;

private:
    uint8_t table_[256];
};

// Stretches the levels so that 2.5 % of the pixels at each end clip.
class QzXFilterAutoHighShadow : public QzXPipeFilter
{
public:
    QzXFilterAutoHighShadow();
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
    int Preview(QzXImage*, QzXImage*, const void*, size_t) override { return 11; }
    // The levels table from three histograms of n pixels; 0 when the cuts
    // leave nothing to stretch (high cut at or below the low cut).
    static int BuildTable(const uint32_t histograms[3][256], uint64_t n, uint8_t table[256]);

protected:
    int SetPipe(const int16_t*) override { return 0; }
};

// A warm brown tone from each pixel's grey; no parameters, no dialog.
class QzXFilterNewSepia : public QzXPipeFilter
{
public:
    QzXFilterNewSepia();
    int RunDialog() override { return 0; }
    int Preview(QzXImage* before, QzXImage* after, const void* block, size_t length) override;

protected:
    int SetPipe(const int16_t*) override { return 0; }
};
