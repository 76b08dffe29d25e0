/*
 * Provides what the option pages share: filling on first show, text lookup, numbered controls and
 * radio groups. The first show event runs the page's OnFirstShow, later ones only pass through.
 * IsFilled tells the sheet and the handlers whether the page has been opened.
 */
#include "app/options/QzXOptionsPage.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QShowEvent>

#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

QzXOptionsPage::QzXOptionsPage(unsigned titleId, QWidget* parent)
    : QWidget(parent), m_titleId(titleId) {}

QString QzXOptionsPage::Title() const { return Text(m_titleId); }

QString QzXOptionsPage::Text(unsigned id) {
    // An id without a string gives an empty text.
    const char* text = QzFindResourceString(id);
    return QString::fromUtf8(text ? text : "");
}

QString QzXOptionsPage::RangeMessage(int lowest, int highest) {
    return Text(kIdsIntegerRange).arg(lowest).arg(highest);
}

void QzXOptionsPage::Fill() {
    if (m_filled) return;
    // Set before OnFirstShow, so handlers triggered while the controls are being filled already
    // see IsFilled as true.
    m_filled = true;
    OnFirstShow();
}

bool QzXOptionsPage::Check(QString*, QWidget**) { return true; }

void QzXOptionsPage::showEvent(QShowEvent* e) {
    Fill();
    QWidget::showEvent(e);
}

void QzXOptionsPage::SetId(QObject* control, int id) {
    control->setObjectName(QString::number(id));
}

QButtonGroup* QzXOptionsPage::AddRadioGroup(QBoxLayout* layout, int id, const QString& title,
                                            const QStringList& labels,
                                            std::function<void(int)> clicked) {
    auto* box = new QGroupBox(title, this);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    SetId(group, id);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QRadioButton(labels[i], box);
        // The position is the button's id, so it is also the number reported and stored.
        group->addButton(button, i);
        column->addWidget(button);
    }
    // idClicked reports user clicks only; SetRadio does not trigger it.
    connect(group, &QButtonGroup::idClicked, this, [clicked](int value) { clicked(value); });
    layout->addWidget(box);
    return group;
}

void QzXOptionsPage::SetRadio(QButtonGroup* group, int value) {
    if (QAbstractButton* button = group->button(value)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; a stored value that no
    // button stands for shows none.
    group->setExclusive(false);
    // An exclusive group would refuse to uncheck its checked button.
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    group->setExclusive(true);
}
