/*
 * Lists the filter commands in one constant table and hands a newly made filter for each row to
 * the registry. The rows' order is the order of registration. The loop uses only a row's make
 * function, name id and command id; the remaining columns are there for readers of QzFilterTable,
 * so editing a flag word or a size here does not by itself change what a filter does.
 */
#include "editing/filters/base/QzFilterTable.h"

#include <new>

#include "editing/filters/clipboard/QzXClipboardFilters.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "editing/filters/lens/QzXFilterVelmoraDistortion.h"
#include "editing/filters/mode/QzXModeChangeFilters.h"
#include "editing/filters/neighbourhood/QzXNeighbourhoodFilters.h"
#include "editing/filters/template/QzXFilterTemplate.h"
#include "editing/filters/tone/QzXToneFilters.h"
#include "framework/services/QzXFilterRegistry.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

// Each instantiation is an ordinary function whose address fits QzFilterRow::make, so the table
// can hold constructors of unrelated filter classes in one column.
template <class Filter>
QzXImageFilter* MakeFilter() {
    // When memory runs out this gives null instead of throwing, and registration passes that null
    // on to Add. An exception from the filter's own constructor would still get through.
    return new (std::nothrow) Filter;
}

// First flag words: every filter starts from nested progress, dialog on,
// has a dialog, recorded and undo snapshot; the families change bits of that.
constexpr uint16_t kDialogFilter = 0x12C1;
// This is kDialogFilter without 0x0080, the base's kHasDialog bit. QzXImageFilterBase::Execute
// skips the dialog step for a filter whose first flag word lacks that bit.
constexpr uint16_t kNoDialog = 0x1241;
// Comes to 0x3241.
constexpr uint16_t kLiftSelection = kNoDialog | 0x2000;
// Comes to 0x1641.
constexpr uint16_t kModeChange = kNoDialog | 0x0400;
// 0x1041 is kNoDialog without 0x0200, and the whole value comes to 0x5441. Its 0x4000 is the
// base's kResetOutline.
constexpr uint16_t kSelectionCommand = 0x1041 | 0x4400;  // not recorded, deselects, new outline
// Compared with kNoDialog this also lacks 0x1000, which the cut command's row adds back together
// with 0x4000, giving 0x5041.
constexpr uint16_t kCopy = 0x0041;

