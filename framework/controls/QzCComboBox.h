// A combo box whose items come from one resource string, the items separated
// by '|' ("Small|Medium|Large"), with an optional table of values that
// stand for the items, so a setting is read and chosen by value rather than
// by position.
#pragma once

#include <QComboBox>

class QzCComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit QzCComboBox(QWidget* parent = nullptr);

    // Empties the box and adds the string's parts from the first up to the
    // first empty one; answers the number added, or -1 when there is no
    // string of that id.
    int LoadItems(unsigned stringId);
    // The values of the items, by index; the table is not copied and must
    // outlive its use here.
    void SetItemValues(const int* values, int count);
    // -1 when nothing is selected; else the selected item's value, or its
    // index when the table has no value for it.
    int GetSelectedValue() const;
    // Selects the first item with that value; without a table, or when no
    // item has it, value is taken as the index.
    void SelectValue(int value);

private:
    const int* m_values = nullptr;
    int m_valueCount = 0;
};
