/*
 * Lets the user choose a template picture from a folder and place a photo in it by zooming and
 * dragging. Scan fills the list, UseSelected loads the chosen file into the template picture and
 * attaches the photo, and from then on the mouse handlers change the placement through that
 * template picture. The two small area widgets hold no state: they pass paint and mouse events to
 * the dialog, which keeps the selection, the mode, the drag and the cached preview. Until a
 * template is attached the preview shows the bare photo, and OK and the placement tools stay
 * without effect.
 */
#include "editing/dialogs/QzXFilterTemplateDialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/image/QzDCImage.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXTemplateImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "framework/drawing/QzCursor.h"
#include "framework/drawing/QzPainterDrawTarget.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "resources/QzStringIds.h"

namespace {

// Scan lists only files of exactly this size.
constexpr int kTemplateWidth = 640;
constexpr int kTemplateHeight = 480;
// The preview shows the template at a third of its size.
constexpr int kTemplatePreviewDivisor = 3;
// The two factors are not inverses: 1.1 times 0.9 is 0.99, so a step in followed by a step out
// does not multiply back to 1.
constexpr double kZoomOutFactor = 0.9;
constexpr double kZoomInFactor = 1.1;
// Cursor codes of the photo area.
constexpr int kCursorZoomOut = 27;
constexpr int kCursorZoomIn = 2;
constexpr int kCursorMove = 7;
// The areas: a frame of 2 pixels around what they show.
constexpr int kAreaInset = 2;
// With the frame the area is 324 by 244, which leaves 320 by 240 inside, the proportions of a 640
// by 480 template.
constexpr int kPhotoAreaWidth = 320 + 2 * kAreaInset;
constexpr int kPhotoAreaHeight = 240 + 2 * kAreaInset;
constexpr int kListRows = 3;

// A function-local static, built on first use and kept until the program ends, so a folder chosen
// in one dialog is where the next one starts.
QString& LastFolderText() {
    static QString folder;
    return folder;
}

// The extension is lowered first, so ".JPG" matches ".jpg". This only sorts out candidates by
// name; Scan still opens each one to learn what it holds.
bool HasPictureExtension(const std::filesystem::path& path) {
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".jfif",
                                              ".tif", ".tiff", ".bmp"};
    const QString ext = QString::fromStdString(path.extension().string()).toLower();
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* e) { return ext == QLatin1String(e); });
}

// Draws picture into rect through the image core's drawing sink.
void DrawPictureInto(QPainter& painter, QzXImage* picture, const QRect& rect) {
    if (!picture || rect.isEmpty() || picture->GetWidth() < 1 || picture->GetHeight() < 1) return;
    QzPainterDrawTarget target(painter);
    QzDCImage sink;
    // QRect's right and bottom are the last pixels inside, while the sink's rectangle ends one
    // past them: a left of 10 and a width of 20 give right 29, passed on as 30.
    sink.Draw(&target,
              QzRect(int16_t(rect.left()), int16_t(rect.top()), int16_t(rect.right() + 1),
                     int16_t(rect.bottom() + 1)),
              picture, picture->GetBounds(), nullptr);
}

// A mode button's picture: a magnifier with minus or plus, or four arrows,
// in the button's own colours so that it follows the desktop's theme.
QIcon ModeIcon(int mode, bool active, const QPalette& palette) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The colours are painted into the pixmap, so the icons have to be made again whenever the
    // mode or the palette changes; RebuildModeIcons does that.
    const QColor ink =
        active ? palette.color(QPalette::Highlight) : palette.color(QPalette::ButtonText);
    p.setPen(QPen(ink, 2));
    if (mode == QzXFilterTemplateDialog::kMove) {
        p.drawLine(12, 3, 12, 21);
        p.drawLine(3, 12, 21, 12);
        const QPoint tips[4][3] = {{{9, 6}, {12, 3}, {15, 6}},
                                   {{9, 18}, {12, 21}, {15, 18}},
                                   {{6, 9}, {3, 12}, {6, 15}},
                                   {{18, 9}, {21, 12}, {18, 15}}};
        for (const auto& tip : tips) p.drawPolyline(tip, 3);
    } else {
        p.drawEllipse(QRect(3, 3, 13, 13));
        p.drawLine(15, 15, 21, 21);
        p.drawLine(6, 9, 13, 9);
        if (mode == QzXFilterTemplateDialog::kZoomIn) p.drawLine(9, 6, 9, 13);
    }
    return QIcon(pixmap);
}

