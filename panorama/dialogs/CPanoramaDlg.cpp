/*
 * Runs an interactive join of a series of pictures into one growing result, and holds the text,
 * message and event helpers used for it. Showing the dialog or pressing Start leads to
 * RunStitching, which guards and restores the dialog's state around StitchLoop. The loop reads and
 * prepares a picture, joins it to resultBuffer_ and hands the new result to both previews.
 * running_ keeps a second run from starting, while stopRequested_ ends the loop after the current
 * picture. accept needs a finished run with pixels, because it closes a 360-degree strip from the
 * sizes and offsets the loop recorded before it writes the target.
 */
#include "panorama/dialogs/CPanoramaDlg.h"

#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzCursor.h"
#include "panorama/PanoClose360.h"
#include "panorama/PanoPrepare.h"
#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoramaLibrary.h"
#include "panorama/PanoramaStringIds.h"
#include "panorama/dialogs/CStitchDlg.h"
#include "panorama/dialogs/CStitchPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Events are handled only when not blocked. processEvents runs the dialog's slots in the middle of
// a join, so a slot that changes the result has to check running_ first, as OnStart, OnRotate180
// and accept do.
void PanoQtPump(bool blocked) {
    if (blocked) {
        QzSetCursor(kQzCursorBusy);
        return;
    }
    QzSetCursor(kQzCursorNormal);
    QCoreApplication::processEvents();
}

// An id without a text gives an empty string, so callers need no null check.
QString PanoText(unsigned id) {
    const char* text = PanoramaString(id);
    return QString::fromUtf8(text != nullptr ? text : "");
}

// Walks the text once and replaces each %d or %s with the next field, whatever its letter. With
// the fields "2" and "5", "%d of %d" becomes "2 of 5"; with "2" alone it becomes "2 of ". Surplus
// fields are dropped, and a percent sign before another character or at the end is copied as it
// stands.
QString PanoFormat(unsigned id, const QStringList& fields) {
    // The fields are put in by hand: a text from the resource module is never
    // used as a printf format.
    const QString text = PanoText(id);
    QString made;
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
            made += next < fields.size() ? fields[next] : QString();
            ++next;
            // Skips the letter after the percent sign, which would otherwise be copied behind the
            // field.
            ++i;
        } else {
            made += text[i];
        }
    }
    return made;
}

// hand chooses the critical icon instead of the warning one.
void PanoMessage(QWidget* owner, unsigned captionId, const QString& text, bool hand) {
    QApplication::beep();
    QzMessageBoxRequest request;
    request.owner = owner;
    request.title = PanoText(captionId);
    request.text = text;
    request.icon = hand ? QMessageBox::Critical : QMessageBox::Warning;
    QzMessageBox(request);
}

