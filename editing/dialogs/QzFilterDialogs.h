// The parameter dialogs of the editing filters, chosen by the filter's
// dialog template id and installed behind the filter base's dialog hook.
#pragma once

class QzXImageFilterBase;

// Dialog template ids.
constexpr int kQzDialogTemplatePicker = 469;
constexpr int kQzDialogGamma = 169;
constexpr int kQzDialogColorBalance = 219;
constexpr int kQzDialogBrightness = 856;
constexpr int kQzDialogContrast = 857;
constexpr int kQzDialogBlur = 859;
constexpr int kQzDialogSharpen = 860;
constexpr int kQzDialogResize = 861;
constexpr int kQzDialogEmboss = 871;
constexpr int kQzDialogOutline = 872;

// Shows the dialog of templateId for filter, modal over the active window:
// 0 when the user confirmed, 1 otherwise (also for an id without a dialog).
int QzShowFilterDialog(int templateId, QzXImageFilterBase* filter);
// Makes QzShowFilterDialog the dialog of every filter run.
void QzInstallFilterDialogs();
