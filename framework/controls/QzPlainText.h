// Text from outside the program (file, folder and camera names, texts read
// from pictures) in the widgets that would otherwise guess rich text from it:
// labels, progress dialogs and tool tips. A name like "<img src=...>" shows
// as it is written and never makes a widget load a file.
#pragma once

#include <QString>

class QLabel;
class QProgressDialog;
class QWidget;

// A label that shows its text as it is.
QLabel* QzNewPlainLabel(const QString& text = QString(), QWidget* parent = nullptr);
// Gives the progress dialog a label that shows its text as it is.
void QzSetPlainLabel(QProgressDialog* dialog);
// A tool tip that shows text as it is (tool tips guess rich text as well).
QString QzPlainToolTip(const QString& text);
