/*
 * Shows eight option pages as tabs over one shared values object, which reaches the configuration
 * only after OK. Pages load themselves on first show, so the checks here skip those not yet
 * filled. A tab change checks the page being left, remembered in m_current. OK checks the filled
 * pages in order, lets them take their last entries, and only then closes the sheet. Run then
 * applies the values and passes their messages to the windows.
 */
#include "app/options/QzXOptionsDialog.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/options/QzXOptionsChoicePages.h"
#include "framework/controls/QzMessageBox.h"
#include "media/dialogs/QzAddSoundDlg.h"
#include "platform/movies/QzSoundCapture.h"
#include "platform/ui/QzMessageEvent.h"
#include "resources/QzStringIds.h"

namespace {

QzXOptionsRecord::Offer SoundInputOffer() {
    const QzSoundInputOffer device = QzSoundCapture::QueryOffer();
    QzXOptionsRecord::Offer offer;
    offer.channels = device.channels;
    offer.sizes = device.sizes;
    offer.lowestRate = device.lowestRate;
    offer.highestRate = device.highestRate;
    return offer;
}

bool EditSoundList(QWidget* owner, QString& list) {
    QzAddSoundDlg dialog(list.toStdString(), owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    list = QString::fromStdString(dialog.GetResult());
    return true;
}

}  // namespace

QzXOptionsDialog::QzXOptionsDialog(const QzXVelmoraConfig& config, QWidget* parent,
                                   Environment environment)
    : QDialog(parent) {
    setWindowTitle(QzXOptionsPage::Text(kIdsOptionsCaption));
    // Defaults go in before the pages are built, because the slide show and record pages take
    // these functions in their constructors.
    if (!environment.soundInput) environment.soundInput = SoundInputOffer;
    if (!environment.editSoundList) environment.editSoundList = EditSoundList;
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    // The order must match PageIndex: a position in this vector is also the tab's index in Refuse
    // and OnPageChanged.
    m_pages = {
        QzXOptionsTwoChoicesPage::Display(m_values.display, config, m_tabs),
        new QzXOptionsDetailsPage(m_values.details, config, m_tabs),
        new QzXOptionsDownloadPage(m_values.download, config, m_tabs),
        QzXOptionsTwoChoicesPage::Wallpaper(m_values.wallpaper, config, m_tabs),
        new QzXOptionsSlideshowPage(m_values.slideshow, config, environment.editSoundList, m_tabs),
        new QzXOptionsJpegPage(m_values.jpeg, config, m_tabs),
        new QzXOptionsWandPage(m_values.wand, config, m_tabs),
        new QzXOptionsRecordPage(m_values.record, config, environment.soundInput, m_tabs),
    };
    for (QzXOptionsPage* page : m_pages) m_tabs->addTab(page, page->Title());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the tabs are added, so the jump from no tab to the first one does not reach
    // OnPageChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnPageChanged(index); });
}

QzXOptionsPage* QzXOptionsDialog::Page(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[index] : nullptr;
}

void QzXOptionsDialog::Refuse(int index, const QString& message, QWidget* focus) {
    {
        // Without the blocker the switch would call OnPageChanged in the middle of the refusal.
        // m_current is therefore set by hand below.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_current = index;
    QzMessageBoxRequest request;
    request.owner = this;
    request.title = windowTitle();
    request.text = message;
    request.icon = QMessageBox::Warning;
    QzMessageBox(request);
    if (focus) focus->setFocus();
}

void QzXOptionsDialog::OnPageChanged(int index) {
    // The signal arrives when the tabs have already switched, so the page to check comes from
    // m_current. Example: moving from tab 4 to tab 5 with an interval of 70 checks page 4, which
    // refuses it; Refuse returns to tab 4 and m_current stays 4.
    const int left = m_current;
    QzXOptionsPage* page = Page(left);
    QString message;
    QWidget* focus = nullptr;
    if (left != index && page && page->IsFilled() && !page->Check(&message, &focus)) {
        Refuse(left, message, focus);
        return;
    }
    m_current = index;
}

void QzXOptionsDialog::accept() {
    // All checks run before the first OnOk, so a refusal leaves the sheet open with no page having
    // taken its entries. Only the first refusing page is reported.
    for (int index = 0; index < static_cast<int>(m_pages.size()); ++index) {
        QString message;
        QWidget* focus = nullptr;
        if (m_pages[index]->IsFilled() && !m_pages[index]->Check(&message, &focus)) {
            Refuse(index, message, focus);
            return;
        }
    }
    // Must come before the sheet closes, since Run reads the values as soon as exec returns.
    for (QzXOptionsPage* page : m_pages)
        if (page->IsFilled()) page->OnOk();
    QDialog::accept();
}

bool QzXOptionsDialog::Run(QzXVelmoraConfig& config, QWidget* main,
                           const std::function<void()>& applyWandTolerance,
                           Environment environment) {
    QzXOptionsDialog sheet(config, main, std::move(environment));
    if (sheet.exec() != QDialog::Accepted) return false;
    sheet.Values().Apply(config, QzOptionsBroadcastTo(main), [&](int) {
        if (applyWandTolerance) applyWandTolerance();
    });
    return true;
}

QzOptionsBroadcast QzOptionsBroadcastTo(QWidget* main) {
    // Handling a message may destroy main, so the pointer is tested again before the second send.
    QPointer<QWidget> target(main);
    return [target](unsigned message) {
        if (!target) return;
        QzSendMessageToDescendants(target, message);
        if (message == QzOptionsMessage::kDownload && target) QzSendMessage(target, message);
    };
}
