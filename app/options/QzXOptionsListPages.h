// The option pages made of lists: the index tables' columns, the slide show
// (transition, interval, sounds) and the recording format.
#pragma once

#include <functional>

#include "app/options/QzXOptionsPage.h"
#include "app/options/QzXOptionsPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

// Which columns the folder table and the camera table show. The first column
// names each row and stays.
class QzXOptionsDetailsPage : public QzXOptionsPage
{
public:
    static constexpr int kIdAdd = 112;
    static constexpr int kIdRemove = 113;
    static constexpr int kIdDiskAvailable = 1868;
    static constexpr int kIdDiskShown = 114;
    static constexpr int kIdCameraAvailable = 1867;
    static constexpr int kIdCameraShown = 1869;
    static constexpr int kIdCameraTable = 1163;
    static constexpr int kIdDiskTable = 1164;

    QzXOptionsDetailsPage(QzXOptionsDetails& values, const QzXVelmoraConfig& config,
                          QWidget* parent);

    // The table whose two lists are shown and used.
    void ChooseTable(bool camera);
    void OnAdd();
    void OnRemove();

protected:
    void OnFirstShow() override;

private:
    QzXOptionsColumns& Columns() { return m_camera ? m_values.camera : m_values.disk; }
    QListWidget* Available() const { return m_camera ? m_cameraAvailable : m_diskAvailable; }
    QListWidget* Shown() const { return m_camera ? m_cameraShown : m_diskShown; }
    void ShowLists();
    void OnShownSelection(QListWidget* list);

    QzXOptionsDetails& m_values;
    const QzXVelmoraConfig& m_config;
    bool m_camera = false;
    QRadioButton* m_cameraTable;
    QRadioButton* m_diskTable;
    QListWidget* m_diskAvailable;
    QListWidget* m_diskShown;
    QListWidget* m_cameraAvailable;
    QListWidget* m_cameraShown;
    QPushButton* m_add;
    QPushButton* m_remove;
};

class QzXOptionsSlideshowPage : public QzXOptionsPage
{
public:
    static constexpr int kIdTransition = 113;
    static constexpr int kIdSlider = 110;
    static constexpr int kIdInterval = 906;
    static constexpr int kIdSubFolders = 114;
    static constexpr int kIdLooping = 111;
    static constexpr int kIdAdvance = 112;
    static constexpr int kIdPlayLinked = 1889;
    static constexpr int kIdPlayBackground = 1655;
    static constexpr int kIdSounds = 1139;

    // Edits the background sound list (full paths, each followed by '*')
    // with the page as owner; false when the user cancels.
    using SoundListEditor = std::function<bool(QWidget* owner, QString& list)>;

    QzXOptionsSlideshowPage(QzXOptionsSlideshow& values, const QzXVelmoraConfig& config,
                            SoundListEditor editor, QWidget* parent);
    // The interval must be a whole number from 3 to 60.
    bool Check(QString* message, QWidget** focus) override;
    void OnSounds();

protected:
    void OnFirstShow() override;

private:
    QCheckBox* AddCheck(int id, const QString& label, int QzXOptionsSlideshow::*value);

    QzXOptionsSlideshow& m_values;
    const QzXVelmoraConfig& m_config;
    SoundListEditor m_editor;
    QComboBox* m_transition;
    QSlider* m_slider;
    QLineEdit* m_interval;
    std::vector<std::pair<QCheckBox*, int QzXOptionsSlideshow::*>> m_checks;
    bool m_settingSlider = false;
};

class QzXOptionsRecordPage : public QzXOptionsPage
{
public:
    static constexpr int kIdChannels = 1802;
    static constexpr int kIdRate = 1803;
    static constexpr int kIdSize = 1804;
    static constexpr int kIdDataRate = 1942;

    // What the sound input offers; asked when the page is first shown.
    using OfferSource = std::function<QzXOptionsRecord::Offer()>;

    QzXOptionsRecordPage(QzXOptionsRecord& values, const QzXVelmoraConfig& config,
                         OfferSource offer, QWidget* parent);
    void OnOk() override;

protected:
    void OnFirstShow() override;

private:
    // The chosen items' values into the page's values; a list with nothing
    // chosen keeps the stored value.
    void TakeChoices();
    void ShowDataRate();

    QzXOptionsRecord& m_values;
    const QzXVelmoraConfig& m_config;
    OfferSource m_offer;
    QComboBox* m_channels;
    QComboBox* m_rate;
    QComboBox* m_size;
    QLabel* m_dataRate;
};
