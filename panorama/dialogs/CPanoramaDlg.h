// CPanoramaDlg: the panorama dialog the exports run. It reads the caller's
// pictures one by one, prepares each (turn, cylindrical projection), joins
// it to the growing result automatically or through the manual stitch
// dialog, shows the result in its two previews and, on OK, closes a
// 360-degree strip when asked and writes the result into the caller's
// picture. Everything runs on the UI thread: during an automatic join the
// engine's pump hands the dialog its events, so Stop and repaints work while
// every other button is disabled and nothing re-enters the stitching.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

#include <QDialog>
#include <string>

class CStitchPreview;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QzXImage;

// End codes.
constexpr int kPanoEndOk = 1;
constexpr int kPanoEndCancel = 2;
constexpr int kPanoEndCreateFailed = 111;
constexpr int kPanoEndWriteFailed = 113;
// The loop's error codes, each with its message.
constexpr int kPanoStepInputArea = 2;
constexpr int kPanoStepNoMemory = 3;
constexpr int kPanoStepOther = 4;
constexpr int kPanoStepRead = 5;
// The most pictures one panorama takes.
constexpr int kPanoMaxPictures = 11;

class CPanoramaDlg : public QDialog
{
    Q_OBJECT
public:
    CPanoramaDlg(QzXImage** images, int count, QzXImage* result, int direction, float focalLengthMm,
                 float sensorDiagonalMm, const char* modelCode, bool is360,
                 QWidget* parent = nullptr);
    ~CPanoramaDlg() override;

    // The pictures to join, the repeated first one included in 360-degree
    // mode; below 1 the dialog must not be run.
    int Count() const { return count_; }
    // Runs the stitching loop: 1 automatic, 2 manual.
    void RunStitching(int mode);
    bool Running() const { return running_; }
    const PanoBuffer& Result() const { return resultBuffer_; }
    // The joins done by the last run (the first picture not counted).
    int JoinsDone() const { return joinsDone_; }
    float ClosureDx() const { return closureDx_; }
    float ClosureDyPos() const { return closureDyPos_; }
    float ClosureDyNeg() const { return closureDyNeg_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int StitchLoop(int mode);
    int ReadAndPrepare(int index, PanoBuffer* picture);
    void UpdateBookkeeping(int dx, int dy);
    void OnStart();
    void OnStop();
    void OnRotate180();
    void ShowResult();
    void SetCountText(int done);
    void ReportError(int code);
    void SetButtonsForRun(bool running);

    QzXImage** images_;
    int count_;
    int realCount_;  // the caller's pictures
    QzXImage* result_;
    int direction_;
    float focalLengthMm_, sensorDiagonalMm_;
    std::string modelCode_;
    bool is360_;
    bool firstShow_ = true;
    bool running_ = false;
    int stopRequested_ = 0;
    int joinsDone_ = 0;
    PanoBuffer resultBuffer_;
    int firstWidth_ = 0;
    int firstHeight_ = 0;
    float closureDx_ = 0, closureDyPos_ = 0, closureDyNeg_ = 0;
    PanoPointPair pointPairs_[2];
    StitchParams params_;

    CStitchPreview* strip_;
    CStitchPreview* main_;
    QProgressBar* progress_;
    QLabel* countText_;
    QRadioButton* fullAuto_;
    QRadioButton* manual_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* rotate_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The engine's message pump in a Qt program: the busy cursor while blocked,
// otherwise the arrow and every pending event. The dialogs install it.
void PanoQtPump(bool blocked);
// Beeps and shows a message of the library's texts.
void PanoMessage(QWidget* owner, unsigned captionId, const QString& text, bool hand);
QString PanoText(unsigned id);
// A text of the library with its %d and %s fields filled in order.
QString PanoFormat(unsigned id, const QStringList& fields);
