/*
 * Holds one server catalog at a time as a display order of picture keys with a selection, and
 * drives a thumbnail view and a table view from them. Loads, refreshes and reloads after changes
 * meet in LoadCatalog, which rebuilds the order, empties the selection and resets the views.
 * Server callbacks are posted to the application's thread and queued, to be applied later by
 * ApplyQueuedChanges. While m_busy is set the order is withheld from callers of GetDisplayOrder.
 * Work that walks keys holds a KeyUse, which puts off reloads until the last one ends.
 */
#include "browser/index/QzXContactSheetDocument.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "browser/QzBrowserText.h"
#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetSorter.h"
#include "browser/index/QzXFolderLoadProgress.h"
#include "core/base/QzPathName.h"
#include "framework/app/QzXApplication.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzCursor.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzStringIds.h"

namespace {

// FindByCatalog searches this list. The constructor enters the document and the destructor takes
// it out, so a posted change cannot reach a destroyed document.
std::vector<QzXContactSheetDocument*>& LiveIndexDocuments() {
    static std::vector<QzXContactSheetDocument*> documents;
    return documents;
}

QzXContactSheetDocument::Settings& IndexSettings() {
    static QzXContactSheetDocument::Settings settings;
    return settings;
}

// Stands in for the settings store while no handlers are set. Its values last as long as the
// process.
std::map<std::string, int>& ProcessIndexSettings() {
    static std::map<std::string, int> values;
    return values;
}

int g_nextIndexUntitled = 0;

QString IndexFormatted(unsigned id, const char* text) {
    QzString out;
    out.FormatResource(id, text);
    return QString::fromUtf8(out.GetText());
}

QString IndexFormatted(unsigned id, int number) {
    QzString out;
    out.FormatResource(id, number);
    return QString::fromUtf8(out.GetText());
}

// Hands a change to the UI thread; the document is looked up there, so a
// window closed meanwhile is simply not found.
void PostIndexChange(int catalog, int kind, int32_t key) {
    // Catalog, kind and key are captured by value, as the callback that supplied them has returned
    // by the time this runs.
    auto apply = [catalog, kind, key] {
        if (auto* document = QzXContactSheetDocument::FindByCatalog(catalog))
            document->QueueChange(kind, key);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to deliver the change, so it is
    // dropped.
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
}

}  // namespace

void QzXContactSheetDocument::ContactSheetModifiedCallback(int32_t key) {
    PostIndexChange(QzCSCatalogOfKey(key), kQueueModified, key);
}

void QzXContactSheetDocument::ContactSheetDeletedCallback(int32_t key) {
    PostIndexChange(QzCSCatalogOfKey(key), kQueueDeleted, key);
}

// An addition names no picture, so -1 is queued as its key. The catalog comes from the server's
// argument instead of being derived from a key.
void QzXContactSheetDocument::ContactSheetAddedCallback(QzString*, int catalog) {
    PostIndexChange(catalog, kQueueAdded, -1);
}

// Marks a stretch of work that holds the server's keys; when the last one
// ends, a Refresh asked meanwhile runs.
class QzXContactSheetDocument::KeyUse
{
public:
    // Uses may nest, since the count and not a flag decides when keys are free again: with two
    // open, ending the inner one goes from 2 to 1 and runs nothing.
    explicit KeyUse(QzXContactSheetDocument* document) : m_document(document) {
        ++m_document->m_keyUses;
    }
    ~KeyUse() {
        if (--m_document->m_keyUses == 0) m_document->RunDeferred();
    }
    KeyUse(const KeyUse&) = delete;
    KeyUse& operator=(const KeyUse&) = delete;

private:
    // Must outlive this object, because the destructor still counts down in it and may start a
    // Refresh.
    QzXContactSheetDocument* m_document;
};

// Read and write handlers are tested separately later on, so set both or neither. With one of them
// alone, values would be written to one store and read from the other.
void QzXContactSheetDocument::SetSettings(Settings settings) {
    IndexSettings() = std::move(settings);
}

int QzXContactSheetDocument::ReadSetting(const char* name, int fallback) {
    if (IndexSettings().read) return IndexSettings().read(name, fallback);
    const auto found = ProcessIndexSettings().find(name);
    return found == ProcessIndexSettings().end() ? fallback : found->second;
}

void QzXContactSheetDocument::WriteSetting(const char* name, int value) {
    if (IndexSettings().write)
        IndexSettings().write(name, value);
    else
        ProcessIndexSettings()[name] = value;
}

QzXContactSheetDocument::QzXContactSheetDocument() {
    LiveIndexDocuments().push_back(this);
    // The view and sort commands, each marked while its mode is on.
    struct ModeCommand {
        unsigned id;
        bool view;
        int mode;
    };
    static constexpr ModeCommand kModeCommands[] = {
        {kCmdIndexSmall, true, kViewSmall},    {kCmdIndexLarge, true, kViewLarge},
        {kCmdIndexTable, true, kViewTable},    {kCmdIndexSortName, false, kSortName},
        {kCmdIndexSortSize, false, kSortSize}, {kCmdIndexSortDate, false, kSortDate},
        {kCmdIndexSortType, false, kSortType},
    };
    for (const ModeCommand& command : kModeCommands) {
        // Capturing the loop reference by value copies the table entry, so each handler keeps its
        // own id, mode and view flag after the loop.
        AddCommand(command.id, [this, command] {
            if (command.view)
                SetViewMode(command.mode);
            else
                SetSortMode(command.mode);
        });
        AddUpdateCommandUI(command.id, [this, command](QzCmdUI* ui) {
            ui->Enable(true);
            // A command compares its mode with the view mode or the sort mode according to its
            // view flag, so one view command and one sort command can be marked at the same time.
            ui->SetRadio((command.view ? m_viewMode : m_sortMode) == command.mode);
        });
    }
    const auto selectionUI = [this](QzCmdUI* ui) { ui->Enable(!m_selection.empty()); };
    AddCommand(kCmdIndexSelectAll, [this] { SelectAll(); });
    AddUpdateCommandUI(kCmdIndexSelectAll, [this](QzCmdUI* ui) { ui->Enable(CanSelectAll()); });
    AddCommand(kCmdIndexSelectNone, [this] { ClearSelection(); });
    AddUpdateCommandUI(kCmdIndexSelectNone, selectionUI);
    AddCommand(kCmdIndexDelete, [this] { DeleteSelected(); });
    AddUpdateCommandUI(kCmdIndexDelete, selectionUI);
    AddCommand(kCmdIndexOpen, [this] { OpenSelected(); });
    AddUpdateCommandUI(kCmdIndexOpen, selectionUI);
    AddUpdateCommandUI(kCmdIndexSave, [](QzCmdUI* ui) { ui->Enable(false); });
    // The callbacks are static functions that find their document by catalog number. Setting them
    // again for a further document therefore installs the same three functions.
    QzCS_SetModifiedCallback(ContactSheetModifiedCallback);
    QzCS_SetDeletedCallback(ContactSheetDeletedCallback);
    QzCS_SetAddedCallback(ContactSheetAddedCallback);
}

QzXContactSheetDocument::~QzXContactSheetDocument() {
    auto& live = LiveIndexDocuments();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The document owns its catalog number and gives it back here. The value -1 means there is
    // none to give back.
    if (m_catalog != -1) QzCS_DoneWithCatalog(m_catalog);
}

QzXContactSheetDocument* QzXContactSheetDocument::FindByCatalog(int catalog) {
    // A document without a catalog holds -1, so searching for a negative number would match such a
    // document by mistake.
    if (catalog < 0) return nullptr;
    for (QzXContactSheetDocument* document : LiveIndexDocuments())
        if (document->m_catalog == catalog) return document;
    return nullptr;
}

// Numbers start at 0 and are kept to 16 bits: after 32767 comes -32768.
int QzXContactSheetDocument::NextUntitledNumber() {
    const int number = static_cast<int16_t>(g_nextIndexUntitled);
    g_nextIndexUntitled = static_cast<int16_t>(g_nextIndexUntitled + 1);
    return number;
}

// The views are not owned: the destructor leaves them alone. Either may be null, which is why
// calls to them are guarded by a test.
void QzXContactSheetDocument::SetViews(QzMContactSheetView* thumbnails,
                                       QzMContactSheetView* table) {
    m_thumbnails = thumbnails;
    m_table = table;
}

QzMContactSheetView* QzXContactSheetDocument::ShownView() const {
    return m_viewMode == kViewTable ? m_table : m_thumbnails;
}

// ---- catalogs ----

void QzXContactSheetDocument::LoadCatalog(int catalog) {
    if (m_keyUses > 0) {
        // Keys are in use below us: load once that work ends.
        m_refreshWaiting = true;
        return;
    }
    // Changes queued so far are covered by the full reload. Their keys may also no longer exist in
    // the new key list.
    m_queueKind = kQueueNone;
    m_queue.clear();
    m_busy = true;
    m_catalog = catalog;
    // Sorters hold values read from the previous key list and are addressed by position in it, so
    // none may survive a reload.
    for (auto& sorter : m_sorters) sorter.reset();
    m_catalogKeys = nullptr;
    m_count = 0;
    if (catalog != -1) {
        m_catalogKeys = QzCS_ImageKeys(catalog);
        // The count is forced to 0 when the server gives no key array or a negative number, so
        // later loops and the pointer range below stay valid.
        m_count = m_catalogKeys ? std::max(0, QzCS_NumberOfImages(catalog)) : 0;
    }
    // The picture count goes to the status bar's second pane while one of
    // the views is on screen.
    const QString status = IndexFormatted(QzCountTextId(kIdsIndexPictureCount, m_count), m_count);
    for (QzMContactSheetView* view : {m_thumbnails, m_table}) {
        if (!view || !view->IsShownView()) continue;
        view->ShowStatusText(status);
        if (QzXApplication* app = QzXApplication::Get()) app->SetStatusText(1, status);
        break;
    }
    // Starts from catalog order, which stays in place if Sort declines. With a null key array the
    // count is 0 and the range is empty.
    m_displayOrder.assign(m_catalogKeys, m_catalogKeys + m_count);
    if (m_sortMode != kSortCatalog) Sort();
    // The old selection is dropped without telling the views key by key, as both are reset just
    // below.
    m_selection.clear();
    m_selection.reserve(static_cast<size_t>(m_count));
    if (m_table) m_table->ResetForCatalog();
    if (m_thumbnails) m_thumbnails->ResetForCatalog();
    QzString identification;
    // Zero means success. Otherwise the earlier title stays, for instance the path that
    // OpenLocation stored.
    if (catalog != -1 && QzCS_CatalogIdentificationString(catalog, &identification) == 0)
        m_title = identification;
    const QString title = QString::fromUtf8(m_title.GetText());
    if (m_thumbnails) m_thumbnails->ShowTitle(title);
    if (m_table) m_table->ShowTitle(title);
    SetTitle(title);
    // The display order may be read again only now that order, selection and views agree.
    m_busy = false;
}

// Reorders m_displayOrder by the current mode. Sorters are made on first use and kept per mode
// until the next load, so going back to an earlier mode does not read the values again. If it
// returns early, the display order is left as it was.
void QzXContactSheetDocument::Sort() {
    if (m_catalog == -1 || m_count == 0 || m_sortMode < kSortName || m_sortMode > kSortType) return;
    // The modes from kSortName to kSortType fill the slots from 0 up; the range test above keeps
    // kSortCatalog from indexing the array.
    std::unique_ptr<QzXContactSheetSorter>& sorter = m_sorters[static_cast<size_t>(m_sortMode - 1)];
    if (!sorter) {
        sorter = QzXContactSheetSorter::Create(m_sortMode, m_catalog);
        // The sorter counts the catalog itself; a catalog that changed under
        // us since it was loaded is not sorted.
        if (!sorter || sorter->GetCount() != m_count || !sorter->Prepare(m_catalogKeys)) {
            sorter.reset();
            return;
        }
    }
    // The sorter returns positions in the catalog's array, not keys. With catalog keys 30, 10, 20
    // and the order 1, 2, 0, the display order becomes 10, 20, 30.
    const std::vector<int> order = sorter->Sort();
    for (size_t k = 0; k < order.size(); ++k)
        m_displayOrder[k] = m_catalogKeys[static_cast<size_t>(order[k])];
}

void QzXContactSheetDocument::CloseCatalog() {
    if (m_catalog != -1) QzCS_DoneWithCatalog(m_catalog);
    // Cleared before loading, so that FindByCatalog no longer matches the number just given back.
    m_catalog = -1;
    LoadCatalog(-1);
}

bool QzXContactSheetDocument::OpenLocation(QzString* location, int subFolders) {
    if (m_catalog != -1) {
        QzCS_DoneWithCatalog(m_catalog);
        m_catalog = -1;
    }
    // A trailing '/' is dropped, except from the root itself.
    QzString place(*location);
    // The length test protects the root: "/photos/" has 8 characters and keeps the first 7, while
    // "/" has length 1 and stays. One slash is dropped, not a run of them.
    if (place.GetLength() > 1 && place.GetText()[place.GetLength() - 1] == '/')
        place = QzString(
            std::string(place.GetText(), static_cast<size_t>(place.GetLength() - 1)).c_str());
    // A long read shows its progress and may be cancelled; the events it
    // lets through must not reach the catalog just given up.
    m_catalogKeys = nullptr;
    m_count = 0;
    m_displayOrder.clear();
    m_busy = true;
    int catalog = -1;
    {
        QzXFolderLoadProgress progress(QString::fromUtf8(place.GetText()));
        catalog = QzCS_CreateSpecificCatalogOnLocation(&place, &m_serverType, subFolders);
    }
    m_busy = false;
    IsConnectionLost();
    m_title = place;
    const int size = ReadSetting("ThumbNail Size", 0);
    // The stored numbers are those SetViewMode writes: 0 large, 1 small, 2 table. A value outside
    // these opens the table.
    SetViewMode(size == 0 ? kViewLarge : size == 1 ? kViewSmall : kViewTable);
    // The catalog is not loaded yet: the sort runs in LoadCatalog.
    m_catalog = -1;
    m_count = 0;
    SetSortMode(ReadSetting("ThumbNail Sort", kSortCatalog));
    LoadCatalog(catalog);
    return catalog != -1;
}

bool QzXContactSheetDocument::OpenCatalog(int argument) {
    if (m_catalog != -1) QzCS_DoneWithCatalog(m_catalog);
    m_catalog = -1;
    const int catalog = QzCS_CreateCatalog(argument, 0x1111);
    IsConnectionLost();
    LoadCatalog(catalog);
    return catalog != -1;
}

bool QzXContactSheetDocument::OpenSpecificCatalog() {
    if (m_catalog != -1) QzCS_DoneWithCatalog(m_catalog);
    m_catalog = -1;
    const int catalog = QzCS_CreateSpecificCatalog(17, &m_serverType);
    IsConnectionLost();
    LoadCatalog(catalog);
    return catalog != -1;
}

void QzXContactSheetDocument::AdoptCatalog(int catalog) {
    // Adopting the catalog already held must do nothing, because the next step would release the
    // very number being adopted.
    if (catalog == m_catalog) return;
    if (m_catalog != -1) QzCS_DoneWithCatalog(m_catalog);
    m_catalog = -1;
    LoadCatalog(catalog);
}

int QzXContactSheetDocument::IsConnectionLost() {
    return QzCS_IsConnectionToDataLost(&m_serverType);
}

// Has the server rebuild the catalog under the same number and loads it again. Returns 0 when
// refreshing is not allowed, and 1 when it ran or was put off until the last KeyUse ends.
int QzXContactSheetDocument::Refresh() {
    if (!m_refreshAllowed) return 0;
    if (m_keyUses > 0) {
        m_refreshWaiting = true;
        return 1;
    }
    m_busy = true;
    QzSetCursor(1);
    {
        // The rebuild frees the keys the document holds.
        m_catalogKeys = nullptr;
        m_count = 0;
        m_displayOrder.clear();
        QzXFolderLoadProgress progress(QString::fromUtf8(m_title.GetText()));
        QzCS_RefreshCatalog(m_catalog);
    }
    LoadCatalog(m_catalog);
    m_busy = false;
    QzSetCursor(0);
    return 1;
}

void QzXContactSheetDocument::RunDeferred() {
    if (!m_refreshWaiting) return;
    // Lowered before the call, so a KeyUse that ends while the Refresh is running does not start a
    // second one for the same request.
    m_refreshWaiting = false;
    Refresh();
}

int QzXContactSheetDocument::GenerateThumbnails(int background) {
    return QzCS_GenerateThumbnails(m_catalog, background);
}

void QzXContactSheetDocument::SleepCatalog() { QzCS_CatalogSleep(m_catalog); }

void QzXContactSheetDocument::WakeUpCatalog() { QzCS_CatalogWakeUp(m_catalog); }

void QzXContactSheetDocument::SetSortMode(int mode) {
    // Choosing the mode already on does not sort again, so pictures whose values changed keep
    // their places until another mode is chosen or the catalog is loaded.
    if (mode == m_sortMode) return;
    m_sortMode = mode;
    Sort();
    if (QzMContactSheetView* view = ShownView()) view->InvalidateAll();
    WriteSetting("ThumbNail Sort", mode);
}

void QzXContactSheetDocument::SetViewMode(int mode) {
    // A view change asked for from inside TakePlaceOf or SetDisplayOption is ignored, since the
    // swap is half done at that point.
    if (m_viewSwapRunning) return;
    m_viewSwapRunning = true;
    if (mode != m_viewMode) {
        // Automatic deletion is held off during the swap and then put back to its former state, so
        // a document that already had it off keeps it off.
        const bool autoDelete = GetAutoDelete();
        SetAutoDelete(false);
        if (mode == kViewTable) {
            if (m_table && m_thumbnails) m_table->TakePlaceOf(m_thumbnails);
        } else {
            // Going between small and large keeps the same view and changes just its display
            // option. A swap is needed when the table was showing.
            if (m_viewMode == kViewTable && m_table && m_thumbnails)
                m_thumbnails->TakePlaceOf(m_table);
            if (m_thumbnails) m_thumbnails->SetDisplayOption(mode);
        }
        // Set after the swap, so ShownView still names the old view while the new one takes its
        // place.
        m_viewMode = mode;
        SetAutoDelete(autoDelete);
        WriteSetting("ThumbNail Size", mode == kViewSmall ? 1 : mode == kViewLarge ? 0 : 2);
    }
    m_viewSwapRunning = false;
}

// ---- display order and selection ----

const int32_t* QzXContactSheetDocument::GetDisplayOrder() const {
    // Null tells callers that the keys are being replaced or that a queued change has not been
    // applied yet.
    return m_busy ? nullptr : m_displayOrder.data();
}

int32_t QzXContactSheetDocument::GetKeyAt(int position) const {
    if (position < 0 || position >= static_cast<int>(m_displayOrder.size())) return -1;
    return m_displayOrder[static_cast<size_t>(position)];
}

int QzXContactSheetDocument::FindKeyPosition(int32_t key) const {
    const auto found = std::find(m_displayOrder.begin(), m_displayOrder.end(), key);
    return found == m_displayOrder.end() ? -1 : static_cast<int>(found - m_displayOrder.begin());
}

int QzXContactSheetDocument::ClearSelection() {
    const int previous = GetSelectionCount();
    std::vector<int32_t> was;
    // The selection is emptied before the views are told, so a view that calls IsSelected while
    // redrawing a key already gets false.
    was.swap(m_selection);
    if (QzMContactSheetView* view = ShownView())
        for (int32_t key : was) view->ShowSelectionChange(key);
    return previous;
}

// Appends without looking for a duplicate; SelectKey is the entry that checks first. The selection
// keeps the order in which keys were added, and opening and deleting follow it.
void QzXContactSheetDocument::AddToSelection(int32_t key) {
    m_selection.push_back(key);
    if (QzMContactSheetView* view = ShownView()) view->ShowSelectionChange(key);
}

void QzXContactSheetDocument::SelectKey(int32_t key) {
    if (!IsSelected(key)) AddToSelection(key);
}

bool QzXContactSheetDocument::IsSelected(int32_t key) const {
    return std::find(m_selection.begin(), m_selection.end(), key) != m_selection.end();
}

void QzXContactSheetDocument::RemoveFromSelection(int32_t key) {
    const auto found = std::find(m_selection.begin(), m_selection.end(), key);
    if (found == m_selection.end()) return;
    m_selection.erase(found);
    if (QzMContactSheetView* view = ShownView()) view->ShowSelectionChange(key);
}

void QzXContactSheetDocument::SelectAll() {
    // While the display order is withheld, the catalog's own order serves, and with neither there
    // is nothing to select. The source decides the order of the selection, not which keys are in
    // it.
    const int32_t* source = GetDisplayOrder() ? GetDisplayOrder() : m_catalogKeys;
    if (!source) return;
    m_selection.clear();
    for (int i = 0; i < m_count; ++i) SelectKey(source[i]);
}

bool QzXContactSheetDocument::CanSelectAll() const {
    return m_count > 0 && GetSelectionCount() < m_count;
}

bool QzXContactSheetDocument::SelectionHasNoPicture() {
    // False for an empty selection too, so true means that something is selected and none of it is
    // a picture. A key without a document counts as no picture.
    if (m_selection.empty()) return false;
    // Movies and files that no kind reads are no pictures to work on.
    for (int32_t key : m_selection) {
        QzXDocumentFile* document = QzCS_ImageDocFile(key);
        if (document && (document->GetKind() & QzDoc::kMaskPictures)) return false;
    }
    return true;
}

// ---- changes ----

void QzXContactSheetDocument::QueueChange(int kind, int32_t key) {
    m_queueKind = kind;
    // A key is queued once however often it is reported, so ten additions leave a single -1.
    if (std::find(m_queue.begin(), m_queue.end(), key) == m_queue.end()) m_queue.push_back(key);
    // Withholds the display order until ApplyQueuedChanges has dealt with the change.
    m_busy = true;
}

void QzXContactSheetDocument::ApplyQueuedChanges() {
    if (m_queueKind == kQueueNone) return;
    if (m_keyUses > 0) return;  // the next idle pass after the work ends
    if (m_queueKind == kQueueModified)
        ApplyChangedKeys();
    else
        ReloadAfterChange();
    m_queue.clear();
    m_queueKind = kQueueNone;
}

void QzXContactSheetDocument::ApplyChangedKeys() {
    // Ended before the views redraw, as they would otherwise get a null display order.
    m_busy = false;
    const std::vector<int32_t> keys = m_queue;
    for (int32_t key : keys) {
        // The picture keeps its place until the next sort, which sees its
        // new values.
        const int32_t* end = m_catalogKeys ? m_catalogKeys + m_count : nullptr;
        const int32_t* at = m_catalogKeys ? std::find(m_catalogKeys, end, key) : nullptr;
        // Without a key array both pointers are null and therefore equal, so this one test covers
        // a missing array and a key that is not in the catalog.
        if (at != end)
            for (auto& sorter : m_sorters)
                if (sorter) sorter->Reread(static_cast<int>(at - m_catalogKeys));
        if (m_table) m_table->RedrawKey(key);
        if (m_thumbnails) m_thumbnails->RedrawKey(key);
    }
}

void QzXContactSheetDocument::ReloadAfterChange() { LoadCatalog(m_catalog); }

// ---- table texts ----

bool QzXContactSheetDocument::GetColumnText(int type, int32_t key, QzString* out) {
    *out = QzString("");
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    QzString format("");
    auto property = [&](int id) { return QzCS_ImageProperty(key, id, out, &format) == 0; };
    switch (type) {
    case 0: {
        if (!property(0)) return false;
        const QString text = QString::fromUtf8(out->GetText());
        // The test looks for the letters anywhere in the text, so ".tiff" matches as well. A text
        // with neither ending stays as the server gave it.
        if (text.contains(QStringLiteral(".TIF"), Qt::CaseInsensitive))
            out->LoadResourceString(kIdsPropTypeTiff);
        else if (text.contains(QStringLiteral(".JPG"), Qt::CaseInsensitive))
            out->LoadResourceString(kIdsPropTypeJpeg);
        return true;
    }
    case 1:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
    case 16:
        return property(type);
    case 2:
        format.LoadResourceString(kIdsIndexPixelSizeFormat);
        return property(2);
    case 3:
        format.LoadResourceString(kIdsIndexKilobytesFormat);
        return property(3);
    case 5: {
        if (!property(5)) return false;
        // Movies keep the server's date text, and so does a picture whose date the formatter
        // answers with an empty string.
        if (document && !document->IsMovie()) {
            const QString shown = QzFormatExifDateTime(out->GetText(), 0);
            if (!shown.isEmpty()) *out = QzString(shown.toUtf8().constData());
        }
        return true;
    }
    case 11:
    case 12:
        format.LoadResourceString(kIdsIndexNumberFormat);
        return property(type);
    case 13: {
        if (!document) return false;
        QzString path;
        document->GetFileName(&path);
        if (path.IsEmpty()) return false;
        *out = QzPathName(path).GetFolder(0);
        return true;
    }
    case 17: {
        uint8_t isProtected = 0;
        if (QzCS_ImageIsProtected(key, &isProtected) != 0) return false;
        out->LoadResourceString(isProtected ? kIdsIndexProtected : kIdsIndexNotProtected);
        return true;
    }
    default:
        return false;
    }
}

// ---- commands ----

QzXDocument* QzXContactSheetDocument::OpenImage(int32_t, QzXDocumentFile* document) {
    QzXApplication* app = QzXApplication::Get();
    if (!app) {
        delete document;
        return nullptr;
    }
    // The mask keeps the upper 16 bits of the kind: 0x00120034 would be passed as 0x00120000. The
    // cast gives null when the result is not a QzXDocument.
    return dynamic_cast<QzXDocument*>(
        app->OpenDocFile(document, document->GetKind() & 0xFFFF0000u));
}

void QzXContactSheetDocument::OpenSelected() {
    if (m_selection.empty()) return;
    // Keeps a reload from freeing the keys while events run during opening. It is declared first,
    // so it ends after the progress is gone.
    KeyUse use(this);
    // Opening pumps events (new windows, the progress): walk a copy, as the
    // selection may change meanwhile.
    const std::vector<int32_t> keys = m_selection;
    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, static_cast<int>(keys.size()));
    int opened = 0;
    int done = 0;
    for (int32_t key : keys) {
        progress.SetPos(done);
        QzXDocumentFile* document = QzCS_ImageDocFile(key);
        if (document) {
            QzString path;
            document->GetFileName(&path);
            std::error_code error;
            // The overload with an error code does not throw; a path that cannot be examined
            // counts as missing. The first missing file ends the whole run, leaving later keys
            // unopened.
            if (path.IsEmpty() || !std::filesystem::exists(path.GetText(), error)) {
                // The folder is named: a path here has no drive letter.
                const QzString folder = QzPathName(path).GetFolder(0);
                QzMessageBoxRequest request;
                request.text = IndexFormatted(kIdsIndexFileMissing, folder.GetText());
                request.icon = QMessageBox::Warning;
                QzMessageBox(request);
                return;
            }
            progress.SetText(
                IndexFormatted(kIdsIndexOpening, QzPathName(path).GetFileName().GetText())
                    .toUtf8()
                    .constData());
            // OpenImage may delete what it is given, so it gets a clone and not the object the
            // catalog hands out.
            if (QzXDocumentFile* clone = document->Clone())
                if (OpenImage(key, clone)) ++opened;
        }
        ++done;
        // A cancel lets the picture being opened open and stops there.
        if (done < static_cast<int>(keys.size()) && progress.IsCancelled()) {
            progress.Finish();
            QzMessageBoxRequest stopped;
            stopped.text = QzBrowserText(kIdsIndexOpenStopped).arg(opened).arg(keys.size());
            QzMessageBox(stopped);
            return;
        }
    }
    progress.Finish();
}