// The preview's surface. The points it hands over are in its own coordinates, the same ones
// drawing_ is kept in, so the dialog needs no conversion between widgets.
class TemplatePhotoArea : public QWidget
{
public:
    explicit TemplatePhotoArea(QzXFilterTemplateDialog* dialog) : QWidget(dialog), dialog_(dialog) {
        setFixedSize(kPhotoAreaWidth, kPhotoAreaHeight);
        // Without tracking Qt reports moves only while a button is held, and the mode's cursor
        // would not appear on mere hovering.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        dialog_->PaintPhoto(painter);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dialog_->PhotoPress(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { dialog_->PhotoMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dialog_->PhotoRelease();
    }
    // The cursor codes set over the area belong to it alone.
    void leaveEvent(QEvent*) override { QzSetCursor(kQzCursorNormal); }

private:
    QzXFilterTemplateDialog* dialog_;
};

// The template list's surface, sized for exactly kListRows rows. The constructor of the dialog
// derives visibleRows_ from this height, so the two have to use the same cell and margin sizes.
class TemplateListArea : public QWidget
{
public:
    explicit TemplateListArea(QzXFilterTemplateDialog* dialog) : QWidget(dialog), dialog_(dialog) {
        const int w = 2 * kAreaInset + 2 * QzXFilterTemplateDialog::kCellMargin +
                      QzXFilterTemplateDialog::kCellWidth;
        const int h = 2 * kAreaInset + kListRows * (QzXFilterTemplateDialog::kCellHeight +
                                                    QzXFilterTemplateDialog::kCellMargin);
        setFixedSize(w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        dialog_->PaintList(painter);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dialog_->ListPress(e->position().toPoint(), false);
    }
    // Qt sends an ordinary press before the double click, so by then the cell under the mouse has
    // normally been selected, which ListPress requires before it uses the template.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dialog_->ListPress(e->position().toPoint(), true);
    }

private:
    QzXFilterTemplateDialog* dialog_;
};

}  // namespace

QString QzXFilterTemplateDialog::LastFolder() { return LastFolderText(); }

void QzXFilterTemplateDialog::SetLastFolder(const QString& folder) { LastFolderText() = folder; }

QString QzXFilterTemplateDialog::DefaultFolder() {
    QzXApplication* app = QzXApplication::Get();
    QString folder = app ? app->GetProgramFolder() : QString();
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + '/';
    // The name is appended without a separator, so the folder before it has to end in one;
    // applicationDirPath does not, hence the '/' added above.
    return folder + QStringLiteral("templates");
}

