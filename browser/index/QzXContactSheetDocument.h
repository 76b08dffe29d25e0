// The document of every index window: one catalog of the broker shown as a
// sheet of thumbnails or as a table. It owns nothing of the pictures; it keeps
// the display order of the catalog's keys, the sort mode, the selection, the
// view mode and a queue of catalog changes, and carries the commands that
// work on the selection.
//
// Keys the catalog server owns are never held across a pumped event loop:
// while an open or delete runs, Refresh and loads wait and run when it ends.
// Change callbacks may come from any thread; they reach the document queued,
// on the UI thread, and are applied at the sheet's next idle pass.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browser/index/QzIndexCommandIds.h"
#include "core/base/QzString.h"
#include "framework/documents/QzXDocument.h"
#include "resources/QzCommandIds.h"

class QzMContactSheetView;
class QzXDocumentFile;

class QzXContactSheetSorter;

class QzXContactSheetDocument : public QzXDocument
{
public:
    // View modes and sort modes, as kept in the configuration.
    static constexpr int kViewLarge = 1, kViewSmall = 2, kViewTable = 4;
    static constexpr int kSortCatalog = 0, kSortName = 1, kSortSize = 2, kSortDate = 3,
                         kSortType = 4;
    // The commands the document carries.
    static constexpr unsigned kCmdIndexSmall = QzIndexCmd::kViewSmall,
                              kCmdIndexLarge = QzIndexCmd::kViewLarge,
                              kCmdIndexTable = QzIndexCmd::kViewTable,
                              kCmdIndexSortName = QzIndexCmd::kSortName,
                              kCmdIndexSortSize = QzIndexCmd::kSortSize,
                              kCmdIndexSortDate = QzIndexCmd::kSortDate,
                              kCmdIndexSortType = QzIndexCmd::kSortType,
                              kCmdIndexDelete = QzIndexCmd::kDelete,
                              kCmdIndexSelectAll = QzIndexCmd::kSelectAll,
                              kCmdIndexSelectNone = QzIndexCmd::kSelectNone,
                              kCmdIndexOpen = kIdFileOpen, kCmdIndexSave = kIdFileSave;
    // Kinds of queued changes.
    static constexpr int kQueueNone = 0, kQueueModified = 1, kQueueDeleted = 2, kQueueAdded = 3;

    // The configuration values the document reads and writes ("ThumbNail
    // Size", "ThumbNail Sort"); the program's configuration object installs
    // these. Without them the values live in this process only.
    struct Settings {
        std::function<int(const char* name, int fallback)> read;
        std::function<void(const char* name, int value)> write;
    };
    static void SetSettings(Settings settings);

    QzXContactSheetDocument();
    ~QzXContactSheetDocument() override;

    // ---- views ----
    void SetViews(QzMContactSheetView* thumbnails, QzMContactSheetView* table);
    QzMContactSheetView* GetThumbnailView() const { return m_thumbnails; }
    QzMContactSheetView* GetTableView() const { return m_table; }

    // ---- catalogs ----
    virtual int ReservedQueryE() { return 0; }
    virtual void Sort();
    virtual void CloseCatalog();
    // Opens a catalog of the document's server on location; the view mode and
    // sort mode come from the configuration. True when a catalog was made.
    virtual bool OpenLocation(QzString* location, int subFolders);
    virtual bool OpenCatalog(int argument);
    virtual bool OpenSpecificCatalog();
    virtual void AdoptCatalog(int catalog);
    virtual bool ReservedQueryF(int) { return false; }
    virtual int IsConnectionLost();
    // Opens document in an image window; the new image document or null.
    virtual QzXDocument* OpenImage(int32_t key, QzXDocumentFile* document);
    virtual void OpenSelected();
    // Asks the server to rebuild the catalog and loads it again; 0 while
    // refresh is not allowed. Waits while an open or delete runs.
    virtual int Refresh();
    virtual void SetViewMode(int mode);
    virtual int GenerateThumbnails(int background);
    virtual bool SelectionHasNoPicture();
    bool HasSelection() const { return !m_selection.empty(); }

