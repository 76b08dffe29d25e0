// Template pictures made at test time for the template picker and the
// template command: 640 x 480 JPEGs with a pure black window, and the
// registry of document-file kinds the picker opens them with.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

namespace template_picker_test {

// The window of the test templates: every edge on a 16-pixel boundary and
// chroma at full resolution, so the decoded window is exactly black.
constexpr int kWindowLeft = 160, kWindowTop = 112, kWindowRight = 480, kWindowBottom = 368;
constexpr uint8_t kFrame[3] = {200, 60, 40};

// A picture of width x height in components with a black window (colour
// pictures only) on a flat frame.
inline std::string TemplateJpeg(int width = 640, int height = 480, int components = 3) {
    std::vector<uint8_t> pixels(size_t(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool window =
                x >= kWindowLeft && x < kWindowRight && y >= kWindowTop && y < kWindowBottom;
            for (int c = 0; c < components; ++c)
                pixels[(size_t(y) * width + x) * components + c] = window ? 0 : kFrame[c];
        }
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = components;
    spec.quality = 95;
    spec.hSample = spec.vSample = 1;
    return ImageFileTest::EncodeJpeg(spec, &pixels);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// The kinds the program opens templates with.
inline void RegisterPictureKinds(QzXFileManagerList& kinds) {
    ASSERT_EQ(kinds.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                                 QzString("JPEG"), ".jpg"),
              1);
}

}  // namespace template_picker_test
