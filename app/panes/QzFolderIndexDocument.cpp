/*
 * Joins a folder's index to the program's configuration. The document's constructor installs a
 * reader and a writer for the view and sort modes, and OpenLocation checks the folder before
 * handing it to the inherited loading code. MakeTable adds the table to a document that already
 * has its sheet. The sheet and the table then react to the options broadcasts, and the table takes
 * its columns from the same configuration.
 */
#include "app/panes/QzFolderIndexDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzConfigValueNames.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/options/QzXOptionsPages.h"
#include "framework/drawing/QzCursor.h"
#include "platform/ui/QzChildFrame.h"
#include "resources/QzStringIds.h"

namespace {

// Looked up at each use instead of being kept; the result is null when there is no application
// object, so every caller tests it.
QzXVelmoraConfig* FolderIndexConfig() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetConfig() : nullptr;
}

}  // namespace

QzFolderIndexDocument::QzFolderIndexDocument() {
    QzString type;
    type.LoadResourceString(kIdsFolderServerType);
    SetServerType(type);
    // The view and sort modes live in the program's configuration, so that
    // the next start shows the folder the same way.
    Settings settings;
    // The fallback is returned both when there is no configuration and for a name other than these
    // two.
    settings.read = [](const char* name, int fallback) {
        const QzXVelmoraConfig* config = FolderIndexConfig();
        if (!config) return fallback;
        if (qstrcmp(name, qzconfig::kThumbnailSize) == 0) return config->thumbnailSize;
        if (qstrcmp(name, qzconfig::kThumbnailSort) == 0) return config->thumbnailSort;
        return fallback;
    };
    // An unknown name returns before MarkChanged, so only a value that was really stored marks the
    // configuration as changed.
    settings.write = [](const char* name, int value) {
        QzXVelmoraConfig* config = FolderIndexConfig();
        if (!config) return;
        if (qstrcmp(name, qzconfig::kThumbnailSize) == 0)
            config->thumbnailSize = value;
        else if (qstrcmp(name, qzconfig::kThumbnailSort) == 0)
            config->thumbnailSort = value;
        else
            return;
        config->MarkChanged();
    };
    SetSettings(std::move(settings));
}

// A path that is no folder returns false before anything is touched, leaving the earlier location
// and title in place.
bool QzFolderIndexDocument::OpenLocation(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    location_ = info.absoluteFilePath();
    // A large folder takes a while to list: the wait cursor says so.
    const int before = QzSetCursor(kQzCursorBusy);
    QzString place(location_.toUtf8().constData());
    // This is the inherited overload, made visible by the using declaration in the class; the
    // one-argument form would call itself.
    OpenLocation(&place, 0);
    QzSetCursor(before);
    SetTitle(QDir::toNativeSeparators(location_));
    return true;
}

// The sheet is searched for before the table is created, so it must already be among the views;
// otherwise SetViews gets a null sheet. The table becomes a Qt child of clientArea and is deleted
// with it.
void QzFolderIndexDocument::MakeTable(QWidget* clientArea) {
    QzMContactSheetView* sheet = nullptr;
    for (QzView* view : GetViews())
        if (auto* found = dynamic_cast<QzXContactSheet*>(view)) sheet = found;
    auto* table = new QzFolderIndexTable;
    table->setParent(clientArea);
    table->hide();
    table->setEnabled(false);
    AddView(table);
    SetViews(sheet, table);
}

// ---- the sheet ----

bool QzFolderIndexSheet::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                   intptr_t* result) {
    if (message == QzOptionsMessage::kDisplay) {
        // The captions may read differently now.
        InvalidateRect(nullptr);
        return true;
    }
    return VelmoraContactSheet::OnMessage(message, wParam, lParam, result);
}

// ---- the table ----

std::vector<int> QzFolderIndexTable::GetColumnTypes() const {
    // The fixed columns are used only when there is no list at all; a list whose count is 0 gives
    // no columns. The types are copied, so the result doesn't depend on the configuration's array
    // afterwards.
    const QzXVelmoraConfig* config = FolderIndexConfig();
    if (!config || !config->GetDiskColumns()) return {10, 3, 4, 2};
    const int* columns = config->GetDiskColumns();
    return std::vector<int>(columns, columns + config->GetDiskColumnCount());
}

void QzFolderIndexTable::OnColumnRemoved(int type) {
    if (QzXVelmoraConfig* config = FolderIndexConfig()) {
        config->RemoveDiskDetailsColumn(type);
        config->MarkChanged();
    }
}

bool QzFolderIndexTable::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                   intptr_t* result) {
    // Unlike the sheet's display message, this one still goes on to the base class after the
    // columns are rebuilt.
    if (message == QzOptionsMessage::kDetails) RebuildColumns();
    return QzXContactSheetTable::OnMessage(message, wParam, lParam, result);
}
