// CDistortionDlg: the lens-distortion dialog DistortionFilter runs. It shows
// the picture and its corrected result side by side. With a distortion table
// from the camera the correction is made at once and a slider for fine
// tuning appears only on request; without one the slider sets the first
// coefficient directly. OK writes the full-size correction into the target.
#pragma once

#include "panorama/PanoBuffer.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QzXImage;

// End codes: 1 OK, 2 cancelled (also OK with nothing to correct), 10 out of
// memory or a preview that cannot be shown, 11 the target cannot be made,
// 12 the source cannot be read, 13 the target cannot be written.
constexpr int kPanoDistortionOk = 1;
constexpr int kPanoDistortionCancel = 2;
constexpr int kPanoDistortionNoMemory = 10;
constexpr int kPanoDistortionCreateFailed = 11;
constexpr int kPanoDistortionReadFailed = 12;
constexpr int kPanoDistortionWriteFailed = 13;

// A picture scaled to fit, centred in the control.
class CDistortionPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CDistortionPreview(QWidget* parent = nullptr);
    // Shows the picture scaled by the smaller ratio to the control's size;
    // without pixels the control is cleared. 1, or 0 when it cannot be made.
    int SetImage(const PanoBuffer* picture);
    // The same scaled copy, not shown; false when it cannot be made.
    bool MakeFittedCopy(const PanoBuffer& picture, PanoBuffer* copy) const;
    const QImage& Shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown_;
};

class CDistortionDlg : public QDialog
{
    Q_OBJECT
public:
    CDistortionDlg(QzXImage* source, QzXImage* target, const float* distortionTable, int rowSelect,
                   QWidget* parent = nullptr);
    ~CDistortionDlg() override;

    // Reads the source and makes the first correction; 0, or the end code
    // the dialog ends with at once.
    int Prepare();
    QSlider* Slider() const { return slider_; }
    bool TableMode() const { return tableMode_; }
    const PanoBuffer& ResultPixels() const { return result_; }
    // The slider's position taken as a finished movement (the preview is
    // corrected), as releasing it or a key does.
    void EndScroll();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSliderMoved(int position);
    void OnFineTuning();
    // The correction of src into dst at table position t (table mode) or
    // with k1 (count 1); false when memory runs out.
    bool CorrectFromTable(const PanoBuffer& src, PanoBuffer* dst, double t);
    void CorrectWithK1(const PanoBuffer& src, PanoBuffer* dst, double k1);

    QzXImage* sourceImage_;
    QzXImage* target_;
    float table_[6] = {};
    int rowSelect_;
    bool tableMode_ = false;
    bool sliderMoved_ = false;
    bool previewsShown_ = false;
    PanoBuffer source_;
    PanoBuffer result_;
    PanoBuffer previewSource_;

    CDistortionPreview* sourcePreview_;
    CDistortionPreview* resultPreview_;
    QSlider* slider_;
    QLabel* minusIcon_;
    QLabel* plusIcon_;
    QLabel* automaticText_;
    QPushButton* fineTuning_;
};
