// A TIFF picture saved as an Exif TIFF: its header block (IFD0, the Exif IFD
// and the maker note with the thumbnail) at the fixed places the cameras'
// readers expect, then the uncompressed strips.
#pragma once

#include "imagefiles/tiff/QzXTiffImageDocFile.h"

class QzXExifTiffImageDocFile : public QzXTiffImageDocFile
{
public:
    static QzXDocumentFile* CreateQzXExifTiffImageDocFile();

    QzXExifTiffImageDocFile() = default;
    QzXExifTiffImageDocFile(const QzXExifTiffImageDocFile&) = default;
    ~QzXExifTiffImageDocFile() override = default;

    QzXDocumentFile* Clone() const override;
};
