/*
 * Shows a picture's properties as a tabbed sheet and carries the user's edits back. A page builds
 * its controls the first time it is shown, from a page object that loads its values in
 * OnInitDialog. DoModal runs the dialog, or a runner set in its place, and then lets the pages
 * copy the comment and the protect box into their page objects. Nothing is written to a file or
 * camera here; that is left to the page objects once the sheet has ended.
 */
#include "app/properties/QzVelPropertyPages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>

#include "app/properties/CVelPropertiesDlgDetail.h"
#include "app/properties/CVelPropertiesDlgGeneral.h"
#include "app/properties/QzPropertyPageConstants.h"
#include "core/image/QzDCImage.h"
#include "core/image/QzXImage.h"
#include "framework/controls/QzPlainText.h"
#include "framework/drawing/QzPainterDrawTarget.h"

namespace {

constexpr int kPropIconSide = 16;

QString PropertyText(const QzString& text) { return QString::fromUtf8(text.GetText()); }

// How each icon is drawn: a sign in a colour.
struct PropIconPicture {
    int icon;
    const char* sign;  // UTF-8
    QRgb colour;
};

// A sign needs at least three UTF-8 bytes, because the icon's paintEvent looks at sign[3] to
// choose the font size.
constexpr PropIconPicture kPropIconPictures[] = {
    {QzPropIcon::kQualityEconomy, "\u2605", qRgb(128, 128, 128)},
    {QzPropIcon::kQualityNormal, "\u2605\u2605", qRgb(0, 96, 192)},
    {QzPropIcon::kQualityFine, "\u2605\u2605\u2605", qRgb(192, 128, 0)},
    {QzPropIcon::kFlash, "\u26a1", qRgb(224, 160, 0)},
    {QzPropIcon::kMacro, "\u273f", qRgb(0, 144, 0)},
    {QzPropIcon::kSequence, "\u25a4", qRgb(0, 0, 160)},
    {QzPropIcon::kPanoramaLeftToRight, "\u2192", qRgb(0, 0, 160)},
    {QzPropIcon::kPanoramaRightToLeft, "\u2190", qRgb(0, 0, 160)},
    {QzPropIcon::kPanoramaBottomToTop, "\u2191", qRgb(0, 0, 160)},
    {QzPropIcon::kPanoramaTopToBottom, "\u2193", qRgb(0, 0, 160)},
};

// The owner-drawn thumbnail: the picture at its shape in the control, with
// a light line above and left of it and a shadow below and right.
class QzVelThumbnail : public QWidget
{
public:
    // The picture is read again at each paint, so it must outlive this widget. With null the
    // widget keeps its space and stays blank.
    QzVelThumbnail(QzXImage* picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        setMinimumSize(96, 96);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!picture_) return;
        QzRect box(0, 0, int16_t(width()), int16_t(height()));
        // Leaves room for the frame, which is drawn one pixel outside the picture. QRect::right()
        // is the last column inside, so with left 1 and width 94 it is 94, and the shadow falls on
        // column 95, the last of a 96 pixel widget.
        box.Deflate(1, 1);
        picture_->FitRectToAspect(box);
        QPainter painter(this);
        const QRect r(box.left, box.top, box.Width(), box.Height());
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawLine(r.left() - 1, r.top() - 1, r.right() + 1, r.top() - 1);
        painter.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
        painter.drawLine(r.left() - 1, r.bottom() + 1, r.right() + 1, r.bottom() + 1);
        QzPainterDrawTarget target(painter);
        QzDCImage sink;
        sink.Draw(&target, box, picture_, picture_->GetBounds(), nullptr);
    }

private:
    QzXImage* picture_;  // not owned
};

}  // namespace

// ---- pages ----

QWidget* QzVelPropertyPage::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Returns the control so that the call can be nested in addRow or addWidget. An id registered
// twice finds the later control.
QWidget* QzVelPropertyPage::Register(QWidget* control, int id) {
    control->setObjectName(QString::number(id));
    controls_[id] = control;
    return control;
}

void QzVelPropertyPage::Make() {
    if (made_) return;
    // Set before Build, so that a Make reached again while building returns at once instead of
    // loading and laying out the page twice.
    made_ = true;
    Build();
}

// Comes again whenever the user returns to the tab; the guard in Make then keeps the controls and
// the edits in them.
void QzVelPropertyPage::showEvent(QShowEvent* event) {
    Make();
    QWidget::showEvent(event);
}

QzVelGeneralPage::QzVelGeneralPage(CVelPropertiesDlgGeneral& page, QWidget* parent)
    : QzVelPropertyPage(parent), page_(page) {}

