/*
 * Carries one owned template picture from the dialog to the run. RunDialog makes it before the
 * picker opens and keeps it only on a confirmed answer; Apply copies it into the target and frees
 * it. Every exit of Apply leaves the pointer null, so another Apply needs a new RunDialog first.
 */
#include "editing/filters/template/QzXFilterTemplate.h"

#include <new>

#include "core/image/QzImageTypes.h"
#include "core/views/QzXTemplateImage.h"
#include "framework/drawing/QzCursor.h"

QzXFilterTemplate::QzXFilterTemplate() {
    flags1 |= kNoRecording;
    dialogTemplateId = 469;
}

QzXFilterTemplate::~QzXFilterTemplate() { DropTemplateImage(); }

void QzXFilterTemplate::DropTemplateImage() {
    delete templateImage_;
    templateImage_ = nullptr;
}

int QzXFilterTemplate::RunDialog() {
    DropTemplateImage();
    templateImage_ = new QzXTemplateImage;
    const int answer = RunTemplateDialog() != 0 ? 1 : 0;
    if (answer != 0) DropTemplateImage();
    return answer;
}

int QzXFilterTemplate::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (templateImage_ == nullptr) return kQzNothingDone;
    if (target == nullptr) {
        DropTemplateImage();
        return kQzNothingDone;
    }
    QzSetCursor(kQzCursorBusy);
    templateImage_->SetPreviewScale(1);
    const int status = target->CopyFrom(templateImage_, nullptr);
    // The sizes are compared after the copy, because what counts is the size the copy left target
    // with.
    if (source &&
        (target->GetWidth() != source->GetWidth() || target->GetHeight() != source->GetHeight()))
        flags2 |= kSizeMayChange;
    DropTemplateImage();
    QzSetCursor(kQzCursorNormal);
    return status;
}
