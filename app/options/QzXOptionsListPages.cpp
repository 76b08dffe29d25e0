/*
 * Implements three option pages that copy between list-like controls and their values objects.
 * Each loads its values in OnFirstShow, and from then on control signals write user changes back.
 * The base class already counts a page as filled while OnFirstShow runs, so the IsFilled tests in
 * the handlers do not hold them back during loading. Signal blockers and the m_settingSlider flag
 * do that instead, and keep controls that update each other from looping.
 */
#include "app/options/QzXOptionsListPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/config/QzXVelmoraConfig.h"
#include "resources/QzStringIds.h"

namespace {

// Rows of the list's selection, in list order.
std::vector<int> SelectedRows(const QListWidget* list) {
    // The rows come out ascending and serve as indices into the column lists, which FillList shows
    // in the same order.
    std::vector<int> rows;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) rows.push_back(row);
    return rows;
}

void FillList(QListWidget* list, const QStringList& names) {
    // No selection handler runs during the refill, so the Add and Remove buttons are not updated
    // from here.
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItems(names);
}

// Inserts an item so that the items' values ascend.
void InsertAscending(QComboBox* combo, const QString& text, int value) {
    // Passes every item not greater than value, so an equal one ends up in front. With 8000 and
    // 22050 present, 11025 passes 8000, stops at 22050 and goes in at position 1. The value is
    // stored as item data, by which findData looks it up later.
    int at = 0;
    while (at < combo->count() && combo->itemData(at).toInt() <= value) ++at;
    combo->insertItem(at, text, value);
}

}  // namespace