void QzXContactSheetDocument::DeleteSelected() {
    if (m_selection.empty()) return;
    QzMessageBoxRequest ask;
    ask.text =
        IndexFormatted(QzCountTextId(kIdsIndexDeleteAsk, GetSelectionCount()), GetSelectionCount());
    ask.icon = QMessageBox::Question;
    ask.buttons = QMessageBox::Yes | QMessageBox::No;
    if (QzMessageBox(ask) != QMessageBox::Yes) return;
    int deleted = 0;
    bool cancelled = false;
    // Walk a copy: deleting from the selection as we go must not skip the
    // key after each deleted one.
    const std::vector<int32_t> keys = m_selection;
    {
        KeyUse use(this);
        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, static_cast<int>(keys.size()));
        int done = 0;
        for (int32_t key : keys) {
            progress.SetPos(done);
            QzString name;
            if (QzCS_ImageFileName(key, &name) == 0)
                progress.SetText(
                    IndexFormatted(kIdsIndexDeleting, name.GetText()).toUtf8().constData());
            // Zero means deleted. A picture that could not be deleted stays selected during the
            // run and is not counted.
            if (QzCS_ImageDelete(key) == 0) {
                const auto found = std::find(m_selection.begin(), m_selection.end(), key);
                if (found != m_selection.end()) m_selection.erase(found);
                ++deleted;
            }
            ++done;
            if (done < static_cast<int>(keys.size()) && progress.IsCancelled()) {
                cancelled = true;
                break;
            }
        }
        progress.Finish();
        // Must be set inside this block: the KeyUse ending at the brace reads it and runs the
        // Refresh, unless an outer use is still open. With nothing deleted, the catalog and
        // selection stay as they are.
        if (deleted > 0) m_refreshWaiting = true;
    }
    // What was deleted before the cancel stays deleted; the user is told how
    // far it went.
    if (cancelled) {
        QzMessageBoxRequest stopped;
        stopped.text = QzBrowserText(kIdsIndexDeleteStopped).arg(deleted).arg(keys.size());
        QzMessageBox(stopped);
    }
}
