/*
 * Draws the camera index as thumbnails or as a table and turns clicks into selections, sound
 * playback, menus and drags. In the sheet the base class paints the cell first; caption, date and
 * marks are then laid over it. A press on a sound mark is held in pressedKey_ until the release,
 * which plays the clip; playingKey_ then names the picture whose mark shows as playing, until
 * OnSoundStopped clears it. Both views choose their menu through the same helpers and drag through
 * MakeCameraDrag and RunCameraDrag. The tables share one set of column settings, which stays empty
 * until the program installs it.
 */
#include "browser/camera/VelmoraCameraContactSheet.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <ctime>
#include <memory>

#include "browser/camera/CVelmoraCameraDataSource.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/services/QzXSoundPlayer.h"
#include "framework/text/QzLocaleFormats.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzContextMenu.h"
#include "platform/ui/QzDC.h"
#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"

namespace {

using CameraDocument = VelmoraCameraContactSheetDocument;

QRect CameraSheetQRect(const QzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

bool KeyHasSound(int32_t key) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    return document && document->HasSound();
}

bool AppReportsConnected() {
    const CameraDocument::Services& services = CameraDocument::GetServices();
    return services.isCameraConnected && services.isCameraConnected() != 0;
}

bool IsMovie(int32_t key) {
    QzString extension;
    return QzCS_ImageProperty(key, 20, &extension, nullptr) == 0 &&
           QString::fromUtf8(extension.GetText())
                   .compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0;
}

// The right and bottom edges lie outside. The width test makes the empty rectangle that
// SoundMarkRect answers for a silent picture contain no point.
bool Inside(const QzRect& r, QPoint p) {
    return r.Width() > 0 && p.x() >= r.left && p.x() < r.right && p.y() >= r.top &&
           p.y() < r.bottom;
}

// A right click on a picture selects it (an unselected one replaces the
// selection).
void SelectForMenu(QzXContactSheetDocument* document, int32_t key) {
    // A key that is already selected leaves the selection as it is, so the menu can act on several
    // pictures; so does a click beside the pictures (key below 0).
    if (!document || key < 0 || document->IsSelected(key)) return;
    document->ClearSelection();
    document->AddToSelection(key);
}

// The menu a right click on key offers once it has selected: what can be
// done with the selection, or the index's own commands beside the pictures.
int CameraMenuFor(QzXContactSheetDocument* document, int32_t key) {
    // Selecting comes before counting: with three pictures selected, a right click on a fourth
    // leaves one selected and gives the menu for one, while a click on one of the three gives the
    // menu for several.
    SelectForMenu(document, key);
    if (key < 0 || !document) return kMenuCameraContextNone;
    return document->GetSelectionCount() == 1 ? kMenuCameraContextOne : kMenuCameraContextSeveral;
}

void ShowMenu(QzView* view, QzXContactSheetDocument* document, int menu, QPoint point) {
    // The view first (it plays the sounds), then its document, then the
    // main window's routing for the program's own commands.
    QzChainedCmdTarget rest(document, QzWindowCmdTarget(view));
    QzChainedCmdTarget target(view, &rest);
    std::unique_ptr<QMenu> shown =
        QzLoadContextMenu(menu, &target, view, QStringLiteral("CameraMenu%1").arg(menu));
    if (shown) QzRunContextMenu(*shown, view->mapToGlobal(point));
}

}  // namespace

// ---- the sheet ----

VelmoraCameraContactSheet::VelmoraCameraContactSheet() {
    AddCommand(kCmdPlaySound, [this] { OnPlaySound(); });
    AddUpdateCommandUI(kCmdPlaySound, [this](QzCmdUI* ui) {
        QzXContactSheetDocument* document = GetContactSheetDocument();
        ui->Enable(document && document->GetSelectionCount() == 1 &&
                   KeyHasSound(document->GetSelection().front()));
    });
    // Camera pictures are printed once they are downloaded.
    AddUpdateCommandUI(kIdFilePrint, [](QzCmdUI* ui) { ui->Enable(false); });
}