void QzVelGeneralPage::Build() {
    // Has to come first: the thumbnail pointer and the texts below are fetched from the page
    // object once and not refreshed later.
    page_.OnInitDialog();
    auto* top = new QHBoxLayout(this);
    auto* thumbnail = new QzVelThumbnail(page_.GetThumbnail(), this);
    Register(thumbnail, kIdThumbnail);
    top->addWidget(thumbnail, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    top->addLayout(form, 1);
    struct Line {
        int id;
        const char* label;
        // Refers to the page object's own string, which is enough because the table is used only
        // inside Build.
        const QzString& text;
    };
    const Line lines[] = {
        {kIdFileName, "Name:", page_.GetFileName()},
        {kIdFileType, "Type:", page_.GetFileType()},
        {kIdFileSize, "Size:", page_.GetFileSize()},
        {kIdPictureSize, "Picture size:", page_.GetPictureSize()},
        {kIdColorText, "Colours:", page_.GetColorText()},
        {kIdModified, "Modified:", page_.GetModifiedTime()},
        {kIdShotDate, "Taken:", page_.GetShotDate()},
    };
    for (const Line& line : lines) {
        auto* value = QzNewPlainLabel(PropertyText(line.text), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromLatin1(line.label), Register(value, line.id));
    }
    // Only a picture in a folder has a folder.
    auto* folderLabel = new QLabel(QStringLiteral("Folder:"), this);
    auto* folder = QzNewPlainLabel(PropertyText(page_.GetFolder()), this);
    folder->setWordWrap(true);
    Register(folderLabel, kIdFolderLabel);
    Register(folder, kIdFolder);
    form->addRow(folderLabel, folder);
    // The folder controls are hidden, not left out, so Control still finds both ids for a camera
    // picture.
    if (!page_.IsDiskPicture()) {
        folderLabel->hide();
        folder->hide();
    }
    QzString comment;
    page_.GetComment(comment);
    comment_ = new QPlainTextEdit(PropertyText(comment), this);
    comment_->setReadOnly(page_.IsCommentReadOnly() != 0);
    comment_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for about four lines: a line spacing of 15 gives at most 72 pixels.
    comment_->setMaximumHeight(comment_->fontMetrics().lineSpacing() * 4 + 12);
    // Finish reads this flag to tell an edit from loaded text. The handler below is connected only
    // after the loading, so a stored comment that is too long is not cut merely by being shown.
    comment_->document()->setModified(false);
    Register(comment_, kIdComment);
    form->addRow(QStringLiteral("Comment:"), comment_);
    // The field holds what the file's comment holds, and no more.
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText below emits textChanged again; the flag ends that inner call.
        if (cutting_) return;
        const QByteArray bytes = comment_->toPlainText().toUtf8();
        // The length is compared in UTF-8 bytes, not in characters: 40 characters of three bytes
        // each make 120, are cut to 117, and 39 characters remain.
        const QzString cut = CVelPropertiesDlgGeneral::CutToField(QzString(bytes.constData()));
        if (cut.GetLength() == int(bytes.size())) return;
        cutting_ = true;
        // setPlainText puts the cursor at the start and clears the modified flag. Both are set
        // again, or typing would go on at the front and Finish would report the comment as
        // unedited.
        comment_->setPlainText(PropertyText(cut));
        comment_->moveCursor(QTextCursor::End);
        comment_->document()->setModified(true);
        cutting_ = false;
    });
}

// A page never built returns early, leaving the comment in its page object as it was.
void QzVelGeneralPage::Finish() {
    if (!IsMade() || !comment_) return;
    page_.TakeEditedComment(QzString(comment_->toPlainText().toUtf8().constData()),
                            comment_->document()->isModified() ? 1 : 0);
}

QzVelDetailPage::QzVelDetailPage(CVelPropertiesDlgDetail& page, QWidget* parent)
    : QzVelPropertyPage(parent), page_(page) {}

