#include "app/image/QzXVelmoraDocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "framework/app/QzXApplication.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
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

}  // namespace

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
