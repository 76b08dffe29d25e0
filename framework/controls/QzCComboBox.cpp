/*
 * Fills a combo box from a '|' separated resource string and translates between item index and
 * value through a table the caller owns.
 */
#include "framework/controls/QzCComboBox.h"

#include "resources/QzResourceModule.h"

QzCComboBox::QzCComboBox(QWidget* parent) : QComboBox(parent) {}

int QzCComboBox::LoadItems(unsigned stringId) {
    const char* text = QzFindResourceString(stringId);
    if (!text) return -1;
    clear();
    int added = 0;
    for (const QString& part : QString::fromUtf8(text).split(u'|')) {
        // "A||B" adds only A; an empty string adds nothing and answers 0, with the old items
        // already gone.
        if (part.isEmpty()) break;
        addItem(part);
        ++added;
    }
    return added;
}

void QzCComboBox::SetItemValues(const int* values, int count) {
    m_values = values;
    m_valueCount = count;
}

int QzCComboBox::GetSelectedValue() const {
    const int index = currentIndex();
    if (index < 0) return -1;
    if (m_values && index < m_valueCount) return m_values[index];
    return index;
}

void QzCComboBox::SelectValue(int value) {
    int index = value;
    if (m_values) {
        for (int i = 0; i < m_valueCount; ++i) {
            if (m_values[i] == value) {
                index = i;
                break;
            }
        }
    }
    // With values {10, 20} and two items, 20 selects index 1; 7 matches nothing, is out of range
    // as an index and clears the selection.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}
