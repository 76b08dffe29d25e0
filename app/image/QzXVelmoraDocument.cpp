#include "app/image/QzXVelmoraDocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "app/properties/CVelPropertiesDlgDetail.h"
#include "app/properties/CVelPropertiesDlgGeneral.h"
#include "app/properties/QzVelPropertyPages.h"
#include "framework/app/QzXApplication.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "resources/QzStringIds.h"

namespace {

// A printf-style resource text with its numbers put in.
QString FormatNumbers(unsigned id, std::initializer_list<long> numbers) {
    QString format = QzXApplication::LoadText(id);
    QString out;
    auto next = numbers.begin();
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == 'd' || format[i + 1] == 'u') && next != numbers.end()) {
            out += QString::number(*next++);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

QzString VelmoraDocText(const QString& text) { return QzString(text.toUtf8().constData()); }

}  // namespace

QzXVelmoraDocument::QzXVelmoraDocument() {
    AddCommand(kIdProperties, [this] { OnProperties(); });
}

void QzXVelmoraDocument::OnProperties() {
    const QzVelmoraDisplayValues& v = values_;
    CVelPropertiesDlgGeneral general(v.diskPicture);
    general.SetThumbnail(GetBaseImage());
    general.SetFileName(VelmoraDocText(v.fileName));
    general.SetFileSize(VelmoraDocText(v.fileSize));
    general.SetFileType(VelmoraDocText(v.fileType));
    general.SetColorText(VelmoraDocText(v.colorText));
    general.SetPictureSize(VelmoraDocText(v.pictureSize));
    general.SetModifiedTime(VelmoraDocText(v.modifiedTime));
    general.SetShotDate(VelmoraDocText(v.shotDate));
    general.SetComment(VelmoraDocText(v.comment));
    general.SetCommentReadOnly(v.commentReadOnly);
    general.SetFolder(VelmoraDocText(v.folderText));
    CVelPropertiesDlgDetail detail(v.diskPicture);
    detail.SetQuality(v.quality);
    detail.SetFlash(v.flash);
    detail.SetMacro(v.macro);
    detail.SetPictureMode(v.pictureMode);
    detail.SetPanoramaDirection(v.panoramaDirection);
    detail.SetSequenceNumber(v.sequenceNumber);
    detail.SetCameraId(VelmoraDocText(v.cameraId));
    detail.SetMaker(VelmoraDocText(v.maker));
    detail.SetModel(VelmoraDocText(v.model));
    detail.SetProtected(v.protectedFlag);
    detail.SetExposure(VelmoraDocText(v.exposure));
    detail.SetFNumber(VelmoraDocText(v.fNumber));
    detail.SetIsoSpeed(VelmoraDocText(v.isoSpeed));
    detail.SetFocalLength(VelmoraDocText(v.focalLength));

    QzVelPropertySheet sheet(QzXApplication::LoadText(kIdsPropertiesCaption));
    sheet.AddPage(new QzVelGeneralPage(general), QStringLiteral("General"));
    sheet.AddPage(new QzVelDetailPage(detail), QStringLiteral("Details"));
    if (sheet.DoModal() != QDialog::Accepted || !general.IsCommentChanged()) return;
    QzString comment;
    general.GetComment(comment);
    values_.comment = QString::fromUtf8(comment.GetText());
    if (QzXImageFilePropertySet* set = GetPropertySet()) {
        // The text with its terminating zero, as the file's fields hold text.
        set->SetValue(QzProp::kUserComment, QzProp::kAscii, uint32_t(comment.GetLength() + 1),
                      comment.GetText());
        SetModifiedFlag(true);
    }
}

unsigned QzXVelmoraDocument::FileTypeTextId(uint32_t kind, int hasExif) {
    switch (kind) {
    case QzDoc::kKindTiff:
    case QzDoc::kKindJfifTemplate:
        return kIdsTypeTiff;
    case QzDoc::kKindJpeg:
        return hasExif ? kIdsTypeExif : kIdsTypeJpeg;
    case QzDoc::kKindExifJpeg:
        return kIdsTypeExif;
    case QzDoc::kKindExifTiff:
        return kIdsTypeExifTiff;
    default:
        return kIdsTypeOther;
    }
}

unsigned QzXVelmoraDocument::ColorTextId(int pixelType, int paletteCount) {
    switch (pixelType) {
    case 3:
        return paletteCount == 16 ? kIdsColor16 : kIdsColorIndexed;
    case 2:
        return kIdsColorGray;
    case 6:
        return kIdsColorType6;
    case 0:
        return kIdsColorBilevel;
    default:
        return kIdsColorOther;
    }
}

void QzXVelmoraDocument::FillFileValues(const QString& path, uint32_t kind, int hasExif,
                                        int pixelType, int paletteCount, int width, int height) {
    const QFileInfo file(path);
    values_.fileName = file.fileName();
    values_.fileSize =
        FormatNumbers(kIdsFileSizeKB, {static_cast<long>((file.size() + 1023) / 1024)});
    const QString type = QzXApplication::LoadText(FileTypeTextId(kind, hasExif));
    if (!type.isEmpty()) values_.fileType = type;
    values_.colorText = QzXApplication::LoadText(ColorTextId(pixelType, paletteCount));
    values_.pictureSize = FormatNumbers(kIdsPixelSize, {width, height});
    values_.modifiedTime =
        QLocale().toString(file.lastModified().toLocalTime().date(), QLocale::ShortFormat);
    values_.folderText = file.absoluteFilePath();
    values_.protectedFlag = 0;
}
