/*
 * Makes and copies template pictures: the kind set at creation makes the base class code pixel
 * values and refuse to write sizes other than 640 x 480.
 */
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"

#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"

QzXDocumentFile* QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile() {
    auto* doc = new (std::nothrow) QzXJFIFTemplateImageDocFile;
    if (!doc) return nullptr;
    doc->SetKind(QzDoc::kKindJfifTemplate);
    doc->SetMetadataKind(kMetaTemplate);
    return doc;
}

QzXDocumentFile* QzXJFIFTemplateImageDocFile::Clone() const {
    return new (std::nothrow) QzXJFIFTemplateImageDocFile(*this);
}
