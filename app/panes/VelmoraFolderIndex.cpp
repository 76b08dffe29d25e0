/*
 * Connects the browser's folder index classes to the program through callbacks, so those classes
 * can reach the configuration, the picture catalog and the application.
 * VelmoraMakeFolderIndexDocument installs the callbacks on its first call and then creates the
 * document. They look up the application or configuration each time they run and do nothing, or
 * return a default, when it is absent. VelmoraFillFromCatalog also serves the image callback,
 * copying one catalog entry into a picture window's display values.
 */
#include "app/panes/VelmoraFolderIndex.h"

#include <QString>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzConfigValueNames.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/properties/CVelPropDlg.h"
#include "app/properties/QzPropertyPageConstants.h"
#include "app/properties/QzVelPropertyPages.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "core/base/QzString.h"
#include "resources/QzStringIds.h"

namespace {

QzXVelmoraConfig* FolderIndexConfig() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetConfig() : nullptr;
}

QString FolderIndexText(const QzString& text) { return QString::fromUtf8(text.GetText()); }

// The folder table's columns when the program has no configuration.
std::vector<int> DefaultDiskColumns() { return {10, 3, 4, 2}; }

// The two data objects are declared before the sheet, so they outlive the pages that were given
// them. The comment is applied only when the sheet ends with OK; any other ending drops the edit.
void RunCatalogProperties(int32_t key) {
    QzVelPictureCatalog& catalog = QzVelPictureCatalog::Broker();
    CVelPropDlgGeneral general(key, 1, catalog);
    CVelPropDlgDetail detail(key, 1, catalog);
    QzVelPropertySheet sheet(QzXApplication::LoadText(kIdsPropertiesCaption));
    sheet.AddPage(new QzVelGeneralPage(general), QStringLiteral("General"));
    sheet.AddPage(new QzVelDetailPage(detail), QStringLiteral("Details"));
    if (sheet.DoModal() == QDialog::Accepted) general.ApplyComment();
}

// The callbacks are set through static functions and not per document, so one installation serves
// all documents; later calls return at once.
void InstallFolderIndexHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The view and sort modes live in the program's configuration, so that
    // the next start shows the folder the same way.
    QzXContactSheetDocument::Settings settings;
    // Names not listed here get the caller's fallback, as does every name while there is no
    // configuration.
    settings.read = [](const char* name, int fallback) {
        const QzXVelmoraConfig* config = FolderIndexConfig();
        if (!config) return fallback;
        if (qstrcmp(name, qzconfig::kThumbnailSize) == 0) return config->thumbnailSize;
        if (qstrcmp(name, qzconfig::kThumbnailSort) == 0) return config->thumbnailSort;
        if (qstrcmp(name, qzconfig::kIncludeSubFolders) == 0) return config->includeSubFolders;
        return fallback;
    };
    // Only the size and sort modes can be written; any other name returns before the configuration
    // is marked changed.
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
    QzXContactSheetDocument::SetSettings(std::move(settings));

    VelmoraDiskContactSheetTable::ColumnSettings columns;
    // Copies the configuration's column types, or gives the default four when it has no list.
    columns.read = [] {
        const QzXVelmoraConfig* config = FolderIndexConfig();
        if (!config || !config->GetDiskColumns()) return DefaultDiskColumns();
        const int* types = config->GetDiskColumns();
        return std::vector<int>(types, types + config->GetDiskColumnCount());
    };
    // The column is identified by its type, not by its position in the table.
    columns.remove = [](int type) {
        if (QzXVelmoraConfig* config = FolderIndexConfig()) {
            config->RemoveDiskDetailsColumn(type);
            config->MarkChanged();
        }
    };
    VelmoraDiskContactSheetTable::SetColumnSettings(std::move(columns));

    VelmoraDiskContactSheetDocument::ProgramHooks hooks;
    // An image document of another class is left alone, since only QzXVelmoraDocument has the
    // display values to fill.
    hooks.fillImage = [](QzXDocument* image, int32_t key) {
        if (auto* picture = dynamic_cast<QzXVelmoraDocument*>(image))
            VelmoraFillFromCatalog(picture->DisplayValues(), key, QzVelPictureCatalog::Broker());
    };
    hooks.playMovie = [](const QString& path) {
        if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get()) app->PlayMovie(path);
    };
    hooks.properties = RunCatalogProperties;
    hooks.slideShow = [](const QStringList& paths) {
        if (QzXVelmoraApplication* app = QzXVelmoraApplication::Get()) app->RunSlideShow(paths);
    };
    VelmoraDiskContactSheetDocument::SetProgramHooks(std::move(hooks));
}

}  // namespace

