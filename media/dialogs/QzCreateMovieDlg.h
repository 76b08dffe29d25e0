// Makes a movie from the pictures chosen in a folder index. Every picture is
// prepared once as a 640 x 480 frame (letterboxed on black); the user
// previews the sequence at the chosen rate with the player bar, optionally
// with a background sound, and on OK names the movie file, which is then
// written at the chosen frame size and rate.
//
// The dialog opens reduced to the preview; the options button widens it to
// show the sound, frame-size and rate choices. Both timers keep their ids
// (4096 the next picture, 4097 the clock) and the clock is injectable, so
// tests can fire the timers and set the time.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/windows/QzPlayerControl.h"
#include "platform/ui/QzWnd.h"

class CQuickTime;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QzXDocumentFile;
class QzXImage;

class QzCreateMovieDlg : public QDialog, public QzWnd, public QzPlayerControl::Owner
{
    Q_OBJECT
public:
    static constexpr int kIdOptions = 1006;
    static constexpr int kIdNoSound = 1009;
    static constexpr int kIdWithSound = 1010;
    static constexpr int kIdSoundPath = 1011;
    static constexpr int kIdFrameSize = 1013;
    static constexpr int kIdFrameRate = 1014;
    static constexpr int kIdPreview = 1024;
    static constexpr int kIdOptionsArea = 1025;
    static constexpr int kIdChooseSound = 1139;
    static constexpr int kIdPlayerBar = 101;
    static constexpr int kTimerNextPicture = 4096;
    static constexpr int kTimerClock = 4097;
    static constexpr int kClockMilliseconds = 500;
    static constexpr int kBarWidth = 322;
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 480;

    struct FrameSize {
        const char* text;
        int16_t width, height;
    };
    struct FrameRate {
        const char* text;
        float rate;
    };
    static const FrameSize kFrameSizes[3];
    static const FrameRate kFrameRates[7];
    static constexpr int kDefaultSize = 1;
    static constexpr int kDefaultRate = 2;

    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;
    // Asks for a file: the movie to write (save) or the sound to play (open);
    // an empty answer when the user cancelled.
    using FileChooser = std::function<QString(QWidget* owner, const QString& filter)>;

    // The pictures are the caller's; nothing is read before Start.
    QzCreateMovieDlg(QzXDocumentFile** files, int count, QWidget* parent = nullptr);
    // Deletes the prepared pictures and the sound preview.
    ~QzCreateMovieDlg() override;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetSaveChooser(FileChooser chooser) { m_saveChooser = std::move(chooser); }
    void SetSoundChooser(FileChooser chooser) { m_soundChooser = std::move(chooser); }

    // Lays the dialog out and prepares the pictures; false when the user
    // cancelled the preparation (the dialog then ends as cancelled). exec()
    // calls it when it was not called before.
    bool Start();
    int exec() override;

    // Prepares one picture as a 640 x 480 RGB frame (the caller's), or null
    // when it cannot be read.
    static QzXImage* PrepareFrame(QzXDocumentFile* file);

    // Commands of the bar and the dialog's own buttons.
    bool OnPlayerCommand(int id) override;
    void OnPlayerSlider(int position) override;
    void OnTimer(int id) override;
    void OnOptions();
    void OnChooseSound();
    void OnSoundChoice(bool withSound);
    void OnFrameSize(int row);
    void OnFrameRate(int row);
    void accept() override;

    int GetCount() const { return int(m_pictures.size()); }
    QzXImage* GetPicture(int i) const { return m_pictures[size_t(i)]; }
    int GetIndex() const { return m_index; }
    bool IsAtEnd() const { return m_atEnd; }
    bool IsPlaying() const { return m_playing; }
    bool IsFull() const { return m_full; }
    bool HasSound() const { return m_withSound; }
    int16_t GetFrameWidth() const { return m_width; }
    int16_t GetFrameHeight() const { return m_height; }
    float GetRate() const { return m_rate; }
    const std::string& GetSoundPath() const { return m_soundPath; }
    CQuickTime* GetSoundPreview() const { return m_sound.get(); }
    QRect GetPreviewRect() const { return m_preview; }
    QString GetTimeText() const;
    // The window widths of the reduced and the full dialog.
    int GetReducedWidth() const { return m_reducedWidth; }
    int GetFullWidth() const { return m_fullWidth; }

    QzPlayerControl* Bar() const { return m_bar; }
    QWidget* Control(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void done(int result) override;

private:
    void Build();
    void Layout();
    bool PreparePictures();
    void Show(int index);
    void Play();
    void Pause();
    void Stop();
    void UpdateControls();
    void RefreshTimeText();
    void SetFull(bool full);
    void StopSound();
    int CurrentSeconds() const;
    QString TotalText() const;

    std::vector<QzXDocumentFile*> m_files;
    std::vector<QzXImage*> m_pictures;  // owned
    int m_index = 0;
    bool m_atEnd = false;
    bool m_playing = false;
    bool m_withSound = false;
    std::string m_soundPath;
    std::unique_ptr<CQuickTime> m_sound;
    int16_t m_width = 320, m_height = 240;
    float m_rate = 1;
    QRect m_preview;
    int m_reducedWidth = 0, m_fullWidth = 0;
    bool m_full = false;
    bool m_started = false;
    int64_t m_clockStart = 0;  // clock milliseconds at picture 0 of this play
    QString m_total;
    QString m_optionsCaption;
    Clock m_clock;
    FileChooser m_saveChooser, m_soundChooser;
    QImage m_shown;  // the current picture as drawn
    int m_shownIndex = -1;

    QzPlayerControl* m_bar = nullptr;
    QFrame* m_previewFrame = nullptr;
    QGroupBox* m_optionsArea = nullptr;
    QLineEdit* m_soundEdit = nullptr;
    QPushButton* m_chooseSound = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QRadioButton* m_noSound = nullptr;
    QRadioButton* m_soundOn = nullptr;
    QComboBox* m_sizes = nullptr;
    QComboBox* m_rates = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