QzXOptionsDetailsPage::QzXOptionsDetailsPage(QzXOptionsDetails& values,
                                             const QzXVelmoraConfig& config, QWidget* parent)
    : QzXOptionsPage(kIdsOptionsDetailsPage, parent), m_values(values), m_config(config) {
    auto* layout = new QVBoxLayout(this);
    auto* tables = new QGroupBox(tr("Table"), this);
    auto* tableRow = new QHBoxLayout(tables);
    m_diskTable = new QRadioButton(tr("Folder pictures"), tables);
    SetId(m_diskTable, kIdDiskTable);
    m_cameraTable = new QRadioButton(tr("Camera pictures"), tables);
    SetId(m_cameraTable, kIdCameraTable);
    tableRow->addWidget(m_diskTable);
    tableRow->addWidget(m_cameraTable);
    tableRow->addStretch(1);
    layout->addWidget(tables);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Available columns:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Columns shown:"), this), 0, 2);
    auto makeList = [this, grid](int id, int column) {
        auto* list = new QListWidget(this);
        SetId(list, id);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid->addWidget(list, 1, column);
        return list;
    };
    // Each table's two lists sit in the same places; only the chosen
    // table's are visible.
    m_diskAvailable = makeList(kIdDiskAvailable, 0);
    m_cameraAvailable = makeList(kIdCameraAvailable, 0);
    m_diskShown = makeList(kIdDiskShown, 2);
    m_cameraShown = makeList(kIdCameraShown, 2);
    auto* buttons = new QVBoxLayout;
    m_add = new QPushButton(tr("Add ->"), this);
    SetId(m_add, kIdAdd);
    m_remove = new QPushButton(tr("<- Remove"), this);
    SetId(m_remove, kIdRemove);
    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    layout->addLayout(grid, 1);

    // Uses clicked, which setChecked does not emit, so ChooseTable can check the button itself
    // without being called again.
    connect(m_diskTable, &QRadioButton::clicked, this, [this] { ChooseTable(false); });
    connect(m_cameraTable, &QRadioButton::clicked, this, [this] { ChooseTable(true); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    for (QListWidget* list : {m_diskAvailable, m_cameraAvailable})
        connect(list, &QListWidget::itemSelectionChanged, this,
                [this, list] { m_add->setEnabled(!SelectedRows(list).empty()); });
    for (QListWidget* list : {m_diskShown, m_cameraShown})
        connect(list, &QListWidget::itemSelectionChanged, this,
                [this, list] { OnShownSelection(list); });
    // Hides the camera lists from the start; the lists are still empty until OnFirstShow.
    ChooseTable(false);
}

// Fills the lists of both tables at once, so switching tables later only changes which pair is
// visible.
void QzXOptionsDetailsPage::OnFirstShow() {
    m_values.Show(m_config);
    FillList(m_diskAvailable, m_values.disk.available);
    FillList(m_diskShown, m_values.disk.shown);
    FillList(m_cameraAvailable, m_values.camera.available);
    FillList(m_cameraShown, m_values.camera.shown);
    m_diskTable->setChecked(true);
    ChooseTable(false);
}

void QzXOptionsDetailsPage::ChooseTable(bool camera) {
    // Set first, because Available and Shown below choose their list by it.
    m_camera = camera;
    (camera ? m_cameraTable : m_diskTable)->setChecked(true);
    for (QListWidget* list : {m_diskAvailable, m_diskShown}) {
        list->setVisible(!camera);
        list->setEnabled(!camera);
    }
    for (QListWidget* list : {m_cameraAvailable, m_cameraShown}) {
        list->setVisible(camera);
        list->setEnabled(camera);
    }
    // Each table keeps its own selection while hidden, so the buttons are worked out again from
    // the lists now in use.
    m_add->setEnabled(!SelectedRows(Available()).empty());
    m_remove->setEnabled(!SelectedRows(Shown()).empty());
}

void QzXOptionsDetailsPage::ShowLists() {
    FillList(Available(), Columns().available);
    FillList(Shown(), Columns().shown);
}

// Add gets the row numbers before the lists are rebuilt, while they still match the values. The
// lists are then refilled from the values rather than edited item by item.
void QzXOptionsDetailsPage::OnAdd() {
    Columns().Add(SelectedRows(Available()));
    ShowLists();
    // The refill dropped the selection with signals blocked, so the button is turned off by hand.
    m_add->setEnabled(false);
}

// Works like OnAdd in the other direction. Row 0 is not among the rows, since OnShownSelection has
// already deselected it.
void QzXOptionsDetailsPage::OnRemove() {
    Columns().Remove(SelectedRows(Shown()));
    ShowLists();
    m_remove->setEnabled(false);
}

void QzXOptionsDetailsPage::OnShownSelection(QListWidget* list) {
    // The first column cannot be chosen for removal.
    if (list->count() > 0 && list->item(0)->isSelected()) {
        // Deselecting would otherwise emit the same signal and enter this handler again. With rows
        // 0, 1 and 2 selected, 1 and 2 remain and Remove is enabled; with row 0 alone nothing
        // remains and it is disabled.
        const QSignalBlocker blocker(list);
        list->item(0)->setSelected(false);
    }
    m_remove->setEnabled(!SelectedRows(list).empty());
}

QzXOptionsSlideshowPage::QzXOptionsSlideshowPage(QzXOptionsSlideshow& values,
                                                 const QzXVelmoraConfig& config,
                                                 SoundListEditor editor, QWidget* parent)
    : QzXOptionsPage(kIdsOptionsSlideShowPage, parent),
      m_values(values),
      m_config(config),
      m_editor(std::move(editor)) {
    auto* layout = new QVBoxLayout(this);
    auto* timing = new QGroupBox(tr("Slides"), this);
    auto* form = new QFormLayout(timing);
    m_transition = new QComboBox(timing);
    SetId(m_transition, kIdTransition);
    // The position in this list is the stored transition number, 0 to 7, so reordering the items
    // would change the meaning of saved settings.
    for (unsigned id : {kIdsTransitionWipeUp, kIdsTransitionWipeDown, kIdsTransitionWipeLeft,
                        kIdsTransitionWipeRight, kIdsTransitionHorzBlinds, kIdsTransitionVertBlinds,
                        kIdsTransitionRandomBlocks, kIdsTransitionRandom})
        m_transition->addItem(Text(id));
    form->addRow(tr("Transition:"), m_transition);
    auto* intervalRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, timing);
    SetId(m_slider, kIdSlider);
    m_slider->setRange(QzXOptionsSlideshow::kMinInterval, QzXOptionsSlideshow::kMaxInterval);
    m_interval = new QLineEdit(timing);
    SetId(m_interval, kIdInterval);
    m_interval->setMaximumWidth(50);
    intervalRow->addWidget(m_slider, 1);
    intervalRow->addWidget(m_interval);
    intervalRow->addWidget(new QLabel(tr("seconds"), timing));
    form->addRow(tr("Interval:"), intervalRow);
    layout->addWidget(timing);

    auto* show = new QGroupBox(tr("Show"), this);
    auto* checks = new QVBoxLayout(show);
    checks->addWidget(
        AddCheck(kIdSubFolders, tr("Include sub-folders"), &QzXOptionsSlideshow::subFolders));
    checks->addWidget(AddCheck(kIdLooping, tr("Start again after the last slide"),
                               &QzXOptionsSlideshow::looping));
    checks->addWidget(
        AddCheck(kIdAdvance, tr("Advance only by key or click"), &QzXOptionsSlideshow::advance));
    checks->addWidget(AddCheck(kIdPlayLinked, tr("Play the pictures' sound clips"),
                               &QzXOptionsSlideshow::playLinked));
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(AddCheck(kIdPlayBackground, tr("Play background sound"),
                                 &QzXOptionsSlideshow::playBackground));
    auto* sounds = new QPushButton(tr("Sounds..."), show);
    SetId(sounds, kIdSounds);
    soundRow->addWidget(sounds);
    soundRow->addStretch(1);
    checks->addLayout(soundRow);
    layout->addWidget(show);
    layout->addStretch(1);

    connect(m_transition, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (IsFilled()) m_values.transition = item;
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // A move by the user goes on to the text, whose handler stores the value. A move made by
        // that handler stops here. Otherwise typing 1 on the way to 15 could push the slider to
        // its minimum of 3 and replace the typed text.
        if (!IsFilled() || m_settingSlider) return;
        m_interval->setText(QString::number(value));
    });
    connect(m_interval, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!IsFilled()) return;
        // Stored on every keystroke, valid or not; Check judges the result later.
        m_values.SetIntervalText(text);
        m_settingSlider = true;
        m_slider->setValue(m_values.slider);
        m_settingSlider = false;
    });
    connect(sounds, &QPushButton::clicked, this, [this] { OnSounds(); });
}