// The columns follow QzFilterRow: class name, name id, command id, progress text, dialog template,
// parameter bytes, both flag words, make. Parameter sizes are in bytes, and the base stores
// parameters as 16-bit words, so the colour balance row's 6 stands for three values. The selection
// and clipboard rows have name id -1. Cut's second word, 0x0004, is the base's kMayRemoveFloating.
// The values are positional, so a new field in the struct must be matched in every row.
const QzFilterRow kFilterRows[] = {
    {"QzXFilterBrightness", kIdsFilterBrightness, QzFilterCmd::kBrightness, kIdsFilteringBrightness,
     856, 2, kDialogFilter, 0, MakeFilter<QzXFilterBrightness>},
    {"QzXFilterContrast", kIdsFilterContrast, QzFilterCmd::kContrast, kIdsFilteringContrast, 857, 2,
     kDialogFilter, 0, MakeFilter<QzXFilterContrast>},
    {"QzXFilterColorBalance", kIdsFilterColorBalance, QzFilterCmd::kColorBalance,
     kIdsFilteringColorBalance, 219, 6, kDialogFilter, 0, MakeFilter<QzXFilterColorBalance>},
    {"QzXFilterBlur", kIdsFilterBlur, QzFilterCmd::kBlur, kIdsFilteringBlur, 859, 4, kDialogFilter,
     0, MakeFilter<QzXFilterBlur>},
    {"QzXFilterSharpen", kIdsFilterSharpen, QzFilterCmd::kSharpen, kIdsFilteringSharpen, 860, 4,
     kDialogFilter, 0, MakeFilter<QzXFilterSharpen>},
    {"QzXFilterGamma", kIdsFilterGamma, QzFilterCmd::kGamma, kIdsFilteringGamma, 169, 2,
     kDialogFilter, 0, MakeFilter<QzXFilterGamma>},
    {"QzXFilterRotate90Left", kIdsFilterRotate90Left, QzFilterCmd::kRotate90Left,
     kIdsFilteringRotate, 0, 0, kLiftSelection, 0, MakeFilter<QzXFilterRotate90Left>},
    {"QzXFilterRotate90Right", kIdsFilterRotate90Right, QzFilterCmd::kRotate90Right,
     kIdsFilteringRotate, 0, 0, kLiftSelection, 0, MakeFilter<QzXFilterRotate90Right>},
    {"QzXFilterRotate180", kIdsFilterRotate180, QzFilterCmd::kRotate180, kIdsFilteringRotate, 0, 0,
     kLiftSelection, 0, MakeFilter<QzXFilterRotate180>},
    {"QzXFilterFlipHorizontal", kIdsFilterFlipHorizontal, QzFilterCmd::kFlipHorizontal,
     kIdsFilteringFlip, 0, 0, kLiftSelection, 0, MakeFilter<QzXFilterFlipHorizontal>},
    {"QzXFilterFlipVertical", kIdsFilterFlipVertical, QzFilterCmd::kFlipVertical, kIdsFilteringFlip,
     0, 0, kLiftSelection, 0, MakeFilter<QzXFilterFlipVertical>},
    {"QzXFilterResize", kIdsFilterResize, QzFilterCmd::kResize, kIdsFilteringResize, 861, 8,
     kDialogFilter | 0x2000, 0, MakeFilter<QzXFilterResize>},
    {"QzXFilterModeChangeBilevel", kIdsFilterModeBilevel, QzFilterCmd::kModeBilevel,
     kIdsFilteringMode, 0, 0, kModeChange, 0, MakeFilter<QzXFilterModeChangeBilevel>},
    {"QzXFilterModeChangeGray", kIdsFilterModeGray, QzFilterCmd::kModeGray, kIdsFilteringMode, 0, 0,
     kModeChange, 0, MakeFilter<QzXFilterModeChangeGray>},
    {"QzXFilterModeChangePaletteSystem", kIdsFilterModePaletteSystem,
     QzFilterCmd::kModePaletteSystem, kIdsFilteringMode, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteSystem>},
    {"QzXFilterModeChangePaletteCustom", kIdsFilterModePaletteCustom,
     QzFilterCmd::kModePaletteCustom, kIdsFilteringMode, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteCustom>},
    {"QzXFilterModeChangePaletteFixed16", kIdsFilterModePaletteFixed16,
     QzFilterCmd::kModePaletteFixed16, kIdsFilteringMode, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteFixed16>},
    {"QzXFilterModeChangeRGB", kIdsFilterModeRGB, QzFilterCmd::kModeRGB, kIdsFilteringMode, 0, 0,
     kModeChange, 0, MakeFilter<QzXFilterModeChangeRGB>},
    {"QzXFilterTemplate", kIdsFilterTemplate, QzFilterCmd::kTemplate, 0, 469, 0,
     kDialogFilter | 0x0100, 0, MakeFilter<QzXFilterTemplate>},
    {"QzXFilterCrop", kIdsFilterCrop, QzFilterCmd::kCrop, kIdsFilteringCrop, 0, 0,
     kNoDialog | 0x4000, 0, MakeFilter<QzXFilterCrop>},
    {"QzXFilterVelmoraDistortion", kIdsFilterLensDistortion, QzFilterCmd::kLensDistortion, 0, 0, 0,
     0x1041, 0, MakeFilter<QzXFilterVelmoraDistortion>},
    {"QzXFilterOutline", kIdsFilterOutline, QzFilterCmd::kOutline, kIdsFilteringOutline, 872, 16,
     kDialogFilter, 0, MakeFilter<QzXFilterOutline>},
    {"QzXFilterAutoHighShadow", kIdsFilterAutoHighShadow, QzFilterCmd::kAutoHighShadow,
     kIdsFilteringAutoHighShadow, 0, 0, kNoDialog, 0, MakeFilter<QzXFilterAutoHighShadow>},
    {"QzXFilterSelectAll", -1, QzFilterCmd::kSelectAll, kIdsFilteringSelectAll, 0, 0,
     kSelectionCommand, 0, MakeFilter<QzXFilterSelectAll>},
    {"QzXFilterDeselectAll", -1, QzFilterCmd::kDeselectAll, kIdsFilteringDeselectAll, 0, 0,
     kSelectionCommand, 0, MakeFilter<QzXFilterDeselectAll>},
    {"QzXFilterClipboardCopy", -1, QzFilterCmd::kCopy, kIdsFilteringCopy, 0, 0, kCopy, 0,
     MakeFilter<QzXFilterClipboardCopy>},
    {"QzXFilterClipboardCut", -1, QzFilterCmd::kCut, kIdsFilteringCut, 0, 0, kCopy | 0x5000, 0x0004,
     MakeFilter<QzXFilterClipboardCut>},
    {"QzXFilterClipboardPaste", -1, QzFilterCmd::kPaste, kIdsFilteringPaste, 0, 0,
     kSelectionCommand, 0x0001, MakeFilter<QzXFilterClipboardPaste>},
    {"QzXFilterNewSepia", kIdsFilterSepia, QzFilterCmd::kSepia, kIdsFilteringSepia, 0, 0,
     kDialogFilter, 0, MakeFilter<QzXFilterNewSepia>},
    {"QzXFilterEmboss", kIdsFilterEmboss, QzFilterCmd::kEmboss, kIdsFilteringEmboss, 871, 4,
     kDialogFilter, 0, MakeFilter<QzXFilterEmboss>},
};

}  // namespace

// The span points at the static array, so it stays valid for the whole run of the program and
// nothing is copied.
std::span<const QzFilterRow> QzFilterTable() { return kFilterRows; }

int QzRegisterEditingFilters(QzXFilterRegistry* registry) {
    // Checked before any filter is made, so there is nothing to release on this path.
    if (!registry) return 0;
    for (const QzFilterRow& row : kFilterRows) {
        // A null filter, from a row without make or from a failed allocation, still goes to Add,
        // so the command keeps its place in the order.
        QzXImageFilter* filter = row.make ? row.make() : nullptr;
        if (!registry->Add(filter, row.nameStringId, row.commandId, unsigned(-1))) {
            // A refused filter still belongs to this function and is deleted here; deleting null
            // does nothing. Filters accepted earlier are left with the registry, so an answer of 0
            // can mean a partly filled registry.
            delete filter;
            return 0;
        }
    }
    return 1;
}
