// The camera index window: the camera index document over the camera
// server's catalog of one camera location, shown as the camera's sheet of
// thumbnails or as its table of the "Camera Details" columns, both in the
// one index frame.
#pragma once

#include <QString>

#include "browser/camera/VelmoraCameraContactSheet.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"

class QWidget;
class QzXVelmoraCamera;

class QzCameraIndexDocument : public VelmoraCameraContactSheetDocument
{
public:
    QzCameraIndexDocument();

    // The camera comes through the application's services; kept for the
    // callers that hand it over.
    void SetCamera(QzXVelmoraCamera*) {}

    using VelmoraCameraContactSheetDocument::OpenLocation;
    // Shows the pictures at location ("\" or empty: the camera's root, or
    // all of them on a camera without folders); false when the camera gives
    // no catalog. The title names the location.
    bool OpenLocation(const QString& location, int subFolders);
    // Shows no pictures.
    void CloseCatalog() override;
    // -1 while no catalog is open.
    int GetCount() const;

    // Makes the table beside the sheet the frame was made with, hidden
    // until the table mode is chosen; both become the document's views.
    void MakeTable(QWidget* clientArea);

private:
    bool open_ = false;
};

// The camera index's sheet and table as the program shows them: the
// table's columns are the configuration's "Camera Details".
class QzCameraIndexSheet : public VelmoraCameraContactSheet
{
};

class QzCameraIndexTable : public VelmoraCameraContactSheetTable
{
public:
    std::vector<int> GetColumnTypes() const override;
    void OnColumnRemoved(int type) override;
};
