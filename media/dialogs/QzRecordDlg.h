// The sound-clip recorder of a picture: records from the sound input, plays
// the take back, and on OK saves it as a WAVE file beside the picture with
// the picture's name, where the image views and the slide show find it.
//
// The dialog drives a recorder through the small Recorder interface; the
// program's recorder is CQuickTime. The clock that times the 60-second
// limit is injectable, and the timer keeps its id so that a test can fire
// it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/QzWnd.h"

class CStateBitmapButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QzGrayGroup;
class QzXDocumentFile;

class QzRecordDlg : public QDialog, public QzWnd
{
    Q_OBJECT
public:
    // What the dialog asks of its recorder.
    class Recorder
    {
    public:
        virtual ~Recorder() = default;
        virtual int PrepareRecording() = 0;
        virtual int StartRecording() = 0;
        virtual int RecordIdle() = 0;
        virtual int StopRecording() = 0;
        virtual int IsRecording() = 0;
        // Whether a movie (the take) is loaded.
        virtual int HasMovie() = 0;
        virtual int OpenRecordedMovie() = 0;
        virtual double GetDurationSeconds() = 0;
        virtual double GetCurrentSeconds() = 0;
        virtual void SetCurrentSeconds(float seconds) = 0;
        virtual int Play(int looping) = 0;
        virtual void Stop() = 0;
        virtual int IsDone() = 0;
        // Processing time for a playing movie.
        virtual void Idle() = 0;
        virtual int SaveAsWave(const char* path, int refuseExisting) = 0;
    };
    using RecorderFactory = std::function<std::unique_ptr<Recorder>()>;
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    // Control ids, the timer's id ("QF" read as a little-endian number), its
    // period and the longest take.
    static constexpr int kIdGroup = 1895;
    static constexpr int kIdProgress = 1890;
    static constexpr int kIdTimeText = 1428;
    static constexpr int kIdPlay = 1421;
    static constexpr int kIdStop = 1422;
    static constexpr int kIdRecord = 1424;
    static constexpr int kTimerId = 0x4651;
    static constexpr int kTimerMilliseconds = 500;
    static constexpr int kLongestTakeSeconds = 60;
    static constexpr int kStopTries = 5;

    enum State { kPlaying = 0, kRecording = 1, kIdle = 2 };

    // The clip of the picture at picturePath.
    explicit QzRecordDlg(const std::string& picturePath, QWidget* parent = nullptr);
    QzRecordDlg(const QzXDocumentFile* picture, QWidget* parent = nullptr);
    // Deletes the recorder (and with it its temporary file).
    ~QzRecordDlg() override;

    // The recorder maker (default: CQuickTime) and the clock (default: a
    // steady clock); set before Start.
    void SetRecorderFactory(RecorderFactory factory) { m_factory = std::move(factory); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Sets the dialog up; false (message 49 shown, or no recorder) when it
    // must end as cancelled. exec() calls it when it was not called before.
    bool Start();
    int exec() override;

    // The commands and the timer.
    void OnRecord();
    void OnPlay();
    void OnStop();
    void OnTimer(int id) override;
    void accept() override;
    void reject() override;

    // The clip's path for a picture's path: the extension of the file name
    // (from its last '.', not a leading one) becomes ".wav"; without one
    // ".wav" is appended. Dots in folder names do not count.
    static std::string WavePathFor(const std::string& picturePath);

    int GetState() const { return m_state; }
    bool HasRecorded() const { return m_recorded; }
    const std::string& GetWavePath() const { return m_wavePath; }
    Recorder* GetRecorder() const { return m_recorder.get(); }

    QProgressBar* Progress() const { return m_progress; }
    QLabel* TimeText() const { return m_time; }
    CStateBitmapButton* PlayButton() const { return m_play; }
    CStateBitmapButton* StopButton() const { return m_stop; }
    CStateBitmapButton* RecordButton() const { return m_record; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void Build();
    void UpdateControls();
    void SetTimeText(int seconds);
    int SecondsSinceStart() const;
    // Stops the recorder as Stop does while recording.
    void StopRecording();
    void ShowString(unsigned id);

    std::string m_picturePath;
    std::string m_wavePath;  // the clip written on OK
    RecorderFactory m_factory;
    Clock m_clock;
    std::unique_ptr<Recorder> m_recorder;
    int m_state = kIdle;
    int64_t m_startTime = 0;  // clock milliseconds when the take began
    bool m_recorded = false;  // a take has started
    bool m_started = false;   // Start has run

    QzGrayGroup* m_group = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_time = nullptr;
    CStateBitmapButton* m_play = nullptr;
    CStateBitmapButton* m_stop = nullptr;
    CStateBitmapButton* m_record = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
