// The line that parts groups of controls in a dialog: a raised frame, light
// at the top and left and dark at the bottom and right, over the button
// face colour. Usually two pixels high (or wide).
#pragma once

#include <QWidget>

class QzCDialogSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit QzCDialogSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
