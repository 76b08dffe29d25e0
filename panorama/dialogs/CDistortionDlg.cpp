/*
 * Lets the user correct lens distortion in a picture with a slider and writes the corrected
 * picture to a target image. Prepare must run before the dialog is shown: it reads the source,
 * chooses between table mode and single-coefficient mode, and makes the reduced copy the slider
 * works on. Slider changes pass through OnSliderMoved to EndScroll, which corrects only that
 * reduced copy. The full-size result is computed in Prepare or accept, and accept alone writes it
 * to the target. Every way out goes through done with a kPanoDistortion code.
 */
#include "panorama/dialogs/CDistortionDlg.h"

#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/drawing/QzCursor.h"
#include "panorama/PanoLens.h"
#include "panorama/PanoStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The preview scale: the picture fitted into the control by the smaller ratio.
bool FittedSize(const PanoBuffer& p, QSize area, int* w, int* h, double* s) {
    // A 1000 x 500 picture in a 320 x 240 area has ratios 0.32 and 0.48; the smaller gives 320 x
    // 160. A very thin picture whose short side falls below one pixel is refused.
    if (!PanoHasPixels(&p) || area.width() < 1 || area.height() < 1) return false;
    *s = std::min(static_cast<double>(area.width()) / p.width,
                  static_cast<double>(area.height()) / p.height);
    *w = static_cast<int>(p.width * *s);
    *h = static_cast<int>(p.height * *s);
    return *w >= 1 && *h >= 1;
}

}  // namespace

CDistortionPreview::CDistortionPreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(320, 240);
}

bool CDistortionPreview::MakeFittedCopy(const PanoBuffer& p, PanoBuffer* copy) const {
    int w = 0, h = 0;
    double s = 0;
    if (!FittedSize(p, size(), &w, &h, &s) || !PanoBufferCreate(copy, w, h)) return false;
    // Bilinear, each sample at the middle of its cell in the picture.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // At scale 0.08 the first sample lies at 0.5 / 0.08 - 0.5 = 5.75. When enlarging it
            // can fall below 0, so the index and the fraction are both held at 0 and the edge
            // pixel is repeated.
            const double x = std::min((i + 0.5) / s - 0.5, p.width - 1.0);
            const double y = std::min((j + 0.5) / s - 0.5, p.height - 1.0);
            const int x0 = std::max(0, static_cast<int>(x)), y0 = std::max(0, static_cast<int>(y));
            const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
            const double fx = std::max(0.0, x - x0), fy = std::max(0.0, y - y0);
            uint8_t* to = copy->data + (static_cast<std::size_t>(j) * w + i) * 3;
            auto at = [&p](int px, int py, int c) {
                return p.data[(static_cast<std::size_t>(py) * p.width + px) * 3 + c];
            };
            for (int c = 0; c < 3; ++c) {
                const double top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * fx;
                const double bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * fx;
                to[c] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * fy, 0.0, 255.0));
            }
        }
    return true;
}

// Returns 0 only when an image could not be made. A missing or empty picture clears the preview
// and counts as success.
int CDistortionPreview::SetImage(const PanoBuffer* picture) {
    if (picture == nullptr || !PanoHasPixels(picture)) {
        shown_ = QImage();
        update();
        return 1;
    }
    PanoBuffer copy;
    // A picture already of the control's size is shown as it is.
    const bool fitted = picture->width <= width() && picture->height <= height() &&
                        (picture->width == width() || picture->height == height());
    if (!fitted && !MakeFittedCopy(*picture, &copy)) return 0;
    const PanoBuffer& from = fitted ? *picture : copy;
    QImage made(from.width, from.height, QImage::Format_RGB888);
    if (made.isNull()) {
        PanoBufferFree(&copy);
        return 0;
    }
    // QImage pads its rows to four bytes while the buffer is packed, so rows are copied one by
    // one: at width 161 a row has 483 bytes here and 484 in the image.
    for (int y = 0; y < from.height; ++y)
        std::memcpy(made.scanLine(y), from.data + static_cast<std::size_t>(y) * from.width * 3,
                    static_cast<std::size_t>(from.width) * 3);
    PanoBufferFree(&copy);
    shown_ = made;
    update();
    return 1;
}

void CDistortionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (shown_.isNull()) return;
    // Centred, since a picture of another shape than the control leaves margins on two sides.
    painter.drawImage(QPoint((width() - shown_.width()) / 2, (height() - shown_.height()) / 2),
                      shown_);
}

