/*
 * Fills the detail and general property pages for one picture, found by its catalog key, and
 * writes back its protection and its comment. Both pages reach the picture through a
 * QzVelPictureCatalog reference, whose methods forward to the catalog server. Each OnInitDialog
 * reads the values and passes them to the base class's setters. Disk and camera pictures part ways
 * there: protection can be changed for camera pictures, a comment for disk pictures.
 * ApplyProtection compares with the state that OnInitDialog stored, so that has to run first.
 */
#include "app/properties/CVelPropDlg.h"

#include <QString>
#include <string>
#include <utility>

#include "app/properties/QzPropertyPageConstants.h"
#include "core/base/QzPathName.h"
#include "core/base/QzString.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/files/QzXFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// Catalog property indices the pages ask for.
constexpr int kPropFileType = 0;
constexpr int kPropColour = 1;
constexpr int kPropPixelSize = 2;
constexpr int kPropFileSize = 3;
constexpr int kPropModified = 4;
constexpr int kPropShotDate = 5;
constexpr int kPropCameraId = 7;
constexpr int kPropMaker = 8;
constexpr int kPropComment = 9;
constexpr int kPropFileName = 10;
constexpr int kPropModel = 21;
// Exif values, by their property ids.
constexpr int kPropExposure = 0x16829A;
constexpr int kPropFNumber = 0x16829D;
constexpr int kPropIsoSpeed = 0x168827;
constexpr int kPropFocalLength = 0x16920A;

constexpr uint32_t kMovieKinds = 0x200000;  // the kinds of movie files
// Masks the family out of a file kind before comparing it with kMovieKinds: 0x200001 counts as a
// movie, 0x210000 does not.
constexpr uint32_t kKindFamily = 0xFF0000;

// The UTF-8 buffer is a temporary that lasts until the end of the statement, so its pointer must
// not be kept beyond it.
QzString PropPageResourceText(unsigned id) {
    return QzString(QzXApplication::LoadText(id).toUtf8().constData());
}

}  // namespace

// ---- the broker ----

int QzVelPictureCatalog::ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro,
                                       uint16_t* quality) {
    // The server's status is passed on unchanged in these forwarding methods; the pages below take
    // 0 as success.
    return QzCS_ImageModeInfo(key, flash, macro, quality);
}
int QzVelPictureCatalog::ImageSequenceInfo(int32_t key, int* number) {
    return QzCS_ImageSequenceInfo(key, number);
}
int QzVelPictureCatalog::ImagePanoramaInfo(int32_t key, int* number, int* direction) {
    return QzCS_ImagePanoramaInfo(key, number, direction);
}
int QzVelPictureCatalog::ImageProperty(int32_t key, int property, QzString* out, QzString* format) {
    return QzCS_ImageProperty(key, property, out, format);
}
QzXDocumentFile* QzVelPictureCatalog::ImageDocFile(int32_t key) { return QzCS_ImageDocFile(key); }
int QzVelPictureCatalog::ImageIsProtected(int32_t key, uint8_t* out) {
    return QzCS_ImageIsProtected(key, out);
}
int QzVelPictureCatalog::ImageProtect(int32_t key, int protect) {
    return QzCS_ImageProtect(key, protect);
}
QzXImage* QzVelPictureCatalog::ThumbnailImage(int32_t key, int makeNow) {
    return QzCS_ThumbnailImage(key, makeNow);
}

QzVelPictureCatalog& QzVelPictureCatalog::Broker() {
    // Made on the first call and shared by all callers from then on.
    static QzVelPictureCatalog broker;
    return broker;
}

// ---- details ----

CVelPropDlgDetail::CVelPropDlgDetail(int32_t key, int diskPicture, QzVelPictureCatalog& catalog)
    : CVelPropertiesDlgDetail(diskPicture), key_(key), catalog_(catalog) {}