VelmoraCameraContactSheet::~VelmoraCameraContactSheet() = default;

// With a sound clip, 16 characters become 13 plus three dots, 16 again; a caption of 15 stays
// whole.
QString VelmoraCameraContactSheet::CaptionText(const QString& caption, bool hasSound) {
    if (caption.size() >= 16 && hasSound) return caption.left(13) + QStringLiteral("...");
    return caption;
}

std::vector<QString> VelmoraCameraContactSheet::MarkTexts(int32_t key) const {
    std::vector<QString> marks;
    int number = 0;
    int direction = 0;
    if (QzCS_ImagePanoramaInfo(key, &number, &direction) == 0 && number > 0)
        marks.push_back(QString::number(number));
    // Cleared so that the panorama number cannot pass for a series number if the second query
    // leaves it untouched.
    number = 0;
    if (AppReportsConnected() && QzCS_ImageSequenceInfo(key, &number) == 0 && number > 0)
        marks.push_back(QString::number(number));
    return marks;
}

// A cell that ends at x 200 with its top at 40 gives the square from 184 to 200 across and 40 to
// 56 down. A key whose cell is not found gives the empty square too.
QzRect VelmoraCameraContactSheet::SoundMarkRect(int32_t key) const {
    QzRect cell{};
    if (!KeyHasSound(key) || !GetKeyCellRect(key, &cell)) return QzRect{};
    return QzRect(int16_t(cell.right - kMarkSize), cell.top, cell.right,
                  int16_t(cell.top + kMarkSize));
}

// playingKey_ alone is not enough: it can still name a clip that has run out, so the player is
// asked as well.
bool VelmoraCameraContactSheet::ShowsPlaying(int32_t key) const {
    QzXSoundPlayer* player = GetSharedPlayer();
    return key == playingKey_ && player && !player->IsDone();
}

// The base class's answer is passed on unchanged. Without a painter the caption, date and marks
// are skipped and that answer still stands.
bool VelmoraCameraContactSheet::DrawCellContent(int32_t key, const QzRect& cell,
                                                QzXDisplayContext* dc) {
    const bool drawn = VelmoraContactSheet::DrawCellContent(key, cell, dc);
    QzDC* hdc = dc->GetHDC();
    QPainter* painter = hdc ? hdc->GetPainter() : nullptr;
    if (!painter) return drawn;
    painter->save();
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setFont(font());
    const QRect box = CameraSheetQRect(cell);
    const bool hasSound = KeyHasSound(key);
    const int line = CaptionLineHeight();
    QString caption;
    CameraDocument::MakeCaption(key, &caption, false);
    const QRect captionRect(box.left() + 2, box.top(), box.width() - 4, line);
    painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(CaptionText(caption, hasSound),
                                                        Qt::ElideRight, captionRect.width()));
    // The cell holds the caption line, then the picture box, then the date band. With the top at
    // 100, a line of 14 and a box of 120, the band starts at 234.
    const int dateTop = box.top() + line + m_grid.BoxHeight();
    const QRect dateBand(box.left() + 2, dateTop, box.width() - 4, box.bottom() - dateTop);
    int32_t time = -1;
    // -1 stands for no date, whether the query left it there or returned it; the band then shows
    // no date text.
    if (QzCS_ImageCreationTime(key, &time) == 0 && time != -1) {
        const time_t seconds = time;
        struct tm parts {
        };
        // Broken down as UTC, so the date does not shift with the computer's time zone.
        gmtime_r(&seconds, &parts);
        painter->drawText(dateBand, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(QzFormatDateText(parts, kQzDateShort),
                                                            Qt::ElideRight, dateBand.width()));
    }
    // Half the space beside the picture box: a cell 140 wide with a box of 120 gives 10, and the
    // marks in the date band are moved in from the right edge by that much.
    const int margin = (box.width() - m_grid.BoxWidth()) / 2;
    int markTop = dateBand.top() + 1;
    for (const QString& number : MarkTexts(key)) {
        const int width = painter->fontMetrics().horizontalAdvance(number);
        painter->drawText(
            QRect(box.right() - width - margin, dateBand.top(), width, dateBand.height()),
            Qt::AlignBottom | Qt::TextSingleLine, number);
        style()
            ->standardIcon(QStyle::SP_FileDialogDetailedView)
            .paint(painter,
                   QRect(box.right() - width - margin - kMarkSize, markTop, kMarkSize, kMarkSize));
        ++markTop;
    }
    if (IsMovie(key))
        style()
            ->standardIcon(QStyle::SP_MediaPlay)
            .paint(painter, QRect(box.right() - margin - kMarkSize, markTop, kMarkSize, kMarkSize));
    // QRect::right() is the last column inside, one less than the cell's right, so the 1 added
    // back puts the icon on the square that SoundMarkRect answers and clicks are tested against.
    if (hasSound)
        style()
            ->standardIcon(ShowsPlaying(key) ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume)
            .paint(painter, QRect(box.right() - kMarkSize + 1, box.top(), kMarkSize, kMarkSize));
    painter->restore();
    hdc->MarkDrawn(box);
    return drawn;
}

