// Writes QuickTime movies: every movie this program makes (movies from
// pictures, recordings, VR panoramas) is written here, since FFmpeg's muxer
// writes neither a track whose edits repeat its media nor VR tracks.
//
// The file holds 'ftyp', then one 'mdat' with a 64-bit size that the sample
// data goes into as it arrives (memory does not grow with the movie), then
// the 'moov' written by Finish: per track 'tkhd', 'edts'/'elst', 'tref',
// 'mdia' with 'mdhd', 'hdlr', and 'minf' with the media header, a data
// reference to the file itself and the sample table ('stsd', 'stts',
// 'stss', 'stsc', 'stsz', 'stco', or 'co64' once an offset passes 4 GB);
// then the movie's user data. Every number is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sample descriptions ('stsd' entries) of the kinds the program writes.
// A video description: codec, size, depth 24, the compressor's name.
std::string QzVideoDescription(uint32_t codec, int width, int height, const char* compressorName,
                               uint32_t spatialQuality);
// A version 0 sound description of uncompressed samples: 'raw ' for 8-bit
// unsigned, 'twos' for 16-bit signed big-endian (8-bit 'twos' is signed).
std::string QzSoundDescription(uint32_t format, int channels, int bits, uint32_t sampleRate);
// A description of format with extra bytes after the 16-byte head
// (size, format, 6 reserved, data reference index 1).
std::string QzPlainDescription(uint32_t format, const std::string& extra);

class QzMovieWriter
{
public:
    explicit QzMovieWriter(uint32_t movieTimeScale = 600);
    ~QzMovieWriter();  // an unfinished file is closed and removed
    QzMovieWriter(const QzMovieWriter&) = delete;
    QzMovieWriter& operator=(const QzMovieWriter&) = delete;

    // Makes the file: it must not exist (O_EXCL), and a symbolic link at path
    // is not followed. 0, or the errno of the failure.
    int Create(const char* path);
    const std::string& GetPath() const { return m_path; }

    void SetMovieTimeScale(uint32_t scale) { m_movieTimeScale = scale; }
    uint32_t GetMovieTimeScale() const { return m_movieTimeScale; }

    // A new track; answers its id (1, 2, ...). handler: 'vide', 'soun' or any
    // other media type ('qtvr', 'pano'), which gets a base media header.
    // volume is 8.8 fixed (0x100 full); width and height in pixels.
    int AddTrack(uint32_t handler, uint32_t mediaTimeScale, int width, int height, int volume);
    void SetTrackEnabled(int track, bool enabled);

    // One sample in a chunk of its own; its description is the track's last
    // one when equal, else a new entry. false on a failed write (GetError).
    bool AddSample(int track, const void* data, size_t size, uint32_t duration,
                   const std::string& description, bool sync = true);
    // Uncompressed sound: frames of bytesPerFrame bytes in one chunk, each
    // frame one sample of duration 1.
    bool AddSoundChunk(int track, const void* data, size_t frames, size_t bytesPerFrame,
                       const std::string& description);
    // The media's duration so far, in its own time scale.
    uint64_t GetMediaDuration(int track) const;

    // Appends an edit: duration in the movie's time scale showing the media
    // from mediaTime (-1: an empty edit) at rate (16.16).
    void AddEdit(int track, uint64_t duration, int64_t mediaTime, int32_t rate = 0x10000);
    // The sum of the track's edits, in the movie's scale.
    uint64_t GetTrackDuration(int track) const;
    // A reference of the type from track to the target track.
    void AddTrackReference(int track, uint32_t type, int target);
    // A movie user data item.
    void AddUserData(uint32_t type, const std::string& data);

    // Writes the movie atom and closes the file; 0, or the errno of the
    // first failure of any step. The file stays either way; on failure the
    // caller removes it. Movies are written in the temporary folder and
    // reach the user's folder by a replacing write, which makes them
    // durable, so nothing is synced here.
    int Finish();
    int GetError() const { return m_error; }

private:
    struct Track;
    Track* Find(int track);
    const Track* Find(int track) const;
    bool WriteData(const void* data, size_t size);
    std::string MovieAtom() const;

    int m_fd = -1;
    std::string m_path;
    uint32_t m_movieTimeScale;
    uint64_t m_dataStart = 0;  // offset of the mdat atom's head
    uint64_t m_offset = 0;     // where the next byte goes
    int m_error = 0;
    std::vector<Track*> m_tracks;
    std::vector<std::pair<uint32_t, std::string>> m_userData;
};
