// Pictures the filter tests share: a noisy RGB picture, a selection whose
// mask ramps across it, and the pixels of a picture as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/QzList.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzXTmmImage.h"
#include "editing/masks/QzXMaskSelect.h"

// A closed polygon as the selection tools hand it to the mask builder.
struct FilterPolygon {
    explicit FilterPolygon(std::vector<QzPoint> corners) : points(std::move(corners)) {
        for (QzPoint& p : points) list.Add(&p);
    }
    std::vector<QzPoint> points;
    QzList list;
};

class FilterPictureTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 1024 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // Every byte from a fixed linear congruential sequence, so any level
    // table is exercised over its whole range.
    static std::unique_ptr<QzXTmmImage> NoisyPicture(int type, int width, int height) {
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(type, width, height, nullptr) != kQzOk) return nullptr;
        const int bytes = type == kQzPixRGB ? 3 : 1;
        std::vector<uint8_t> pixels(size_t(width) * height * bytes);
        uint32_t state = 12345;
        for (uint8_t& b : pixels) {
            state = state * 1103515245u + 12345u;
            b = static_cast<uint8_t>(state >> 16);
        }
        EXPECT_EQ(picture->PutPixels(pixels.data(), size_t(width) * bytes, picture->GetBounds(),
                                     bytes == 3 ? kQzChanThree : kQzChanOne, 1, 0),
                  kQzOk);
        return picture;
    }
    // A picture of one colour.
    static std::unique_ptr<QzXTmmImage> FlatPicture(int width, int height, uint8_t r, uint8_t g,
                                                    uint8_t b) {
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) return nullptr;
        std::vector<uint8_t> pixels(size_t(width) * height * 3);
        for (size_t i = 0; i < pixels.size(); i += 3)
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b;
        EXPECT_EQ(picture->PutPixels(pixels.data(), size_t(width) * 3, picture->GetBounds(),
                                     kQzChanThree, 1, 0),
                  kQzOk);
        return picture;
    }
    // Selects the rectangle (left, top)..(right, bottom) exclusive with mask
    // values that ramp along x (0 at its left edge up to 255 and around).
    static std::vector<uint8_t> SelectRamp(QzXImage& picture, int left, int top, int right,
                                           int bottom) {
        const int w = picture.GetWidth(), h = picture.GetHeight();
        std::vector<uint8_t> mask(size_t(w) * h, 0);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) mask[size_t(y) * w + x] = uint8_t((x - left) * 7);
        EXPECT_EQ(picture.PutPixels(mask.data(), size_t(w), picture.GetBounds(), kQzChanMask, 1, 0),
                  kQzOk);
        picture.SetHasMask(1);
        return mask;
    }
    // A lasso around most of the picture with a notch cut into its right
    // side, anti-aliased and feathered as the lasso tool makes it.
    static void SelectFeatheredLasso(QzXImage& picture, int16_t feather) {
        const int w = picture.GetWidth(), h = picture.GetHeight();
        FilterPolygon lasso({{int16_t(w / 8), int16_t(h / 6)},
                             {int16_t(w * 7 / 8), int16_t(h / 10)},
                             {int16_t(w / 2), int16_t(h / 2)},
                             {int16_t(w * 9 / 10), int16_t(h * 5 / 6)},
                             {int16_t(w / 5), int16_t(h * 9 / 10)}});
        QzXMaskSelect select;
        ASSERT_EQ(select.MakeFromPolygon(&picture, &lasso.list, QzXMaskSelect::kNew, 1, feather),
                  kQzOk);
        ASSERT_EQ(picture.HasMask(), 1);
    }
    static std::vector<uint8_t> Bytes(QzXImage& picture, int channels, int pixelBytes) {
        std::vector<uint8_t> out(size_t(picture.GetWidth()) * picture.GetHeight() * pixelBytes);
        EXPECT_EQ(picture.GetPixels(out.data(), size_t(picture.GetWidth()) * pixelBytes,
                                    picture.GetBounds(), channels, 1),
                  kQzOk);
        return out;
    }
    // The selection's blend of a new value over an old one: weight m, or
    // m + 1 from 128 up so that 255 takes the new value whole.
    static uint8_t Blend(uint8_t old, uint8_t neu, uint8_t m) {
        const unsigned w = m < 128 ? m : m + 1u;
        return uint8_t(((256 - w) * old + w * neu) >> 8);
    }
};
