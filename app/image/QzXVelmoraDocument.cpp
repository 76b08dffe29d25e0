/*
 * Keeps the texts and numbers that describe the open picture in one shared record, values_, and
 * shows them on a two-page properties sheet. FillFileValues fills the part that comes from the
 * file on disk and the pixel format, FillShootingValues the part that comes from the picture's
 * properties. SaveToFile lets the base write the file first and then rebuilds most of the record
 * from the new file, so that the sheet describes what was saved. OnProperties reads the record and
 * writes back just the comment, which also goes to the property set and marks the document
 * modified.
 */
#include "app/image/QzXVelmoraDocument.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstring>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/properties/CVelPropertiesDlgDetail.h"
#include "app/properties/CVelPropertiesDlgGeneral.h"
#include "app/properties/QzVelPropertyPages.h"
#include "core/image/QzPalette.h"
#include "framework/app/QzXApplication.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "resources/QzStringIds.h"

namespace {

// A printf-style resource text with its numbers put in.
QString FormatNumbers(unsigned id, std::initializer_list<long> numbers) {
    // Numbers go in from left to right, and only for %d and %u. A text "%u x %u" with {640, 480}
    // gives "640 x 480". When the numbers run out, a further placeholder stays in the text as it
    // is; numbers left over are dropped.
    QString format = QzXApplication::LoadText(id);
    QString out;
    auto next = numbers.begin();
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == 'd' || format[i + 1] == 'u') && next != numbers.end()) {
            out += QString::number(*next++);
            // Steps over the conversion letter, which would otherwise be copied behind the number.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The sheet's texts are UTF-8; OnProperties turns the edited comment back with QString::fromUtf8,
// so both directions must keep the same encoding.
QzString VelmoraDocText(const QString& text) { return QzString(text.toUtf8().constData()); }

// Property ids of the shot that only the picture window reads.
constexpr uint32_t kPropFlash = 0x169209;
constexpr uint32_t kPropMacro = 0x160202;
constexpr uint32_t kPropCameraId = 0x160209;
constexpr uint32_t kPropDateTime = 0x10132;
// The picture mode's first value that makes a panorama.
constexpr uint32_t kModePanorama = 3;
// A comment shows only when one of its first characters is not a space.
constexpr int kCommentLook = 20;

// The property's text (ASCII up to its first NUL); empty when it has none.
QString PropertyText(const QzXImageDocFile* file, uint32_t id) {
    const QzXImageFileProperty* property = file->GetProperty(id);
    const uint8_t* data = nullptr;
    if (!property || property->GetData(&data) != QzProp::kOk || !data) return QString();
    const auto* text = reinterpret_cast<const char*>(data);
    // The property's byte size bounds the search for the NUL, so a text stored without a
    // terminator is not read past its end.
    return QString::fromUtf8(text,
                             static_cast<qsizetype>(::strnlen(text, property->GetByteSize())));
}

// A one-value property as a number, or fallback.
int PropertyNumber(const QzXImageDocFile* file, uint32_t id, int fallback) {
    const QzXImageFileProperty* property = file->GetProperty(id);
    uint32_t value = 0;
    if (!property || property->GetInteger(&value) != QzProp::kOk) return fallback;
    // Only the low 16 bits count, and without a sign: 65537 becomes 1, and 0xFFFF becomes 65535,
    // not -1.
    return static_cast<int>(static_cast<uint16_t>(value));
}

}  // namespace

QzXVelmoraDocument::QzXVelmoraDocument() {
    // The handler captures this, so the command must not be run once the document is gone.
    AddCommand(kIdProperties, [this] { OnProperties(); });
}

void QzXVelmoraDocument::OnProperties() {
    // A reference, not a copy: the dialogs are filled from the record as it stands when the
    // command runs.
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
    // Cancelling, or accepting with the comment untouched, changes neither the record nor the
    // document's modified state.
    if (sheet.DoModal() != QDialog::Accepted || !general.IsCommentChanged()) return;
    QzString comment;
    general.GetComment(comment);
    // The record takes the new comment even when there is no property set; the modified flag is
    // set only when there is one to hold the text.
    values_.comment = QString::fromUtf8(comment.GetText());
    if (QzXImageFilePropertySet* set = GetPropertySet()) {
        // The text with its terminating zero, as the file's fields hold text.
        set->SetValue(QzProp::kUserComment, QzProp::kAscii, uint32_t(comment.GetLength() + 1),
                      comment.GetText());
        SetModifiedFlag(true);
    }
}

