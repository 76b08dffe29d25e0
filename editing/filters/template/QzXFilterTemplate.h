// The template command: the photo of the picture window placed inside a
// decorative 640 x 480 template whose pure black area is the window the
// photo shows through. The picker dialog chooses the template and the
// photo's placement; Apply writes the combined picture at full size.
#pragma once

#include "editing/filters/base/QzXImageFilterBase.h"

class QzXTemplateImage;

class QzXFilterTemplate : public QzXImageFilterBase
{
public:
    // The template is always shown with its picker and never offered for a
    // repeat: a repeat would have no template to use.
    QzXFilterTemplate();
    ~QzXFilterTemplate() override;

    // Makes the template picture of this run and shows the picker with it;
    // 0 when the user confirmed. A cancelled run drops the template picture.
    int RunDialog() override;
    // The template picture with its placed photo, full size, into target:
    // 11 without one. Marks the size changed when target's size differs from
    // source's. The template picture is gone after the run either way.
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;

    // The picture the picker fills during RunDialog; null between runs.
    QzXTemplateImage* GetTemplateImage() const { return templateImage_; }

private:
    void DropTemplateImage();

    QzXTemplateImage* templateImage_ = nullptr;  // owned
};
