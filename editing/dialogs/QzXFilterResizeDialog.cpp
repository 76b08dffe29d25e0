/*
 * Edits a block holding the new width, the new height and the keep-aspect choice. SetParameters
 * fills the members, InitValues copies them into the controls, and each keystroke, arrow button or
 * check box click then updates the members at once, so they can lie outside the limits while the
 * user types. ExchangeForOk checks both edits against the limits before GetParameters is used.
 * Text the dialog writes itself goes through SetTextQuietly, so one side's handler does not set
 * off the other's.
 */
#include "editing/dialogs/QzXFilterResizeDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/image/QzXImage.h"

// One loop builds both sides, index 0 for the width and 1 for the height, the numbering Spin and
// SpinButton rely on. The handlers use textEdited, which Qt emits for the user's typing but not
// for setText.
QzXFilterResizeDialog::QzXFilterResizeDialog(QWidget* parent) : QzXFilterDialog(parent, false) {
    setWindowTitle(tr("Resize"));
    auto* grid = new QGridLayout;
    pictureWidth_ = new QLabel(this);
    pictureHeight_ = new QLabel(this);
    grid->addWidget(new QLabel(tr("Current width:"), this), 0, 0);
    grid->addWidget(pictureWidth_, 0, 1);
    grid->addWidget(new QLabel(tr("Current height:"), this), 1, 0);
    grid->addWidget(pictureHeight_, 1, 1);
    const QString captions[2] = {tr("New &width:"), tr("New &height:")};
    QLineEdit* edits[2];
    for (int side = 0; side < 2; ++side) {
        edits[side] = new QLineEdit(this);
        edits[side]->setFixedWidth(64);
        auto* caption = new QLabel(captions[side], this);
        caption->setBuddy(edits[side]);
        auto* spin = new QVBoxLayout;
        spin->setSpacing(0);
        for (int i = 0; i < 2; ++i) {
            const int step = i == 0 ? 1 : -1;
            auto* button = new QToolButton(this);
            button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            button->setAutoRepeat(true);
            button->setFixedSize(18, 12);
            connect(button, &QToolButton::clicked, this, [this, side, step] { Spin(side, step); });
            spins_[side][i] = button;
            spin->addWidget(button);
        }
        auto* field = new QHBoxLayout;
        field->setSpacing(0);
        field->addWidget(edits[side]);
        field->addLayout(spin);
        field->addStretch();
        grid->addWidget(caption, 2 + side, 0);
        grid->addLayout(field, 2 + side, 1);
    }
    widthEdit_ = edits[0];
    heightEdit_ = edits[1];
    keep_ = new QCheckBox(tr("&Keep aspect ratio"), this);
    grid->addWidget(keep_, 4, 0, 1, 2);
    Body()->addLayout(grid);
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { WidthChanged(); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { HeightChanged(); });
    connect(keep_, &QCheckBox::clicked, this, [this] { KeepAspectClicked(); });
}

QToolButton* QzXFilterResizeDialog::SpinButton(int side, int step) const {
    return spins_[side & 1][step > 0 ? 0 : 1];
}

void QzXFilterResizeDialog::SetParameters(const void* block, size_t length) {
    width_ = BlockWord(block, length, 0);
    height_ = BlockWord(block, length, 1);
    // Either of the last two words switches the proportions on; GetParameters writes the choice to
    // word 2 alone and clears word 3.
    keepAspect_ = BlockWord(block, length, 2) != 0 || BlockWord(block, length, 3) != 0;
}

void QzXFilterResizeDialog::GetParameters(void* block, size_t length) {
    PutBlockWord(block, length, 0, width_ & 0xFFFF);
    PutBlockWord(block, length, 1, height_ & 0xFFFF);
    PutBlockWord(block, length, 2, keepAspect_ ? 1 : 0);
    PutBlockWord(block, length, 3, 0);
}

int QzXFilterResizeDialog::PictureWidth() const { return picture_ ? picture_->GetWidth() : 0; }
int QzXFilterResizeDialog::PictureHeight() const { return picture_ ? picture_->GetHeight() : 0; }

// Works in double and adds 0.5 to round to the nearest pixel: for a 640 by 480 picture, width 333
// gives 249.75 + 0.5, so 250. Without a picture the current height stays, which also avoids
// dividing by zero.
int QzXFilterResizeDialog::HeightFor(int width) const {
    if (PictureWidth() < 1) return height_;
    return int(double(width) * PictureHeight() / PictureWidth() + 0.5);
}

int QzXFilterResizeDialog::WidthFor(int height) const {
    if (PictureHeight() < 1) return width_;
    return int(double(height) * PictureWidth() / PictureHeight() + 0.5);
}

void QzXFilterResizeDialog::InitValues() {
    pictureWidth_->setText(QString::number(PictureWidth()));
    pictureHeight_->setText(QString::number(PictureHeight()));
    SetTextQuietly(widthEdit_, QString::number(width_));
    SetTextQuietly(heightEdit_, QString::number(height_));
    keep_->setChecked(keepAspect_);
}

void QzXFilterResizeDialog::WidthChanged() {
    if (!IsInitialised()) return;
    width_ = QzTextToInt(widthEdit_->text());
    // Only the other side is written: the edit being typed in keeps its
    // text and its cursor.
    if (keepAspect_) {
        height_ = HeightFor(width_);
        SetTextQuietly(heightEdit_, QString::number(height_));
    }
    // Noted even while the proportions are off, because KeepAspectClicked needs it later.
    heightEditedLast_ = false;
}

void QzXFilterResizeDialog::HeightChanged() {
    if (!IsInitialised()) return;
    height_ = QzTextToInt(heightEdit_->text());
    if (keepAspect_) {
        width_ = WidthFor(height_);
        SetTextQuietly(widthEdit_, QString::number(width_));
    }
    heightEditedLast_ = true;
}

void QzXFilterResizeDialog::KeepAspectClicked() {
    keepAspect_ = !keepAspect_;
    // setChecked does not emit clicked, so bringing the box in line with the member does not enter
    // this handler again.
    keep_->setChecked(keepAspect_);
    if (!keepAspect_) return;
    // The side typed last is kept. For a 640 by 480 picture and edits of 320 and 100, width last
    // gives 320 by 240, height last 133 by 100.
    if (heightEditedLast_)
        width_ = WidthFor(height_);
    else
        height_ = HeightFor(width_);
    SetTextQuietly(widthEdit_, QString::number(width_));
    SetTextQuietly(heightEdit_, QString::number(height_));
}

void QzXFilterResizeDialog::Spin(int side, int step) {
    QLineEdit* edit = side == 0 ? widthEdit_ : heightEdit_;
    // Text without a number reads as 0, so the up button on an empty edit gives 1, which the clamp
    // raises to kMinSide, 8.
    const int value = std::clamp(QzTextToInt(edit->text()) + step, kMinSide, kMaxSide);
    SetTextQuietly(edit, QString::number(value));
    // The buttons type into their edit, so the edit's change follows.
    if (side == 0)
        WidthChanged();
    else
        HeightChanged();
}

// Both edits are checked before either member is written, so a refused height leaves width_ alone
// too. A computed side can also fail: with a 640 by 480 picture, width 9 gives height 7, below
// kMinSide.
bool QzXFilterResizeDialog::ExchangeForOk() {
    int width = 0, height = 0;
    if (!ExchangeInt(widthEdit_, kMinSide, kMaxSide, &width)) return false;
    if (!ExchangeInt(heightEdit_, kMinSide, kMaxSide, &height)) return false;
    width_ = width;
    height_ = height;
    return true;
}
