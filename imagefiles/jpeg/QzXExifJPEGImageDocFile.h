// A JPEG picture saved with an Exif block (APP1) in place of the JFIF header:
// the camera's properties, the maker note and a 160 x 120 thumbnail.
#pragma once

#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

class QzXExifJPEGImageDocFile : public QzXJPEGImageDocFile
{
public:
    static QzXDocumentFile* CreateQzXExifJPEGImageDocFile();

    QzXExifJPEGImageDocFile() = default;
    QzXExifJPEGImageDocFile(const QzXExifJPEGImageDocFile&) = default;
    ~QzXExifJPEGImageDocFile() override = default;

    QzXDocumentFile* Clone() const override;
};
