#include "framework/controls/QzPlainText.h"

#include <QLabel>
#include <QProgressDialog>
#include <QTextDocument>

QLabel* QzNewPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format first: a text taken as rich text is parsed as it is set.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void QzSetPlainLabel(QProgressDialog* dialog) {
    if (dialog) dialog->setLabel(QzNewPlainLabel(QString(), dialog));
}

QString QzPlainToolTip(const QString& text) {
    // Escaped and marked as rich text, so the tip shows the characters typed.
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}
