// The options sheet: the eight option pages in tabs, with OK and Cancel (no
// Apply). OK takes the pages' entries once every shown page accepts its
// own; Run then writes what changed into the configuration and tells the
// windows. Cancel writes nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "app/options/QzXOptionsListPages.h"
#include "app/options/QzXOptionsPages.h"

class QTabWidget;
class QzXOptionsPage;
class QzXVelmoraConfig;

class QzXOptionsDialog : public QDialog
{
public:
    // What the pages ask outside the configuration; empty members take the
    // real sound input and the background-sound list dialog.
    struct Environment {
        QzXOptionsRecordPage::OfferSource soundInput;
        QzXOptionsSlideshowPage::SoundListEditor editSoundList;
    };

    // The pages in the sheet's order.
    enum PageIndex { kDisplay, kDetails, kDownload, kWallpaper, kSlideShow, kJpeg, kWand, kRecord };

    QzXOptionsDialog(const QzXVelmoraConfig& config, QWidget* parent, Environment environment = {});

    QzXOptionsSheet& Values() { return m_values; }
    QTabWidget* Tabs() const { return m_tabs; }
    QzXOptionsPage* Page(int index) const;

    // Refused, with the range message, while a shown page holds an entry it
    // cannot take.
    void accept() override;

    // Shows the sheet modally over main; after OK writes the changes into
    // config, sends each page's message to main's windows, and gives a new
    // wand tolerance to the tool. True when the user chose OK.
    static bool Run(QzXVelmoraConfig& config, QWidget* main,
                    const std::function<void()>& applyWandTolerance, Environment environment = {});

private:
    // Leaving a page whose entries cannot be taken brings the user back.
    void OnPageChanged(int index);
    // The message box for a page's refusal; the page comes to the front.
    void Refuse(int index, const QString& message, QWidget* focus);

    QzXOptionsSheet m_values;
    QTabWidget* m_tabs;
    std::vector<QzXOptionsPage*> m_pages;
    int m_current = 0;
};

// Sends a page's message to every window below main; the download page's
// message goes to main itself as well, which owns the camera.
QzOptionsBroadcast QzOptionsBroadcastTo(QWidget* main);
