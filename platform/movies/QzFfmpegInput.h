// A file opened by FFmpeg's demuxers, held to what this program reads: only
// the demuxers named, only the "file" protocol, no data references, and no
// second file opened on the movie's behalf (a reference, a playlist entry):
// every further open is refused before it happens.
#pragma once

#include <string>

struct AVFormatContext;

class QzFfmpegInput
{
public:
    QzFfmpegInput();
    ~QzFfmpegInput();
    QzFfmpegInput(const QzFfmpegInput&) = delete;
    QzFfmpegInput& operator=(const QzFfmpegInput&) = delete;

    // Opens path with one of the demuxers in formats (a comma list: "mov",
    // "mov,wav,mp3"); a single name is used without probing. With
    // readStreamInfo the first packets are read to complete the streams'
    // parameters (an MP3's). false when the file is not a regular file or no
    // demuxer takes it.
    bool Open(const char* path, const char* formats, bool readStreamInfo = true);
    void Close();
    AVFormatContext* Get() const { return m_format; }

    // Keeps FFmpeg quiet about files that are not movies.
    static void QuietLogs();

private:
    struct Gate;
    AVFormatContext* m_format = nullptr;
    Gate* m_gate = nullptr;
};
