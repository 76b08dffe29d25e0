/*
 * Builds option pages from radio groups, combo boxes and a slider paired with an edit field. The
 * constructors create the controls and connect handlers that put the user's choice into m_values;
 * OnFirstShow later loads m_values from the configuration and moves the controls to match. The
 * combo, slider and edit handlers ignore changes while IsFilled() is false, so building a page
 * does not count as a choice. The configuration is only read here.
 */
#include "app/options/QzXOptionsChoicePages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/config/QzXVelmoraConfig.h"
#include "resources/QzStringIds.h"

// One class serves every page made of two radio groups. The groups differ only in id, title and
// labels, and their choices land in m_values.first and m_values.second, whose meaning depends on
// the factory that made the page.
QzXOptionsTwoChoicesPage::QzXOptionsTwoChoicesPage(QzXOptionsTwoChoices& values,
                                                   const QzXVelmoraConfig& config, unsigned titleId,
                                                   Group first, Group second, QWidget* parent)
    : QzXOptionsPage(titleId, parent), m_values(values), m_config(config) {
    auto* layout = new QVBoxLayout(this);
    m_first = AddRadioGroup(layout, first.id, first.title, first.labels,
                            [this](int value) { m_values.first = value; });
    m_second = AddRadioGroup(layout, second.id, second.title, second.labels,
                             [this](int value) { m_values.second = value; });
    layout->addStretch(1);
}

QzXOptionsTwoChoicesPage* QzXOptionsTwoChoicesPage::Display(QzXOptionsTwoChoices& values,
                                                            const QzXVelmoraConfig& config,
                                                            QWidget* parent) {
    // Here first is the caption choice and second the size of new windows.
    return new QzXOptionsTwoChoicesPage(
        values, config, kIdsOptionsDisplayPage,
        {113, tr("Camera picture captions"), {tr("File name"), tr("Picture number")}},
        {115, tr("New picture windows"), {tr("Actual size (1:1)"), tr("Fit in the workspace")}},
        parent);
}

QzXOptionsTwoChoicesPage* QzXOptionsTwoChoicesPage::Wallpaper(QzXOptionsTwoChoices& values,
                                                              const QzXVelmoraConfig& config,
                                                              QWidget* parent) {
    // Here first is the position and second the colour choice.
    return new QzXOptionsTwoChoicesPage(
        values, config, kIdsOptionsWallpaperPage,
        {112, tr("Position"), {tr("Tile"), tr("Centre"), tr("Stretch")}},
        {114,
         tr("Colours"),
         {tr("Keep the picture's colours"), tr("256 colours (optimised)"), tr("16 colours")}},
        parent);
}

void QzXOptionsTwoChoicesPage::OnFirstShow() {
    // Show must come before the radios are set, since they take their state from the values it
    // loads.
    m_values.Show(m_config);
    SetRadio(m_first, m_values.first);
    SetRadio(m_second, m_values.second);
}

QzXOptionsDownloadPage::QzXOptionsDownloadPage(QzXOptionsDownload& values,
                                               const QzXVelmoraConfig& config, QWidget* parent)
    : QzXOptionsPage(kIdsOptionsDownloadPage, parent), m_values(values), m_config(config) {
    auto* layout = new QVBoxLayout(this);
    auto* connection = new QGroupBox(tr("Camera connection"), this);
    auto* form = new QFormLayout(connection);
    m_port = new QComboBox(connection);
    SetId(m_port, kIdPort);
    m_speed = new QComboBox(connection);
    SetId(m_speed, kIdSpeed);
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("Speed:"), m_speed);
    layout->addWidget(connection);
    m_naming = AddRadioGroup(layout, kIdNaming, tr("Names of downloaded pictures"),
                             {tr("The camera's file names"), tr("Numbered names")},
                             [this](int value) { m_values.naming = value; });
    layout->addStretch(1);

    // The texts of the numbered ports must have consecutive ids: value 1 takes kIdsOptionsPort1
    // and value 2 the id after it. The handler below passes on the item's index, not the value
    // stored with it, so the items have to stay in the order of PortValues().
    for (int value : QzXOptionsDownload::PortValues()) {
        const unsigned text = value == 0 ? kIdsOptionsAutomatic
                              : value == QzXOptionsDownload::kUsbPort
                                  ? kIdsOptionsPortUsb
                                  : kIdsOptionsPort1 + value - 1;
        m_port->addItem(Text(text), value);
    }
    m_speed->addItem(Text(kIdsOptionsAutomatic));
    // Item 0 is the automatic choice, so item number and speed code agree: code 3 sits at item 3
    // with the text kIdsOptionsSpeed1 + 2. These ids must be consecutive too.
    for (unsigned code = 1; code <= 6; ++code) m_speed->addItem(Text(kIdsOptionsSpeed1 + code - 1));

    // Connected after the items are added, because a combo box selects its first item by itself
    // and would signal that as a change.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!IsFilled()) return;
        m_values.SelectPort(item);
        // Asked after SelectPort, since the answer is to reflect the port just chosen.
        m_speed->setEnabled(m_values.SpeedEnabled());
    });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (IsFilled()) m_values.speedItem = item;
    });
}