// The member pointer ties the box to one int field, so a single handler serves all the boxes. The
// pair is also kept in m_checks, from which OnFirstShow sets the boxes. The box starts as a child
// of the page and moves to the group box when added to its layout.
QCheckBox* QzXOptionsSlideshowPage::AddCheck(int id, const QString& label,
                                             int QzXOptionsSlideshow::*value) {
    auto* check = new QCheckBox(label, this);
    SetId(check, id);
    m_checks.emplace_back(check, value);
    connect(check, &QCheckBox::toggled, this, [this, value](bool on) {
        if (IsFilled()) m_values.*value = on ? 1 : 0;
    });
    return check;
}

void QzXOptionsSlideshowPage::OnFirstShow() {
    m_values.Show(m_config);
    {
        const QSignalBlocker blocker(m_transition);
        // A stored number past the last item selects nothing. As signals are blocked, the number
        // itself stays in the values until the user picks a transition: a stored 9 shows an empty
        // choice and remains 9.
        m_transition->setCurrentIndex(
            m_values.transition < m_transition->count() ? m_values.transition : -1);
    }
    for (const auto& [check, value] : m_checks) {
        const QSignalBlocker blocker(check);
        check->setChecked(m_values.*value != 0);
    }
    // The flag stops the slider's handler from writing into the interval field, which would send
    // the text back through SetIntervalText during loading.
    m_settingSlider = true;
    m_slider->setValue(m_values.slider);
    m_settingSlider = false;
    const QSignalBlocker blocker(m_interval);
    m_interval->setText(m_values.intervalText);
}

// Tests the values object, not the control, because each text change has already been stored
// there. Either pointer may be null.
bool QzXOptionsSlideshowPage::Check(QString* message, QWidget** focus) {
    if (m_values.IntervalValid()) return true;
    if (message)
        *message =
            RangeMessage(QzXOptionsSlideshow::kMinInterval, QzXOptionsSlideshow::kMaxInterval);
    if (focus) *focus = m_interval;
    return false;
}

void QzXOptionsSlideshowPage::OnSounds() {
    // The editor works on a copy, so a cancelled edit leaves the stored list as it was. An empty
    // editor does nothing.
    QString list = m_values.soundList;
    if (m_editor && m_editor(this, list)) m_values.soundList = list;
}