// In 360-degree mode count_ is one more than realCount_, because the first-read picture is joined
// a second time at the end: 8 pictures give 9 steps. count_ drives the loop and the progress
// display, while realCount_ bounds the indexes into images_.
CPanoramaDlg::CPanoramaDlg(QzXImage** images, int count, QzXImage* result, int direction,
                           float focalLengthMm, float sensorDiagonalMm, const char* modelCode,
                           bool is360, QWidget* parent)
    : QDialog(parent),
      images_(images),
      count_(is360 ? count + 1 : count),
      realCount_(count),
      result_(result),
      direction_(direction),
      focalLengthMm_(focalLengthMm),
      sensorDiagonalMm_(sensorDiagonalMm),
      modelCode_(modelCode != nullptr ? modelCode : ""),
      is360_(is360) {
    setObjectName("panoramaDialog");
    setWindowTitle(is360 ? PanoText(kIdsPanoCaption360) : QStringLiteral("Panorama"));
    // The limit applies to the steps, so in 360-degree mode the repeated picture counts towards
    // it.
    if (count_ > kPanoMaxPictures) count_ = kPanoMaxPictures;
    strip_ = new CStitchPreview(this);
    strip_->setObjectName("stripPreview");
    strip_->setFixedHeight(48);
    strip_->SetAlignment(kPanoAlignLeft);
    strip_->SetFitMode(kPanoFitInside);
    main_ = new CStitchPreview(this);
    main_->setObjectName("mainPreview");
    main_->setMinimumSize(430, 240);
    main_->SetAlignment(kPanoAlignEnd);
    main_->SetFitMode(kPanoFitHeight);
    main_->ShowHorizontalScrollBar(true);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    countText_ = new QLabel(this);
    countText_->setObjectName("countText");
    fullAuto_ = new QRadioButton(QStringLiteral("Full &Auto"), this);
    fullAuto_->setObjectName("fullAuto");
    manual_ = new QRadioButton(QStringLiteral("&Manual"), this);
    manual_->setObjectName("manual");
    fullAuto_->setChecked(true);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without auto-default, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        return b;
    };
    start_ = button("start", QStringLiteral("&Start"));
    stop_ = button("stop", QStringLiteral("S&top"));
    rotate_ = button("rotate180", QStringLiteral("&Rotate 180"));
    ok_ = button("ok", QStringLiteral("OK"));
    cancel_ = button("cancel", QStringLiteral("Cancel"));

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(countText_);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(fullAuto_);
    modeRow->addWidget(manual_);
    modeRow->addStretch(1);
    modeRow->addWidget(start_);
    modeRow->addWidget(stop_);
    modeRow->addWidget(rotate_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(ok_);
    buttonRow->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(strip_);
    layout->addWidget(main_, 1);
    layout->addLayout(progressRow);
    layout->addLayout(modeRow);
    layout->addLayout(buttonRow);

    connect(start_, &QPushButton::clicked, this, &CPanoramaDlg::OnStart);
    connect(stop_, &QPushButton::clicked, this, &CPanoramaDlg::OnStop);
    connect(rotate_, &QPushButton::clicked, this, &CPanoramaDlg::OnRotate180);
    connect(ok_, &QPushButton::clicked, this, &CPanoramaDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CPanoramaDlg::reject);

    stop_->setEnabled(false);
    ok_->setEnabled(false);
    rotate_->setEnabled(false);
    start_->setFocus();
    SetCountText(0);
    // The hook lives outside the dialog, so the destructor has to take it out again.
    PanoSetPumpHook(PanoQtPump);
}

// Unblocks the pump as well as removing the hook, so that a block set by this dialog does not
// outlast it.
CPanoramaDlg::~CPanoramaDlg() {
    PanoBufferFree(&resultBuffer_);
    PanoSetPumpBlocked(false);
    PanoSetPumpHook(nullptr);
}

void CPanoramaDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again gets another show event, which must not start a
    // second automatic run over the existing result.
    if (!firstShow_) return;
    firstShow_ = false;
    // Stitching starts once the dialog is on the screen, from the event
    // loop: never inside a paint or show event.
    QMetaObject::invokeMethod(
        this, [this] { RunStitching(1); }, Qt::QueuedConnection);
}

// Once no run is active, the base class turns the close into reject, so it ends with the same code
// as Cancel.
void CPanoramaDlg::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Closing during a join asks it to stop, as Stop does.
        OnStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Cancel is disabled during a run, but Escape still arrives here and then counts as Stop. The end
// code is kPanoEndCancel, not Qt's own Rejected value of 0.
void CPanoramaDlg::reject() {
    if (running_) {
        OnStop();
        return;
    }
    done(kPanoEndCancel);
}

void CPanoramaDlg::SetCountText(int done) {
    countText_->setText(QString::asprintf("%d / %d", done, count_));
}

// After a run this enables OK and Rotate whether or not there is a result, so RunStitching sets
// those two again afterwards.
void CPanoramaDlg::SetButtonsForRun(bool running) {
    for (QWidget* w : {static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_),
                       static_cast<QWidget*>(fullAuto_), static_cast<QWidget*>(manual_),
                       static_cast<QWidget*>(rotate_), static_cast<QWidget*>(start_)})
        w->setEnabled(!running);
    stop_->setEnabled(running);
}

