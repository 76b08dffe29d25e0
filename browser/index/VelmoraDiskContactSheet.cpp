/*
 * Paints the cells of the thumbnail sheet with name, date, number and sound marks, and answers
 * mouse, drop, tool tip and menu events for the sheet and for its table counterpart. A press on a
 * sound mark stores the file, the mark's rectangle and the key; the release plays the sound or
 * drops it, and painting reads the stored key to choose the icon. The table takes its column types
 * from a pair of functions shared by all tables, and both views hand drops and context menus to
 * the same helpers.
 */
#include "browser/index/VelmoraDiskContactSheet.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "browser/QzBrowserText.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzIndexContextMenu.h"
#include "browser/index/QzIndexDrop.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "core/base/QzString.h"
#include "framework/controls/QzPlainText.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/services/QzXSoundPlayer.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzDC.h"
#include "resources/QzStringIds.h"

namespace {

// The catalog's column kinds and property indexes the cells read.
constexpr int kCommentColumn = 9;
constexpr int kShotDateProperty = 22;
constexpr int kToolTipLimit = 255;

// A QRect's right() and bottom() name the last pixel inside, left + width - 1 and top + height -
// 1, so the painting code adds 1 where it needs the edge just past the cell.
QRect DiskSheetQRect(const QzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QString DocumentFileName(QzXDocumentFile* document) {
    QzString path;
    if (!document || !document->GetFileName(&path) || path.IsEmpty()) return QString();
    const QString full = QString::fromUtf8(path.GetText());
    // Without a slash lastIndexOf gives -1, and mid(0) then keeps the whole text; "/a/b.jpg" has
    // its last slash at 2 and gives "b.jpg".
    return full.mid(full.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

VelmoraDiskContactSheet::VelmoraDiskContactSheet() {
    setMouseTracking(true);
    // Qt sends drag and drop events only to widgets that accept drops; without this the drop
    // branches of event() would not run.
    setAcceptDrops(true);
}

VelmoraDiskContactSheetTable::VelmoraDiskContactSheetTable() { setAcceptDrops(true); }

bool VelmoraDiskContactSheetTable::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Qt's enter and move events both derive from QDropEvent, so one cast serves them. A leave
        // event does not, which is why DragLeave gets the widget alone.
        QzIndexDrop::DragOver(static_cast<QDropEvent*>(e), GetContactSheetDocument(), this);
        return true;
    case QEvent::DragLeave:
        QzIndexDrop::DragLeave(this);
        return true;
    case QEvent::Drop:
        QzIndexDrop::Drop(static_cast<QDropEvent*>(e), GetContactSheetDocument(), this);
        return true;
    default:
        return QzXContactSheetTable::event(e);
    }
}

VelmoraDiskContactSheet::~VelmoraDiskContactSheet() = default;

QString VelmoraDiskContactSheet::CaptionText(const QString& fileName, bool hasSound) {
    // The cut text is 16 characters again: "summer-holiday-01.jpg" becomes "summer-holida...". A
    // name with a sound stays whole here and is shortened by DrawCellContent, if at all, to the
    // width of its caption.
    if (fileName.size() > 16 && !hasSound) return fileName.left(13) + QStringLiteral("...");
    return fileName;
}

std::vector<QString> VelmoraDiskContactSheet::MarkTexts(int32_t key) const {
    std::vector<QString> marks;
    int number = 0;
    int direction = 0;
    if (QzCS_ImagePanoramaInfo(key, &number, &direction) == 0 && number > 0)
        marks.push_back(QString::number(number));
    // Reset so that a panorama number from the first query cannot pass for a sequence number. Both
    // queries answer 0 on success, and numbers of 0 or less give no mark.
    number = 0;
    if (QzCS_ImageSequenceInfo(key, &number) == 0 && number > 0)
        marks.push_back(QString::number(number));
    return marks;
}

QString VelmoraDiskContactSheet::ToolTipText(int32_t key) const {
    QzXContactSheetDocument* document = GetContactSheetDocument();
    QzString comment;
    if (!document || !document->GetColumnText(kCommentColumn, key, &comment)) return QString();
    // The limit counts QString characters after decoding, not UTF-8 bytes. An empty comment gives
    // an empty string, on which event() hides the tip.
    return QString::fromUtf8(comment.GetText()).left(kToolTipLimit);
}

// The mark fills the top right corner of the cell. A key without a document, sound or cell
// rectangle gives an empty rectangle, so callers test Width() > 0 before they use it.
QzRect VelmoraDiskContactSheet::SoundMarkRect(int32_t key) const {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    QzRect cell{};
    if (!document || !document->HasSound() || !GetKeyCellRect(key, &cell)) return QzRect{};
    return QzRect(int16_t(cell.right - kMarkSize), cell.top, cell.right,
                  int16_t(cell.top + kMarkSize));
}

bool VelmoraDiskContactSheet::DrawCellContent(int32_t key, const QzRect& cell,
                                              QzXDisplayContext* dc) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    // A file that no kind reads has no thumbnail to wait for: its cell says so.
    const bool unreadable = document && document->GetKind() == QzDoc::kKindUnreadable;
    // For an unreadable file the base class is not asked to draw, and the cell counts as drawn.
    // Otherwise its answer is kept and returned at the end, while the captions and marks below are
    // painted even when that answer is false.
    const bool drawn = unreadable || VelmoraContactSheet::DrawCellContent(key, cell, dc);
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return drawn;
    painter->save();
    painter->setPen(palette().color(QPalette::WindowText));
    // The cell is laid out for one line of the menu font above and below.
    painter->setFont(QApplication::font("QMenu"));
    const QRect box = DiskSheetQRect(cell);
    const bool hasSound = document && document->HasSound();
    // The picture sits in the middle of the cell with one caption line above
    // and below it; the captions keep to those lines so that neither the
    // name nor the date is written over the picture.
    const QzXContactSheetGridRect picture =
        m_grid.BoxIn({cell.left, cell.top, cell.right, cell.bottom});
    if (unreadable)
        DrawUnreadableMark(painter, QRect(picture.left, picture.top, picture.right - picture.left,
                                          picture.bottom - picture.top));
    const QString name = DocumentFileName(document);
    if (!name.isEmpty()) {
        // The caption ends one pixel row above the picture: with the cell's top at 0 and the
        // picture's at 18 it is 17 high. The maximum stops the height going negative when the
        // picture starts at the cell's top.
        const QRect caption(box.left() + 2, box.top(), box.width() - 4,
                            std::max(0, picture.top - 1 - box.top()));
        const QString text = painter->fontMetrics().elidedText(CaptionText(name, hasSound),
                                                               Qt::ElideRight, caption.width());
        painter->drawText(caption, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
    }
    const int dateTop = picture.bottom + 2;
    // The band reaches to the cell's bottom but is at least one text line high. In a cell 120 high
    // from 0, with the picture's bottom at 100, it starts at 102 and has 18 pixels; a font 20 high
    // makes it 20, past the cell's edge.
    const QRect dateBand(box.left() + 2, dateTop, box.width() - 4,
                         std::max(painter->fontMetrics().height(), box.bottom() + 1 - dateTop));
    QzString date;
    if (QzCS_ImageProperty(key, kShotDateProperty, &date, nullptr) == 0 && !date.IsEmpty()) {
        const QString text = painter->fontMetrics().elidedText(QString::fromUtf8(date.GetText()),
                                                               Qt::ElideRight, dateBand.width());
        painter->drawText(dateBand, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    // Series and panorama numbers stand at the bottom right, each with its
    // mark to its left; a movie's mark above them.
    const int margin = (box.width() - m_grid.BoxWidth()) / 2;
    int markTop = dateBand.top() + 1;
    for (const QString& number : MarkTexts(key)) {
        // The measured width places the number so that it ends at the margin, which is half the
        // room the picture box leaves in the cell's width. A cell 120 wide with a box of 100 has a
        // margin of 10.
        const int width = painter->fontMetrics().horizontalAdvance(number);
        painter->drawText(
            QRect(box.right() - width - margin, dateBand.top(), width, dateBand.height()),
            Qt::AlignBottom | Qt::TextSingleLine, number);
        style()
            ->standardIcon(QStyle::SP_FileDialogDetailedView)
            .paint(painter,
                   QRect(box.right() - width - margin - kMarkSize, markTop, kMarkSize, kMarkSize));
    }
    if (document && document->GetKind() == QzDoc::kKindQuickTime) {
        markTop -= 1;
        style()
            ->standardIcon(QStyle::SP_MediaPlay)
            .paint(painter, QRect(box.right() - margin - kMarkSize, markTop, kMarkSize, kMarkSize));
    }
    if (hasSound) {
        QzXSoundPlayer* player = GetSharedPlayer();
        // The player is shared, so its running state alone does not tell which cell's sound it
        // plays; playingKey_ does.
        const bool playing = key == playingKey_ && player && !player->IsDone();
        // box.right() + 1 is the cell's right edge, so the icon covers the same square that
        // SoundMarkRect gives and OnButtonDown tests.
        style()
            ->standardIcon(playing ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume)
            .paint(painter, QRect(box.right() - kMarkSize + 1, box.top(), kMarkSize, kMarkSize));
    }
    painter->restore();
    hdc->MarkDrawn(box);
    return drawn;
}

// Uses the font already set on the painter. The save and restore keep its own pen and brush from
// reaching the captions that DrawCellContent paints afterwards.
void VelmoraDiskContactSheet::DrawUnreadableMark(QPainter* painter, const QRect& box) {
    // The empty frame of a picture, crossed out, with the words across it.
    const QRect frame =
        box.adjusted(box.width() / 8, box.height() / 8, -box.width() / 8, -box.height() / 8);
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Mid), 1));
    painter->setBrush(palette().color(QPalette::Base));
    // With a pen one pixel wide drawRect covers one pixel more than the rectangle's width and
    // height, so it is made smaller by 1 to keep the outline inside the frame.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->drawLine(frame.topLeft(), frame.bottomRight());
    painter->drawLine(frame.topRight(), frame.bottomLeft());
    const QString words = QzBrowserText(kIdsUnreadableMark);
    const QRect text =
        painter->fontMetrics().boundingRect(frame, Qt::AlignCenter | Qt::TextWordWrap, words);
    // The order matters here: the filled patch covers the crossing lines where the words will
    // stand, and the words go on top. The bounds were measured with the same flags as the drawing,
    // so wrapped lines are covered too.
    painter->fillRect(text.adjusted(-3, -1, 3, 1), palette().color(QPalette::Base));
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(frame, Qt::AlignCenter | Qt::TextWordWrap, words);
    painter->restore();
}

int VelmoraDiskContactSheet::OnButtonDown(QPoint point, int message, int modifiers) {
    const int32_t key = KeyAt(point);
    if (key >= 0) {
        const QzRect mark = SoundMarkRect(key);
        if (mark.Width() > 0 && point.x() >= mark.left && point.x() < mark.right &&
            point.y() >= mark.top && point.y() < mark.bottom) {
            QzXSoundPlayer* player = GetSharedPlayer();
            // OnSoundStopped sets playingKey_ to -1, so a running sound is stopped before the new
            // key is stored.
            if (player && !player->IsDone()) StopSound();
            QzString sound;
            QzXDocumentFile* document = QzCS_ImageDocFile(key);
            // Nothing plays yet: the file name waits in pendingSound_ for OnButtonUp. If no name
            // is found nothing waits, and the release goes to the base class.
            if (document && document->GetSoundFileName(&sound)) {
                hotRect_ = mark;
                pendingSound_ = QString::fromUtf8(sound.GetText());
                playingKey_ = key;
            }
            // A click on the mark plays; it does not select.
            return 0;
        }
    }
    return VelmoraContactSheet::OnButtonDown(point, message, modifiers);
}

void VelmoraDiskContactSheet::OnButtonUp(QPoint point, int modifiers) {
    // A waiting sound means that the press landed on a sound mark; every other release belongs to
    // the base class.
    if (pendingSound_.isEmpty()) {
        VelmoraContactSheet::OnButtonUp(point, modifiers);
        return;
    }
    const QString sound = pendingSound_;
    // Cleared whether or not the release is inside the mark, so that the next ordinary release is
    // not taken for a sound click.
    pendingSound_.clear();
    const bool inside = point.x() >= hotRect_.left && point.x() < hotRect_.right &&
                        point.y() >= hotRect_.top && point.y() < hotRect_.bottom;
    if (!inside) {
        // Moving off the mark before the release cancels the click. The key goes too, or this cell
        // would show as playing when the shared player next runs.
        playingKey_ = -1;
        return;
    }
    // update() only schedules a paint, so the icon is chosen after PlaySound has been called.
    update(DiskSheetQRect(hotRect_));
    PlaySound(sound);
}

void VelmoraDiskContactSheet::OnSoundStopped() {
    QzRect mark{};
    // The rectangle is looked up while the key is still known, and the key is cleared before the
    // repaint, which then shows the mark as not playing. A cell without a rectangle needs no
    // repaint.
    if (playingKey_ >= 0) mark = SoundMarkRect(playingKey_);
    playingKey_ = -1;
    if (mark.Width() > 0) update(DiskSheetQRect(mark));
}

void VelmoraDiskContactSheet::OnRightButtonDown(QPoint point) {
    // A band being drawn ends before the menu opens.
    if (m_grid.BandActive()) VelmoraContactSheet::OnButtonUp(point, 0);
    // A point on no cell gives a negative key, and the menu call is made all the same.
    QzShowIndexContextMenu(this, GetContactSheetDocument(), KeyAt(point), point);
}

bool VelmoraDiskContactSheet::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                        intptr_t* result) {
    if (message == QzIndexMessage::kDisplayChanged) {
        InvalidateRect(nullptr);
        return true;
    }
    return VelmoraContactSheet::OnMessage(message, wParam, lParam, result);
}

