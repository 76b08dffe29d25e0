// Decodes single video samples that our own atom reader found, one at a
// time and in any order: the Cinepak tiles of a VR panorama, each a key
// frame of its own. The samples come from outside, so a sample that does not
// decode to at least the size its description gives is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QzVideoSampleDecoder
{
public:
    QzVideoSampleDecoder();
    ~QzVideoSampleDecoder();
    QzVideoSampleDecoder(const QzVideoSampleDecoder&) = delete;
    QzVideoSampleDecoder& operator=(const QzVideoSampleDecoder&) = delete;

    // Whether the codec (a four-character code: 'cvid', 'jpeg') can be read.
    static bool CanDecode(uint32_t codec);

    // Decodes one sample of a codedWidth x codedHeight picture and keeps its
    // top-left width x height as RGB rows (width x 3 bytes each) in *rgb;
    // false when the codec is not one we read, a size is outside 1..32767,
    // the data does not decode or decodes smaller than asked.
    bool Decode(uint32_t codec, const std::string& data, int codedWidth, int codedHeight, int width,
                int height, std::vector<uint8_t>* rgb);

private:
    struct State;
    std::unique_ptr<State> state_;  // the decoder of the last codec and size, kept for the next
};
