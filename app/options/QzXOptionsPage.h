// One page of the options sheet. A page fills its controls from the
// configuration the first time it is shown and keeps what the user changes in
// its values object (QzXOptionsPages.h); a page never shown stays empty and
// writes nothing. Controls carry their numbers as object names, so the sheet
// and its tests find them by number.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QBoxLayout;

class QzXOptionsPage : public QWidget
{
public:
    QzXOptionsPage(unsigned titleId, QWidget* parent);

    QString Title() const;
    // True once the page was shown and filled.
    bool IsFilled() const { return m_filled; }
    // Fills the page now if it was never shown (the sheet's first page is
    // filled before the sheet appears).
    void Fill();

    // Whether the page's entries can be taken; otherwise the message to show
    // and the control to correct. Asked when the user leaves the page and
    // on OK.
    virtual bool Check(QString* message, QWidget** focus);
    // OK: the page takes the entries it still holds only in its controls.
    virtual void OnOk() {}

    // The control with the number, null when the page has none.
    template <class T>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }

    // The program's text of a string id.
    static QString Text(unsigned id);
    // The range message for a whole number from lowest to highest.
    static QString RangeMessage(int lowest, int highest);

protected:
    // Reads the configuration into the controls.
    virtual void OnFirstShow() = 0;
    void showEvent(QShowEvent* e) override;

    static void SetId(QObject* control, int id);
    // A titled box of radio buttons numbered 0, 1, ... in order, added to
    // layout; clicked gets the number the user picked. The button group
    // carries the number id.
    QButtonGroup* AddRadioGroup(QBoxLayout* layout, int id, const QString& title,
                                const QStringList& labels, std::function<void(int)> clicked);
    // Checks the button of value; none when no button has that number.
    static void SetRadio(QButtonGroup* group, int value);

private:
    unsigned m_titleId;
    bool m_filled = false;
};