    void LoadCatalog(int catalog);
    void SetSortMode(int mode);
    int GetSortMode() const { return m_sortMode; }
    int GetViewMode() const { return m_viewMode; }
    int GetCatalog() const { return m_catalog; }
    int GetCount() const { return m_count; }
    bool IsBusy() const { return m_busy; }
    const QzString& GetTitleText() const { return m_title; }
    const QzString& GetServerType() const { return m_serverType; }
    void SetServerType(const QzString& type) { m_serverType = type; }
    void SetRefreshAllowed(bool allowed) { m_refreshAllowed = allowed; }

    // ---- display order ----
    // Null while busy; the views draw only through it.
    const int32_t* GetDisplayOrder() const;
    int32_t GetKeyAt(int position) const;
    int FindKeyPosition(int32_t key) const;

    // ---- selection ----
    int GetSelectionCount() const { return static_cast<int>(m_selection.size()); }
    const std::vector<int32_t>& GetSelection() const { return m_selection; }
    int ClearSelection();
    void AddToSelection(int32_t key);
    void SelectKey(int32_t key);
    bool IsSelected(int32_t key) const;
    void RemoveFromSelection(int32_t key);
    void SelectAll();
    bool CanSelectAll() const;

    void SleepCatalog();
    void WakeUpCatalog();

    // The text of one table cell; false when the catalog has none.
    bool GetColumnText(int type, int32_t key, QzString* out);

    // ---- changes ----
    // Queues a change of the catalog (the callbacks' work, on the UI thread).
    void QueueChange(int kind, int32_t key);
    int GetQueueKind() const { return m_queueKind; }
    const std::vector<int32_t>& GetQueue() const { return m_queue; }
    // Applies the queue: the sheet calls it at its idle pass.
    void ApplyQueuedChanges();
    void ApplyChangedKeys();
    void ReloadAfterChange();

    // ---- commands ----
    // Asks, then deletes the selected pictures and refreshes when any went.
    void DeleteSelected();

    // The change callbacks given to the broker: any thread; the change is
    // queued on the document of the key's catalog, when one is live, on the
    // UI thread.
    static void ContactSheetModifiedCallback(int32_t key);
    static void ContactSheetDeletedCallback(int32_t key);
    static void ContactSheetAddedCallback(QzString* path, int catalog);

    // The live document showing catalog, or null.
    static QzXContactSheetDocument* FindByCatalog(int catalog);

    int NextUntitledNumber() override;
    QString GetUntitledBaseName() override { return QStringLiteral("ContactSheet"); }
    int LoadDocument() override { return 1; }
    int InitNewDocument() override { return 1; }

protected:
    // The view that is shown: the table in table mode, else the sheet.
    QzMContactSheetView* ShownView() const;
    static int ReadSetting(const char* name, int fallback);
    // Replaces the title text (what the index shows in place of a folder).
    void SetTitleText(const QzString& title) { m_title = title; }
    static void WriteSetting(const char* name, int value);

private:
    // Runs work with keys held; Refresh and loads asked meanwhile wait.
    class KeyUse;
    void RunDeferred();

    QzMContactSheetView* m_thumbnails = nullptr;
    QzMContactSheetView* m_table = nullptr;
    int m_catalog = -1;
    QzString m_title;
    int m_count = 0;
    int m_viewMode = 0;
    int m_sortMode = 0;
    const int32_t* m_catalogKeys = nullptr;
    std::vector<int32_t> m_displayOrder;
    std::vector<int32_t> m_selection;
    std::vector<int32_t> m_queue;
    bool m_busy = false;
    QzString m_serverType;
    int m_queueKind = kQueueNone;
    bool m_refreshAllowed = true;
    bool m_viewSwapRunning = false;
    int m_keyUses = 0;
    bool m_refreshWaiting = false;
    // Each sort mode's values, read through the broker once per catalog load
    // (reading them is what costs: one file header per picture for dates);
    // a modified picture's values are read again.
    std::array<std::unique_ptr<QzXContactSheetSorter>, 4> m_sorters;
};
