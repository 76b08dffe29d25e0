// The property pages of a picture in a catalog (a folder or the camera):
// they read the picture through the catalog broker when their window is made,
// and write back what the user changed once the sheet has closed with OK:
// the protect state into the camera, the comment into the picture's file.
#pragma once

#include <cstdint>

#include "app/properties/CVelPropertiesDlgDetail.h"
#include "app/properties/CVelPropertiesDlgGeneral.h"

class QzString;
class QzXDocumentFile;
class QzXImage;

// The broker's calls the pages make; each answers 0 on success. The
// program's catalog is the broker itself; tests hand in their own.
class QzVelPictureCatalog
{
public:
    virtual ~QzVelPictureCatalog() = default;
    virtual int ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality);
    virtual int ImageSequenceInfo(int32_t key, int* number);
    virtual int ImagePanoramaInfo(int32_t key, int* number, int* direction);
    virtual int ImageProperty(int32_t key, int property, QzString* out, QzString* format);
    virtual QzXDocumentFile* ImageDocFile(int32_t key);
    virtual int ImageIsProtected(int32_t key, uint8_t* out);
    virtual int ImageProtect(int32_t key, int protect);
    virtual QzXImage* ThumbnailImage(int32_t key, int makeNow);

    // The broker's calls.
    static QzVelPictureCatalog& Broker();
};

class CVelPropDlgDetail : public CVelPropertiesDlgDetail
{
public:
    CVelPropDlgDetail(int32_t key, int diskPicture, QzVelPictureCatalog& catalog);

    // Shooting data from the catalog; for a camera picture its protection.
    void OnInitDialog() override;
    // The sheet closed with OK: the camera protects or frees the picture when
    // the box now says otherwise than the camera did.
    void ApplyProtection();

private:
    int32_t key_;
    QzVelPictureCatalog& catalog_;
    int cameraProtected_ = 0;  // as the camera said when the page opened
};

class CVelPropDlgGeneral : public CVelPropertiesDlgGeneral
{
public:
    CVelPropDlgGeneral(int32_t key, int diskPicture, QzVelPictureCatalog& catalog);

    // Texts, thumbnail and comment from the catalog; whether the comment can
    // be edited.
    void OnInitDialog() override;
    // The sheet closed with OK: a changed comment of a folder picture is
    // written into its file; a file that refuses it gets the old comment
    // back and the user is told why.
    void ApplyComment();

private:
    int32_t key_;
    QzVelPictureCatalog& catalog_;
};
