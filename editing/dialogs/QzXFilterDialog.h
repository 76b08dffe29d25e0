// What the parameter dialogs of the editing filters share: a reduced copy of
// the picture (the before preview) and the filter's result on it (the after
// preview) side by side, recomputed whenever a value changes, and the slider
// and edit pairs most dialogs are made of.
//
// The after picture is kept between paints: a paint only draws the two
// pictures, and the filter's preview runs once per value change (on the
// reduced picture, or for a filter that reads neighbours on the picture
// itself, reduced the same way).
#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/QzRect.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzXFramedImage.h"

class QFrame;
class QLineEdit;
class QPainter;
class QSlider;
class QVBoxLayout;
class QzXImage;
class QzXImageFilterBase;

// atoi's reading of a text: leading blanks, a sign, then digits up to the
// first other character (0 when there are none); saturates at the int range.
int QzTextToInt(const QString& text);
// atof's reading of a text in the C locale: the longest leading number, 0
// when there is none.
double QzTextToDouble(const QString& text);

class QzXFilterDialog : public QDialog
{
    Q_OBJECT
public:
    // The preview boxes, each with a frame of kPreviewInset pixels.
    static constexpr int kPreviewBoxWidth = 164;
    static constexpr int kPreviewBoxHeight = 124;
    static constexpr int kPreviewInset = 2;

    // previews: false for a dialog without the two previews.
    explicit QzXFilterDialog(QWidget* parent = nullptr, bool previews = true);
    ~QzXFilterDialog() override;

    // filter makes the after preview from picture (neither owned).
    virtual void Attach(QzXImageFilterBase* filter, QzXImage* picture);
    // The filter's parameter block (length bytes) into the dialog's values,
    // before it opens, and the dialog's values into it after OK.
    virtual void SetParameters(const void* block, size_t length) = 0;
    virtual void GetParameters(void* block, size_t length) = 0;
    // Opens the dialog: 0 when it ended with OK, 1 otherwise.
    virtual int RunModal();
    // Sets up the previews and the initial values; runs once, on the first
    // show or on the first call.
    void InitDialog();
    bool IsInitialised() const { return initialised_; }

    // The reduced picture of picture (its selection's bounds when there is
    // a selection) that fits beforeBox, centred in both boxes (dialog
    // coordinates). 0 or the failing step's status.
    virtual int BuildPreviews(const QzRect& beforeBox, const QzRect& afterBox);
    // Draw the before picture and the kept after picture into their boxes
    // through the image core's drawing sink; 0 or the draw's status.
    int DrawBefore(QPainter& painter);
    int DrawAfter(QPainter& painter);
    // Runs the filter's preview on the before picture with the dialog's
    // current values and repaints: the filter's status (11 without
    // previews).
    int UpdateAfterPreview();

    QzXMemoryImage& BeforePicture() { return before_; }
    QzXMemoryImage& AfterPicture() { return after_; }
    // Where the two pictures are drawn, in dialog coordinates.
    const QzRect& BeforeBox() const { return beforeBox_; }
    const QzRect& AfterBox() const { return afterBox_; }
    QFrame* BeforeFrame() const { return beforeFrame_; }
    QFrame* AfterFrame() const { return afterFrame_; }
    // The status of the last after preview.
    int LastPreviewStatus() const { return previewStatus_; }

    // OK shows its refusal of a value through this (a message box unless
    // replaced).
    void SetRefusalReporter(std::function<void(const QString&)> reporter);

    // OK: the values pass their range checks, then the dialog closes.
    void accept() override;

protected:
    // The dialog's own values at open: its initial values and the sliders'
    // setup.
    virtual void InitValues() = 0;
    // The block the after preview is made with.
    virtual std::vector<uint8_t> PreviewBlock() = 0;
    // Reads the edits with the range checks of OK; false (after Refuse) when
    // a value is refused.
    virtual bool ExchangeForOk() { return true; }

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The controls go below the previews.
    QVBoxLayout* Body() const { return body_; }
    // A labelled slider with its edit on one row.
    void AddSliderRow(const QString& label, QSlider* slider, QLineEdit* edit);
    static QSlider* MakeSlider(QWidget* parent, int minimum, int maximum, int tic, int page,
                               int line);
    // Moves a slider or sets an edit's text without firing its handlers.
    static void SetSliderQuietly(QSlider* slider, int position);
    static void SetTextQuietly(QLineEdit* edit, const QString& text);
    // OK's check of an edit holding a whole number in minimum..maximum;
    // refuses and selects the edit when it does not.
    bool ExchangeInt(QLineEdit* edit, int minimum, int maximum, int* value);
    bool ExchangeDouble(QLineEdit* edit, double minimum, double maximum, double* value);
    void Refuse(QLineEdit* edit, const QString& message);

    // Little-endian int16 words, as the filters' blocks hold them.
    static std::vector<uint8_t> WordBlock(std::initializer_list<int> words);
    static int BlockWord(const void* block, size_t length, int index);
    static void PutBlockWord(void* block, size_t length, int index, int value);

    QzXImageFilterBase* filter_ = nullptr;  // not owned
    QzXImage* picture_ = nullptr;           // not owned: the filter's source

private:
    QzXMemoryImage before_;
    QzXMemoryImage after_;
    QzXFramedImage framed_;  // the selection's bounds of the picture, when it has a selection
    QzRect beforeBox_{};
    QzRect afterBox_{};
    QFrame* beforeFrame_ = nullptr;
    QFrame* afterFrame_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    bool initialised_ = false;
    int previewStatus_ = 0;
    std::function<void(const QString&)> reporter_;
};
