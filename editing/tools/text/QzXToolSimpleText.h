// The text tool: selecting it opens the add-text dialog at once; the text
// becomes a text item at the top-left of the visible area, where it can be
// dragged (never wholly off the picture), edited again by a double click,
// and fixed into the picture by a click outside it, in one undo step. The
// tool then deselects itself. Font and colour are kept for the next use.
#pragma once

#include <functional>

#include "core/base/QzRect.h"
#include "editing/tools/QzXImageToolBase.h"
#include "framework/text/QzXFontInfo.h"
#include "resources/QzCommandIds.h"

class QzXAddTextDialog;
class QzXImageDocument;
class QzXImageView;
class QzXText;
class QzXTextDisplayItem;

class QzXToolSimpleText : public QzXImageToolBase
{
public:
    static constexpr unsigned kCommand = QzToolCmd::kText;
    static constexpr uint32_t kKind = 0x40000;
    static constexpr int kOverTextCursor = 7;
    static constexpr int kElsewhereCursor = 17;
    static constexpr unsigned kDialogTemplate = 875;
    static constexpr unsigned kFontFlags = 0x101;
    static constexpr int kRecordSize = 196;
    // Where the parts of the parameter record lie: the font description,
    // then the colour.
    static constexpr int kColourOffset = 193;

    // What runs the add-text dialog: 1 for OK, 0 for Cancel. The dialog's
    // own modal loop unless a test puts another in.
    using DialogRunner = std::function<int(QzXAddTextDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

    QzXToolSimpleText();
    ~QzXToolSimpleText() override;

    int GetParameterSize() const override { return kRecordSize; }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;

    void Activate(QzView* view) override;
    void Deactivate() override;
    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;
    void OnDoubleClick(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void Cancel(QzView* view) override;
    void DrawFeedback() override;
    void OnViewDeactivated(QzView* view) override;
    void OnViewDestroyed(QzView* view) override;

    virtual void XorDrawFrame();
    // Runs the dialog on the item's text; 1 when it gave a non-empty text.
    virtual int RunTextDialog();
    virtual void InitDefaults();
    // Renders the text and composites it into the base picture.
    virtual void CommitText();

    const QzRect& GetTextRect() const { return textRect_; }
    QzXTextDisplayItem* GetTextItem() const { return item_; }
    const QzXFontInfo& GetFont() const { return font_; }
    const uint8_t* GetColour() const { return colour_; }
    bool IsDragging() const { return dragging_; }

private:
    QzXImageView* ImageView() const;
    QzXImageDocument* Document() const;
    // Takes the item out of the document, deletes it and ends the tool.
    void Discard();
    void Deselect();

    bool dragging_ = false;
    bool feedbackShown_ = false;
    bool dialogOpen_ = false;
    bool emptied_ = false;
    QzPoint last_{0, 0};  // picture coordinates
    QzRect textRect_{0, 0, 0, 0};
    QzXFontInfo font_;
    uint8_t colour_[3] = {0, 0, 0};
    QzXTextDisplayItem* item_ = nullptr;  // owned while not in the document
    QzXText* text_ = nullptr;             // the item's text
    bool itemInDocument_ = false;
    bool leaving_ = false;  // the manager is deactivating the tool
};
