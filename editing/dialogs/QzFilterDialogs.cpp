/*
 * Picks a dialog class by template id, runs it and reports whether the user confirmed. For
 * parameter dialogs the filter's settings travel as a block of bytes: saved from the filter, given
 * to the dialog and, after OK, loaded back. The template picker works on the filter's template
 * image directly and moves no block. QzInstallFilterDialogs has to run before filters can reach
 * these dialogs through the factory hook.
 */
#include "editing/dialogs/QzFilterDialogs.h"

#include <QApplication>
#include <algorithm>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "editing/dialogs/QzXFilterResizeDialog.h"
#include "editing/dialogs/QzXFilterTemplateDialog.h"
#include "editing/dialogs/QzXSliderFilterDialog.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "editing/filters/template/QzXFilterTemplate.h"

namespace {

int ShowTemplatePicker(QzXImageFilterBase* filter) {
    // The cast gives null both for a null filter and for one that is not a template filter; either
    // way no dialog appears and the answer is a cancel.
    auto* templateFilter = dynamic_cast<QzXFilterTemplate*>(filter);
    if (!templateFilter) return kQzCancelled;
    QzXFilterTemplateDialog dialog(templateFilter->GetTemplateImage(),
                                   templateFilter->GetSourcePicture(), nullptr,
                                   QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? kQzOk : kQzCancelled;
}

// The parameter dialogs: the filter's block goes in before the dialog opens
// and comes back only when the user confirmed.
template <class Dialog>
int ShowParameterDialog(QzXImageFilterBase* filter) {
    if (!filter) return kQzCancelled;
    Dialog dialog(QApplication::activeWindow());
    // Attach comes before RunModal because the previews are built from the attached filter and
    // picture as the dialog starts.
    dialog.Attach(filter, filter->GetSourcePicture());
    // A negative size would turn into a huge size_t, so it counts as an empty block.
    std::vector<uint8_t> block(size_t(std::max(0, filter->GetParameterSize())));
    filter->SaveParameters(block.data());
    dialog.SetParameters(block.data(), block.size());
    const int answer = dialog.RunModal();
    if (answer == kQzOk) {
        dialog.GetParameters(block.data(), block.size());
        filter->LoadParameters(block.data(), block.size());
    }
    return answer;
}

}  // namespace

int QzShowFilterDialog(int templateId, QzXImageFilterBase* filter) {
    switch (templateId) {
    case kQzDialogTemplatePicker:
        return ShowTemplatePicker(filter);
    case kQzDialogGamma:
        return ShowParameterDialog<QzXFilterGammaDialog>(filter);
    case kQzDialogColorBalance:
        return ShowParameterDialog<QzXFilterColorBalanceDialog>(filter);
    case kQzDialogBrightness:
        return ShowParameterDialog<QzXFilterBrightnessDialog>(filter);
    case kQzDialogContrast:
        return ShowParameterDialog<QzXFilterContrastDialog>(filter);
    case kQzDialogBlur:
        return ShowParameterDialog<QzXFilterBlurDialog>(filter);
    case kQzDialogSharpen:
        return ShowParameterDialog<QzXFilterSharpenDialog>(filter);
    case kQzDialogResize:
        return ShowParameterDialog<QzXFilterResizeDialog>(filter);
    case kQzDialogEmboss:
        return ShowParameterDialog<QzXFilterEmbossDialog>(filter);
    case kQzDialogOutline:
        return ShowParameterDialog<QzXFilterOutlineDialog>(filter);
    // An unknown id answers like a cancel, so the caller needs no separate case for it.
    default:
        return kQzCancelled;
    }
}

void QzInstallFilterDialogs() { QzSetFilterDialogFactory(&QzShowFilterDialog); }
