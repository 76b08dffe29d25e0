// The program's sound-clip recorder: CQuickTime behind the recording
// dialog's interface.
#pragma once

#include "media/dialogs/QzRecordDlg.h"
#include "media/movie/CQuickTime.h"

// Passes each call of the recording dialog straight to one CQuickTime object held by value, and
// keeps no state of its own, so results and failure codes reach the dialog as that object gives
// them.
class QzClipRecorder final : public QzRecordDlg::Recorder
{
public:
    int PrepareRecording() override { return movie_.PrepareRecording(); }
    int StartRecording() override { return movie_.StartRecording(); }
    int RecordIdle() override { return movie_.RecordIdle(); }
    int StopRecording() override { return movie_.StopRecording(); }
    int IsRecording() override { return movie_.IsRecording(); }
    // The interface wants a number, so the pointer is reduced to 1 or 0.
    int HasMovie() override { return movie_.GetMovie() != nullptr; }
    int OpenRecordedMovie() override { return movie_.OpenRecordedMovie(); }
    double GetDurationSeconds() override { return movie_.GetDurationSeconds(); }
    double GetCurrentSeconds() override { return movie_.GetCurrentSeconds(); }
    void SetCurrentSeconds(float seconds) override { movie_.SetCurrentSeconds(seconds); }
    int Play(int looping) override { return movie_.Play(looping); }
    void Stop() override { movie_.Stop(); }
    int IsDone() override { return movie_.IsDone(); }
    // Idle time is given to the movie through its message handler, with an empty message.
    void Idle() override { movie_.HandleWindowMessage(nullptr, 0, 0, 0); }
    int SaveAsWave(const char* path, int refuseExisting) override {
        return movie_.SaveAsWave(path, refuseExisting);
    }

    // The reference is valid only while this recorder lives.
    CQuickTime& Movie() { return movie_; }

private:
    CQuickTime movie_;
};
