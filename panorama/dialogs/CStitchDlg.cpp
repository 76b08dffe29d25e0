/*
 * Takes the user through one join of the panorama on two pages. The pair page hands both pictures,
 * and in manual mode the indicator positions read from the previews, to the stitch engine; Join
 * then opens the result page, stays on the pair page after a message, or ends the dialog with a
 * code. page_ decides what Next, Back and OK do, and alignMode_ carries the last used mode back to
 * the pair page. Buffers, parameters and closure floats are reached through the caller's pointers,
 * so they must outlive the dialog.
 */
#include "panorama/dialogs/CStitchDlg.h"

#include "framework/drawing/QzCursor.h"
#include "panorama/PanoControlPoints.h"
#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoramaStringIds.h"
#include "panorama/dialogs/CPanoramaDlg.h"
#include "panorama/dialogs/CStitchPreview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// step numbers the right picture and step - 1 the left: with step 2 and count 5 the labels read 1
// and 2, and three more joins can follow.
CStitchDlg::CStitchDlg(PanoBuffer* left, PanoBuffer* right, PanoBuffer* out, StitchParams* params,
                       int step, int count, bool is360, float* closureDx, float* closureDyPos,
                       float* closureDyNeg, QWidget* placeOver, QWidget* parent)
    : QDialog(parent),
      left_(left),
      right_(right),
      out_(out),
      params_(params),
      step_(step),
      count_(count),
      is360_(is360),
      closure_{closureDx, closureDyPos, closureDyNeg},
      placeOver_(placeOver) {
    setObjectName("stitchDialog");
    // Keeps the closure values from before this join for OnBack; a pointer that was not given
    // counts as 0 and is skipped when restoring.
    for (int i = 0; i < 3; ++i) saved_[i] = closure_[i] != nullptr ? *closure_[i] : 0.0f;
    auto preview = [this](const char* name, int alignment) {
        auto* p = new CStitchPreview(this);
        p->setObjectName(name);
        p->setMinimumSize(220, 200);
        p->SetAlignment(alignment);
        // Fit mode, alignment and scroll bar are set before a picture arrives, because SetImage
        // scales to the area the bar leaves free and scrolls by the alignment.
        p->SetFitMode(kPanoFitHeight);
        p->ShowHorizontalScrollBar(true);
        p->hide();
        return p;
    };
    // The left picture is aligned right and the right one left, so that the two edges to be joined
    // face each other.
    leftPreview_ = preview("leftPreview", kPanoAlignRight);
    rightPreview_ = preview("rightPreview", kPanoAlignLeft);
    resultPreview_ = preview("resultPreview", kPanoAlignEnd);
    leftNumber_ = new QLabel(this);
    rightNumber_ = new QLabel(this);
    leftNumber_->setText(QString::asprintf("%d", step - 1));
    rightNumber_->setText(QString::asprintf("%d", step));
    auto_ = new QRadioButton(QStringLiteral("&Auto"), this);
    auto_->setObjectName("auto");
    manual_ = new QRadioButton(QStringLiteral("&Manual"), this);
    manual_->setObjectName("manual");
    continuously_ = new QCheckBox(QStringLiteral("Auto stitch &continuously"), this);
    continuously_->setObjectName("continuously");
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without this QDialog could make a focused button its default, and Enter would press it.
        b->setAutoDefault(false);
        return b;
    };
    back_ = button("back", QStringLiteral("< &Back"));
    next_ = button("next", QStringLiteral("&Next >"));
    ok_ = button("ok", QStringLiteral("OK"));
    cancel_ = button("cancel", QStringLiteral("Cancel"));

    auto* pictures = new QGridLayout;
    pictures->addWidget(leftPreview_, 0, 0);
    pictures->addWidget(rightPreview_, 0, 1);
    // The result lies over both cells of the pair, so either the pair or the result may be
    // visible, not both.
    pictures->addWidget(resultPreview_, 0, 0, 1, 2);
    pictures->addWidget(leftNumber_, 1, 0, Qt::AlignHCenter);
    pictures->addWidget(rightNumber_, 1, 1, Qt::AlignHCenter);
    auto* modes = new QHBoxLayout;
    modes->addWidget(auto_);
    modes->addWidget(manual_);
    modes->addStretch(1);
    modes->addWidget(continuously_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {back_, next_, ok_, cancel_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures, 1);
    layout->addLayout(modes);
    layout->addLayout(buttons);

    connect(next_, &QPushButton::clicked, this, &CStitchDlg::OnNext);
    connect(back_, &QPushButton::clicked, this, &CStitchDlg::OnBack);
    connect(ok_, &QPushButton::clicked, this, &CStitchDlg::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &CStitchDlg::reject);
    // One signal serves both radio buttons: as siblings they exclude each other, so auto_ toggles
    // whichever of them is clicked.
    connect(auto_, &QRadioButton::toggled, this, &CStitchDlg::OnModeChanged);
    // The dialog is not visible yet, so this call sets up the controls but leaves the pictures to
    // showEvent.
    ShowPairPage();
}

