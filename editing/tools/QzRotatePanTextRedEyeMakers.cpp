/*
 * Hands the tool manager a maker for each of four tool kinds. SetToolMaker files them by kind, and
 * RegisterTools looks there before it uses a row's own maker, so this has to run before
 * RegisterTools to have any effect. Running it twice merely replaces the same entries.
 */
#include "editing/tools/QzRotatePanTextRedEyeMakers.h"

#include "editing/tools/QzXImageToolBase.h"
#include "editing/tools/fill/QzXToolRedEye.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"

void QzSetRotatePanTextRedEyeMakers() {
    VelmoraAppToolManager::SetToolMaker(QzXToolRotate::kKind,
                                        []() -> QzXImageTool* { return new QzXToolRotate; });
    VelmoraAppToolManager::SetToolMaker(QzXToolPan::kKind,
                                        []() -> QzXImageTool* { return new QzXToolPan; });
    VelmoraAppToolManager::SetToolMaker(QzXToolSimpleText::kKind,
                                        []() -> QzXImageTool* { return new QzXToolSimpleText; });
    VelmoraAppToolManager::SetToolMaker(QzXToolRedEye::kKind,
                                        []() -> QzXImageTool* { return new QzXToolRedEye; });
}