// The result tells only whether the properties come from an Exif JPEG and the type text was
// therefore set. With any other origin the values below are filled just the same and false is
// returned; without a property set nothing is touched.
bool QzXVelmoraDocument::FillShootingValues(const QzXImageDocFile* file) {
    const QzXImageFilePropertySet* set = file ? file->GetPropertySet() : nullptr;
    if (!set) return false;
    const bool exif = set->GetOriginTag() == QzProp::kOriginExifJpeg;
    if (exif) values_.fileType = QzXApplication::LoadText(kIdsTypeExif);
    const QByteArray date = PropertyText(file, QzProp::kShotDate).toUtf8();
    values_.shotDate = QzFormatExifDateTime(date.constData(), 0);
    // The present value is the fallback for these three, so a property that is missing leaves what
    // was there. A caller that changes to another file has to reset them first, as SaveToFile
    // does.
    values_.quality = PropertyNumber(file, QzProp::kMakerQuality, values_.quality);
    values_.flash = PropertyNumber(file, kPropFlash, values_.flash);
    values_.macro = PropertyNumber(file, kPropMacro, values_.macro);
    // The picture mode holds three numbers: the mode, the picture's place in
    // its sequence and, for a panorama, its direction.
    values_.pictureMode = values_.panoramaDirection = values_.sequenceNumber = 0;
    const QzXImageFileProperty* mode = file->GetProperty(QzProp::kMakerNote);
    const uint8_t* data = nullptr;
    // Exactly three long values are required, because the copy below reads twelve bytes without a
    // further check. In any other shape the three numbers stay 0.
    if (mode && mode->GetCount() == 3 && mode->GetType() == QzProp::kLong &&
        mode->GetData(&data) == QzProp::kOk && data) {
        uint32_t numbers[3];
        // Copied rather than read through a cast pointer, since a byte pointer need not be aligned
        // for 32-bit numbers.
        std::memcpy(numbers, data, sizeof numbers);
        values_.pictureMode = static_cast<int>(numbers[0]);
        // The direction is stored last but counts only for a panorama: {3, 2, 1} gives mode 3,
        // sequence number 2 and direction 1, while {1, 2, 1} gives direction 0.
        values_.panoramaDirection = numbers[0] == kModePanorama ? static_cast<int>(numbers[2]) : 0;
        values_.sequenceNumber = static_cast<int>(numbers[1]);
    }
    values_.cameraId = PropertyText(file, kPropCameraId);
    values_.maker = PropertyText(file, QzProp::kMake);
    // The mere presence of the property makes the comment editable, even if its text is blank. A
    // text that is empty or begins with twenty spaces does not replace the comment already held.
    if (file->GetProperty(QzProp::kUserComment)) {
        const QString comment = PropertyText(file, QzProp::kUserComment);
        const QStringView look = QStringView(comment).left(kCommentLook);
        if (std::any_of(look.begin(), look.end(), [](QChar c) { return c != ' '; }))
            values_.comment = comment;
        values_.commentReadOnly = 0;
    }
    return exif;
}

unsigned QzXVelmoraDocument::FileTypeTextId(uint32_t kind, int hasExif) {
    // hasExif matters for the plain JPEG kind alone; the other kinds settle the text by
    // themselves.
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
    // The palette count is looked at only for type 3: 16 entries give the 16-colour text, 256 the
    // general indexed one. Unknown types, such as the -1 SaveToFile passes when it has no picture,
    // end in the default.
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
    // Rounded up to whole kilobytes: 1 byte shows as 1, 1024 as 1, 1025 as 2, and an empty file as
    // 0.
    values_.fileSize =
        FormatNumbers(kIdsFileSizeKB, {static_cast<long>((file.size() + 1023) / 1024)});
    const QString type = QzXApplication::LoadText(FileTypeTextId(kind, hasExif));
    // A type text that cannot be loaded leaves the earlier one in place.
    if (!type.isEmpty()) values_.fileType = type;
    values_.colorText = QzXApplication::LoadText(ColorTextId(pixelType, paletteCount));
    values_.pictureSize = FormatNumbers(kIdsPixelSize, {width, height});
    values_.modifiedTime =
        QLocale().toString(file.lastModified().toLocalTime().date(), QLocale::ShortFormat);
    values_.folderText = file.absoluteFilePath();
    values_.protectedFlag = 0;
}

int QzXVelmoraDocument::JpegQualityFor(int compression) {
    // A smaller setting means less compression and so a higher quality. Every value other than 0
    // and 1, negative ones included, gives 75.
    switch (compression) {
    case 0:
        return 95;
    case 1:
        return 85;
    default:
        return 75;
    }
}