CStitchDlg::~CStitchDlg() = default;

void CStitchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show keeps the position the user gave the dialog and does not reset the indicators.
    if (placed_) return;
    placed_ = true;
    // On a screen larger than 640 x 480 the dialog lies over the panorama
    // dialog's main preview.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (placeOver_ != nullptr && screen != nullptr && screen->size().width() > 640 &&
        screen->size().height() > 480)
        move(placeOver_->mapToGlobal(QPoint(0, 0)));
    // The previews have their sizes now: show the pictures at that size.
    const bool manual = manual_->isChecked();
    leftPreview_->SetImage(left_, true);
    rightPreview_->SetImage(right_, true);
    leftPreview_->SetIndicatorMode(manual ? kPanoIndicatorsShown : kPanoIndicatorsHidden);
    rightPreview_->SetIndicatorMode(manual ? kPanoIndicatorsShown : kPanoIndicatorsHidden);
}

// QDialog sends Escape and the window's close button here too, so these also end with
// kPanoManualCancel instead of QDialog's own 0.
void CStitchDlg::reject() { done(kPanoManualCancel); }

void CStitchDlg::OnModeChanged() {
    const int mode = manual_->isChecked() ? kPanoIndicatorsShown : kPanoIndicatorsHidden;
    leftPreview_->SetIndicatorMode(mode);
    rightPreview_->SetIndicatorMode(mode);
}

// On page 1 Next starts the join, and Join alone decides whether the dialog stays open. On page 2
// it accepts the join, and the check box picks the end code.
void CStitchDlg::OnNext() {
    if (page_ == 1) {
        Join();
        return;
    }
    done(continuously_->isChecked() ? kPanoManualContinueAuto : kPanoManualContinue);
}

void CStitchDlg::OnBack() {
    // Join adds to the third closure value, so Back must undo the addition before the pair is
    // joined again. If it was 5 and the join added 3, it goes from 8 back to 5; otherwise the next
    // try would reach 11.
    for (int i = 0; i < 3; ++i)
        if (closure_[i] != nullptr) *closure_[i] = saved_[i];
    if (page_ == 2) ShowPairPage();
}

void CStitchDlg::OnOk() {
    if (page_ == 2) done(kPanoManualStop);
}

void CStitchDlg::Join() {
    const int verticalMode = is360_ ? 1 : 2;
    int result = 0;
    // Each try starts with an emptied output buffer, which drops the pixels of a join the user
    // went Back from.
    PanoBufferFree(out_);
    if (auto_->isChecked()) {
        alignMode_ = 1;
        // Clears the points of an earlier manual try. Pair 0 is read again after the call, for the
        // closure.
        pointPairs_[0] = pointPairs_[1] = PanoPointPair{};
        result = StitchPair(out_, left_, right_, pointPairs_, *params_, 0, verticalMode, 0, 4);
        if (result == kPanoBorderMatch) result = kPanoOk;
        // Auto mode has no indicators to correct, so the codes about placement are folded into
        // -255 along with the other unexpected ones.
        if (result != kPanoOk && result != kPanoNoMemory && result != kPanoFailed) result = -255;
    } else {
        alignMode_ = 2;
        QPoint a[2], b[2];
        // Index 0 is the red indicator and 1 the blue. Each pair ties a place in the left picture
        // (a) to one in the right (b), both in picture pixels, not window pixels.
        leftPreview_->GetIndicators(&a[0], &a[1]);
        rightPreview_->GetIndicators(&b[0], &b[1]);
        for (int k = 0; k < 2; ++k) {
            pointPairs_[k] = PanoPointPair{};
            pointPairs_[k].ax = a[k].x();
            pointPairs_[k].ay = a[k].y();
            pointPairs_[k].bx = b[k].x();
            pointPairs_[k].by = b[k].y();
            // The second copy of the right-hand point starts at the same whole pixel as bx and by.
            pointPairs_[k].bxf = b[k].x();
            pointPairs_[k].byf = b[k].y();
        }
        result = StitchPairByPoints(out_, left_, right_, pointPairs_, *params_, 1, 0, verticalMode,
                                    0, 4);
        // Unlike in auto mode, the overlap and outside codes are kept, because the user can answer
        // them by moving an indicator.
        switch (result) {
        case kPanoBorderMatch:
            result = kPanoOk;
            break;
        case kPanoOk:
        case kPanoFailed:
        case kPanoNoMemory:
        case kPanoNoOverlap:
        case kPanoNarrowOverlap:
        case kPanoTemplateOutsideA:
        case kPanoTemplateOutsideA - 1:
        case kPanoSearchOutsideB:
        case kPanoSearchOutsideB - 1:
            break;
        default:
            result = -255;
            break;
        }
    }
    // When closureDx is given, the other two closure pointers must be given as well: they are
    // written here without a test of their own.
    if (is360_ && closure_[0] != nullptr) {
        // The shift between the two matched points. With a at (900, 100) and b at (40, 103), dx is
        // 860 and dy is -3: the second value becomes 0, the third grows by 3 and the first becomes
        // 860.
        const int dx = pointPairs_[0].ax - pointPairs_[0].bx;
        const int dy = pointPairs_[0].ay - pointPairs_[0].by;
        if (dy > 0) {
            *closure_[1] = static_cast<float>(dy);
        } else {
            *closure_[1] = 0;
            *closure_[2] += static_cast<float>(-dy);
        }
        *closure_[0] = static_cast<float>(dx);
    }
    // Success turns the page, and placement errors only show a message, so that the indicators can
    // be moved and Next pressed again. The other results close the dialog.
    switch (result) {
    case kPanoOk:
        ShowResultPage();
        return;
    case kPanoNoMemory:
        done(kPanoManualNoMemory);
        return;
    case kPanoFailed:
        done(kPanoManualInputArea);
        return;
    case kPanoNoOverlap:
    case kPanoNarrowOverlap:
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoMoveElsewhere), false);
        return;
    case kPanoTemplateOutsideA:
    case kPanoTemplateOutsideA - 1:
    case kPanoSearchOutsideB:
    case kPanoSearchOutsideB - 1: {
        // The base code stands for the red pair and the code one below it for the blue; the
        // template codes point to the left picture, the search codes to the right.
        const unsigned side = result == kPanoTemplateOutsideA       ? kIdsPanoRedLeft
                              : result == kPanoTemplateOutsideA - 1 ? kIdsPanoBlueLeft
                              : result == kPanoSearchOutsideB       ? kIdsPanoRedRight
                                                                    : kIdsPanoBlueRight;
        PanoMessage(this, kIdsPanoStitchErrorCaption,
                    PanoFormat(kIdsPanoMoveInside, {PanoText(side)}), false);
        return;
    }
    default:
        done(kPanoManualOther);
        return;
    }
}