void QzXOptionsDownloadPage::OnFirstShow() {
    m_values.Show(m_config);
    // The blockers last to the end of the method and keep both handlers from running while the
    // stored choice is put in. That is why the speed box has to be enabled or disabled by hand
    // below.
    const QSignalBlocker portBlocker(m_port), speedBlocker(m_speed);
    m_port->setCurrentIndex(m_values.portItem);
    // An item past the end of the list selects nothing: with seven entries, 7 gives -1.
    // m_values.speedItem keeps its number, as the blocked handler cannot overwrite it.
    m_speed->setCurrentIndex(m_values.speedItem < m_speed->count() ? m_values.speedItem : -1);
    m_speed->setEnabled(m_values.SpeedEnabled());
    SetRadio(m_naming, m_values.naming);
}

QzXOptionsJpegPage::QzXOptionsJpegPage(QzXOptionsJpeg& values, const QzXVelmoraConfig& config,
                                       QWidget* parent)
    : QzXOptionsPage(kIdsOptionsJpegPage, parent), m_values(values), m_config(config) {
    auto* layout = new QVBoxLayout(this);
    m_level = AddRadioGroup(layout, kIdLevel, tr("Saving JPEG pictures"),
                            {tr("Best quality"), tr("Normal"), tr("Smallest file")},
                            [this](int value) { m_values.level = value; });
    layout->addStretch(1);
}

void QzXOptionsJpegPage::OnFirstShow() {
    m_values.Show(m_config);
    SetRadio(m_level, m_values.level);
}

QzXOptionsWandPage::QzXOptionsWandPage(QzXOptionsWand& values, const QzXVelmoraConfig& config,
                                       QWidget* parent)
    : QzXOptionsPage(kIdsOptionsWandPage, parent), m_values(values), m_config(config) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Colour tolerance of the magic wand"), this);
    auto* row = new QHBoxLayout(box);
    m_slider = new QSlider(Qt::Horizontal, box);
    SetId(m_slider, kIdSlider);
    // The same upper limit is used by Check for typed numbers.
    m_slider->setRange(0, kMaxTolerance);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(16);
    m_slider->setPageStep(16);
    m_slider->setSingleStep(1);
    m_edit = new QLineEdit(box);
    SetId(m_edit, kIdEdit);
    m_edit->setMaximumWidth(60);
    row->addWidget(m_slider, 1);
    row->addWidget(m_edit);
    layout->addWidget(box);
    layout->addStretch(1);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // m_settingSlider marks moves made by the code. Without it, typing "007" could be
        // rewritten as "7" while the user is still in the field.
        if (!IsFilled() || m_settingSlider) return;
        m_values.value = value;
        // This sets off the edit's handler, which moves the slider only under the flag, so the
        // round ends there: dragging to 40 writes "40" and the slider does not write the text
        // again.
        m_edit->setText(QString::number(value));
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!IsFilled()) return;
        m_values.SetText(text);
        // setValue emits valueChanged before it returns, so a plain flag around the call is
        // enough.
        m_settingSlider = true;
        m_slider->setValue(m_values.value);
        m_settingSlider = false;
    });
}

void QzXOptionsWandPage::OnFirstShow() {
    m_values.Show(m_config);
    m_settingSlider = true;
    // QSlider clamps the number to its range, while the edit field below shows it as loaded. The
    // flag stops a clamped position from being written back to m_values.
    m_slider->setValue(m_values.value);
    m_settingSlider = false;
    // The flag does not cover this call: if IsFilled() already holds, the edit's handler takes the
    // same number in again.
    m_edit->setText(QString::number(m_values.value));
}

// Judges the text itself, because the slider cannot show a wrong entry. " 12 " passes after
// trimming; an empty field, "12a" and "-1" fail, while 0 and kMaxTolerance are both allowed. On
// failure the caller gets the range message and the field to return to, each only if it passed a
// pointer for it.
bool QzXOptionsWandPage::Check(QString* message, QWidget** focus) {
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    if (ok && value >= 0 && value <= kMaxTolerance) return true;
    if (message) *message = RangeMessage(0, kMaxTolerance);
    if (focus) *focus = m_edit;
    return false;
}
