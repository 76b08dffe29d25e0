// The recording dialog's group box: a frame whose inside, from 6 pixels
// below its top edge (where the title line runs) to its bottom, is the grey
// background picture stretched to fit.
#pragma once

#include <QGroupBox>
#include <QPixmap>

class QzGrayGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit QzGrayGroup(QWidget* parent = nullptr);

    // The area the background covers, in the group's own coordinates.
    QRect BackgroundRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;  // loaded when first drawn
};
