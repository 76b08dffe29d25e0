// The parameter dialogs of the editing filters, chosen by the filter's
// dialog template id and installed behind the filter base's dialog hook.
#pragma once

class QzXImageFilterBase;

// Dialog template ids.
constexpr int kQzDialogTemplatePicker = 469;

// Shows the dialog of templateId for filter, modal over the active window:
// 0 when the user confirmed, 1 otherwise (also for an id without a dialog).
int QzShowFilterDialog(int templateId, QzXImageFilterBase* filter);
// Makes QzShowFilterDialog the dialog of every filter run.
void QzInstallFilterDialogs();
