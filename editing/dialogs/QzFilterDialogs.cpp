#include "editing/dialogs/QzFilterDialogs.h"

#include <QApplication>

#include "core/image/QzImageTypes.h"
#include "editing/dialogs/QzXFilterTemplateDialog.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "editing/filters/template/QzXFilterTemplate.h"

namespace {

int ShowTemplatePicker(QzXImageFilterBase* filter) {
    auto* templateFilter = dynamic_cast<QzXFilterTemplate*>(filter);
    if (!templateFilter) return kQzCancelled;
    QzXFilterTemplateDialog dialog(templateFilter->GetTemplateImage(),
                                   templateFilter->GetSourcePicture(), nullptr,
                                   QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? kQzOk : kQzCancelled;
}

}  // namespace

int QzShowFilterDialog(int templateId, QzXImageFilterBase* filter) {
    switch (templateId) {
    case kQzDialogTemplatePicker:
        return ShowTemplatePicker(filter);
    default:
        return kQzCancelled;
    }
}

void QzInstallFilterDialogs() { QzSetFilterDialogFactory(&QzShowFilterDialog); }
