// The base of the tools that act on one click (fill, red-eye): a click
// counts only on selected pixels when there is a selection, and a click over
// a floating picture is read in that picture's own coordinates.
#pragma once

#include "core/base/QzRect.h"
#include "editing/tools/QzXImageToolBase.h"

class QzXToolOnClick : public QzXImageToolBase
{
public:
    static constexpr uint32_t kFillKind = 0x80000;
    static constexpr int kClickCursor = 11;

    explicit QzXToolOnClick(int commandId) : QzXImageToolBase(commandId, kFillKind) {}

    // The image point under the client point, in the top picture's own
    // coordinates; out stays as it was while the tool has no view.
    virtual void ViewToImagePoint(QzView* view, QzPoint& out, QPoint point);
    // 1 when the click would be taken: on a selected pixel, or anywhere
    // when the top picture has no selection.
    virtual int IsClickAccepted(QzView* view, QPoint point);
    // The tool's cursor where a click is taken, the default cursor elsewhere.
    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    int OnButtonDown(QzView*, QPoint, int) override { return 0; }
    int GetCursorCode() const { return cursor_; }
    void SetCursorCodes(const int16_t codes[3]) override { cursor_ = codes[0]; }

protected:
    int cursor_ = kClickCursor;
};
