// A filter dialog of whole-number values, each a slider paired with an
// edit: moving the slider writes the edit, typing moves the slider, and
// either recomputes the after preview at once. The rows come from a table,
// so the dialogs of blur, sharpen, brightness, contrast, colour balance and
// emboss differ only in their rows and in how the values fill the filter's
// parameter block.
#pragma once

#include <QString>
#include <vector>

#include "editing/dialogs/QzXFilterDialog.h"

class QPushButton;

struct QzSliderRow {
    const char* label;
    int minimum;  // the value's range, checked on OK
    int maximum;
    int initial;  // the value the dialog opens with
    int step;     // the slider moves in steps of this many units of the value
    int tic;      // 0: no tic marks
    int page;
    int line;
    int textLimit;  // 0: none
};

class QzXSliderFilterDialog : public QzXFilterDialog
{
    Q_OBJECT
public:
    // How typing reads an edit: clamped reads atoi's number into the range
    // (rounded to the slider's step); exact takes only a whole number in
    // range and otherwise keeps the value, as a full data exchange would.
    enum class Typing { kClamped, kExact };

    QzXSliderFilterDialog(const QString& title, std::vector<QzSliderRow> rows, Typing typing,
                          QWidget* parent = nullptr);

    void SetParameters(const void* block, size_t length) override;
    void GetParameters(void* block, size_t length) override;

    int RowCount() const { return int(rows_.size()); }
    int Value(int row) const { return values_[size_t(row)]; }
    QSlider* Slider(int row) const { return sliders_[size_t(row)]; }
    QLineEdit* Edit(int row) const { return edits_[size_t(row)]; }
    const QzSliderRow& Row(int row) const { return rows_[size_t(row)]; }

    // Sets every value to 0 and moves the sliders (the colour balance's
    // reset).
    void ResetValues();

protected:
    void InitValues() override;
    bool ExchangeForOk() override;
    // The filter's block from the dialog's values and the block the dialog
    // received.
    virtual std::vector<uint8_t> ResultBlock() = 0;

    void SliderMoved(int row, int position);
    void EditChanged(int row);
    // Writes every value into its edit.
    void ShowValues();

    std::vector<uint8_t> received_;  // the block SetParameters was given

private:
    std::vector<QzSliderRow> rows_;
    Typing typing_;
    std::vector<int> values_;
    std::vector<QSlider*> sliders_;
    std::vector<QLineEdit*> edits_;
};

// Level 1..9 of a blur: amount = level x 10, its threshold as received.
class QzXFilterBlurDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterBlurDialog(QWidget* parent = nullptr);

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override;
};

// Level 1..9 of a sharpening: amount = level x 10, threshold 0.
class QzXFilterSharpenDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterSharpenDialog(QWidget* parent = nullptr);

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override;
};

// Amount -100..100.
class QzXFilterBrightnessDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterBrightnessDialog(QWidget* parent = nullptr);

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override { return PreviewBlock(); }
};

// Amount -100..100; the edit takes at most 8 characters.
class QzXFilterContrastDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterContrastDialog(QWidget* parent = nullptr);

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override { return PreviewBlock(); }
};

// Three values -100..100 toward red, green and blue, with a reset button.
class QzXFilterColorBalanceDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterColorBalanceDialog(QWidget* parent = nullptr);
    QPushButton* ResetButton() const { return reset_; }

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override { return PreviewBlock(); }

private:
    QPushButton* reset_ = nullptr;
};

// The light's angle 0..315 in steps of 45 and the depth -100..100. A typed
// angle between the steps is previewed and applied at the nearest step.
class QzXFilterEmbossDialog : public QzXSliderFilterDialog
{
public:
    explicit QzXFilterEmbossDialog(QWidget* parent = nullptr);

protected:
    std::vector<uint8_t> PreviewBlock() override;
    std::vector<uint8_t> ResultBlock() override { return PreviewBlock(); }
};

// Only the two previews: the filter's block passes through unchanged.
class QzXFilterOutlineDialog : public QzXFilterDialog
{
public:
    explicit QzXFilterOutlineDialog(QWidget* parent = nullptr);
    void SetParameters(const void* block, size_t length) override;
    void GetParameters(void* block, size_t length) override;

protected:
    void InitValues() override {}
    std::vector<uint8_t> PreviewBlock() override { return received_; }

private:
    std::vector<uint8_t> received_;
};

// Gamma 0.8..2.2, a slider of hundredths; the filter takes tenths, rounded
// half up.
class QzXFilterGammaDialog : public QzXFilterDialog
{
    Q_OBJECT
public:
    static constexpr double kMinimum = 0.8;
    static constexpr double kMaximum = 2.2;

    explicit QzXFilterGammaDialog(QWidget* parent = nullptr);
    void SetParameters(const void* block, size_t length) override;
    void GetParameters(void* block, size_t length) override;

    double Gamma() const { return gamma_; }
    int Tenths() const;
    QSlider* Slider() const { return slider_; }
    QLineEdit* Edit() const { return edit_; }

protected:
    void InitValues() override;
    bool ExchangeForOk() override;
    std::vector<uint8_t> PreviewBlock() override;

private:
    void EditChanged();
    double gamma_ = 1.0;
    QSlider* slider_ = nullptr;
    QLineEdit* edit_ = nullptr;
};