void CPanoramaDlg::OnStart() {
    if (running_) return;
    // StitchLoop clears the two vertical values itself but not closureDx_, so a new run started by
    // the user clears it here.
    closureDx_ = closureDyPos_ = closureDyNeg_ = 0;
    RunStitching(manual_->isChecked() ? 2 : 1);
}

// Only records the wish: StitchLoop looks at stopRequested_ after the current picture, so a join
// that succeeds meanwhile is still kept. Blocking the pump shows the busy cursor and holds back
// further events until then. A second call does nothing.
void CPanoramaDlg::OnStop() {
    if (stopRequested_ != 0) return;
    stopRequested_ = 1;
    QzSetCursor(kQzCursorBusy);
    PanoSetPumpBlocked(true);
}

void CPanoramaDlg::OnRotate180() {
    if (running_ || !PanoHasPixels(&resultBuffer_)) return;
    QzSetCursor(kQzCursorBusy);
    // Turn code 3 is the half turn; ReadAndPrepare uses codes 1 and 2 for directions 3 and 4.
    RotateBuffer(&resultBuffer_, 3);
    ShowResult();
    QzSetCursor(kQzCursorNormal);
}

// Has to follow every change of resultBuffer_, so that the previews do not keep showing an earlier
// picture. An empty buffer is passed on as null.
void CPanoramaDlg::ShowResult() {
    const PanoBuffer* shown = PanoHasPixels(&resultBuffer_) ? &resultBuffer_ : nullptr;
    strip_->SetImage(shown, false);
    main_->SetImage(shown, false);
}

void CPanoramaDlg::RunStitching(int mode) {
    if (running_) return;
    running_ = true;
    SetButtonsForRun(true);
    stop_->setFocus();
    stopRequested_ = 0;
    QzSetCursor(kQzCursorNormal);
    const int error = StitchLoop(mode);
    // The state is put back before any message appears. The message box handles events of its own,
    // and by then running_ and the buttons must already describe an idle dialog.
    stopRequested_ = 0;
    PanoSetPumpBlocked(false);
    QzSetCursor(kQzCursorNormal);
    running_ = false;
    SetButtonsForRun(false);
    const bool have = PanoHasPixels(&resultBuffer_);
    ok_->setEnabled(have);
    rotate_->setEnabled(have);
    (have ? ok_ : cancel_)->setFocus();
    switch (error) {
    case 0:
        break;
    case kPanoStepInputArea:
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoInputAreaError), true);
        break;
    case kPanoStepNoMemory:
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoMemoryAllocError), true);
        break;
    case kPanoStepRead:
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoImageReadError), true);
        break;
    default:
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoOtherStitchError), true);
        break;
    }
}

// Returns 0 or one of the kPanoStep codes. The picture may already hold pixels when a later step
// fails, so the caller frees it on error too. The turn comes before the projection, which
// therefore works on the upright width and height.
int CPanoramaDlg::ReadAndPrepare(int index, PanoBuffer* picture) {
    if (index < 0 || index >= realCount_ || images_ == nullptr) return kPanoStepRead;
    const int read = PanoBufferFromImage(images_[index], picture);
    if (read == kPanoNoMemory) return kPanoStepNoMemory;
    if (read != kPanoOk) return kPanoStepRead;
    if (direction_ > 4) return kPanoStepOther;
    const int turn = direction_ == 3 ? 1 : direction_ == 4 ? 2 : 0;
    if (turn != 0 && RotateBuffer(picture, turn) == 0) return kPanoStepOther;
    ProjectForCamera(picture, focalLengthMm_, sensorDiagonalMm_, modelCode_.c_str());
    return 0;
}

// Takes the offset of one join. dx and a positive dy replace the earlier value, while other dy
// values add up in closureDyNeg_ and clear closureDyPos_. For dy of 3, -2 and -4 the pair
// (closureDyPos_, closureDyNeg_) goes (3, 0), (0, 2), (0, 6).
void CPanoramaDlg::UpdateBookkeeping(int dx, int dy) {
    if (dy > 0) {
        closureDyPos_ = static_cast<float>(dy);
    } else {
        closureDyPos_ = 0;
        closureDyNeg_ += static_cast<float>(-dy);
    }
    closureDx_ = static_cast<float>(dx);
}

