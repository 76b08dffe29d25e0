// Helpers shared by the slide show's tests.
#pragma once

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"

#include <gtest/gtest.h>

namespace slideshow_support {

// A picture of a given size, one flat colour.
class FlatPictureFile : public QzXImageDocFile
{
public:
    FlatPictureFile(int width, int height) : width_(width), height_(height) {}
    QzXDocumentFile* Clone() const override { return new FlatPictureFile(width_, height_); }
    int ReadHeader(QzProgress*) override {
        SetHeader(width_, height_, kQzPixRGB, 72, 72);
        return 0;
    }
    int ReadImage(QzXImage* target, QzProgress*) override {
        ++reads;
        const uint8_t colour[3] = {200, 100, 50};
        return target->FillColor(colour, target->GetBounds(), kQzChanThree, 0);
    }
    int WriteImage(QzXImage*, QzProgress*) override { return 0; }
    int reads = 0;

private:
    int width_, height_;
};

// Prepared pictures live in tiled memory; each test gets a fresh one.
class TiledMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }
};

}  // namespace slideshow_support
