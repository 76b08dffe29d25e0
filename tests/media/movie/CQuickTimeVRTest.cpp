// The VR writer's numbers: how a turned panorama is cut into strips, and
// the bytes of the panorama atom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "media/movie/CQuickTime.h"
#include "platform/movies/QzAtomReader.h"

namespace {

TEST(CQuickTimeVRTest, StripsAreTheLargestDivisorFrom33Down) {
    const struct {
        int height, tiles, tileHeight;
    } cases[] = {
        {1000, 25, 40},
        {990, 33, 30},
        {997, 1, 997},  // a prime: no divisor from 33 to 2, one
                        // strip
        {64, 32, 2},
        {35, 7, 5},
        {2, 2, 1},
        {1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(CQuickTime::TileCountFor(c.height), c.tiles);
        EXPECT_EQ(c.height / CQuickTime::TileCountFor(c.height), c.tileHeight);
    }
}

uint32_t VRBigEndian32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}
float VRFloatAt(const std::string& s, size_t at) {
    const uint32_t bits = VRBigEndian32(s, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST(CQuickTimeVRTest, PanoramaDataHoldsTheCylindersAngles) {
    // W = 400 over h x n = 2000 (40 x 50): T = atan(3.14159 x 400 / 2000)
    // in degrees = atan(0.628318) x 180 / pi.
    const std::string pdat = CQuickTime::PanoramaData(1, 400, 40, 50);
    ASSERT_EQ(pdat.size(), 84u);
    QzPanoramaData d;
    ASSERT_TRUE(ReadQzPanoramaData(pdat, &d));
    EXPECT_EQ(d.majorVersion, 2);
    EXPECT_EQ(d.minorVersion, 0);
    EXPECT_EQ(d.imageTrackIndex, 1u);
    EXPECT_EQ(d.hotSpotTrackIndex, 0u);
    EXPECT_EQ(d.minPan, 0.0f);
    EXPECT_EQ(d.maxPan, 360.0f);
    EXPECT_NEAR(d.maxTilt, 32.141913, 2e-5);
    EXPECT_EQ(d.minTilt, -d.maxTilt);
    EXPECT_EQ(d.minFieldOfView, 0.0f);
    EXPECT_NEAR(d.maxFieldOfView, 64.283826, 4e-5);
    EXPECT_NEAR(d.defaultFieldOfView, 51.427061, 4e-5);
    EXPECT_EQ(d.defaultPan, 0.0f);
    EXPECT_EQ(d.defaultTilt, 0.0f);
    EXPECT_EQ(d.imageSizeX, 400u);
    EXPECT_EQ(d.imageSizeY, 2000u);
    EXPECT_EQ(d.imageFramesX, 1);
    EXPECT_EQ(d.imageFramesY, 50);
    EXPECT_EQ(d.hotSpotSizeX, 400u);
    EXPECT_EQ(d.hotSpotSizeY, 2000u);
    EXPECT_EQ(d.hotSpotFramesX, 1);
    EXPECT_EQ(d.hotSpotFramesY, 50);
    EXPECT_EQ(d.flags, 0u);
    EXPECT_EQ(d.panoType, 0u);
    EXPECT_EQ(d.reserved, 0u);
    // Big-endian on the page: maximum pan 360.0f is 0x43B40000 at byte 16.
    EXPECT_EQ(VRBigEndian32(pdat, 16), 0x43B40000u);
    EXPECT_EQ(VRFloatAt(pdat, 24), d.maxTilt);
}

}  // namespace
