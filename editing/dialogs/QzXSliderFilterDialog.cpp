/*
 * Builds filter dialogs whose numbers live in values_, with each slider and edit as two views of
 * one entry. A slider move goes through SliderMoved and typed text through EditChanged; both
 * update the entry, bring the other control into line and ask for a new after preview.
 * PreviewBlock packs the values into the filter's words. On OK, ExchangeForOk reads the edits
 * again with a range check, and GetParameters copies out ResultBlock. Blur and outline also need
 * SetParameters first, because their results carry received bytes. Gamma follows the same path
 * with one double in place of the array.
 */
#include "editing/dialogs/QzXSliderFilterDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A value typed between two steps goes to the nearer one, halves upward.
int RoundToStep(int value, int step) { return step > 1 ? (value + step / 2) / step * step : value; }

// The label is only marked for translation here; the constructor's tr() looks it up later, so the
// context string must stay the name of the class that calls tr().
const QzSliderRow kLevelRow = {
    QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Level:"), 1, 9, 1, 1, 1, 2, 1, 0};
const QzSliderRow kBrightnessRow = {
    QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Brightness:"), -100, 100, 0, 1, 20, 10, 1, 0};
const QzSliderRow kContrastRow = {
    QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Contrast:"), -100, 100, 0, 1, 20, 10, 1, 8};
const QzSliderRow kBalanceRows[3] = {
    {QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Red:"), -100, 100, 0, 1, 0, 10, 1, 0},
    {QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Green:"), -100, 100, 0, 1, 0, 10, 1, 0},
    {QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "B&lue:"), -100, 100, 0, 1, 0, 10, 1, 0},
};
// With a step of 45 the angle slider has positions 0 to 7 (315 / 45), and its tic, page and line
// of 1 are counted in positions, so each means 45 units of the value.
const QzSliderRow kEmbossRows[2] = {
    {QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Angle:"), 0, 315, 0, 45, 1, 1, 1, 0},
    {QT_TRANSLATE_NOOP("QzXSliderFilterDialog", "&Depth:"), -100, 100, 0, 1, 10, 10, 1, 0},
};

}  // namespace

// Creates one slider and edit per table row. The index of a row is the same in rows_, values_,
// sliders_ and edits_, and the handlers rely on that. ShowValues walks all rows, so no slider may
// move before the loop has filled edits_.
QzXSliderFilterDialog::QzXSliderFilterDialog(const QString& title, std::vector<QzSliderRow> rows,
                                             Typing typing, QWidget* parent)
    : QzXFilterDialog(parent), rows_(std::move(rows)), typing_(typing) {
    setWindowTitle(title);
    values_.resize(rows_.size(), 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QzSliderRow& row = rows_[i];
        // The slider counts steps, not units, so the range is divided here and SliderMoved
        // multiplies back. Connecting after this call keeps changes made while the slider is set
        // up from reaching SliderMoved.
        QSlider* slider = MakeSlider(this, row.minimum / row.step, row.maximum / row.step, row.tic,
                                     row.page, row.line);
        auto* edit = new QLineEdit(this);
        if (row.textLimit > 0) edit->setMaxLength(row.textLimit);
        AddSliderRow(tr(row.label), slider, edit);
        const int index = int(i);
        connect(slider, &QSlider::valueChanged, this,
                [this, index](int position) { SliderMoved(index, position); });
        // textEdited: only what the user types; the dialog's own writes into
        // an edit never come back as changes.
        connect(edit, &QLineEdit::textEdited, this, [this, index] { EditChanged(index); });
        sliders_.push_back(slider);
        edits_.push_back(edit);
    }
}

// Keeps a private copy, so the caller's block need not outlive the call. A null block empties the
// copy whatever length says.
void QzXSliderFilterDialog::SetParameters(const void* block, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    received_.assign(bytes, bytes + (bytes ? length : 0));
}

void QzXSliderFilterDialog::GetParameters(void* block, size_t length) {
    if (!block) return;
    const std::vector<uint8_t> result = ResultBlock();
    // The shorter length wins: a small buffer gets a cut-off block, and bytes of a larger one
    // beyond the result keep their old contents.
    std::memcpy(block, result.data(), std::min(length, result.size()));
}

void QzXSliderFilterDialog::InitValues() {
    // The dialogs open at their own initial values, whatever the block held.
    for (size_t i = 0; i < rows_.size(); ++i) {
        values_[i] = rows_[i].initial;
        SetSliderQuietly(sliders_[i], values_[i] / rows_[i].step);
    }
    ShowValues();
}

void QzXSliderFilterDialog::ShowValues() {
    for (size_t i = 0; i < rows_.size(); ++i)
        SetTextQuietly(edits_[i], QString::number(values_[i]));
}

// Writes 0 without looking at the row's minimum, so it suits only rows whose range contains 0,
// such as the colour balance's -100..100.
void QzXSliderFilterDialog::ResetValues() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        values_[i] = 0;
        SetSliderQuietly(sliders_[i], 0);
    }
    ShowValues();
    UpdateAfterPreview();
}

void QzXSliderFilterDialog::SliderMoved(int row, int position) {
    // Position 3 of the angle slider gives 3 x 45 = 135. ShowValues then rewrites all the edits,
    // so an angle typed as 100 and held as 90 turns into 90 on screen when the depth slider moves.
    values_[size_t(row)] = position * rows_[size_t(row)].step;
    ShowValues();
    UpdateAfterPreview();
}

// Takes over typed text without writing the edit back, since replacing the text would disturb the
// user in mid-word. The edit can therefore differ from the value until a slider moves.
void QzXSliderFilterDialog::EditChanged(int row) {
    if (!IsInitialised()) return;
    const QzSliderRow& spec = rows_[size_t(row)];
    int& value = values_[size_t(row)];
    if (typing_ == Typing::kClamped) {
        // Clamping comes before rounding: a typed angle of 400 becomes 315 and stays there, while
        // 100 becomes (100 + 22) / 45 * 45 = 90, slider position 2.
        const int typed =
            std::clamp(QzTextToInt(edits_[size_t(row)]->text()), spec.minimum, spec.maximum);
        value = RoundToStep(typed, spec.step);
    } else {
        // An empty edit, or 12 for a level of 1..9, leaves the previous value standing, and the
        // slider is set to that value again.
        bool ok = false;
        const int typed = edits_[size_t(row)]->text().trimmed().toInt(&ok);
        if (ok && typed >= spec.minimum && typed <= spec.maximum) value = typed;
    }
    SetSliderQuietly(sliders_[size_t(row)], value / spec.step);
    UpdateAfterPreview();
}

bool QzXSliderFilterDialog::ExchangeForOk() {
    // Collects into a separate vector so that a row that fails leaves values_ as it was, even when
    // earlier rows were read successfully.
    std::vector<int> exchanged(values_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!ExchangeInt(edits_[i], rows_[i].minimum, rows_[i].maximum, &exchanged[i]))
            return false;
        // What the filter gets is what the preview showed.
        exchanged[i] = RoundToStep(exchanged[i], rows_[i].step);
    }
    values_ = exchanged;
    return true;
}

QzXFilterBlurDialog::QzXFilterBlurDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Blur"), {kLevelRow}, Typing::kExact, parent) {}

// Level 3 gives an amount of 30. The second word is 0 here, while ResultBlock fills it from the
// received block.
std::vector<uint8_t> QzXFilterBlurDialog::PreviewBlock() { return WordBlock({Value(0) * 10, 0}); }

std::vector<uint8_t> QzXFilterBlurDialog::ResultBlock() {
    // The threshold is not the dialog's to change.
    return WordBlock({Value(0) * 10, BlockWord(received_.data(), received_.size(), 1)});
}

QzXFilterSharpenDialog::QzXFilterSharpenDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Sharpen"), {kLevelRow}, Typing::kExact, parent) {}

std::vector<uint8_t> QzXFilterSharpenDialog::PreviewBlock() {
    return WordBlock({Value(0) * 10, 0});
}

std::vector<uint8_t> QzXFilterSharpenDialog::ResultBlock() { return PreviewBlock(); }

QzXFilterBrightnessDialog::QzXFilterBrightnessDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Brightness"), {kBrightnessRow}, Typing::kClamped, parent) {}

std::vector<uint8_t> QzXFilterBrightnessDialog::PreviewBlock() { return WordBlock({Value(0)}); }

QzXFilterContrastDialog::QzXFilterContrastDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Contrast"), {kContrastRow}, Typing::kClamped, parent) {}

std::vector<uint8_t> QzXFilterContrastDialog::PreviewBlock() { return WordBlock({Value(0)}); }

QzXFilterColorBalanceDialog::QzXFilterColorBalanceDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Colour Balance"),
                            {kBalanceRows[0], kBalanceRows[1], kBalanceRows[2]}, Typing::kClamped,
                            parent) {
    reset_ = new QPushButton(tr("&Reset"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, so without this the Enter key
    // could press Reset.
    reset_->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(reset_);
    Body()->addLayout(row);
    connect(reset_, &QPushButton::clicked, this, [this] { ResetValues(); });
}

std::vector<uint8_t> QzXFilterColorBalanceDialog::PreviewBlock() {
    return WordBlock({Value(0), Value(1), Value(2)});
}

QzXFilterEmbossDialog::QzXFilterEmbossDialog(QWidget* parent)
    : QzXSliderFilterDialog(tr("Emboss"), {kEmbossRows[0], kEmbossRows[1]}, Typing::kClamped,
                            parent) {}

// The angle comes first, then the depth. The angle is already a multiple of 45, because both
// typing and OK round it.
std::vector<uint8_t> QzXFilterEmbossDialog::PreviewBlock() {
    return WordBlock({Value(0), Value(1)});
}

QzXFilterOutlineDialog::QzXFilterOutlineDialog(QWidget* parent) : QzXFilterDialog(parent) {
    setWindowTitle(tr("Outline"));
}

// This copy is both what PreviewBlock returns and what GetParameters hands back; null empties it.
void QzXFilterOutlineDialog::SetParameters(const void* block, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    received_.assign(bytes, bytes + (bytes ? length : 0));
}

void QzXFilterOutlineDialog::GetParameters(void* block, size_t length) {
    if (block) std::memcpy(block, received_.data(), std::min(length, received_.size()));
}

QzXFilterGammaDialog::QzXFilterGammaDialog(QWidget* parent) : QzXFilterDialog(parent) {
    setWindowTitle(tr("Gamma"));
    slider_ = MakeSlider(this, 80, 220, 10, 5, 1);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(5);
    AddSliderRow(tr("&Gamma:"), slider_, edit_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        gamma_ = position * 0.01;
        // Fifteen significant digits hide the binary rounding of position * 0.01, so position 115
        // shows as 1.15 and fits the five-character limit.
        SetTextQuietly(edit_, QString::number(gamma_, 'g', 15));
        UpdateAfterPreview();
    });
    connect(edit_, &QLineEdit::textEdited, this, [this] { EditChanged(); });
}

void QzXFilterGammaDialog::SetParameters(const void*, size_t) {
    // The dialog always opens at 1.0; the block's tenths are not shown.
}

// Writes word 0 only, the gamma in tenths.
void QzXFilterGammaDialog::GetParameters(void* block, size_t length) {
    PutBlockWord(block, length, 0, Tenths());
}

// Adding 0.5 before the cut rounds halves up: 1.25 gives 13, and 1.24 gives 12.
int QzXFilterGammaDialog::Tenths() const { return int(gamma_ * 10 + 0.5); }

void QzXFilterGammaDialog::InitValues() {
    gamma_ = 1.0;
    // The 0.5 guards against products that fall just below a whole number: 1.15 * 100 is slightly
    // under 115 in a double and would otherwise be cut to 114.
    SetSliderQuietly(slider_, int(gamma_ * 100 + 0.5));
    SetTextQuietly(edit_, QString::number(gamma_, 'g', 15));
}

// Typing 3 previews 2.2 while the edit keeps the 3. The test is written as a negated >= because
// every comparison with NaN is false, so a plain < would let NaN through.
void QzXFilterGammaDialog::EditChanged() {
    if (!IsInitialised()) return;
    const double typed = QzTextToDouble(edit_->text());
    // Not a number, or too small, reads as the smallest gamma.
    if (!(typed >= kMinimum))
        gamma_ = kMinimum;
    else
        gamma_ = std::min(typed, kMaximum);
    SetSliderQuietly(slider_, int(gamma_ * 100 + 0.5));
    UpdateAfterPreview();
}

// Checks the edit's text against the range again instead of accepting the clamped gamma_ that
// typing left behind.
bool QzXFilterGammaDialog::ExchangeForOk() {
    return ExchangeDouble(edit_, kMinimum, kMaximum, &gamma_);
}

std::vector<uint8_t> QzXFilterGammaDialog::PreviewBlock() { return WordBlock({Tenths()}); }
