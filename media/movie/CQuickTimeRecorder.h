// The recorder of CQuickTime: the capture device, the movie it fills and
// the thread between them. Private to the CQuickTime sources.
#pragma once

#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/movie/CQuickTime.h"
#include "platform/movies/QzMovieWriter.h"
#include "platform/movies/QzSoundCapture.h"

struct CQuickTime::Recorder {
    // Frames asked of the device at a time.
    static constexpr size_t kCaptureBlockFrames = 2048;

    // 16-bit samples as 'twos' holds them: big-endian.
    static void ToBigEndian(uint8_t* bytes, size_t count) {
        if constexpr (std::endian::native == std::endian::little)
            for (size_t i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
    }

    QzSoundCapture capture;
    QzPcmFormat format;
    std::unique_ptr<QzMovieWriter> movie;
    int track = 0;
    std::string description;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<uint64_t> frames{0};

    void Run() {
        const size_t bpf = format.BytesPerFrame();
        std::vector<uint8_t> block(kCaptureBlockFrames * bpf);
        while (!stop) {
            const long n = capture.Read(block.data(), kCaptureBlockFrames);
            if (n < 0) {
                failed = true;
                return;
            }
            if (n == 0) {
                // Nothing arrived (a device at the end of its input): wait a
                // little instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (format.bits == 16) ToBigEndian(block.data(), size_t(n) * bpf);
            if (!movie->AddSoundChunk(track, block.data(), size_t(n), bpf, description)) {
                failed = true;
                return;
            }
            frames += uint64_t(n);
        }
    }
};