// Returns 0 or the kPanoStep code of the first failure. Whatever was joined from the third
// picture's turn on survives an error or a stop, so the user can still accept a shorter panorama.
int CPanoramaDlg::StitchLoop(int mode) {
    closureDyPos_ = closureDyNeg_ = 0;
    joinsDone_ = 0;
    QzSetCursor(kQzCursorBusy);
    PanoBufferFree(&resultBuffer_);
    ShowResult();
    SetCountText(0);
    progress_->setRange(0, count_);
    progress_->setValue(0);
    QzSetCursor(kQzCursorNormal);
    // With direction 2 the last of the caller's pictures comes first; in
    // 360-degree mode that first-read picture is joined again at the end.
    const int first = direction_ == 2 ? realCount_ - 1 : 0;
    int index = first;
    int error = 0;
    int done = 0;
    for (int i = 0; i < count_; ++i) {
        SetCountText(i);
        progress_->setValue(i);
        // With direction 2 and 4 pictures the indexes run 3, 2, 1, 0 and then 3 again. Without
        // this line the last would be -1, which ReadAndPrepare refuses as a read error.
        if (is360_ && i == count_ - 1) index = first;
        PanoBuffer picture;
        error = ReadAndPrepare(index, &picture);
        if (error != 0) {
            PanoBufferFree(&picture);
            // Before the second picture is joined the result is at most a single picture, which is
            // no panorama, so it is dropped.
            if (i < 2) PanoBufferFree(&resultBuffer_);
            ShowResult();
            break;
        }
        if (i == 0) {
            // The pixels pass to resultBuffer_, so picture is not freed on this path. The prepared
            // size is kept because accept needs it after the result has grown.
            PanoBufferTake(&resultBuffer_, &picture);
            firstWidth_ = resultBuffer_.width;
            firstHeight_ = resultBuffer_.height;
            ShowResult();
            done = 1;
            index += direction_ == 2 ? -1 : 1;
            continue;
        }
        PanoBuffer out;
        bool joined = false;
        const int verticalMode = is360_ ? 1 : 2;
        if (mode == 1) {
            PanoSetPumpBlocked(false);
            // Clears the points of the previous join, so that UpdateBookkeeping reads only what
            // this one found.
            pointPairs_[0] = pointPairs_[1] = PanoPointPair{};
            const int result = StitchPair(&out, &resultBuffer_, &picture, pointPairs_, params_, 0,
                                          verticalMode, 0, 4);
            if (result == kPanoOk || result == kPanoBorderMatch) {
                joined = true;
                if (is360_)
                    UpdateBookkeeping(pointPairs_[0].ax - pointPairs_[0].bx,
                                      pointPairs_[0].ay - pointPairs_[0].by);
            } else {
                error = result == kPanoNoMemory ? kPanoStepNoMemory
                        : result == kPanoFailed ? kPanoStepInputArea
                                                : kPanoStepOther;
                // Ends the loop through the common exit below, which still frees the buffers.
                stopRequested_ = 1;
            }
        } else {
            PanoSetPumpBlocked(true);
            // Gets the addresses of the closure values, since the manual way does not pass through
            // UpdateBookkeeping.
            CStitchDlg manual(&resultBuffer_, &picture, &out, &params_, i + 1, count_, is360_,
                              &closureDx_, &closureDyPos_, &closureDyNeg_, main_, this);
            const int end = manual.exec();
            switch (end) {
            // Stop keeps the join just made and ends the loop, whereas Cancel below discards it.
            case kPanoManualStop:
                stopRequested_ = 1;
                joined = true;
                break;
            case kPanoManualContinueAuto:
                // Changes the local mode, so the remaining pictures of this run are joined
                // automatically. The radio button follows, and a later Start does the same.
                mode = 1;
                fullAuto_->setChecked(true);
                joined = true;
                break;
            case kPanoManualCancel:
                stopRequested_ = 1;
                break;
            case kPanoManualNoMemory:
                error = kPanoStepNoMemory;
                stopRequested_ = 1;
                break;
            case kPanoManualInputArea:
                error = kPanoStepInputArea;
                stopRequested_ = 1;
                break;
            case kPanoManualOther:
                error = kPanoStepOther;
                stopRequested_ = 1;
                break;
            default:
                joined = true;
                break;
            }
        }
        PanoBufferFree(&picture);
        PanoSetPumpBlocked(false);
        // A join counts only if it also left pixels in out; otherwise the result so far stays as
        // it was, or is dropped at the second picture.
        if (joined && PanoHasPixels(&out)) {
            PanoBufferTake(&resultBuffer_, &out);
            ++done;
            ++joinsDone_;
            ShowResult();
        } else {
            PanoBufferFree(&out);
            if (i < 2) {
                PanoBufferFree(&resultBuffer_);
                ShowResult();
            }
        }
        if (stopRequested_ != 0) break;
        index += direction_ == 2 ? -1 : 1;
    }
    progress_->setValue(done);
    progress_->setValue(0);
    // done is still 1 when the second picture fails and the result is freed, so the count is shown
    // as 0 in that case.
    SetCountText(PanoHasPixels(&resultBuffer_) ? done : 0);
    return error;
}

