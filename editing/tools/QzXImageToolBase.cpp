#include "editing/tools/QzXImageToolBase.h"

namespace {
QzToolRow g_toolRows[] = {
    {"QzXToolSelectRectangle", 33421, 0x20000, nullptr},
    {"QzXToolSelectEllipse", 33422, 0x20001, nullptr},
    {"QzXToolSelectLasso", 33423, 0x20003, nullptr},
    {"QzXToolSelectPolygon", 33424, 0x20002, nullptr},
    {"QzXToolSelectWand", 33425, 0x20004, nullptr},
    {"QzXToolRotate", 33526, 0x10000000, nullptr},
    {"QzXToolPan", 33552, 0x10000003, nullptr},
    {"QzXToolSimpleText", 33551, 0x40000, nullptr},
    {"QzXToolRedEye", 33563, 0x80001, nullptr},
};
}  // namespace

const QzToolRow* VelmoraAppToolManager::ToolTable(int* count) {
    if (count) *count = int(sizeof g_toolRows / sizeof g_toolRows[0]);
    return g_toolRows;
}

void VelmoraAppToolManager::SetToolMaker(uint32_t kind, QzXImageTool* (*make)()) {
    for (QzToolRow& row : g_toolRows)
        if (row.kind == kind) row.make = make;
}

void VelmoraAppToolManager::RegisterTools() {
    for (const QzToolRow& row : g_toolRows) {
        QzXImageTool* tool = row.make ? row.make() : nullptr;
        if (tool) AddTool(tool);
    }
}

void VelmoraAppToolManager::SelectTool(QzXImageTool* tool) {
    if (tool && tool->GetCommandId() == kRotateCommand) {
        QzXImageTool* active = GetActiveTool();
        remembered_ = active && active->GetKindFamily() == kSelectionFamily ? active : nullptr;
    }
    QzXToolManager::SelectTool(tool);
}

void VelmoraAppToolManager::ToolFinished(QzXImageTool* tool) {
    QzXToolManager::ToolFinished(tool);
    if (tool && tool->GetCommandId() == kRotateCommand && remembered_) {
        QzXImageTool* back = remembered_;
        remembered_ = nullptr;
        SelectTool(back);
    }
}