// The template picture, the photo and the kinds are borrowed and have to outlive the dialog. When
// no kinds are given the application's list is taken; with neither, Scan finds nothing and the
// list stays empty. The order at the end matters: Scan needs the areas, the scroll bar and
// visibleRows_, and FitPicture needs the photo area's size.
QzXFilterTemplateDialog::QzXFilterTemplateDialog(QzXTemplateImage* templ, QzXImage* photo,
                                                 const QzXFileManagerList* kinds, QWidget* parent)
    : QDialog(parent), template_(templ), photo_(photo), kinds_(kinds), folder_(LastFolder()) {
    if (!kinds_) {
        QzXApplication* app = QzXApplication::Get();
        kinds_ = app ? app->GetFileManagerList() : nullptr;
    }
    setWindowTitle(QzXApplication::LoadText(kIdsFilterTemplate));

    photoArea_ = new TemplatePhotoArea(this);
    listArea_ = new TemplateListArea(this);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setFixedHeight(listArea_->height());
    // The list moves when the thumb is let go, not while it is dragged:
    // every move draws the visible templates again.
    scrollBar_->setTracking(false);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });

    modes_ = new QButtonGroup(this);
    auto* modeRow = new QHBoxLayout;
    const unsigned tips[3] = {kIdsTipTemplateZoomOut, kIdsTipTemplateZoomIn, kIdsTipTemplateMove};
    // The mode doubles as the button's id and as the index into tips, and PhotoMove indexes its
    // cursors the same way, so the modes have to stay 0 to 2 in this order.
    for (int mode = kZoomOut; mode <= kMove; ++mode) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QzXApplication::LoadText(tips[mode]));
        modes_->addButton(button, mode);
        modeRow->addWidget(button);
    }
    modeRow->addStretch();
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { SetMode(id); });

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    use_ = new QPushButton(QzXApplication::LoadText(kIdsTemplateUse), this);
    browse_ = new QPushButton(QzXApplication::LoadText(kIdsTemplateBrowse), this);
    buttons->addButton(use_, QDialogButtonBox::ActionRole);
    buttons->addButton(browse_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(use_, &QPushButton::clicked, this, [this] { UseSelected(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    // Enter uses nothing by accident: OK waits for a template.
    ok_->setDefault(false);
    ok_->setAutoDefault(false);
    use_->setAutoDefault(false);
    browse_->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(photoArea_);
    left->addLayout(modeRow);
    left->addStretch();
    auto* list = new QHBoxLayout;
    list->setSpacing(0);
    list->addWidget(listArea_, 0, Qt::AlignTop);
    list->addWidget(scrollBar_, 0, Qt::AlignTop);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(list);
    top->addWidget(buttons);

    visibleRows_ = (listArea_->height() - 2 * kAreaInset) / (kCellHeight + kCellMargin);
    SetMode(kMove);
    // UseSelected enables OK once a template is attached.
    ok_->setEnabled(false);
    Scan();
    if (photo_) FitPicture(photo_->GetWidth(), photo_->GetHeight());
}

// The placed picture is compared with work_, so the template picture has to be alive still when
// the dialog is destroyed.
QzXFilterTemplateDialog::~QzXFilterTemplateDialog() {
    // A work picture the template picture never took is still ours.
    if (work_ && (!template_ || template_->GetPlacedPicture() != work_)) delete work_;
    ClearFiles();
}

void QzXFilterTemplateDialog::ClearFiles() { files_.clear(); }

QString QzXFilterTemplateDialog::FileAt(int index) const {
    if (index < 0 || index >= Count()) return {};
    QzString name;
    files_[size_t(index)]->GetFileName(&name);
    return QString::fromUtf8(name.GetText());
}

// Rebuilds the list in two passes: the directory is first narrowed by name, type and size, then
// the sorted candidates are opened and checked. A folder that cannot be read sets the error and
// ends the loop, which leaves an empty list.
void QzXFilterTemplateDialog::Scan() {
    ClearFiles();
    const QString folder = folder_.isEmpty() ? DefaultFolder() : folder_;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(folder.toStdString());
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Names starting with a dot are left out along with those of other extensions, before
        // anything is asked of the file system.
        if (name.empty() || name[0] == '.' || !HasPictureExtension(path)) continue;
        // Only regular files are opened: reading a pipe or a device would
        // wait for a writer that never comes.
        std::error_code statError;
        const fs::file_status status = it->status(statError);
        if (statError || !fs::is_regular_file(status)) continue;
        const uintmax_t size = it->file_size(statError);
        if (statError || size > uintmax_t(kMaxTemplateFileBytes)) continue;
        candidates.push_back(path);
    }
    // The directory's order is whatever the file system keeps; by name the
    // list is the same on every visit.
    std::sort(candidates.begin(), candidates.end());
    if (kinds_) {
        for (const fs::path& path : candidates) {
            QzXDiskFile file(path.c_str());
            std::unique_ptr<QzXDocumentFile> document(
                kinds_->OpenDocumentFile(&file, QzDoc::kMaskPictures, 0, 1));
            // A file that could not be opened gives a null document, and the cast then gives null
            // as well, so one test covers both that and a document of another kind.
            auto* picture = dynamic_cast<QzXImageDocFile*>(document.get());
            if (!picture || picture->GetWidth() != kTemplateWidth ||
                picture->GetHeight() != kTemplateHeight ||
                picture->GetPixelMode() != QzDoc::kModeRgb)
                continue;
            // Ownership passes from the general document pointer to the list, which keeps the file
            // open as a document for PaintList and UseSelected.
            document.release();
            files_.emplace_back(picture);
        }
    }
    // update only schedules a paint, so the list is drawn after the selection and the first row
    // below have been reset.
    listArea_->update();
    UpdateScrollBar();
    selected_ = 0;
    firstVisible_ = 0;
}

// The range is the number of rows that do not fit: 5 files with 3 visible rows give 0 to 2. The
// signals are blocked because a changed value would otherwise call ScrollTo while the list is
// being rebuilt.
void QzXFilterTemplateDialog::UpdateScrollBar() {
    const QSignalBlocker quiet(scrollBar_);
    const int range = std::max(0, Count() - visibleRows_);
    scrollBar_->setRange(0, range);
    scrollBar_->setPageStep(std::max(1, visibleRows_));
    scrollBar_->setSingleStep(1);
    scrollBar_->setValue(0);
    scrollBar_->setEnabled(range > 0);
}

void QzXFilterTemplateDialog::ScrollTo(int first) {
    first = std::clamp(first, 0, std::max(0, Count() - visibleRows_));
    if (first == firstVisible_) return;
    firstVisible_ = first;
    // When the bar itself caused the move its value already matches; for other callers it is moved
    // here, with signals blocked so that ScrollTo is not called again.
    if (scrollBar_->value() != first) {
        const QSignalBlocker quiet(scrollBar_);
        scrollBar_->setValue(first);
    }
    listArea_->update();
}

// The index is stored as given; UseSelected checks it against the list before using it.
void QzXFilterTemplateDialog::SetSelected(int index) {
    selected_ = index;
    listArea_->update();
}

QRect QzXFilterTemplateDialog::CellRect(int index) const {
    if (index < firstVisible_ || index > firstVisible_ + visibleRows_) return {};
    const int left = kAreaInset + kCellMargin;
    // Rows are counted from the first visible one, so a cell's place changes with scrolling and is
    // not to be kept between calls.
    const int top =
        kAreaInset + kCellMargin + (index - firstVisible_) * (kCellHeight + kCellMargin);
    return QRect(left, top, kCellWidth, kCellHeight);
}

void QzXFilterTemplateDialog::FitPicture(int width, int height) {
    const QRect box = photoArea_->rect().adjusted(kAreaInset, kAreaInset, -kAreaInset, -kAreaInset);
    if (width < 1 || height < 1 || box.isEmpty()) {
        drawing_ = box;
        scale_ = 1.0;
        return;
    }
    // The smaller ratio makes both sides fit. In a box of 320 by 240, a 1000 by 500 picture gets
    // min(0.32, 0.48) = 0.32, so it is drawn 320 by 160 with 40 pixels free above and below.
    // ToWindowPoint divides by the same scale to get back.
    scale_ = std::min(double(box.width()) / width, double(box.height()) / height);
    const int w = std::max(1, int(width * scale_));
    const int h = std::max(1, int(height * scale_));
    drawing_ = QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h);
    shown_ = QImage();
}

void QzXFilterTemplateDialog::InvalidatePhoto() {
    shown_ = QImage();
    photoArea_->update();
}

void QzXFilterTemplateDialog::UseSelected() {
    if (selected_ < 0 || selected_ >= Count() || !template_ || !photo_) return;
    QzXImageDocFile* file = files_[size_t(selected_)].get();
    QzSetCursor(kQzCursorBusy);
    // Its destructor puts the normal cursor back on each way out, the early returns included.
    struct CursorBack {
        ~CursorBack() { QzSetCursor(kQzCursorNormal); }
    } cursorBack;
    auto* picture = new QzXTmmImage;
    if (!picture) return;
    // The new picture takes its mode, size and palette from the file before the pixels are read
    // into it. If either step fails it is deleted and whatever was attached before remains.
    if (picture->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                        file->GetPalette()) != kQzOk ||
        file->ReadImage(picture, nullptr) != kQzOk) {
        delete picture;
        return;
    }
    const bool wasAttached = attached_;
    // On success the picture belongs to the template picture and is not deleted here; on failure
    // it is still ours.
    attached_ = template_->SetTemplate(picture) == kQzOk;
    if (!attached_) {
        delete picture;
        // The earlier template is still in place and still usable.
        attached_ = wasAttached;
        return;
    }
    // Made for the first template and used again for later ones; the destructor deletes it only if
    // the template picture does not hold it.
    if (!work_) work_ = new QzXTmmImage;
    if (!work_) return;
    template_->SetPreviewScale(kTemplatePreviewDivisor);
    template_->SetPhoto(photo_, work_, 0);
    // From here the preview shows the template picture instead of the photo, so the drawing
    // rectangle and the scale are worked out again from its size.
    FitPicture(template_->GetWidth(), template_->GetHeight());
    InvalidatePhoto();
    ok_->setEnabled(true);
}