void CStitchDlg::ShowPairPage() {
    QzSetCursor(kQzCursorBusy);
    // The indicators take their default places only the first time; coming
    // Back they stay where the user left them.
    if (isVisible()) {
        leftPreview_->SetImage(left_, !pairPageShown_);
        rightPreview_->SetImage(right_, !pairPageShown_);
    }
    // Set by the constructor's call too, although it loads no picture: showEvent places the
    // indicators itself, so the calls from Back must not.
    pairPageShown_ = true;
    QzSetCursor(kQzCursorNormal);
    page_ = 1;
    setWindowTitle(PanoFormat(kIdsPanoStitchTitle,
                              {QString::number(step_ - 1), QString::number(count_ - 1), "1"}));
    leftNumber_->show();
    rightNumber_->show();
    auto_->setEnabled(true);
    manual_->setEnabled(true);
    back_->setEnabled(false);
    next_->setEnabled(true);
    // Joining the rest automatically has to be chosen anew on each result page.
    continuously_->setChecked(false);
    continuously_->setEnabled(false);
    ok_->setEnabled(false);
    cancel_->setEnabled(true);
    next_->setFocus();
    // Selects the mode of the last join, or Auto before the first one.
    const bool manual = alignMode_ == 2;
    (manual ? manual_ : auto_)->setChecked(true);
    // Called directly because setChecked sends no toggled signal when the button is already
    // checked, as it is after Back.
    OnModeChanged();
    leftPreview_->show();
    rightPreview_->show();
    resultPreview_->hide();
}

void CStitchDlg::ShowResultPage() {
    QzSetCursor(kQzCursorBusy);
    leftPreview_->hide();
    rightPreview_->hide();
    // Shown before SetImage, because showing a child of a visible dialog runs the layout, and
    // SetImage scales to the size the preview has at that moment.
    resultPreview_->show();
    // The result preview never shows indicators, so there is nothing to reset.
    resultPreview_->SetImage(out_, false);
    QzSetCursor(kQzCursorNormal);
    page_ = 2;
    setWindowTitle(PanoFormat(kIdsPanoStitchTitle,
                              {QString::number(step_ - 1), QString::number(count_ - 1), "2"}));
    leftNumber_->hide();
    rightNumber_->hide();
    auto_->setEnabled(false);
    manual_->setEnabled(false);
    back_->setEnabled(true);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    continuously_->setChecked(false);
    // With step 5 and count 5 no picture is left: Next and the check box are disabled and OK takes
    // the focus.
    const bool more = step_ < count_;
    next_->setEnabled(more);
    continuously_->setEnabled(more);
    (more ? next_ : ok_)->setFocus();
}
