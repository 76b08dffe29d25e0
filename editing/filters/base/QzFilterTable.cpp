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

namespace {

template <class Filter>
QzXImageFilter* MakeFilter() {
    return new (std::nothrow) Filter;
}

// First flag words: every filter starts from nested progress, dialog on,
// has a dialog, recorded and undo snapshot; the families change bits of that.
constexpr uint16_t kDialogFilter = 0x12C1;
constexpr uint16_t kNoDialog = 0x1241;
constexpr uint16_t kLiftSelection = kNoDialog | 0x2000;
constexpr uint16_t kModeChange = kNoDialog | 0x0400;
constexpr uint16_t kSelectionCommand = 0x1041 | 0x4400;  // not recorded, deselects, new outline
constexpr uint16_t kCopy = 0x0041;

const QzFilterRow kFilterRows[] = {
    {"QzXFilterBrightness", 33501, 680, 34002, 856, 2, kDialogFilter, 0,
     MakeFilter<QzXFilterBrightness>},
    {"QzXFilterContrast", 33502, 681, 34003, 857, 2, kDialogFilter, 0,
     MakeFilter<QzXFilterContrast>},
    {"QzXFilterColorBalance", 33505, 32852, 34005, 219, 6, kDialogFilter, 0,
     MakeFilter<QzXFilterColorBalance>},
    {"QzXFilterBlur", 33512, 33405, 34000, 859, 4, kDialogFilter, 0, MakeFilter<QzXFilterBlur>},
    {"QzXFilterSharpen", 33513, 33406, 34012, 860, 4, kDialogFilter, 0,
     MakeFilter<QzXFilterSharpen>},
    {"QzXFilterGamma", 33504, 32979, 34008, 169, 2, kDialogFilter, 0, MakeFilter<QzXFilterGamma>},
    {"QzXFilterRotate90Left", 33507, 32889, 34011, 0, 0, kLiftSelection, 0,
     MakeFilter<QzXFilterRotate90Left>},
    {"QzXFilterRotate90Right", 33508, 32890, 34011, 0, 0, kLiftSelection, 0,
     MakeFilter<QzXFilterRotate90Right>},
    {"QzXFilterRotate180", 33509, 32888, 34011, 0, 0, kLiftSelection, 0,
     MakeFilter<QzXFilterRotate180>},
    {"QzXFilterFlipHorizontal", 33511, 32837, 34007, 0, 0, kLiftSelection, 0,
     MakeFilter<QzXFilterFlipHorizontal>},
    {"QzXFilterFlipVertical", 33510, 32838, 34007, 0, 0, kLiftSelection, 0,
     MakeFilter<QzXFilterFlipVertical>},
    {"QzXFilterResize", 33506, 32887, 34010, 861, 8, kDialogFilter | 0x2000, 0,
     MakeFilter<QzXFilterResize>},
    {"QzXFilterModeChangeBilevel", 33514, 33414, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangeBilevel>},
    {"QzXFilterModeChangeGray", 33515, 33417, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangeGray>},
    {"QzXFilterModeChangePaletteSystem", 33516, 33415, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteSystem>},
    {"QzXFilterModeChangePaletteCustom", 33517, 33416, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteCustom>},
    {"QzXFilterModeChangePaletteFixed16", 33519, 33419, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangePaletteFixed16>},
    {"QzXFilterModeChangeRGB", 33518, 33418, 34009, 0, 0, kModeChange, 0,
     MakeFilter<QzXFilterModeChangeRGB>},
    {"QzXFilterTemplate", 33522, 665, 0, 469, 0, kDialogFilter | 0x0100, 0,
     MakeFilter<QzXFilterTemplate>},
    {"QzXFilterCrop", 33525, 33524, 34006, 0, 0, kNoDialog | 0x4000, 0, MakeFilter<QzXFilterCrop>},
    {"QzXFilterVelmoraDistortion", 33523, 33429, 0, 0, 0, 0x1041, 0,
     MakeFilter<QzXFilterVelmoraDistortion>},
    {"QzXFilterOutline", 33527, 32816, 34033, 872, 16, kDialogFilter, 0,
     MakeFilter<QzXFilterOutline>},
    {"QzXFilterAutoHighShadow", 33554, 685, 34013, 0, 0, kNoDialog, 0,
     MakeFilter<QzXFilterAutoHighShadow>},
    {"QzXFilterSelectAll", -1, 32788, 34014, 0, 0, kSelectionCommand, 0,
     MakeFilter<QzXFilterSelectAll>},
    {"QzXFilterDeselectAll", -1, 32789, 34015, 0, 0, kSelectionCommand, 0,
     MakeFilter<QzXFilterDeselectAll>},
    {"QzXFilterClipboardCopy", -1, 57634, 34016, 0, 0, kCopy, 0,
     MakeFilter<QzXFilterClipboardCopy>},
    {"QzXFilterClipboardCut", -1, 57635, 34017, 0, 0, kCopy | 0x5000, 0x0004,
     MakeFilter<QzXFilterClipboardCut>},
    {"QzXFilterClipboardPaste", -1, 57637, 34018, 0, 0, kSelectionCommand, 0x0001,
     MakeFilter<QzXFilterClipboardPaste>},
    {"QzXFilterNewSepia", 33545, 33562, 34031, 0, 0, kDialogFilter, 0,
     MakeFilter<QzXFilterNewSepia>},
    {"QzXFilterEmboss", 33546, 32811, 34032, 871, 4, kDialogFilter, 0, MakeFilter<QzXFilterEmboss>},
};

}  // namespace

std::span<const QzFilterRow> QzFilterTable() { return kFilterRows; }

int QzRegisterEditingFilters(QzXFilterRegistry* registry) {
    if (!registry) return 0;
    for (const QzFilterRow& row : kFilterRows) {
        QzXImageFilter* filter = row.make ? row.make() : nullptr;
        if (!registry->Add(filter, row.nameStringId, row.commandId, unsigned(-1))) {
            delete filter;
            return 0;
        }
    }
    return 1;
}
