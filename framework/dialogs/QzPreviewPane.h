// The preview area of the open dialog: a square in which the held document
// file draws its thumbnail, or its no-picture mark, through a screen display
// context.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/base/QzRect.h"

class QzXDocumentFile;

class QzPreviewPane : public QWidget
{
public:
    static constexpr int kSide = 168;

    explicit QzPreviewPane(QWidget* parent = nullptr);

    // What is shown (not owned; null shows nothing).
    void SetFile(QzXDocumentFile* file) { file_ = file; }
    // Called after a paint that drew no picture for the file.
    void SetNothingDrawn(std::function<void()> callback) { nothingDrawn_ = std::move(callback); }
    // The square the thumbnail is drawn in: the pane's rectangle made square
    // about its centre (an odd pixel taken from the left or top), then 2
    // pixels in on every side.
    QzRect PreviewRect() const;
    // The pane as last painted.
    const QImage& GetShown() const { return shown_; }
    // Draws the pane now.
    void Render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QzXDocumentFile* file_ = nullptr;
    std::function<void()> nothingDrawn_;
    QImage shown_;
};
