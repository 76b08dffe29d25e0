// What the create-movie dialog's tests share: pictures that exist only in
// memory (a flat colour of any size, or one that cannot be read), tiled
// memory for the prepared frames, and a long quiet WAVE file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/tiled/QzTmm.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "tests/media/MediaTestSupport.h"

namespace create_movie_test {

// A picture of width x height in one colour; with unreadable set its pixels
// cannot be read (a damaged file).
class FlatPicture : public QzXImageDocFile
{
public:
    FlatPicture(int width, int height, std::array<uint8_t, 3> colour, bool unreadable = false)
        : width_(width), height_(height), colour_(colour), unreadable_(unreadable) {}
    QzXDocumentFile* Clone() const override {
        return new FlatPicture(width_, height_, colour_, unreadable_);
    }
    int ReadHeader(QzProgress*) override {
        SetHeader(width_, height_, kQzPixRGB, 72, 72);
        return 0;
    }
    int ReadImage(QzXImage* target, QzProgress*) override {
        if (unreadable_) return 7;
        return target->FillColor(colour_.data(), target->GetBounds(), kQzChanThree, 0);
    }
    int WriteImage(QzXImage*, QzProgress*) override { return 0; }

private:
    int width_, height_;
    std::array<uint8_t, 3> colour_;
    bool unreadable_;
};

// count pictures of width x height, picture i in grey 6 i (mod 256), owned
// here, with the plain pointer list the dialog takes.
struct PictureList {
    std::vector<std::unique_ptr<QzXDocumentFile>> owned;
    std::vector<QzXDocumentFile*> files;

    void Add(QzXDocumentFile* file) {
        owned.emplace_back(file);
        files.push_back(file);
    }
    static PictureList Greys(int count, int width = 64, int height = 48) {
        PictureList list;
        for (int i = 0; i < count; ++i) {
            const uint8_t g = uint8_t(6 * i);
            list.Add(new FlatPicture(width, height, {g, g, g}));
        }
        return list;
    }
    QzXDocumentFile** Data() { return files.data(); }
    int Count() const { return int(files.size()); }
};

// The prepared frames live in tiled memory: started for the test when the
// process has not started it.
class TiledMemoryScope
{
public:
    TiledMemoryScope() {
        started_ = TmmInitialize(0, uint64_t(128) << 20, 0, nullptr, nullptr) == 0;
    }
    ~TiledMemoryScope() {
        if (started_) TmmTerminate();
    }
    TiledMemoryScope(const TiledMemoryScope&) = delete;
    TiledMemoryScope& operator=(const TiledMemoryScope&) = delete;

private:
    bool started_ = false;
};

// A WAVE file of seconds of silence, 8000 Hz, 8 bits, mono.
inline void WriteQuietWave(const std::string& path, int seconds) {
    const std::string samples(size_t(8000) * size_t(seconds), char(0x80));
    MediaTest::WriteWhole(
        path,
        MediaTest::RiffFile("WAVE", MediaTest::RiffChunk("fmt ", MediaTest::PcmFormat(1, 8000, 8)) +
                                        MediaTest::RiffChunk("data", samples)));
}

}  // namespace create_movie_test