// Cancelling changes nothing. A chosen folder is remembered for later dialogs as well as used at
// once, and the rescan resets the selection but leaves an attached template in place.
void QzXFilterTemplateDialog::Browse() {
    QzFolderPickerRequest request;
    request.startFolder = LastFolder();
    request.purpose = kQzPickDestination;
    if (!QzRunFolderPicker(request) || request.chosen.isEmpty()) return;
    SetLastFolder(request.chosen);
    folder_ = request.chosen;
    Scan();
}

void QzXFilterTemplateDialog::SetMode(int mode) {
    mode_ = std::clamp(mode, int(kZoomOut), int(kMove));
    // Checking a button from code does not emit idClicked, so SetMode is not entered again.
    if (QAbstractButton* button = modes_->button(mode_)) button->setChecked(true);
    RebuildModeIcons();
}

QAbstractButton* QzXFilterTemplateDialog::ModeButton(int mode) const {
    return modes_->button(mode);
}

void QzXFilterTemplateDialog::RebuildModeIcons() {
    for (int mode = kZoomOut; mode <= kMove; ++mode)
        if (QAbstractButton* button = modes_->button(mode))
            button->setIcon(ModeIcon(mode, mode == mode_, palette()));
}

void QzXFilterTemplateDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        RebuildModeIcons();
        listArea_->update();
    }
    QDialog::changeEvent(event);
}