QzXOptionsRecordPage::QzXOptionsRecordPage(QzXOptionsRecord& values, const QzXVelmoraConfig& config,
                                           OfferSource offer, QWidget* parent)
    : QzXOptionsPage(kIdsOptionsRecordPage, parent),
      m_values(values),
      m_config(config),
      m_offer(std::move(offer)) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Recording format of sound clips"), this);
    auto* form = new QFormLayout(box);
    m_channels = new QComboBox(box);
    SetId(m_channels, kIdChannels);
    m_rate = new QComboBox(box);
    SetId(m_rate, kIdRate);
    m_size = new QComboBox(box);
    SetId(m_size, kIdSize);
    m_dataRate = new QLabel(box);
    SetId(m_dataRate, kIdDataRate);
    form->addRow(tr("Channels:"), m_channels);
    form->addRow(tr("Sample rate:"), m_rate);
    form->addRow(tr("Sample size (bits):"), m_size);
    form->addRow(tr("Data rate:"), m_dataRate);
    layout->addWidget(box);
    layout->addStretch(1);
    for (QComboBox* combo : {m_channels, m_rate, m_size})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // A disabled page has empty lists, so nothing may be taken from them.
            if (!IsFilled() || !m_values.enabled) return;
            TakeChoices();
            ShowDataRate();
        });
}

void QzXOptionsRecordPage::OnFirstShow() {
    // Asked here rather than in the constructor, so the sound input is queried only if the page is
    // opened. Without a source the offer is a default one.
    const QzXOptionsRecord::Offer offer = m_offer ? m_offer() : QzXOptionsRecord::Offer{};
    m_values.Show(m_config, offer);
    // Leaves the lists empty and disabled; TakeChoices is then not reached, here or on OK.
    if (!m_values.enabled) {
        for (QComboBox* combo : {m_channels, m_rate, m_size}) combo->setEnabled(false);
        return;
    }
    // The first item put into an empty list becomes current. Unblocked, that would run TakeChoices
    // and replace the loaded settings, for instance a stored rate of 22050 with whichever rate is
    // inserted first.
    const QSignalBlocker channelsBlocker(m_channels), rateBlocker(m_rate), sizeBlocker(m_size);
    m_channels->addItem(Text(kIdsOptionsMono), 1);
    // The item data is the channel count itself, so a device with one channel gets mono only.
    if (offer.channels >= 2) m_channels->addItem(Text(kIdsOptionsStereo), 2);
    for (int size : offer.sizes) InsertAscending(m_size, QString::number(size), size);
    for (int rate : QzXOptionsRecord::RatesOffered(offer))
        InsertAscending(m_rate, QStringLiteral("%1 %2").arg(rate).arg(Text(kIdsOptionsHertz)),
                        rate);
    // Chosen by value: a text prefix would take 1102 Hz for 11025 Hz.
    m_channels->setCurrentIndex(m_channels->findData(m_values.channels));
    // findData gives -1 for a stored value that is not offered; the list then shows nothing and
    // TakeChoices keeps the stored value.
    m_rate->setCurrentIndex(m_rate->findData(m_values.rate));
    m_size->setCurrentIndex(m_size->findData(m_values.size));
    // Called directly because the blocked signals did not do it.
    ShowDataRate();
}

void QzXOptionsRecordPage::TakeChoices() {
    // With no current item the data would convert to 0, so the index is tested before each field
    // is overwritten.
    if (m_channels->currentIndex() >= 0) m_values.channels = m_channels->currentData().toInt();
    if (m_rate->currentIndex() >= 0) m_values.rate = m_rate->currentData().toInt();
    if (m_size->currentIndex() >= 0) m_values.size = m_size->currentData().toInt();
}

// Reads the values, not the lists, so TakeChoices has to run first after a change.
void QzXOptionsRecordPage::ShowDataRate() {
    m_dataRate->setText(
        QStringLiteral("%1 %2").arg(m_values.DataRate()).arg(Text(kIdsOptionsDataRate)));
}

void QzXOptionsRecordPage::OnOk() {
    if (IsFilled() && m_values.enabled) TakeChoices();
}