// Queries that fail leave their fields untouched, so a picture without some of the data still gets
// the rest of its page.
void CVelPropDlgDetail::OnInitDialog() {
    uint8_t flash = 0, macro = 0;
    uint16_t quality = 0;
    if (catalog_.ImageModeInfo(key_, &flash, &macro, &quality) == 0) {
        SetFlash(flash);
        SetMacro(macro);
        SetQuality(quality);
    }
    int number = 0, direction = 0;
    // Success alone is not enough: a number of 0 means that the picture belongs to no sequence,
    // and the mode is left alone.
    if (catalog_.ImageSequenceInfo(key_, &number) == 0 && number > 0) {
        SetPictureMode(kQzPictureSequence);
        SetSequenceNumber(number);
    }
    // Cleared so that the sequence number just read cannot pass for a panorama number. The
    // panorama is asked for second, so a picture that reports both ends up shown as a panorama.
    number = 0;
    if (catalog_.ImagePanoramaInfo(key_, &number, &direction) == 0 && number > 0) {
        SetPictureMode(kQzPicturePanorama);
        SetPanoramaDirection(direction);
        SetSequenceNumber(number);
    }
    if (IsDiskPicture()) {
        // Protection is offered for camera pictures only; ApplyProtection leaves disk pictures
        // alone to match.
        SetProtectAvailable(0);
        using Setter = void (CVelPropertiesDlgDetail::*)(const QzString&);
        // Pairs each catalog property with the setter of its field, so one loop serves them all
        // and a further plain text field needs just another row.
        const std::pair<int, Setter> texts[] = {
            {kPropCameraId, &CVelPropertiesDlgDetail::SetCameraId},
            {kPropMaker, &CVelPropertiesDlgDetail::SetMaker},
            {kPropModel, &CVelPropertiesDlgDetail::SetModel},
            {kPropExposure, &CVelPropertiesDlgDetail::SetExposure},
            {kPropFNumber, &CVelPropertiesDlgDetail::SetFNumber},
            {kPropIsoSpeed, &CVelPropertiesDlgDetail::SetIsoSpeed},
            {kPropFocalLength, &CVelPropertiesDlgDetail::SetFocalLength},
        };
        for (const auto& [property, setter] : texts) {
            QzString text;
            if (catalog_.ImageProperty(key_, property, &text, nullptr) != 0) continue;
            // The catalog's text is extended with a space and the unit from the resources: 1/60
            // becomes 1/60 followed by that unit.
            if (property == kPropExposure) {
                // The exposure time with its unit.
                text = QzString((std::string(text.GetText()) + " " +
                                 PropPageResourceText(kIdsExposureUnit).GetText())
                                    .c_str());
            }
            (this->*setter)(text);
        }
    } else {
        SetProtectAvailable(1);
        uint8_t flag = 0;
        if (catalog_.ImageIsProtected(key_, &flag) == 0) {
            // Brought to 0 or 1 and kept as the state found on the camera, which ApplyProtection
            // later compares with the check made in the dialog.
            cameraProtected_ = flag ? 1 : 0;
            SetProtected(cameraProtected_);
        }
    }
}

void CVelPropDlgDetail::ApplyProtection() {
    if (IsDiskPicture()) return;
    int now = 0;
    GetProtected(&now);
    // Only a difference from the stored state reaches the catalog. With the picture unprotected
    // before and protected now, the first call is made and the second is not; with no change,
    // neither is.
    if (now && !cameraProtected_) catalog_.ImageProtect(key_, 1);
    if (!now && cameraProtected_) catalog_.ImageProtect(key_, 0);
}

// ---- general ----

CVelPropDlgGeneral::CVelPropDlgGeneral(int32_t key, int diskPicture, QzVelPictureCatalog& catalog)
    : CVelPropertiesDlgGeneral(diskPicture), key_(key), catalog_(catalog) {}

