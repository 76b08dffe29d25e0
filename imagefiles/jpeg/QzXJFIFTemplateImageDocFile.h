// A template picture of the camera: a 640 x 480 JPEG whose pixel values are
// stored in a coded form, with the picture information of a template.
#pragma once

#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

class QzXJFIFTemplateImageDocFile : public QzXJPEGImageDocFile
{
public:
    static QzXDocumentFile* CreateQzXJFIFTemplateImageDocFile();

    QzXJFIFTemplateImageDocFile() = default;
    QzXJFIFTemplateImageDocFile(const QzXJFIFTemplateImageDocFile&) = default;
    ~QzXJFIFTemplateImageDocFile() override = default;

    QzXDocumentFile* Clone() const override;
};
