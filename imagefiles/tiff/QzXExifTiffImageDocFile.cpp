/*
 * Makes and copies Exif TIFF documents: a new one is marked with the Exif kind and flag, and the
 * inherited TIFF code reads and writes it.
 */
#include "imagefiles/tiff/QzXExifTiffImageDocFile.h"

#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"

QzXDocumentFile* QzXExifTiffImageDocFile::CreateQzXExifTiffImageDocFile() {
    auto* doc = new (std::nothrow) QzXExifTiffImageDocFile;
    if (!doc) return nullptr;
    doc->SetKind(QzDoc::kKindExifTiff);
    doc->SetExifTiff();
    return doc;
}

QzXDocumentFile* QzXExifTiffImageDocFile::Clone() const {
    return new (std::nothrow) QzXExifTiffImageDocFile(*this);
}
