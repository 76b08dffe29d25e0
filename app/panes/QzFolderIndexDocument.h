// The folder index window: the index document over the folder server's
// catalog of one folder, shown either as the program's sheet of thumbnails
// or as its table. Both views live in the one index frame; the view mode
// ("ThumbNail Size") decides which of them is shown, and the sort mode
// ("ThumbNail Sort") the order of both.
#pragma once

#include <QString>
#include <vector>

#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/index/QzXContactSheetTable.h"

class QWidget;

class QzFolderIndexDocument : public QzXContactSheetDocument
{
public:
    QzFolderIndexDocument();

    using QzXContactSheetDocument::OpenLocation;
    // Shows folder (with the wait cursor while its catalog is read); the
    // window's title is the folder's path. False when it is no folder.
    bool OpenLocation(const QString& folder);
    const QString& GetLocation() const { return location_; }

    // Makes the table beside the sheet that the frame was made with, hidden
    // until the table mode is chosen; both become the document's views.
    void MakeTable(QWidget* clientArea);

private:
    QString location_;
};

// The folder index's sheet: the program's cells; the view mode applied when
// shown, and drawn again when the display options change.
class QzFolderIndexSheet : public VelmoraContactSheet
{
public:
    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
};

// The folder index's table: the columns of the configuration's "Disk
// Details"; a column dragged away leaves that list, and the columns are
// built again when the details settings change.
class QzFolderIndexTable : public QzXContactSheetTable
{
public:
    std::vector<int> GetColumnTypes() const override;
    void OnColumnRemoved(int type) override;
    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
};