void CPanoramaDlg::accept() {
    if (running_ || !PanoHasPixels(&resultBuffer_)) return;
    QzSetCursor(kQzCursorBusy);
    // The blend width is a share of the first picture's width: 1000 pixels at 10 percent give 100.
    if (is360_) {
        PanoBuffer closed;
        double tilt = 0;
        // H is the first prepared picture's height: a turned portrait's
        // input height is its width.
        const int result =
            Close360(&resultBuffer_, &closed, firstWidth_, firstHeight_, closureDx_, closureDyNeg_,
                     closureDyPos_, count_, firstWidth_ * params_.blendPercent / 100, &tilt, 1.0);
        if (result != kPanoOk) {
            QzSetCursor(kQzCursorNormal);
            // The dialog stays open after this failure, and Start can build a new strip.
            PanoBufferFree(&resultBuffer_);
            ShowResult();
            // Nothing is left to write: a second OK must not run on an empty
            // result.
            ok_->setEnabled(false);
            rotate_->setEnabled(false);
            PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoCannotClose360), false);
            return;
        }
        PanoBufferTake(&resultBuffer_, &closed);
        ShowResult();
        if (ResampleWidthToMultiple(&resultBuffer_, 96, 1) != kPanoOk) {
            QzSetCursor(kQzCursorNormal);
            PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoOtherStitchError),
                        false);
            return;
        }
        ShowResult();
    }
    QzSetCursor(kQzCursorNormal);
    // A result beyond the pictures' 16-bit sizes is refused before Create.
    if (result_ == nullptr || !QzXImage::IsValidSize(resultBuffer_.width, resultBuffer_.height) ||
        result_->Create(kQzPixRGB, resultBuffer_.width, resultBuffer_.height, nullptr) != 0) {
        // A missing target, an invalid size and a failed Create all end the dialog with the same
        // code.
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoImageCreateError), true);
        done(kPanoEndCreateFailed);
        return;
    }
    // The casts to 16 bits rely on the size check above, which therefore has to come first.
    const QzRect all(0, 0, static_cast<int16_t>(resultBuffer_.width),
                     static_cast<int16_t>(resultBuffer_.height));
    // Rows are packed at three bytes per pixel without padding: 2000 pixels make a stride of 6000
    // bytes.
    if (result_->PutPixels(resultBuffer_.data, 3 * static_cast<std::size_t>(resultBuffer_.width),
                           all, 7, 1, 0) != 0) {
        PanoMessage(this, kIdsPanoStitchErrorCaption, PanoText(kIdsPanoImageWriteError), true);
        done(kPanoEndWriteFailed);
        return;
    }
    done(kPanoEndOk);
}
