#include "editing/tools/QzXImageToolBase.h"

#include <map>
#include <new>

#include "editing/tools/fill/QzXToolRedEye.h"
#include "editing/tools/select/QzXToolSelectBoxes.h"
#include "editing/tools/select/QzXToolSelectPaths.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "resources/QzCommandIds.h"

namespace {

template <typename Tool>
QzXImageTool* MakeTool() {
    return new (std::nothrow) Tool;
}

// THE REGISTRATION LIST of the program's tools, in menu order, which is also
// the order FindToolByKind and FindToolByCommand search. Cursor codes: the
// selection tools' shape, move and copy cursors; the rotation's cursor on a
// handle and inside after a rotation; the text tool's over the text and
// elsewhere; the pan and red-eye tools' one cursor.
const QzToolRow kToolRows[] = {
    {"QzXToolSelectRectangle",
     QzToolCmd::kSelectRectangle,
     0x20000,
     {73, 7, 83},
     MakeTool<QzXToolSelectRectangle>},
    {"QzXToolSelectEllipse",
     QzToolCmd::kSelectEllipse,
     0x20001,
     {73, 7, 83},
     MakeTool<QzXToolSelectEllipse>},
    {"QzXToolSelectLasso",
     QzToolCmd::kSelectLasso,
     0x20003,
     {8, 7, 83},
     MakeTool<QzXToolSelectLasso>},
    {"QzXToolSelectPolygon",
     QzToolCmd::kSelectPolygon,
     0x20002,
     {73, 7, 83},
     MakeTool<QzXToolSelectPolygon>},
    {"QzXToolSelectWand",
     QzToolCmd::kSelectWand,
     0x20004,
     {11, 7, 83},
     MakeTool<QzXToolSelectWand>},
    {"QzXToolRotate", QzToolCmd::kRotate, 0x10000000, {46, 17, 0}, MakeTool<QzXToolRotate>},
    {"QzXToolPan", QzToolCmd::kPan, 0x10000003, {7, 0, 0}, MakeTool<QzXToolPan>},
    {"QzXToolSimpleText", QzToolCmd::kText, 0x40000, {7, 17, 0}, MakeTool<QzXToolSimpleText>},
    {"QzXToolRedEye", QzToolCmd::kRedEye, 0x80001, {82, 0, 0}, MakeTool<QzXToolRedEye>},
};

// Makers tests put in place of a row's own.
std::map<uint32_t, QzXImageTool* (*)()>& StandIns() {
    static std::map<uint32_t, QzXImageTool* (*)()> standIns;
    return standIns;
}

}  // namespace

const QzToolRow* VelmoraAppToolManager::ToolTable(int* count) {
    if (count) *count = int(sizeof kToolRows / sizeof kToolRows[0]);
    return kToolRows;
}

void VelmoraAppToolManager::SetToolMaker(uint32_t kind, QzXImageTool* (*make)()) {
    if (make)
        StandIns()[kind] = make;
    else
        StandIns().erase(kind);
}

void VelmoraAppToolManager::RegisterTools() {
    for (const QzToolRow& row : kToolRows) {
        const auto standIn = StandIns().find(row.kind);
        auto* make = standIn != StandIns().end() ? standIn->second : row.make;
        QzXImageTool* tool = make ? make() : nullptr;
        // A tool that cannot be made is left out; lookups do not find it.
        if (!tool) continue;
        if (auto* own = dynamic_cast<QzXImageToolBase*>(tool)) own->SetCursorCodes(row.cursors);
        AddTool(tool);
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
