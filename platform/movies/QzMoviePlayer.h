// A movie, a WAVE, an MP3 or a MIDI file loaded for playing: its time, its
// pictures and its sound.
//
// Time is counted in the movie's own scale: a QuickTime movie's header scale;
// the sample rate of a WAVE or MP3 file; milliseconds for MIDI. Pictures are
// decoded on demand, frame-exactly: going to a time shows the frame whose
// span holds it, and a step moves to the next or previous frame's start.
//
// Playing runs on a thread of its own that decodes the sound (MIDI rendered
// by FluidSynth) and feeds it to the sound sink (ALSA's "default" device);
// while sound plays, the current time is the sink's (what was written less
// the device's delay), held back to the monotonic clock so that a device
// that takes sound faster than it plays cannot hurry the pictures. A movie
// without sound, or whose sound device cannot be opened, runs on the clock
// alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/movies/QzMovieFile.h"

class QzSoundSink;

class QzMoviePlayer
{
public:
    using SinkFactory = std::function<std::unique_ptr<QzSoundSink>()>;

    QzMoviePlayer();
    ~QzMoviePlayer();
    QzMoviePlayer(const QzMoviePlayer&) = delete;
    QzMoviePlayer& operator=(const QzMoviePlayer&) = delete;

    // Closes what is loaded, then loads path; false when it is none of the
    // kinds above or holds nothing to show or play.
    bool Load(const char* path);
    void Close();
    bool IsLoaded() const;

    uint32_t GetTimeScale() const;
    int64_t GetDuration() const;
    // The movie box; 0 x 0 without pictures.
    int GetWidth() const;
    int GetHeight() const;
    bool HasPictures() const;
    bool HasSound() const;

    // Starts playing from the current time (from 0 when at the end); with
    // loop it starts again at the end instead of stopping. false when
    // nothing is loaded.
    bool Start(bool loop);
    // Stops and waits for the player thread; the time stays where it was.
    void Stop();
    bool IsPlaying() const;
    // True when nothing is loaded, when stopped, or at the end.
    bool IsDone() const;

    int64_t GetTime() const;
    // Moves to time (clamped to 0..duration); a playing movie goes on from
    // there.
    bool SetTime(int64_t time);
    // Moves to the start of the next (direction > 0) or previous frame;
    // false without pictures or at that end.
    bool Step(int direction);
    // The number of the picture shown at the current time; -1 without
    // pictures.
    int GetPictureIndex() const;
    // The picture shown at the current time.
    int GetPicture(QzMovieFrame* out);

    // Called on the player thread, once, when playing stops at an end (not
    // on Stop). The handler must not call back into the player.
    void SetEndHandler(std::function<void()> handler);

    // The sink every player's sound goes to; the default is ALSA's "default"
    // device. Tests put a file sink here.
    static void SetSinkFactory(SinkFactory factory);
    static std::unique_ptr<QzSoundSink> MakeSink();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