bool VelmoraDiskContactSheet::event(QEvent* e) {
    // Files dropped on the sheet go into the folder it shows.
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        QzIndexDrop::DragOver(static_cast<QDropEvent*>(e), GetContactSheetDocument(), this);
        return true;
    }
    if (e->type() == QEvent::DragLeave) {
        QzIndexDrop::DragLeave(this);
        return true;
    }
    if (e->type() == QEvent::Drop) {
        QzIndexDrop::Drop(static_cast<QDropEvent*>(e), GetContactSheetDocument(), this);
        return true;
    }
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int32_t key = KeyAt(help->pos());
        const QString text = key >= 0 ? ToolTipText(key) : QString();
        // A point on no cell, or a cell without a comment, takes down a tip left from another
        // cell.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QzPlainToolTip(text), this);
        return true;
    }
    return VelmoraContactSheet::event(e);
}

namespace {

VelmoraDiskContactSheetTable::ColumnSettings& DiskColumnSettings() {
    // Created on first use, so settings may be stored even while other static objects are being
    // constructed. All tables share this one object.
    static VelmoraDiskContactSheetTable::ColumnSettings settings;
    return settings;
}

}  // namespace

void VelmoraDiskContactSheetTable::SetColumnSettings(ColumnSettings settings) {
    // Replaces both functions at once and rebuilds no table by itself.
    DiskColumnSettings() = std::move(settings);
}

