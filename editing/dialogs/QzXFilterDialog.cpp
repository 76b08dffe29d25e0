/*
 * Runs a filter's parameter dialog with a reduced picture before and after the filter. Attach must
 * come before RunModal or showing, because InitDialog runs once: it lays out the frames, builds
 * the previews, sets the values and asks for the first result. UpdateAfterPreview sends the
 * current parameter block through the filter into after_, and its status decides whether painting
 * shows that picture. OK closes the dialog only when ExchangeForOk agrees; the Exchange functions
 * check typed text and refuse it with a message. Parameter blocks are rows of 16-bit words, low
 * byte first.
 */
#include "editing/dialogs/QzXFilterDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "core/image/QzDCImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXResizedImage.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "framework/app/QzXApplication.h"
#include "framework/drawing/QzPainterDrawTarget.h"
#include "resources/QzStringIds.h"

// Reads as far as the digits go and ignores the rest: "12px" gives 12, "-7" gives -7, and text
// without a leading number gives 0.
int QzTextToInt(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping here keeps the long long from overflowing on long input, and the clamp then
        // gives the nearest limit: "99999999999" becomes 2147483647. The extra 1 lets -2147483648
        // through unchanged.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

double QzTextToDouble(const QString& text) {
    // Whatever locale the program runs in, a point is the decimal sign here,
    // as it is in the text the dialogs write.
    const QByteArray bytes = text.toLatin1();
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // Without a C locale object the number is still read, but then with the decimal sign of the
    // program's locale.
    if (!c) return std::strtod(bytes.constData(), nullptr);
    const double value = strtod_l(bytes.constData(), nullptr, c);
    freelocale(c);
    return value;
}

QzXFilterDialog::QzXFilterDialog(QWidget* parent, bool previews) : QDialog(parent) {
    auto* top = new QVBoxLayout(this);
    // The previews' places are fixed when the dialog opens.
    top->setSizeConstraint(QLayout::SetFixedSize);
    if (previews) {
        auto* row = new QHBoxLayout;
        const QString captions[2] = {tr("Before"), tr("After")};
        QFrame* frames[2];
        for (int i = 0; i < 2; ++i) {
            auto* column = new QVBoxLayout;
            column->addWidget(new QLabel(captions[i], this));
            frames[i] = new QFrame(this);
            frames[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            frames[i]->setLineWidth(kPreviewInset);
            frames[i]->setFixedSize(kPreviewBoxWidth, kPreviewBoxHeight);
            // The dialog paints the pictures; the frames draw only their edges.
            frames[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(frames[i]);
            row->addLayout(column);
        }
        beforeFrame_ = frames[0];
        afterFrame_ = frames[1];
        top->addLayout(row);
    }
    body_ = new QVBoxLayout;
    top->addLayout(body_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so the button reaches this class's override and its checks although
    // QDialog's is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

QzXFilterDialog::~QzXFilterDialog() {
    // The filter outlives the dialog; the views it was shown do not.
    if (filter_) filter_->SetPreviewSource(nullptr);
}

// Only the pointers are kept. Both objects must outlive the dialog: the destructor still calls the
// filter, and the previews read the picture.
void QzXFilterDialog::Attach(QzXImageFilterBase* filter, QzXImage* picture) {
    filter_ = filter;
    picture_ = picture;
}

int QzXFilterDialog::RunModal() {
    // Initialising before exec means the previews and values are ready before the window appears;
    // the showEvent that follows finds the work done.
    InitDialog();
    return exec() == QDialog::Accepted ? kQzOk : kQzCancelled;
}

void QzXFilterDialog::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

void QzXFilterDialog::InitDialog() {
    // A second run, such as on showing the dialog again, would rebuild the previews and call
    // InitValues over what the user has set.
    if (initialised_) return;
    // The boxes are read from the laid-out frames. A dialog not shown yet
    // gets its size now; its children are placed at once, since a hidden
    // widget's resize would only reach the layout when it is shown.
    if (!isVisible()) adjustSize();
    if (layout()) {
        layout()->activate();
        layout()->setGeometry(rect());
    }
    if (beforeFrame_ && afterFrame_) {
        const auto box = [](const QFrame* frame) {
            const QRect r = frame->geometry();
            // QRect's right and bottom are the last pixel inside, while QzRect ends one past it: a
            // frame at 10 that is 100 wide has right() 109 and becomes 10..110.
            return QzRect(int16_t(r.left()), int16_t(r.top()), int16_t(r.right() + 1),
                          int16_t(r.bottom() + 1));
        };
        // The dialog opens whether or not the previews could be made.
        BuildPreviews(box(beforeFrame_), box(afterFrame_));
    }
    // The values are set before the first after preview is asked for, since that preview is made
    // from the current parameters.
    InitValues();
    initialised_ = true;
    UpdateAfterPreview();
}

int QzXFilterDialog::BuildPreviews(const QzRect& beforeBox, const QzRect& afterBox) {
    beforeBox_ = beforeBox;
    afterBox_ = afterBox;
    before_.Release();
    after_.Release();
    // The filter may still hold &framed_ from an earlier build, so it lets go before framed_ is
    // released.
    if (filter_) filter_->SetPreviewSource(nullptr);
    framed_.Release();
    if (!picture_ || picture_->GetWidth() < 1 || picture_->GetHeight() < 1) return kQzNothingDone;
    QzRect sel;
    picture_->GetSelectionRect(sel);
    const QzRect whole = picture_->GetBounds();
    // An empty selection stands for the whole picture. Only a real part goes through framed_, so
    // both the previews and the filter then see just the selection.
    if (sel.IsEmpty()) sel = whole;
    QzXImage* shown = picture_;
    if (!QzRect::IsEqual(sel, whole)) {
        const int status = framed_.Attach(picture_, sel);
        if (status != kQzOk) return status;
        shown = &framed_;
    }
    const int w = sel.Width(), h = sel.Height();
    // The scale fits the picture inside the boxes' frames; a small picture
    // keeps its own size.
    const int innerWidth = std::max(1, beforeBox.Width() - 2 * kPreviewInset);
    const int innerHeight = std::max(1, beforeBox.Height() - 2 * kPreviewInset);
    // With 120 x 90 inside the frame, an 800 x 400 picture gives s = min(0.15, 0.225) = 0.15 and a
    // 120 x 60 preview. A 5000 x 10 strip gives s = 0.024 and a height of 0.24, which the lower
    // limit below raises to 1.
    const double s = std::min(double(innerWidth) / w, double(innerHeight) / h);
    int pw = w, ph = h;
    if (s <= 1) {
        // The side that decided the scale fills the box exactly: w x (box / w)
        // may come out a hair below the box in floating point.
        constexpr double kSlack = 1e-9;
        pw = std::max(1, int(w * s + kSlack));
        ph = std::max(1, int(h * s + kSlack));
    }
    // Both boxes use the size worked out from the before box, which holds because the constructor
    // gives the two frames the same fixed size. An odd remainder goes right and below: 21 spare
    // pixels leave 10 on the left and 11 on the right.
    const auto centre = [pw, ph](const QzRect& box) {
        const int left = box.left + kPreviewInset + (box.Width() - 2 * kPreviewInset - pw) / 2;
        const int top = box.top + kPreviewInset + (box.Height() - 2 * kPreviewInset - ph) / 2;
        return QzRect(int16_t(left), int16_t(top), int16_t(left + pw), int16_t(top + ph));
    };
    beforeBox_ = centre(beforeBox);
    afterBox_ = centre(afterBox);

    // This view lasts only for this call, so its pixels are copied into before_. after_ gets the
    // same type, size and palette but no picture until UpdateAfterPreview runs.
    QzXResizedImage view;
    int status = view.Attach(shown, pw, ph, 1);
    if (status != kQzOk) return status;
    const int type = picture_->GetPixelType();
    status = before_.Create(type, pw, ph, picture_->GetPalette());
    if (status == kQzOk) status = after_.Create(type, pw, ph, picture_->GetPalette());
    if (status == kQzOk)
        status =
            CopyImage(&before_, &view, view.GetChannelMask() & kQzChanColorBits, 0, nullptr, 1);
    if (status != kQzOk) {
        before_.Release();
        after_.Release();
    } else if (filter_) {
        // The filter is given the full-size picture or selection, not the reduced copy, and only
        // once both previews exist. After a failure it keeps the null set above.
        filter_->SetPreviewSource(shown);
    }
    return status;
}

namespace {
int DrawFilterPreview(QPainter& painter, QzXImage& picture, const QzRect& box) {
    if (picture.GetWidth() < 1 || picture.GetHeight() < 1) return kQzNothingDone;
    QzPainterDrawTarget target(painter);
    QzDCImage sink;
    return sink.Draw(&target, box, &picture, picture.GetBounds(), nullptr);
}
}  // namespace

int QzXFilterDialog::DrawBefore(QPainter& painter) {
    return DrawFilterPreview(painter, before_, beforeBox_);
}

int QzXFilterDialog::DrawAfter(QPainter& painter) {
    // After a failed preview, after_ may hold an older or partial result, so nothing is drawn from
    // it.
    if (previewStatus_ != kQzOk) return previewStatus_;
    return DrawFilterPreview(painter, after_, afterBox_);
}

int QzXFilterDialog::UpdateAfterPreview() {
    if (!filter_ || before_.GetWidth() < 1) {
        previewStatus_ = kQzNothingDone;
        return previewStatus_;
    }
    const std::vector<uint8_t> block = PreviewBlock();
    // Each run takes before_ as its input and not the last result, so moving a slider repeatedly
    // does not apply the filter on top of itself.
    previewStatus_ = filter_->Preview(&before_, &after_, block.data(), block.size());
    // Only the after box is marked for repainting; the drawing itself happens later, in
    // paintEvent.
    update(afterBox_.left, afterBox_.top, afterBox_.Width(), afterBox_.Height());
    return previewStatus_;
}

void QzXFilterDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A picture that cannot be drawn leaves its box empty.
    DrawBefore(painter);
    DrawAfter(painter);
}

void QzXFilterDialog::SetRefusalReporter(std::function<void(const QString&)> reporter) {
    reporter_ = std::move(reporter);
}

void QzXFilterDialog::accept() {
    // When ExchangeForOk returns false the base accept is not called, so the dialog stays open for
    // a correction.
    if (ExchangeForOk()) QDialog::accept();
}

void QzXFilterDialog::AddSliderRow(const QString& label, QSlider* slider, QLineEdit* edit) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    // As the buddy, the edit field gets the focus when the label's shortcut key is pressed, if its
    // text has one.
    caption->setBuddy(edit);
    caption->setMinimumWidth(60);
    row->addWidget(caption);
    row->addWidget(slider, 1);
    edit->setFixedWidth(56);
    row->addWidget(edit);
    body_->addLayout(row);
}

QSlider* QzXFilterDialog::MakeSlider(QWidget* parent, int minimum, int maximum, int tic, int page,
                                     int line) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setPageStep(page);
    slider->setSingleStep(line);
    if (tic > 0) {
        slider->setTickInterval(tic);
        slider->setTickPosition(QSlider::TicksBelow);
    }
    return slider;
}

void QzXFilterDialog::SetSliderQuietly(QSlider* slider, int position) {
    // A slider and its edit field can follow each other; without the blocker, setting one from the
    // other would send valueChanged back and start another round. The blocker restores the earlier
    // state when it goes out of scope.
    const QSignalBlocker quiet(slider);
    slider->setValue(position);
}

void QzXFilterDialog::SetTextQuietly(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

void QzXFilterDialog::Refuse(QLineEdit* edit, const QString& message) {
    if (reporter_)
        reporter_(message);
    else
        QMessageBox::warning(this, windowTitle(), message);
    // The focus moves after the message, because the modal box takes it while open. The selected
    // text can then be typed over at once. edit may be null when no field is to blame.
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
}

namespace {
template <class Number>
QString RangeText(unsigned id, Number minimum, Number maximum) {
    const QString format = QzXApplication::LoadText(id);
    // A text that could not be loaded is returned empty, since arg needs place markers to fill.
    return format.isEmpty() ? format : format.arg(minimum).arg(maximum);
}
}  // namespace

bool QzXFilterDialog::ExchangeInt(QLineEdit* edit, int minimum, int maximum, int* value) {
    bool ok = false;
    // Stricter than QzTextToInt: toInt fails on anything but a whole number that fits an int, so
    // "12px" is refused here. On every refusal *value keeps what it had.
    const int typed = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        Refuse(edit, QzXApplication::LoadText(kIdsEnterInteger));
        return false;
    }
    if (typed < minimum || typed > maximum) {
        Refuse(edit, RangeText(kIdsIntegerRange, minimum, maximum));
        return false;
    }
    *value = typed;
    return true;
}

bool QzXFilterDialog::ExchangeDouble(QLineEdit* edit, double minimum, double maximum,
                                     double* value) {
    const QByteArray text = edit->text().trimmed().toLatin1();
    char* end = nullptr;
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const double typed =
        c ? strtod_l(text.constData(), &end, c) : std::strtod(text.constData(), &end);
    if (c) freelocale(c);
    // end must reach the end of the text, so "1.5x" is refused. strtod also accepts "inf" and
    // "nan"; the finite test has to catch these here, as a NaN would pass both range comparisons
    // below.
    if (text.isEmpty() || end != text.constData() + text.size() || !std::isfinite(typed)) {
        Refuse(edit, QzXApplication::LoadText(kIdsEnterNumber));
        return false;
    }
    if (typed < minimum || typed > maximum) {
        Refuse(edit, RangeText(kIdsNumberRange, minimum, maximum));
        return false;
    }
    *value = typed;
    return true;
}

std::vector<uint8_t> QzXFilterDialog::WordBlock(std::initializer_list<int> words) {
    std::vector<uint8_t> block;
    for (int word : words) {
        // The cast keeps the low 16 bits, negative numbers in two's complement: 300 is stored as
        // 2C 01 and -2 as FE FF.
        const auto value = static_cast<uint16_t>(word);
        block.push_back(uint8_t(value & 0xFF));
        block.push_back(uint8_t(value >> 8));
    }
    return block;
}

int QzXFilterDialog::BlockWord(const void* block, size_t length, int index) {
    // index counts words from 0, so word 1 needs a block of at least 4 bytes. A word beyond the
    // end reads as 0, which the caller cannot tell from a stored 0.
    if (!block || size_t(2 * index + 2) > length) return 0;
    const auto* bytes = static_cast<const uint8_t*>(block);
    // Going through int16_t brings the sign back: FE FF is 0xFFFE and reads as -2.
    return static_cast<int16_t>(uint16_t(bytes[2 * index]) | uint16_t(bytes[2 * index + 1]) << 8);
}

void QzXFilterDialog::PutBlockWord(void* block, size_t length, int index, int value) {
    // A word that does not fit in the block is dropped without notice, so a block that is too
    // short stays unchanged.
    if (!block || size_t(2 * index + 2) > length) return;
    auto* bytes = static_cast<uint8_t*>(block);
    // Values outside 16 bits wrap: 70000 is stored as 4464.
    const auto word = static_cast<uint16_t>(value);
    bytes[2 * index] = uint8_t(word & 0xFF);
    bytes[2 * index + 1] = uint8_t(word >> 8);
}