VelmoraDiskContactSheetDocument* VelmoraMakeFolderIndexDocument() {
    // The callbacks come first, so they are already in place when the document's constructor runs.
    InstallFolderIndexHooks();
    return new VelmoraDiskContactSheetDocument;
}

// Runs the data side of the two property pages without opening a dialog. Texts are copied only
// where the catalog has one, while the comment, the mode values and pictureMode are always
// overwritten.
void VelmoraFillFromCatalog(QzVelmoraDisplayValues& values, int32_t key,
                            QzVelPictureCatalog& catalog) {
    // The property pages read the same catalog values the window shows.
    CVelPropDlgGeneral general(key, 1, catalog);
    // OnInitDialog has to run before the getters are read below.
    general.OnInitDialog();
    CVelPropDlgDetail detail(key, 1, catalog);
    detail.OnInitDialog();
    const std::pair<const QzString&, QString*> texts[] = {
        {general.GetFileName(), &values.fileName},
        {general.GetFileSize(), &values.fileSize},
        {general.GetFileType(), &values.fileType},
        {general.GetColorText(), &values.colorText},
        {general.GetPictureSize(), &values.pictureSize},
        {general.GetModifiedTime(), &values.modifiedTime},
        {general.GetShotDate(), &values.shotDate},
        {general.GetFolder(), &values.folderText},
        {detail.GetCameraId(), &values.cameraId},
        {detail.GetMaker(), &values.maker},
        {detail.GetModel(), &values.model},
        {detail.GetExposure(), &values.exposure},
        {detail.GetFNumber(), &values.fNumber},
        {detail.GetIsoSpeed(), &values.isoSpeed},
        {detail.GetFocalLength(), &values.focalLength},
    };
    // An empty text leaves the value that was there before, so details already known about the
    // picture aren't wiped out by a gap in the catalog.
    for (const auto& [text, value] : texts)
        if (text.GetLength() > 0) *value = FolderIndexText(text);
    QzString comment;
    general.GetComment(comment);
    values.comment = FolderIndexText(comment);
    values.commentReadOnly = general.IsCommentReadOnly();
    uint8_t flash = 0, macro = 0;
    // The start value turns into -1 in the signed field below, which marks the quality as unknown
    // if the catalog call leaves it unset.
    uint16_t quality = uint16_t(-1);
    catalog.ImageModeInfo(key, &flash, &macro, &quality);
    values.quality = int16_t(quality);
    values.flash = flash;
    values.macro = macro;
    values.pictureMode = 0;
    int number = 0, direction = 0;
    // An answer counts only when the call returns 0 and the number is above 0; otherwise
    // pictureMode stays 0.
    if (catalog.ImageSequenceInfo(key, &number) == 0 && number > 0) {
        values.pictureMode = kQzPictureSequence;
        values.sequenceNumber = number;
    }
    // Cleared so that a sequence number found above can't pass for a panorama number.
    number = 0;
    if (catalog.ImagePanoramaInfo(key, &number, &direction) == 0 && number > 0) {
        // The panorama is asked for last and so wins: an entry with sequence number 3 and panorama
        // number 2 ends as a panorama with sequenceNumber 2.
        values.pictureMode = kQzPicturePanorama;
        values.panoramaDirection = direction;
        values.sequenceNumber = number;
    }
}
