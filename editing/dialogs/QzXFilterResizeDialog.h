// The resize filter's dialog: the new width and height, each an edit with
// up and down buttons, and whether to keep the picture's proportions, in
// which case typing one side sets the other. It has no previews.
#pragma once

#include "editing/dialogs/QzXFilterDialog.h"

class QCheckBox;
class QLabel;
class QToolButton;

class QzXFilterResizeDialog : public QzXFilterDialog
{
    Q_OBJECT
public:
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 8192;

    explicit QzXFilterResizeDialog(QWidget* parent = nullptr);

    // Width and height (16-bit, widened) and keep-aspect from the block.
    void SetParameters(const void* block, size_t length) override;
    // The low 16 bits of width and height, and keep-aspect.
    void GetParameters(void* block, size_t length) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool KeepAspect() const { return keepAspect_; }
    QLineEdit* WidthEdit() const { return widthEdit_; }
    QLineEdit* HeightEdit() const { return heightEdit_; }
    QCheckBox* KeepAspectBox() const { return keep_; }
    QLabel* PictureWidthText() const { return pictureWidth_; }
    QLabel* PictureHeightText() const { return pictureHeight_; }
    // The up (step 1) and down (step -1) buttons of the width (0) or height (1).
    QToolButton* SpinButton(int side, int step) const;

protected:
    void InitValues() override;
    bool ExchangeForOk() override;
    std::vector<uint8_t> PreviewBlock() override { return {}; }

private:
    void WidthChanged();
    void HeightChanged();
    void KeepAspectClicked();
    void Spin(int side, int step);
    int PictureWidth() const;
    int PictureHeight() const;
    // The other side for one side's length at the picture's proportions.
    int HeightFor(int width) const;
    int WidthFor(int height) const;

    int width_ = 0;
    int height_ = 0;
    bool keepAspect_ = true;
    bool heightEditedLast_ = false;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QToolButton* spins_[2][2] = {};
    QCheckBox* keep_ = nullptr;
    QLabel* pictureWidth_ = nullptr;
    QLabel* pictureHeight_ = nullptr;
};