CDistortionDlg::CDistortionDlg(QzXImage* source, QzXImage* target, const float* distortionTable,
                               int rowSelect, QWidget* parent)
    : QDialog(parent), sourceImage_(source), target_(target), rowSelect_(rowSelect) {
    setObjectName("distortionDialog");
    setWindowTitle(QStringLiteral("Distortion"));
    // The caller's table must hold six floats, two rows of three. They are copied, so it need not
    // outlive the constructor.
    if (distortionTable != nullptr) std::copy(distortionTable, distortionTable + 6, table_);
    sourcePreview_ = new CDistortionPreview(this);
    sourcePreview_->setObjectName("sourcePreview");
    resultPreview_ = new CDistortionPreview(this);
    resultPreview_->setObjectName("resultPreview");
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("slider");
    slider_->setTickPosition(QSlider::TicksBelow);
    minusIcon_ = new QLabel(QStringLiteral("\u25c0"), this);
    plusIcon_ = new QLabel(QStringLiteral("\u25b6"), this);
    automaticText_ = new QLabel(QStringLiteral("The result is corrected automatically."), this);
    fineTuning_ = new QPushButton(QStringLiteral("Fine - Tuning"), this);
    fineTuning_->setObjectName("fineTuning");
    // Buttons in a dialog are auto-default unless told otherwise. Switching this off here and on
    // Cancel leaves OK as the one that Enter presses.
    fineTuning_->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("cancel");
    cancel->setAutoDefault(false);

    auto* previews = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Original"), this));
    left->addWidget(sourcePreview_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Result"), this));
    right->addWidget(resultPreview_);
    previews->addLayout(left);
    previews->addLayout(right);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(minusIcon_);
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(plusIcon_);
    sliderRow->addWidget(automaticText_, 1);
    sliderRow->addWidget(fineTuning_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(previews);
    layout->addLayout(sliderRow);
    layout->addLayout(buttons);

    // valueChanged also fires during a drag, where OnSliderMoved only snaps the position;
    // sliderReleased then brings the one recomputation at the end.
    connect(slider_, &QSlider::valueChanged, this, &CDistortionDlg::OnSliderMoved);
    connect(slider_, &QSlider::sliderReleased, this, &CDistortionDlg::EndScroll);
    connect(fineTuning_, &QPushButton::clicked, this, &CDistortionDlg::OnFineTuning);
    connect(ok, &QPushButton::clicked, this, &CDistortionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDistortionDlg::reject);
}

// These buffers have no other owner, and they are freed here even if Prepare stopped halfway.
CDistortionDlg::~CDistortionDlg() {
    PanoBufferFree(&source_);
    PanoBufferFree(&result_);
    PanoBufferFree(&previewSource_);
}

// Blends the two table rows by t into one row of three values, fits two lens coefficients to them
// at the radii 0.6, 0.9 and 1.0, and applies these to src. dst must already have the size of src,
// as only that size is passed on.
bool CDistortionDlg::CorrectFromTable(const PanoBuffer& src, PanoBuffer* dst, double t) {
    double table[6], row[3];
    for (int i = 0; i < 6; ++i) table[i] = table_[i];
    InterpolateTableRow(table, 2, 3, t, row);
    const double radii[3] = {0.6, 0.9, 1.0};
    float k[2] = {0, 0};
    FitLensCoefficients(radii, row, 3, k, 2);
    QzSetCursor(kQzCursorBusy);
    CorrectLensDistortion(src.data, dst->data, src.width, src.height, k, 2);
    QzSetCursor(kQzCursorNormal);
    return true;
}

void CDistortionDlg::CorrectWithK1(const PanoBuffer& src, PanoBuffer* dst, double k1) {
    float k[2] = {static_cast<float>(k1), 0.0f};
    QzSetCursor(kQzCursorBusy);
    // The count 1 makes k1 the only coefficient in use. As above, dst must match src in size.
    CorrectLensDistortion(src.data, dst->data, src.width, src.height, k, 1);
    QzSetCursor(kQzCursorNormal);
}

int CDistortionDlg::Prepare() {
    // Signals are blocked while the slider is set up, because a value change would reach EndScroll
    // before previewSource_ exists.
    slider_->blockSignals(true);
    slider_->setRange(-40, 40);
    slider_->setSingleStep(2);
    slider_->setPageStep(2);
    slider_->setValue(0);
    slider_->blockSignals(false);
    if (sourceImage_ == nullptr) return kPanoDistortionReadFailed;
    const int read = PanoBufferFromImage(sourceImage_, &source_);
    if (read == kPanoNoMemory) return kPanoDistortionNoMemory;
    if (read != kPanoOk) return kPanoDistortionReadFailed;
    if (!PanoBufferCreate(&result_, source_.width, source_.height)) return kPanoDistortionNoMemory;
    // Table mode needs all three values of the first row to be non-zero; otherwise the slider sets
    // k1 directly.
    tableMode_ = table_[0] != 0 && table_[1] != 0 && table_[2] != 0;
    if (tableMode_) {
        slider_->blockSignals(true);
        // Positions are multiplied by 0.025 to get t: 0 is t = 0, 40 is t = 1, and the ends -8 and
        // 48 reach -0.2 and 1.2, a little past both rows.
        slider_->setRange(-8, 48);
        slider_->setValue(rowSelect_ != 0 ? 0 : 40);
        slider_->blockSignals(false);
        // The full-size result is made at once, so OK without touching the slider only has to
        // write it. The slider stays hidden until Fine - Tuning is pressed.
        CorrectFromTable(source_, &result_, rowSelect_ != 0 ? 0.0 : 1.0);
        minusIcon_->hide();
        plusIcon_->hide();
        slider_->hide();
    } else {
        fineTuning_->hide();
        automaticText_->hide();
    }
    // Slider changes correct this reduced copy rather than the whole picture, which keeps them
    // quick.
    if (!resultPreview_->MakeFittedCopy(source_, &previewSource_)) return kPanoDistortionNoMemory;
    return 0;
}

void CDistortionDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events; later ones must not replace a preview the user has
    // already adjusted.
    if (previewsShown_) return;
    previewsShown_ = true;
    // Outside table mode result_ holds no corrected picture yet, so the source stands on both
    // sides. On failure the closing is queued, so that it happens after the show event has
    // finished.
    if (sourcePreview_->SetImage(&source_) == 0 ||
        resultPreview_->SetImage(tableMode_ ? &result_ : &source_) == 0)
        QMetaObject::invokeMethod(
            this, [this] { done(kPanoDistortionNoMemory); }, Qt::QueuedConnection);
}

void CDistortionDlg::OnFineTuning() {
    fineTuning_->hide();
    automaticText_->hide();
    minusIcon_->show();
    plusIcon_->show();
    slider_->show();
}

void CDistortionDlg::OnSliderMoved(int position) {
    // Even positions only, towards 0.
    const int snapped = position - position % 2;
    if (snapped != position) {
        // This emits valueChanged again with the even value, and that nested call does the rest;
        // going on here would compute the preview twice.
        slider_->setValue(snapped);
        return;
    }
    // During a drag the work waits for the release. Keys and clicks beside the handle send no
    // release, so they are handled here.
    if (!slider_->isSliderDown()) EndScroll();
}

void CDistortionDlg::EndScroll() {
    PanoBuffer preview;
    // A fresh buffer each time: the correction always starts from the untouched reduced copy, so
    // successive slider moves do not add up.
    if (!PanoBufferCreate(&preview, previewSource_.width, previewSource_.height)) {
        done(kPanoDistortionNoMemory);
        return;
    }
    const int position = slider_->value();
    if (tableMode_) {
        // Tells accept that the result made by Prepare may no longer match the slider.
        sliderMoved_ = true;
        CorrectFromTable(previewSource_, &preview, position * 0.025);
    } else {
        // The range of -40 to 40 gives k1 from -0.2 to 0.2 in steps of 0.01.
        CorrectWithK1(previewSource_, &preview, position * 0.005);
    }
    const int shown = resultPreview_->SetImage(&preview);
    PanoBufferFree(&preview);
    if (shown == 0) done(kPanoDistortionNoMemory);
}

void CDistortionDlg::accept() {
    const int position = slider_->value();
    if (!tableMode_) {
        const double k1 = position * 0.005;
        // A slider at 0 means no correction, so OK ends like Cancel and the target is left alone.
        if (k1 == 0) {
            done(kPanoDistortionCancel);
            return;
        }
        CorrectWithK1(source_, &result_, k1);
    } else if (sliderMoved_) {
        const double t = position * 0.025;
        // result_ still holds the correction for the starting row, since the slider changed only
        // the preview. It is recomputed only if t has left that start: 1.0 (position 40) for row
        // 0, 0.0 for row 1.
        if ((rowSelect_ == 0 && t != 1.0) || (rowSelect_ == 1 && t != 0.0))
            CorrectFromTable(source_, &result_, t);
    }
    // The target is created only after the correction is complete, so cancelling never alters it.
    if (target_ == nullptr ||
        target_->Create(kQzPixRGB, result_.width, result_.height, nullptr) != 0) {
        done(kPanoDistortionCreateFailed);
        return;
    }
    const QzRect all(0, 0, static_cast<int16_t>(result_.width),
                     static_cast<int16_t>(result_.height));
    // The row length is exactly three bytes per pixel because the buffer is packed.
    if (target_->PutPixels(result_.data, 3 * static_cast<std::size_t>(result_.width), all, 7, 1,
                           0) != 0) {
        done(kPanoDistortionWriteFailed);
        return;
    }
    done(kPanoDistortionOk);
}

// Escape and the window's close button arrive here too, so they give the same code as Cancel.
void CDistortionDlg::reject() { done(kPanoDistortionCancel); }
