// CStitchDlg: the manual stitch dialog, opened for every join in manual
// mode. Page 1 shows the panorama so far and the next picture side by side:
// the engine aligns them (Auto) or the user drags the red and blue
// indicators onto corresponding places (Manual) and presses Next. Page 2
// shows the join; the user accepts it (Next, OK) or goes Back. The end code
// tells the panorama dialog what to do next.
#pragma once

#include "panorama/PanoBuffer.h"
#include "panorama/PanoParams.h"

#include <QDialog>

class CStitchPreview;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// End codes.
constexpr int kPanoManualContinue = 1;      // join accepted, continue manually
constexpr int kPanoManualStop = 2;          // join accepted, stop
constexpr int kPanoManualContinueAuto = 3;  // join accepted, join the rest automatically
constexpr int kPanoManualCancel = 4;        // join not accepted
constexpr int kPanoManualNoMemory = 5;
constexpr int kPanoManualInputArea = 6;
constexpr int kPanoManualOther = 7;

class CStitchDlg : public QDialog
{
    Q_OBJECT
public:
    // out belongs to the caller; the dialog frees and refills it. placeOver,
    // when given, is the preview the dialog is laid over on larger screens.
    CStitchDlg(PanoBuffer* left, PanoBuffer* right, PanoBuffer* out, StitchParams* params, int step,
               int count, bool is360, float* closureDx, float* closureDyPos, float* closureDyNeg,
               QWidget* placeOver, QWidget* parent = nullptr);
    ~CStitchDlg() override;

    int Page() const { return page_; }
    CStitchPreview* LeftPreview() const { return leftPreview_; }
    CStitchPreview* RightPreview() const { return rightPreview_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnNext();
    void OnBack();
    void OnOk();
    void OnModeChanged();
    void Join();
    void ShowPairPage();
    void ShowResultPage();

    PanoBuffer* left_;
    PanoBuffer* right_;
    PanoBuffer* out_;
    StitchParams* params_;
    int step_, count_;
    bool is360_;
    float* closure_[3];
    float saved_[3];
    int page_ = 1;
    int alignMode_ = 1;
    bool pairPageShown_ = false;
    bool placed_ = false;
    PanoPointPair pointPairs_[2];
    QWidget* placeOver_;

    CStitchPreview* leftPreview_;
    CStitchPreview* rightPreview_;
    CStitchPreview* resultPreview_;
    QLabel* leftNumber_;
    QLabel* rightNumber_;
    QRadioButton* auto_;
    QRadioButton* manual_;
    QCheckBox* continuously_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
