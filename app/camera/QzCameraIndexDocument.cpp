/*
 * Presents one camera location as a contact sheet and a details table. The document opens and
 * closes the catalog and updates its views after either step, while its own open flag decides
 * whether they get a real count. The table reads its columns from the program's configuration and
 * records removals there.
 */
#include "app/camera/QzCameraIndexDocument.h"

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzXVelmoraConfig.h"
#include "browser/index/QzXContactSheet.h"
#include "platform/ui/QzView.h"

namespace {

QzXVelmoraConfig* CameraIndexConfig() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetConfig() : nullptr;
}

}  // namespace

QzCameraIndexDocument::QzCameraIndexDocument() = default;

bool QzCameraIndexDocument::OpenLocation(const QString& location, int subFolders) {
    // The root travels down as an empty path, yet both "\" and "" give the title "\".
    const QString place = location == QLatin1String("\\") ? QString() : location;
    QzString text(place.toUtf8().constData());
    // A catalog of -1 counts as failure even when the opening succeeded.
    open_ = OpenLocation(&text, subFolders) && GetCatalog() != -1;
    SetTitle(location.isEmpty() ? QStringLiteral("\\") : location);
    UpdateAllViews();
    return open_;
}

void QzCameraIndexDocument::CloseCatalog() {
    // Cleared first, so a count requested during the base class's closing is already -1.
    open_ = false;
    VelmoraCameraContactSheetDocument::CloseCatalog();
    UpdateAllViews();
}

int QzCameraIndexDocument::GetCount() const {
    return open_ ? VelmoraCameraContactSheetDocument::GetCount() : -1;
}

void QzCameraIndexDocument::MakeTable(QWidget* clientArea) {
    QzMContactSheetView* sheet = nullptr;
    // With several sheets the last one wins; with none, SetViews receives null.
    for (QzView* view : GetViews())
        if (auto* found = dynamic_cast<QzXContactSheet*>(view)) sheet = found;
    auto* table = new QzCameraIndexTable;
    table->setParent(clientArea);
    table->hide();
    table->setEnabled(false);
    AddView(table);
    SetViews(sheet, table);
}

std::vector<int> QzCameraIndexTable::GetColumnTypes() const {
    const QzXVelmoraConfig* config = CameraIndexConfig();
    if (!config || !config->GetCameraColumns()) return {10, 3, 4, 2};
    const int* columns = config->GetCameraColumns();
    // A count of 3 copies columns[0] to columns[2].
    return std::vector<int>(columns, columns + config->GetCameraColumnCount());
}

void QzCameraIndexTable::OnColumnRemoved(int type) {
    if (QzXVelmoraConfig* config = CameraIndexConfig()) {
        config->RemoveCameraDetailsColumn(type);
        config->MarkChanged();
    }
}
