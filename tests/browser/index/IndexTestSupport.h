// Index document tests: a recording stand-in for the two views, and the
// document over the real folder server (through the program's broker).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace IndexTest {

// Records what the document asks of a view.
class RecordingView : public QzMContactSheetView
{
public:
    void ResetForCatalog() override { ++resets; }
    void ShowSelectionChange(int32_t key) override { selectionChanges.push_back(key); }
    void RedrawKey(int32_t key) override { redrawn.push_back(key); }
    void InvalidateAll() override { ++invalidations; }
    bool IsShownView() const override { return shown; }
    // The cast is unchecked, so the other view must be a RecordingView too, and not null. Setting
    // one flag and clearing the other keeps a single view shown when the two views of an index
    // swap.
    void TakePlaceOf(QzMContactSheetView* other) override {
        shown = true;
        static_cast<RecordingView*>(other)->shown = false;
    }
    void SetDisplayOption(int mode) override { displayOption = mode; }
    void ShowStatusText(const QString& text) override { status = text.toStdString(); }
    void ShowTitle(const QString& text) override { title = text.toStdString(); }

    // Counts and key lists only grow, so a test that looks at one step clears them first or
    // reckons with earlier calls. The option and the two texts hold just the latest value.
    int resets = 0;
    int invalidations = 0;
    int displayOption = 0;
    bool shown = false;
    std::vector<int32_t> selectionChanges;
    std::vector<int32_t> redrawn;
    std::string status;
    std::string title;
};

// A folder index document with its two recording views.
class FolderIndex : public QzXContactSheetDocument
{
public:
    // The sheet is marked as shown before the document gets its views, while the table's flag
    // stays false; from then on TakePlaceOf moves the flag.
    FolderIndex() {
        QzString type;
        type.LoadResourceString(kIdsFolderServerType);
        SetServerType(type);
        sheet.shown = true;
        SetViews(&sheet, &table);
    }
    bool Open(const std::string& folder) {
        QzString location(folder.c_str());
        return OpenLocation(&location, 0);
    }
    // Returns a copy, which a later sort or reload leaves untouched. The document gives a null
    // order while queued changes wait; that becomes an empty vector, so Names is empty and
    // KeyNamed finds nothing until they are applied.
    std::vector<int32_t> Order() const {
        const int32_t* order = GetDisplayOrder();
        return order ? std::vector<int32_t>(order, order + GetCount()) : std::vector<int32_t>();
    }
    std::string NameOf(int32_t key) const {
        QzString name;
        QzCS_ImageFileName(key, &name);
        return name.GetText();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int32_t key : Order()) names.push_back(NameOf(key));
        return names;
    }
    // The catalog's own order.
    std::vector<std::string> CatalogNames() const {
        std::vector<std::string> names;
        const int32_t* keys = QzCS_ImageKeys(GetCatalog());
        // A null key array ends the loop at once and gives an empty list.
        for (int i = 0; keys && i < GetCount(); ++i) names.push_back(NameOf(keys[i]));
        return names;
    }
    // Compares case exactly, so Ab.jpg and aB.jpg have different keys; -1 means no displayed
    // picture has the name.
    int32_t KeyNamed(const std::string& name) const {
        for (int32_t key : Order())
            if (NameOf(key) == name) return key;
        return -1;
    }

    // Stands in for opening a picture window: it notes the path and returns no document. It owns
    // the file object passed in, so the path is copied out before the delete.
    QzXDocument* OpenImage(int32_t, QzXDocumentFile* document) override {
        QzString path;
        document->GetFileName(&path);
        opened.push_back(path.GetText());
        delete document;
        return nullptr;
    }

    RecordingView sheet;
    RecordingView table;
    std::vector<std::string> opened;
};

}  // namespace IndexTest