void CVelPropDlgGeneral::OnInitDialog() {
    SetThumbnail(catalog_.ThumbnailImage(key_, 1));
    // The cast gives null when there is no document or it is not an image document. The kind is
    // then 0, and the code below has to test the pointer before using it.
    auto* file = dynamic_cast<QzXImageDocFile*>(catalog_.ImageDocFile(key_));
    const uint32_t kind = file ? file->GetKind() : 0;
    using Setter = void (CVelPropertiesDlgGeneral::*)(const QzString&);
    // One row of the table below: the property to ask for, the resource string that formats it,
    // and the setter that receives the text.
    struct Text {
        int property;
        unsigned format;  // resource string, or 0
        Setter setter;
    };
    const Text texts[] = {
        {kPropFileName, 0, &CVelPropertiesDlgGeneral::SetFileName},
        {kPropFileSize, kIdsIndexKilobytesFormat, &CVelPropertiesDlgGeneral::SetFileSize},
        {kPropFileType, 0, &CVelPropertiesDlgGeneral::SetFileType},
        {kPropColour, 0, &CVelPropertiesDlgGeneral::SetColorText},
        {kPropPixelSize, kIdsIndexPixelSizeFormat, &CVelPropertiesDlgGeneral::SetPictureSize},
        {kPropShotDate, 0, &CVelPropertiesDlgGeneral::SetShotDate},
        {kPropModified, 0, &CVelPropertiesDlgGeneral::SetModifiedTime},
    };
    for (const Text& t : texts) {
        QzString text;
        // Only rows with a format load a resource string; the others pass null, so the catalog is
        // given no format for them. In this table the file size and the pixel size have one.
        QzString format = t.format ? PropPageResourceText(t.format) : QzString();
        if (catalog_.ImageProperty(key_, t.property, &text, t.format ? &format : nullptr) != 0)
            continue;
        // A movie's date is its own text; a picture's is shown as the
        // locale writes dates, or as the file stores it when it is no date
        // the program can write that way (as the index's table shows it).
        if (t.property == kPropShotDate && kind != QzDoc::kKindQuickTime) {
            // An empty result means the text could not be written as a date, and the stored text
            // is then shown unchanged.
            const QString shown = QzFormatExifDateTime(text.GetText(), 0);
            if (!shown.isEmpty()) text = QzString(shown.toUtf8().constData());
        }
        (this->*t.setter)(text);
    }
    QzString comment;
    // After a failed query the text is emptied, so the comment field is still set, but to nothing.
    if (catalog_.ImageProperty(key_, kPropComment, &comment, nullptr) != 0) comment = QzString();
    SetComment(comment);

    // A camera picture's comment can be read but not edited, and its folder is not set. Returning
    // here also skips the file tests below, which matter for disk pictures only.
    if (!IsDiskPicture()) {
        SetCommentReadOnly(1);
        return;
    }
    // The file and its path name can each be missing, so both are tested before the folder is
    // taken from them.
    if (file && file->GetFile() && file->GetFile()->GetPathName())
        SetFolder(file->GetFile()->GetPathName()->GetFolder(0));
    // Only a file that has a comment field of its own can take a new comment.
    bool readOnly = !file || kind == QzDoc::kKindTiff || kind == QzDoc::kKindPict ||
                    kind == QzDoc::kKindBmp || (kind & kKindFamily) == kMovieKinds;
    // The picture must already hold a user comment field with a count and a byte size above zero.
    // A file whose field is absent or empty stays read-only even if its kind would allow a
    // comment.
    const QzXImageFileProperty* field = file ? file->GetProperty(QzProp::kUserComment) : nullptr;
    if (!field || field->GetCount() == 0 || field->GetByteSize() == 0) readOnly = true;
    // These tests can only turn the flag on, so one reason is enough to lock the field and their
    // order does not matter.
    if (file && file->GetFile() && file->GetFile()->IsReadOnly()) readOnly = true;
    SetCommentReadOnly(readOnly ? 1 : 0);
}

void CVelPropDlgGeneral::ApplyComment() {
    // An untouched comment leaves the file alone, as does a camera picture, whose comment field
    // was made read-only in OnInitDialog.
    if (!IsDiskPicture() || !IsCommentChanged()) return;
    // The document is looked up again by key, as the page keeps no pointer to it from
    // OnInitDialog.
    auto* file = dynamic_cast<QzXImageDocFile*>(catalog_.ImageDocFile(key_));
    QzString error;
    // The class name in front picks the base class's method, which this method's own name hides. A
    // message appears only when that call fails and gives an error text; a failure without text
    // passes silently.
    if (!CVelPropertiesDlgGeneral::ApplyComment(file, &error) && error.GetLength() > 0)
        QzShowMessage(QString::fromUtf8(error.GetText()));
}