void QzVelDetailPage::Build() {
    page_.OnInitDialog();
    // The icons are worked out from values that OnInitDialog may just have set, so this cannot
    // move above it.
    const CVelPropertiesDlgDetail::Icons icons = page_.GetIcons();
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    struct Line {
        int id;
        const char* label;
        const QzString& text;
    };
    const Line lines[] = {
        {kIdMaker, "Maker:", page_.GetMaker()},
        {kIdModel, "Model:", page_.GetModel()},
        {kIdCameraId, "Camera:", page_.GetCameraId()},
        {kIdExposure, "Exposure:", page_.GetExposure()},
        {kIdFNumber, "F-number:", page_.GetFNumber()},
        {kIdIsoSpeed, "ISO speed:", page_.GetIsoSpeed()},
        {kIdFocalLength, "Focal length:", page_.GetFocalLength()},
    };
    for (const Line& line : lines) {
        auto* value = QzNewPlainLabel(PropertyText(line.text), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromLatin1(line.label), Register(value, line.id));
    }
    auto* row = new QHBoxLayout;
    top->addLayout(row);
    const std::pair<int, int> iconControls[] = {
        {kIdQuality, icons.quality}, {kIdFlash, icons.flash}, {kIdMacro, icons.macro}};
    for (const auto& [id, icon] : iconControls)
        row->addWidget(Register(new QzVelPropertyIcon(icon, 0, this), id));
    // Made apart from the others because only the mode icon can carry a number, which doubles its
    // width.
    row->addWidget(Register(new QzVelPropertyIcon(icons.mode, icons.number, this), kIdMode));
    row->addStretch();

    int isProtected = 0;
    page_.GetProtected(&isProtected);
    auto* protectRow = new QHBoxLayout;
    top->addLayout(protectRow);
    // The padlock shows the state at the time of building; ticking the box later does not change
    // it.
    auto* protectIcon =
        new QzVelPropertyIcon(isProtected ? QzPropIcon::kProtected : QzPropIcon::kNone, 0, this);
    auto* protectLabel = new QLabel(QStringLiteral("In the camera:"), this);
    protect_ = new QCheckBox(QStringLiteral("&Protected"), this);
    Register(protectIcon, kIdProtectIcon);
    Register(protectLabel, kIdProtectLabel);
    Register(protect_, kIdProtect);
    protectRow->addWidget(protectLabel);
    protectRow->addWidget(protect_);
    protectRow->addWidget(protectIcon);
    protectRow->addStretch();
    top->addStretch();
    // Without protection the box stays unticked and hidden, and Finish then hands back 0.
    if (page_.IsProtectAvailable()) {
        protect_->setChecked(isProtected != 0);
    } else {
        // A picture in a folder cannot be protected.
        protect_->setEnabled(false);
        protect_->hide();
        protectLabel->hide();
        protectIcon->hide();
    }
}

// If the page was never shown there is no box to read, and the protect state in the page object
// stays untouched.
void QzVelDetailPage::Finish() {
    if (IsMade() && protect_) page_.SetProtected(protect_->isChecked() ? 1 : 0);
}

// ---- icons ----

QzVelPropertyIcon::QzVelPropertyIcon(int icon, int number, QWidget* parent)
    : QWidget(parent), icon_(icon), number_(number) {
    // 16 pixels wide without a number, 32 with one; the right half is for the number.
    setFixedSize(number_ ? 2 * kPropIconSide : kPropIconSide, kPropIconSide);
}

// The padlock is drawn by hand and has no row in the sign table, so the loop adds nothing to it.
// kNone has no row either and leaves the square empty.
void QzVelPropertyIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (icon_ == QzPropIcon::kProtected) {
        // A padlock: its shackle over its body.
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor lock(160, 0, 0);
        painter.setPen(QPen(lock, 2));
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. Its centre lies at y = 1.5 + 4.5 = 6, where the two side lines take over at x =
        // 4.5 and 11.5.
        painter.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        painter.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        painter.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        painter.fillRect(QRectF(2.5, 7.5, 11, 7.5), lock);
    }
    for (const PropIconPicture& picture : kPropIconPictures) {
        if (picture.icon != icon_) continue;
        QFont font = painter.font();
        // The signs in the table are built from three-byte characters, so sign[3] is the closing
        // zero for a single one and nonzero for two or three stars, which get the 7 pixel face.
        font.setPixelSize(picture.sign[3] ? 7 : 13);  // three stars need a smaller face
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(picture.colour));
        painter.drawText(QRect(0, 0, kPropIconSide, kPropIconSide), Qt::AlignCenter,
                         QString::fromUtf8(picture.sign));
    }
    if (number_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(kPropIconSide, 0, kPropIconSide, kPropIconSide),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(number_));
    }
}

// ---- the sheet ----

namespace {

// One runner is shared by all sheets. Being a local static it exists from the first call on, and
// it starts out empty, which DoModal takes as the sign to use exec.
QzVelPropertySheet::Runner& SheetRunner() {
    static QzVelPropertySheet::Runner runner;
    return runner;
}

}  // namespace

QzVelPropertySheet::QzVelPropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The list and the tabs grow together, so GetPage(1) is the second tab as long as pages are added
// only here. The tab widget becomes the page's parent and deletes it; pages_ merely points to it.
void QzVelPropertySheet::AddPage(QzVelPropertyPage* page, const QString& title) {
    pages_.push_back(page);
    tabs_->addTab(page, title);
}

QzVelPropertyPage* QzVelPropertySheet::GetPage(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

// The pages are finished after Cancel as well, so the caller must check the result before applying
// anything from the page objects. They are read after the dialog has closed, which works because
// closing only hides the controls.
int QzVelPropertySheet::DoModal() {
    const int result = SheetRunner() ? SheetRunner()(*this) : exec();
    for (QzVelPropertyPage* page : pages_) page->Finish();
    return result;
}

// Takes effect at the next DoModal, also for sheets made earlier, since the runner is looked up at
// that moment.
void QzVelPropertySheet::SetRunner(Runner runner) { SheetRunner() = std::move(runner); }
