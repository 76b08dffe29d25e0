/*
 * Makes and copies Exif pictures: creation sets kind and metadata kind together, so the base
 * class's MetadataToWrite keeps the Exif block on saving.
 */
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"

#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"

QzXDocumentFile* QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile() {
    auto* doc = new (std::nothrow) QzXExifJPEGImageDocFile;
    if (!doc) return nullptr;
    doc->SetKind(QzDoc::kKindExifJpeg);
    doc->SetMetadataKind(kMetaExif);
    return doc;
}

QzXDocumentFile* QzXExifJPEGImageDocFile::Clone() const {
    return new (std::nothrow) QzXExifJPEGImageDocFile(*this);
}
