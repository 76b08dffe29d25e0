// A button drawn with pictures instead of a frame and a label: the up
// picture, and optionally the pictures for pressed (down), for having the
// keyboard focus and for disabled. A picture that is not given falls back
// to the up picture. The button's size is that of the up picture.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QzCBitmapButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QzCBitmapButton(QWidget* parent = nullptr);

    // false, with nothing changed, without an up picture.
    bool LoadBitmaps(const QPixmap& up, const QPixmap& down = QPixmap(),
                     const QPixmap& focus = QPixmap(), const QPixmap& disabled = QPixmap());
    // Resizes the button to its up picture.
    void SizeToContent();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Whether the button is drawn pressed: while it is held down.
    virtual bool IsDrawnDown() const { return isDown(); }
    // The picture drawn now.
    const QPixmap& CurrentPicture() const;

private:
    QPixmap m_up;
    QPixmap m_down;
    QPixmap m_focus;
    QPixmap m_disabled;
};
