/*
 * Turns one catalog picture into a BMP file and hands that file to the desktop. Run does it in one
 * pass: it clones the document, reads the pixels into memory, picks a pixel mode and palette, lays
 * a colour-changing view over the pixels, writes the view out and sets the result. A step that
 * fails ends the run with false. Later steps work on the objects of earlier ones, so these live
 * until Run returns.
 */
#include "browser/commands/QzWallpaperCommand.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/index/QzCatalogSleep.h"
#include "core/convert/QzPaletteBuilders.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/shell/QzDesktopWallpaper.h"
#include "resources/QzStringIds.h"

namespace {

void ShowWallpaperMessage(unsigned id, const QString& value, QMessageBox::Icon icon) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.icon = icon;
    request.text = QzBrowserText(id).replace(QStringLiteral("%1"), value);
    QzMessageBox(request);
}

}  // namespace

QzWallpaperCommand::QzWallpaperCommand(QzXContactSheetDocument* document, SettingReader readSetting)
    : document_(document), readSetting_(std::move(readSetting)) {}

// The file name is a fixed string, so successive runs share one path.
QString QzWallpaperCommand::WallpaperPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QLatin1Char('/') + QzBrowserText(kIdsWallpaperFileName);
}

bool QzWallpaperCommand::Run(int32_t key) {
    const QzCatalogSleep asleep(document_);
    auto* shown = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
    // A key without a picture document gives null here and ends quietly, like a movie; only a
    // picture that fails to read is reported.
    if (!shown || shown->GetKind() == QzDoc::kKindQuickTime || shown->IsMovie()) return false;
    // A copy with a file object of its own to read through.
    std::unique_ptr<QzXImageDocFile> file(dynamic_cast<QzXImageDocFile*>(shown->Clone()));
    auto picture = std::make_unique<QzXTmmImage>();
    if (!file ||
        picture->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                        file->GetPalette()) != 0 ||
        file->ReadImage(picture.get(), nullptr) != 0) {
        QzString name;
        QzCS_ImageFileName(key, &name);
        ShowWallpaperMessage(kIdsPicturesNotRead, QString::fromUtf8(name.GetText()),
                             QMessageBox::Warning);
        return false;
    }

    // Calling an empty std::function would throw, so without a reader both settings fall back to
    // 0, which here keeps the picture's own mode and palette.
    const int colours = readSetting_ ? readSetting_("Wallpaper Color", 0) : 0;
    const int position = readSetting_ ? readSetting_("Wallpaper Position", 0) : 0;
    int mode = file->GetPixelMode();
    // Declared outside the branch because palette points to it afterwards; it must outlive the
    // writing below.
    std::unique_ptr<QzPalette> reduced;
    const QzPalette* palette = file->GetPalette();
    // 1 asks for a 256-colour palette made from this picture, any other nonzero value for the
    // standard one; either way the output becomes indexed.
    if (colours != 0) {
        const int status = colours == 1 ? CreateOptimalPalette(reduced, picture.get(), 256, 0)
                                        : CreateStandardPalette(reduced, 4);
        if (status != 0 || !reduced) return false;
        mode = QzDoc::kModeIndexed;
        palette = reduced.get();
    }
    QzXModeChangedImage view;
    if (view.Attach(picture.get(), mode, palette, 2) != 0) return false;

    const QString path = WallpaperPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::unique_ptr<QzXDocumentFile> created(QzXBMPImageDocFile::CreateQzXBMPImageDocFile());
    auto* bmp = static_cast<QzXImageDocFile*>(created.get());
    const QzXDiskFile target(path.toUtf8().constData());
    bmp->AttachFile(&target);
    // Image info and pixels both come from the view, not from file, so the BMP gets the reduced
    // colours.
    bmp->TakeImageInfo(&view);
    if (bmp->WriteImage(&view, nullptr) != 0) {
        ShowWallpaperMessage(kIdsPictureWriteFailed, path, QMessageBox::Warning);
        return false;
    }

    if (QzSetDesktopWallpaper(path, position) == QzWallpaperResult::kDone) return true;
    // The picture is written; say where, so it can be set by hand.
    ShowWallpaperMessage(kIdsWallpaperNoDesktopSetting, path, QMessageBox::Information);
    // False although the BMP is on disk: the answer is about the desktop setting alone.
    return false;
}
