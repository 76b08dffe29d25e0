#include "app/slideshow/QzXTransition.h"

#include <algorithm>
#include <new>

#include "app/slideshow/QzBoxTransitions.h"
#include "app/slideshow/QzCellTransitions.h"
#include "app/slideshow/QzEdgeTransitions.h"
#include "app/slideshow/QzTransitionRandom.h"

namespace {

enum class TransitionShape { kWipe, kBlinds, kBox, kCheckerBoard, kDissolve };

// Every kind as a shape and the arguments it is made with: for a wipe
// whether it moves vertically and forwards, for blinds whether the stripes
// lie across the height, for a box whether it grows, for a checkerboard
// whether it goes column by column, for a dissolve the cell side.
struct TransitionKindRow {
    int kind;
    TransitionShape shape;
    int first;
    int second;
};

constexpr TransitionKindRow kTransitionKinds[] = {
    {WipeDownTrans, TransitionShape::kWipe, 1, 1},
    {WipeUpTrans, TransitionShape::kWipe, 1, 0},
    {WipeLeftTrans, TransitionShape::kWipe, 0, 0},
    {WipeRightTrans, TransitionShape::kWipe, 0, 1},
    {DissolveQuickTrans, TransitionShape::kDissolve, 4, 0},
    {DissolveTrans, TransitionShape::kDissolve, 2, 0},
    {HorzBlindsTrans, TransitionShape::kBlinds, 1, 0},
    {VertBlindsTrans, TransitionShape::kBlinds, 0, 0},
    {BoxInTrans, TransitionShape::kBox, 0, 0},
    {BoxOutTrans, TransitionShape::kBox, 1, 0},
    {CheckerBoardDownTrans, TransitionShape::kCheckerBoard, 0, 0},
    {CheckerBoardAcrossTrans, TransitionShape::kCheckerBoard, 1, 0},
    {RandomBlocksTrans, TransitionShape::kDissolve, 16, 0},
};

QzXTransition* MakeTransition(const TransitionKindRow& row) {
    switch (row.shape) {
    case TransitionShape::kWipe:
        return new (std::nothrow) QzWipeTransition({row.first != 0, row.second != 0});
    case TransitionShape::kBlinds:
        return new (std::nothrow) QzBlindsTransition(row.first != 0);
    case TransitionShape::kBox:
        return new (std::nothrow) QzBoxTransition(row.first != 0);
    case TransitionShape::kCheckerBoard:
        return new (std::nothrow) QzCheckerBoardTransition(row.first != 0);
    case TransitionShape::kDissolve:
        return new (std::nothrow) QzDissolveTransition(row.first);
    }
    return nullptr;
}

}  // namespace

QzXTransition::~QzXTransition() = default;

QzXTransition* QzXTransition::CreateQzXTransition(int type) {
    if (type == RandomTrans) type = QzTransitionRandom::Process().NextKind();
    for (const TransitionKindRow& row : kTransitionKinds)
        if (row.kind == type) return MakeTransition(row);
    return MakeTransition(kTransitionKinds[0]);
}

int16_t QzXTransition::Coordinate(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

QzRect QzXTransition::MakeRect(int left, int top, int right, int bottom) {
    return QzRect(Coordinate(left), Coordinate(top), Coordinate(right), Coordinate(bottom));
}
