// One QuickTime movie opened for reading: what the program asks of a movie
// file that it does not play (the catalogs' dates and thumbnails).
//
// A movie is read only as a QuickTime movie and only from the file named:
// FFmpeg's demuxer is fixed to "mov", its only protocol is "file", data
// references to other files are off, and every further file FFmpeg would
// open (a reference, a playlist entry) is refused before it is opened. The
// movie header is read by our own atom reader (QzMovieHeader.h).
//
// Each object holds its own FFmpeg contexts and shares none with any other
// object, so objects may be used on different threads; one object belongs to
// one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of the movie: top-down rows of R, G, B bytes, 3 x width apart.
struct QzMovieFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

class QzMovieFile
{
public:
    // Answers of GetFirstPicture.
    enum Result {
        kOk = 0,
        kNotLoaded = 1,  // no movie loaded
        kNoPicture = 2,  // no video track, or none that can be decoded
        kNoMemory = 3,
        kBadData = 4,  // the track's data could not be decoded
        kBadSize = 5,  // the picture would be wider or taller than 32767 pixels
    };

    QzMovieFile();
    ~QzMovieFile();
    QzMovieFile(const QzMovieFile&) = delete;
    QzMovieFile& operator=(const QzMovieFile&) = delete;

    // Whether movies can be read at all: FFmpeg's "mov" demuxer and "file"
    // protocol are there.
    static bool IsAvailable();

    // Closes a loaded movie, then loads path as a movie; true when it is one.
    // A path that is not a regular file, that has no movie header, or that
    // FFmpeg's demuxer refuses answers false.
    bool Load(const char* path);
    // Releases the movie; nothing happens without one.
    void Close();
    bool IsLoaded() const;
    // The loaded movie's path, empty without one.
    const std::string& GetPath() const { return m_path; }

    // From the movie header; 0 without a movie.
    uint32_t GetTimeScale() const;
    // Seconds since 1904-01-01 00:00:00 UTC, as the movie header holds it.
    uint64_t GetCreationTime() const;

    // The picture the movie shows at time 0: the first frame of its first
    // video track that the track's edit list shows, at display size (the
    // coded size stretched by the pixel aspect ratio, turned as the track's
    // display matrix turns it), 24-bit RGB.
    int GetFirstPicture(QzMovieFrame* out);

private:
    struct Demuxer;
    Demuxer* m_demuxer = nullptr;
    std::string m_path;
    uint32_t m_timeScale = 0;
    uint64_t m_creationTime = 0;
};