void QzXFilterTemplateDialog::PaintPhoto(QPainter& painter) {
    QzXImage* shown = attached_ ? static_cast<QzXImage*>(template_) : photo_;
    if (!shown || drawing_.isEmpty()) return;
    // The preview is drawn once per change and kept: a large photo takes
    // long to reduce, and every paint of the dialog would do it again.
    if (shown_.size() != drawing_.size()) {
        shown_ = QImage(drawing_.size(), QImage::Format_RGB32);
        shown_.fill(palette().color(QPalette::Window));
        QPainter cache(&shown_);
        DrawPictureInto(cache, shown, QRect(QPoint(0, 0), drawing_.size()));
    }
    painter.drawImage(drawing_.topLeft(), shown_);
}

void QzXFilterTemplateDialog::PaintList(QPainter& painter) {
    if (files_.empty()) return;
    // Busy while the thumbnails load; then the cursor the mouse had, which
    // over the photo area is the mode's.
    const int cursorBefore = QzSetCursor(kQzCursorBusy);
    for (int i = firstVisible_; i < firstVisible_ + visibleRows_ && i < Count(); ++i) {
        QzXImageDocFile* file = files_[size_t(i)].get();
        const QRect cell = CellRect(i);
        // Thumbnails are loaded when their row is first painted, so opening a folder does not read
        // the pixels of every file. Without an image, DrawPictureInto draws nothing and only the
        // frame appears.
        if (!file->GetImage()) file->LoadImage(nullptr);
        DrawPictureInto(painter, file->GetImage(), cell);
        const QColor frame =
            palette().color(i == selected_ ? QPalette::Highlight : QPalette::Button);
        painter.setPen(QPen(frame, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen of 2 centred on this outline covers the two pixels just
        // outside the cell.
        painter.drawRect(QRectF(cell).adjusted(-1, -1, 1, 1));
    }
    QzSetCursor(cursorBefore);
}

// Turns a point of the photo area into one relative to the template's window. With drawing_ at (2,
// 2), a scale of 0.5 and a window at (40, 30), the point (102, 52) becomes (200, 100) and then
// (160, 70). It reads template_, so callers test attached_ first.
bool QzXFilterTemplateDialog::ToWindowPoint(QPoint point, QPoint* out) const {
    if (!drawing_.contains(point) || scale_ <= 0) return false;
    const QzRect& window = template_->GetWindow();
    *out = QPoint(int((point.x() - drawing_.left()) / scale_) - window.left,
                  int((point.y() - drawing_.top()) / scale_) - window.top);
    return true;
}

void QzXFilterTemplateDialog::PhotoPress(QPoint point) {
    QPoint at;
    if (!attached_ || !ToWindowPoint(point, &at)) return;
    if (mode_ == kZoomOut || mode_ == kZoomIn) {
        const double factor = mode_ == kZoomOut ? kZoomOutFactor : kZoomInFactor;
        if (template_->ZoomAt(QzPoint{int16_t(at.x()), int16_t(at.y())}, factor)) {
            InvalidatePhoto();
            photoArea_->repaint();
        }
    } else {
        dragging_ = true;
        dragPoint_ = at;
        // The grab keeps moves and the release coming to the area when the mouse leaves it;
        // PhotoRelease gives it back.
        photoArea_->grabMouse();
    }
}

void QzXFilterTemplateDialog::PhotoMove(QPoint point) {
    QPoint at;
    const bool inside = attached_ && ToWindowPoint(point, &at);
    if (dragging_) {
        QzSetCursor(kCursorMove);
        // Outside the preview the point is still followed, so a drag that
        // leaves the preview moves the photo as far as it can go.
        if (!inside) {
            at = QPoint(int((point.x() - drawing_.left()) / scale_) - template_->GetWindow().left,
                        int((point.y() - drawing_.top()) / scale_) - template_->GetWindow().top);
        }
        if (at != dragPoint_) {
            // The step is the old point minus the new one: dragging from x 100 to 110 passes -10.
            if (template_->MovePhoto(dragPoint_.x() - at.x(), dragPoint_.y() - at.y())) {
                InvalidatePhoto();
                // repaint draws at once instead of waiting for the event loop, so the photo keeps
                // up with the mouse. The cache has to be dropped first, or the old preview would
                // be drawn again.
                photoArea_->repaint();
            }
            // Moved on even when MovePhoto reports no change, so each step is measured from the
            // last mouse point.
            dragPoint_ = at;
        }
        return;
    }
    static const int kModeCursors[3] = {kCursorZoomOut, kCursorZoomIn, kCursorMove};
    QzSetCursor(inside && mode_ >= 0 ? kModeCursors[mode_] : kQzCursorNormal);
}

void QzXFilterTemplateDialog::PhotoRelease() {
    // A release without a drag, as after a zoom click, has no grab to give back.
    if (!dragging_) return;
    dragging_ = false;
    photoArea_->releaseMouse();
}

void QzXFilterTemplateDialog::ListPress(QPoint point, bool doubleClick) {
    for (int i = firstVisible_; i < firstVisible_ + visibleRows_ && i < Count(); ++i) {
        if (!CellRect(i).contains(point)) continue;
        // A double click uses the template only if its cell is already the selected one; otherwise
        // it just selects it. Presses in the margins between cells hit no rectangle and change
        // nothing.
        if (doubleClick && i == selected_) {
            UseSelected();
        } else {
            selected_ = i;
            listArea_->update();
        }
        return;
    }
}