int VelmoraCameraContactSheet::OnButtonDown(QPoint point, int message, int modifiers) {
    const int32_t key = KeyAt(point);
    if (key >= 0) {
        const QzRect mark = SoundMarkRect(key);
        // The base class is not called for a press on the mark. A clip still playing stops at the
        // press, whichever picture it belongs to.
        if (Inside(mark, point)) {
            QzXSoundPlayer* player = GetSharedPlayer();
            if (player && !player->IsDone()) StopSound();
            pressedMark_ = mark;
            pressedKey_ = key;
            // A press on the mark plays on release; the selection stays.
            return 0;
        }
    }
    return VelmoraContactSheet::OnButtonDown(point, message, modifiers);
}

void VelmoraCameraContactSheet::StartDragOut() {
    auto* document = dynamic_cast<CameraDocument*>(GetContactSheetDocument());
    VelmoraCameraDrag drag;
    if (!MakeCameraDrag(GetContactSheetDocument(), document ? document->GetLocation() : QString(),
                        true, &drag))
        return;
    RunCameraDrag(this, GetContactSheetDocument(), drag);
}

void VelmoraCameraContactSheet::OnButtonUp(QPoint point, int modifiers) {
    if (pressedKey_ < 0) {
        VelmoraContactSheet::OnButtonUp(point, modifiers);
        return;
    }
    const int32_t key = pressedKey_;
    const QzRect mark = pressedMark_;
    // Cleared before any return, so a release that plays nothing still ends the press and the next
    // one goes to the base class again.
    pressedKey_ = -1;
    pressedMark_ = QzRect{};
    // Letting go outside the mark cancels the click. The sound is asked for again because the
    // press and the release are separate events.
    if (!Inside(mark, point) || !KeyHasSound(key)) return;
    QzString sound;
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    if (!document || !document->GetSoundFileName(&sound) || sound.IsEmpty()) {
        playingKey_ = -1;
        return;
    }
    playingKey_ = key;
    update(CameraSheetQRect(mark));
    PlaySound(QString::fromUtf8(sound.GetText()));
}

void VelmoraCameraContactSheet::OnSoundStopped() {
    if (playingKey_ < 0) return;
    // The square has to be found while playingKey_ still names the picture. It is empty when the
    // picture has no cell, and nothing is repainted then.
    const QzRect mark = SoundMarkRect(playingKey_);
    playingKey_ = -1;
    if (mark.Width() > 0) update(CameraSheetQRect(mark));
}

void VelmoraCameraContactSheet::OnPlaySound() {
    QzXContactSheetDocument* document = GetContactSheetDocument();
    if (!document || document->GetSelectionCount() != 1) return;
    const int32_t key = document->GetSelection().front();
    QzXDocumentFile* file = QzCS_ImageDocFile(key);
    QzString sound;
    if (!file || !file->HasSound() || !file->GetSoundFileName(&sound)) return;
    playingKey_ = key;
    PlaySound(QString::fromUtf8(sound.GetText()));
}

