// The writing side of the movie wrapper: movies made from pictures (one
// 'jpeg' frame a picture, with a sound track repeated or cut to the
// pictures' length), VR panorama movies, and sound recordings saved as WAVE
// files.
//
// Every movie is written by our own movie writer (platform/movies) into the
// program's private temporary folder, made there with O_EXCL|O_NOFOLLOW, and
// reaches the user's folder by a replacing write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/movie/CBaseQuickTime.h"

class QzMovieWriter;
class QzQTAtomContainer;
class QzXImage;

class CQuickTime : public CBaseQuickTime
{
public:
    // The temporary movies' names in the temporary folder.
    static constexpr const char* kTempMovieName = "QzTempFl.mov";

    // Sample time scale and frame quality of movies from pictures.
    static constexpr uint32_t kVideoTimeScale = 600;
    static constexpr int kFrameQuality = 512;

    CQuickTime();
    // Stops a recording and deletes the temporary file its path names.
    ~CQuickTime() override;

    // A new empty movie in "QzTempFl.mov" of the temporary folder, replacing
    // one left there; 1 / 0.
    int CreateTempMovie();
    // One video track of width x height with a frame a picture, each shown
    // 600 / rate units of 1/600 s; 1 / 0. A cancel through the progress
    // keeps the frames made so far.
    int CreateMovieFromImages(int16_t width, int16_t height, float rate, QzXImage** pictures,
                              int count);
    // One frame: the picture resized to width x height, compressed as
    // 'jpeg'; 1 / 0.
    int AddFrame(int16_t width, int16_t height, int track, QzXImage* picture, uint32_t duration);
    // A sound track from a sound or movie file, repeated to the movie's
    // length when shorter, cut when longer; 1 / 0.
    int AddSoundTrack(const char* path);
    // Finishes the movie and puts the self-contained result in the "2"
    // file beside it; 1 / 0.
    int FlattenTempMovie();
    // Copies the result to target, replacing it; on failure the system's
    // text of the error is shown and the answer is 0.
    int CopyResultTo(const char* target);

    const std::string& GetTempPath() const { return m_tempPath; }

    // ---- VR panoramas ----
    // Time scale of the VR tracks, and the span of their one sample.
    static constexpr uint32_t kVRTimeScale = 3600;
    static constexpr uint32_t kVRSampleDuration = 7200;
    static constexpr int kTileQuality = 768;

    // A QuickTime VR panorama movie of one panoramic node at target, from
    // the panorama turned a quarter to the left; false for a picture taller
    // than wide or any failed step. The intermediate movies are made in the
    // temporary folder and removed in every case.
    bool CreateVRMovie(QzXImage* turned, const char* target);
    // The largest number from 33 down to 2 that divides height, else 1.
    static int TileCountFor(int height);
    // The movie of the tiles: one 'cvid' frame of duration 300 a strip, top
    // down; a status (kQzMovie...).
    int WritePanoramaImageMovie(const std::string& path, QzXImage* picture, uint32_t codec,
                                int quality, int depth);
    // The VR movie around the tiles of imagePath; a status.
    int WriteVRMovieFile(const std::string& path, const std::string& imagePath, int width,
                         int height);
    // The VR world and node information containers.
    static int BuildVRAtoms(QzQTAtomContainer* world, QzQTAtomContainer* node, uint32_t nodeType);
    // The image track, the track references and the panorama sample.
    int AddPanoramaSample(QzMovieWriter* movie, const std::string& imagePath, int vrTrack,
                          int panoTrack);
    // Copies the first video track of the movie at sourcePath into movie,
    // disabled and scaled to duration; its size goes to width and height.
    static int CopyImageTrack(const std::string& sourcePath, QzMovieWriter* movie,
                              uint32_t duration, int* width, int* height, int* newTrack);
    static int SetControllerType(QzMovieWriter* movie, uint32_t type);
    // The 84 bytes of the 'pdat' atom for tiles of width x height, tiles of
    // them.
    static std::string PanoramaData(uint32_t imageTrackIndex, int width, int height, int tiles);
    // Threads that compress tiles side by side; 0: one a processor.
    void SetTileThreads(int threads) { m_tileThreads = threads; }
    int GetTileCount() const { return m_tileCount; }

    // 1 when path is a movie with a QuickTime VR track.
    int IsVRMovieFile(const char* path);

    // ---- Sound recording ----
    static constexpr const char* kRecordMovieName = "QzTempRec.mov";
    // The configuration values of the recording format and their defaults.
    static constexpr const char* kRecordRateValue = "Record SampleRate";
    static constexpr const char* kRecordSizeValue = "Record SampleSize";
    static constexpr const char* kRecordChannelsValue = "Record Channels";

    // Sets up the capture device and the output movie "QzTempRec.mov" in the
    // format the configuration names; without a sound input device message
    // 49 is shown; 1 / 0.
    int PrepareRecording();
    int StartRecording();
    // 1 while the recording goes on; a failed capture stops it (0).
    int RecordIdle();
    // Stops, closes the device and finishes the movie; 1 when nothing
    // failed (and when nothing was recording).
    int StopRecording();
    int IsRecording() const { return m_recording; }
    // Opens the recording as the movie when none is open.
    int OpenRecordedMovie();
    // The movie's sound as a PCM WAVE file at path; an existing file is
    // refused with refuseExisting, else replaced (a read-only one after
    // asking). Any failed write shows message 47. 1 / 0.
    int SaveAsWave(const char* path, int refuseExisting);
    // Frames captured so far.
    uint64_t GetRecordedFrames() const;

protected:
    int AddFrameOf(int16_t width, int16_t height, int track, QzXImage* picture, uint32_t duration);

    std::string m_tempPath;
    int m_movieFileRef = -1;  // 1 while the temporary movie is open for writing
    std::unique_ptr<QzMovieWriter> m_writer;
    int m_videoTrack = 0;
    int m_tileCount = 1;
    int m_tileThreads = 0;

    struct Recorder;
    std::unique_ptr<Recorder> m_grabber;
    int m_prepared = 0;
    int m_recording = 0;
};