std::vector<int> VelmoraDiskContactSheetTable::GetColumnTypes() const {
    const ColumnSettings& settings = DiskColumnSettings();
    // With no read function set the list of types is empty.
    return settings.read ? settings.read() : std::vector<int>{};
}

void VelmoraDiskContactSheetTable::OnColumnRemoved(int type) {
    const ColumnSettings& settings = DiskColumnSettings();
    if (settings.remove) settings.remove(type);
}

bool VelmoraDiskContactSheetTable::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                             intptr_t* result) {
    // The columns are rebuilt first and the message still goes on to the base class, which so
    // handles it with the new columns in place.
    if (message == QzIndexMessage::kDetailsChanged) RebuildColumns();
    return QzXContactSheetTable::OnMessage(message, wParam, lParam, result);
}

int32_t VelmoraDiskContactSheetTable::KeyAtPoint(QPoint point) const {
    QzXContactSheetDocument* document = GetContactSheetDocument();
    // Testing the row height also keeps the division below from dividing by zero.
    if (!document || document->IsBusy() || point.y() < GetHeaderHeight() || GetRowHeight() <= 0)
        return -1;
    // With a header of 20, rows of 18 and first row 5, y 60 gives 40 / 18 = 2, so position 7.
    // Below the last row the answer is -1.
    const int position = (point.y() - GetHeaderHeight()) / GetRowHeight() + GetFirstRow();
    return position < document->GetCount() ? document->GetKeyAt(position) : -1;
}

void VelmoraDiskContactSheetTable::OnRightButtonDown(QPoint point) {
    // A band being drawn ends before the menu opens.
    if (IsBandActive()) QzXContactSheetTable::OnButtonUp(point, 0);
    QzShowIndexContextMenu(this, GetContactSheetDocument(), KeyAtPoint(point), point);
}