int QzXVelmoraDocument::SaveToFile(QzXDocumentFile* file) {
    // The quality has to be set before the base writes the file, or it would have no effect on
    // this save. Without an application or a configuration the setting counts as 2, which gives
    // 75.
    if (auto* jpeg = dynamic_cast<QzXJPEGImageDocFile*>(file)) {
        QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
        const QzXVelmoraConfig* config = app ? app->GetConfig() : nullptr;
        jpeg->SetQuality(JpegQualityFor(config ? config->jpegCompression : 2));
    }
    const int result = QzXImageDocument::SaveToFile(file);
    // When the base reports a failure, the record keeps describing the picture as before and no
    // sound clip is copied.
    if (result != 0 || !file) return result;

    QzString written;
    file->GetFileName(&written);
    const QString path = QString::fromUtf8(written.GetText());
    // The sound clip goes along under the new name, never over a clip that
    // is there already.
    if (QzXDocumentFile* old = GetDocFile();
        old && old != file && old->HasSound() && !path.isEmpty()) {
        QzString sound;
        old->GetSoundFileName(&sound);
        const qsizetype dot = path.lastIndexOf('.');
        // A dot counts as the start of an extension only after the last slash: "/a.b/pic.jpg" and
        // "/a.b/pic" both give "/a.b/pic.wav".
        const QString target = (dot > path.lastIndexOf('/') ? path.left(dot) : path) + ".wav";
        if (!QFileInfo::exists(target)) QFile::copy(QString::fromUtf8(sound.GetText()), target);
        file->FindSoundFile();
    }

    // Null when the file is not an image file; the colour text is then the one for other types and
    // the size is shown with two zeros.
    auto* picture = dynamic_cast<QzXImageDocFile*>(file);
    const QzPalette* palette = picture ? picture->GetPalette() : nullptr;
    values_.colorText = QzXApplication::LoadText(
        ColorTextId(picture ? picture->GetPixelMode() : -1, palette ? palette->GetCount() : 0));
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        values_.fileName = info.fileName();
        values_.folderText = info.absolutePath() + '/';
        values_.fileSize =
            FormatNumbers(kIdsFileSizeKB, {static_cast<long>((info.size() + 1023) / 1024)});
        values_.modifiedTime =
            QLocale().toString(info.lastModified().toLocalTime().date(), QLocale::ShortFormat);
    }
    // What the shot was is read again from the new file's properties.
    const QzVelmoraDisplayValues fresh;
    // The reset must come before FillShootingValues, which keeps the present value of what it does
    // not find; otherwise the flash or comment of the previous file would appear as the new
    // file's.
    values_.shotDate.clear();
    values_.quality = fresh.quality;
    values_.flash = 0;
    values_.macro = 0;
    // -1 remains only when no properties are read below, since FillShootingValues starts these
    // three at 0.
    values_.pictureMode = values_.panoramaDirection = values_.sequenceNumber = -1;
    values_.cameraId.clear();
    values_.maker.clear();
    values_.model.clear();
    values_.comment.clear();
    // Read-only until FillShootingValues finds a comment property in the new file.
    values_.commentReadOnly = 1;
    values_.fileType.clear();
    values_.protectedFlag = 0;
    const uint32_t kind = file->GetKind();
    const auto* jpeg = dynamic_cast<const QzXJPEGImageDocFile*>(file);
    // A plain JPEG has to be asked whether it carries Exif data; for the two Exif kinds the kind
    // itself is enough.
    const int hasExif = kind == QzDoc::kKindExifJpeg || kind == QzDoc::kKindExifTiff ||
                        (kind == QzDoc::kKindJpeg && jpeg && jpeg->HasExif());
    bool exifType = false;
    if (!hasExif) {
        // Nothing here reads these four from the file, so they are emptied only when it has no
        // Exif data; otherwise the values held before stay.
        values_.exposure.clear();
        values_.fNumber.clear();
        values_.isoSpeed.clear();
        values_.focalLength.clear();
    } else if (picture && picture->GetPropertySet()) {
        exifType = FillShootingValues(picture);
        // The saved file's date is the day of the shot alone.
        const QByteArray date = PropertyText(picture, kPropDateTime).toUtf8();
        // Has to follow FillShootingValues, which writes the shot date too and would replace this
        // one.
        values_.shotDate = QzFormatExifDate(date.constData());
        values_.model = PropertyText(picture, QzProp::kModel);
    }
    // Reached also by files with Exif data whose origin is not an Exif JPEG; an Exif TIFF, for
    // one, gets its text from its kind.
    if (!exifType) {
        // A template written as JPEG is a JPEG to the user.
        const unsigned type =
            kind == QzDoc::kKindJfifTemplate ? kIdsTypeJpeg : FileTypeTextId(kind, hasExif);
        values_.fileType = QzXApplication::LoadText(type);
    }
    values_.pictureSize = FormatNumbers(
        kIdsPixelSize, {picture ? picture->GetWidth() : 0, picture ? picture->GetHeight() : 0});
    return 0;
}
