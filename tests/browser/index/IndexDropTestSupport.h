// A folder index with both of its real views, for the tests that drop on
// them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "platform/broker/QzXCatalogServer.h"

namespace index_drop_test {

// An index document that holds both of its views as members and is attached to each of them, so
// document and views exist for the same span. Open loads a folder, and Names then reads the file
// names back through the display positions.
class DropIndex : public VelmoraDiskContactSheetDocument
{
public:
    VelmoraDiskContactSheet sheet;
    VelmoraDiskContactSheetTable table;

    DropIndex() {
        SetViews(&sheet, &table);
        sheet.AttachDocument(this);
        table.AttachDocument(this);
        sheet.resize(400, 300);
        table.resize(400, 300);
    }
    bool Open(const std::string& folder) {
        QzString location(folder.c_str());
        return OpenLocation(&location, 0);
    }
    // Sorted by byte value, so the display order doesn't matter: b.jpg, a.jpg, B.jpg comes back as
    // B.jpg, a.jpg, b.jpg.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int position = 0; position < GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(GetKeyAt(position), &name);
            names.push_back(name.GetText());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

protected:
    bool IncludeSubFolders() override { return false; }
};

}  // namespace index_drop_test
