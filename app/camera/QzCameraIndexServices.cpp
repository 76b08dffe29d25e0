/*
 * Routes what the camera index asks for to the running application, its configuration or the
 * camera catalog, and copies a camera picture's catalog values into an image document or a
 * property sheet. The callbacks are handed over as one set; the configuration is looked up afresh
 * at each call. Opening a picture joins both halves: the application opens the path, then the
 * resulting image document is filled from the catalog by key. The set holds the application
 * pointer, so it has to be withdrawn before the application goes away.
 */
#include "app/camera/QzCameraIndexServices.h"

#include <QString>
#include <cstring>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzConfigValueNames.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/properties/CVelPropDlg.h"
#include "app/properties/QzVelPropertyPages.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

QzXVelmoraConfig* Config() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    return app ? app->GetConfig() : nullptr;
}

// Answer 0 is success. A failed read and an empty value both return an empty text, so a caller
// that must tell them apart passes answer.
QString Property(int32_t key, int property, int* answer = nullptr) {
    QzString text;
    const int result = QzCS_ImageProperty(key, property, &text, nullptr);
    if (answer) *answer = result;
    return result == 0 ? QString::fromUtf8(text.GetText()) : QString();
}

}  // namespace

void QzInstallCameraIndexServices(QzXVelmoraApplication* app) {
    VelmoraCameraContactSheetDocument::Services services;
    services.camera = [app] { return app->GetCamera(); };
    services.isCameraConnected = [app] { return app->IsCameraConnected(); };
    services.setCameraConnected = [app](int flag) { app->SetCameraConnected(flag); };
    services.reportCameraError = [app](int code) { return app->ReportCameraError(code); };
    services.chooseDestinationFolder = [app](QString* folder) {
        return app->ChooseDestinationFolder(folder);
    };
    services.cameraFolderNumber = [app] { return app->GetCameraFolderNumber(); };
    services.temporaryFolder = [] { return GetProgramTempFolder(); };
    services.readNumber = [](const char* name, int fallback) {
        const QzXVelmoraConfig* config = Config();
        if (!config) return fallback;
        // The names are compared by content: these constants have internal linkage, so another
        // source file's copy may have a different address. An unlisted name gets the fallback.
        if (std::strcmp(name, qzconfig::kNameSetting) == 0) return config->nameSetting;
        if (std::strcmp(name, qzconfig::kThumbnailDisplay) == 0) return config->thumbnailDisplay;
        return fallback;
    };
    services.writeNumber = [](const char* name, int value) {
        QzXVelmoraConfig* config = Config();
        if (!config) return;
        if (std::strcmp(name, qzconfig::kNameSetting) == 0)
            config->nameSetting = value;
        else if (std::strcmp(name, qzconfig::kThumbnailDisplay) == 0)
            config->thumbnailDisplay = value;
        else
            return;
        // Reached only after one of the two fields was assigned; without the mark, Save would skip
        // them.
        config->MarkChanged();
    };
    // The name is ignored: whatever text is asked for, the answer is the download folder.
    services.readText = [](const char*) {
        const QzXVelmoraConfig* config = Config();
        return config ? QString::fromUtf8(config->GetDownloadFolder().GetText()) : QString();
    };
    services.writeText = [](const char*, const QString& value) {
        QzXVelmoraConfig* config = Config();
        if (!config) return;
        config->SetDownloadFolder(QzString(value.toUtf8().constData()));
        config->MarkChanged();
    };
    services.openPicture = [app](const QString& path, int32_t key) -> QzXDocument* {
        // The cast gives null when nothing was opened or the document is of another type; the
        // catalog values are then not read and null is returned.
        auto* document = dynamic_cast<QzXVelmoraDocument*>(app->OpenPath(path));
        if (document) QzFillCameraImageInfo(document, key);
        return document;
    };
    services.playMovie = [app](const QString& path) { app->PlayMovie(path); };
    services.properties = QzRunCameraProperties;
    VelmoraCameraContactSheetDocument::SetServices(std::move(services));
}

void QzRemoveCameraIndexServices() { VelmoraCameraContactSheetDocument::SetServices({}); }

void QzFillCameraImageInfo(QzXVelmoraDocument* document, int32_t key) {
    if (!document) return;
    QzVelmoraDisplayValues& values = document->DisplayValues();
    values.diskPicture = 0;
    int answer = 0;
    // A property that cannot be read leaves its field as it was, while an empty text read
    // successfully replaces it.
    auto set = [&](QString* field, int property) {
        const QString text = Property(key, property, &answer);
        if (answer == 0) *field = text;
    };
    set(&values.fileName, 10);
    set(&values.fileSize, 3);
    set(&values.fileType, 0);
    set(&values.colorText, 1);
    set(&values.pictureSize, 2);
    set(&values.modifiedTime, 4);
    set(&values.shotDate, 5);
    set(&values.exposure, 0x16829A);
    set(&values.fNumber, 0x16829D);
    set(&values.isoSpeed, 0x168827);
    set(&values.focalLength, 0x16920A);
    uint8_t flash = 0, macro = 0;
    uint16_t quality = 0;
    if (QzCS_ImageModeInfo(key, &flash, &macro, &quality) == 0) {
        values.flash = flash;
        values.macro = macro;
        values.quality = quality;
    }
    int number = 0;
    if (QzCS_ImageSequenceInfo(key, &number) == 0 && number > 0) {
        values.pictureMode = 2;
        values.sequenceNumber = number;
    }
    // Asked after the sequence, so a panorama wins: sequence number 4 followed by panorama number
    // 2 ends as mode 3 with sequenceNumber 2.
    int direction = 0;
    if (QzCS_ImagePanoramaInfo(key, &number, &direction) == 0 && number > 0) {
        values.pictureMode = 3;
        values.panoramaDirection = direction;
        values.sequenceNumber = number;
    }
    // Unlike the fields filled through set, the comment becomes empty when its read fails.
    values.comment = Property(key, 9);
    // Camera pictures carry no comment of their own to edit.
    values.commentReadOnly = 1;
    uint8_t isProtected = 0;
    if (QzCS_ImageIsProtected(key, &isProtected) == 0) values.protectedFlag = isProtected;
}

void QzRunCameraProperties(int32_t key) {
    QzVelPictureCatalog& catalog = QzVelPictureCatalog::Broker();
    CVelPropDlgGeneral general(key, 0, catalog);
    CVelPropDlgDetail detail(key, 0, catalog);
    QzVelPropertySheet sheet(QzXApplication::LoadText(kIdsPropertiesCaption));
    sheet.AddPage(new QzVelGeneralPage(general), QStringLiteral("General"));
    sheet.AddPage(new QzVelDetailPage(detail), QStringLiteral("Details"));
    // Closing the sheet in another way than OK skips this call. detail is declared before the
    // sheet and so still exists here.
    if (sheet.DoModal() == QDialog::Accepted) detail.ApplyProtection();
}