int VelmoraCameraContactSheet::PrepareContextMenu(QPoint point) {
    const int menu = CameraMenuFor(GetContactSheetDocument(), KeyAt(point));
    InvalidateAll();
    return menu;
}

void VelmoraCameraContactSheet::OnRightButtonDown(QPoint point) {
    ShowMenu(this, GetContactSheetDocument(), PrepareContextMenu(point), point);
}

// ---- the table ----

namespace {

VelmoraCameraContactSheetTable::ColumnSettings& CameraColumnSettings() {
    static VelmoraCameraContactSheetTable::ColumnSettings settings;
    return settings;
}

}  // namespace

void VelmoraCameraContactSheetTable::SetColumnSettings(ColumnSettings settings) {
    CameraColumnSettings() = std::move(settings);
}

VelmoraCameraContactSheetTable::VelmoraCameraContactSheetTable() {
    AddUpdateCommandUI(kIdFilePrint, [](QzCmdUI* ui) { ui->Enable(false); });
}

std::vector<int> VelmoraCameraContactSheetTable::GetColumnTypes() const {
    const ColumnSettings& settings = CameraColumnSettings();
    return settings.read ? settings.read() : std::vector<int>{};
}

void VelmoraCameraContactSheetTable::OnColumnRemoved(int type) {
    const ColumnSettings& settings = CameraColumnSettings();
    if (settings.remove) settings.remove(type);
}

bool VelmoraCameraContactSheetTable::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                               intptr_t* result) {
    // The rebuild comes first, so the base class handles the message after the columns have
    // changed.
    if (message == QzIndexMessage::kDetailsChanged) RebuildColumns();
    return QzXContactSheetTable::OnMessage(message, wParam, lParam, result);
}

// The connection is tested for each row drawn, but CheckTableConnection reports a loss only at the
// first row that finds it; the following rows just answer true with nothing painted.
bool VelmoraCameraContactSheetTable::DrawRow(int32_t key, const QzRect& row,
                                             QzXDisplayContext* dc) {
    // A row would ask the camera again for every cell; once the loss is
    // reported the rows stay empty.
    if (CameraDocument::CheckTableConnection() == 0) return true;
    return QzXContactSheetTable::DrawRow(key, row, dc);
}

int32_t VelmoraCameraContactSheetTable::KeyAt(QPoint point) const {
    QzXContactSheetDocument* document = GetContactSheetDocument();
    // The height test also guards the division below. With a header of 20, rows of 18 and first
    // row 5, y 60 gives 5 + 40 / 18 = 7; a position past the last picture gives -1.
    if (!document || GetRowHeight() <= 0 || point.y() < GetHeaderHeight()) return -1;
    const int position = GetFirstRow() + (point.y() - GetHeaderHeight()) / GetRowHeight();
    return position < document->GetCount() ? document->GetKeyAt(position) : -1;
}

int VelmoraCameraContactSheetTable::PrepareContextMenu(QPoint point) {
    const int menu = CameraMenuFor(GetContactSheetDocument(), KeyAt(point));
    InvalidateAll();
    return menu;
}

void VelmoraCameraContactSheetTable::StartDragOut() {
    auto* document = dynamic_cast<CameraDocument*>(GetContactSheetDocument());
    VelmoraCameraDrag drag;
    // The table drags the pictures only, without their sound files.
    if (!MakeCameraDrag(GetContactSheetDocument(), document ? document->GetLocation() : QString(),
                        false, &drag))
        return;
    RunCameraDrag(this, GetContactSheetDocument(), drag);
}

void VelmoraCameraContactSheetTable::OnRightButtonDown(QPoint point) {
    ShowMenu(this, GetContactSheetDocument(), PrepareContextMenu(point), point);
}
