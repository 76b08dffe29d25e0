#pragma once
// The camera's own settings: its ID, the LCD brightness, the date format of
// its display, its power-down times, the compression (some models) and its
// clock, which the dialog shows running and can set from the PC. It opens
// collapsed (ID and clock) and expands to show the rest. Everything goes
// through the camera object.

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;
class QzCameraWindowHost;
class QzClockChangeSource;
class QzXVelmoraCamera;

class QzXCameraSettings : public QDialog
{
    Q_OBJECT
public:
    // clockSource: news of system clock changes (null: the system's own).
    explicit QzXCameraSettings(QzCameraWindowHost& host, QWidget* parent = nullptr,
                               QzClockChangeSource* clockSource = nullptr);
    ~QzXCameraSettings() override;

    // Connects when needed and reads the camera; false when the dialog must
    // not be shown (the error has been reported).
    bool Initialize();
    // Initialize, then shown modally.
    int Run();

    bool IsExpanded() const { return expanded_; }
    bool IsChanged() const { return changed_; }
    // The camera clock's offset from the PC's (seconds, camera minus PC) and
    // whether it is large enough to be shown.
    int64_t ClockOffset() const { return offset_; }
    bool ClockOffsetShown() const { return offsetShown_; }

    // The controls, for the program's tests and for accessibility tools.
    QLineEdit* IdEdit() const { return idEdit_; }
    QSlider* BrightnessSlider() const { return brightness_; }
    QComboBox* DateFormatCombo() const { return dateFormat_; }
    QSlider* FirstPowerDownSlider() const { return firstPowerDown_; }
    QLabel* FirstPowerDownText() const { return firstPowerDownText_; }
    QSlider* SecondPowerDownSlider() const { return secondPowerDown_; }
    QLabel* SecondPowerDownText() const { return secondPowerDownText_; }
    QSlider* LcdPowerDownSlider() const { return lcdPowerDown_; }
    QLabel* LcdPowerDownText() const { return lcdPowerDownText_; }
    QComboBox* CompressionCombo() const { return compression_; }
    QLabel* ClockDateText() const { return clockDate_; }
    QLabel* ClockTimeText() const { return clockTime_; }
    QPushButton* SetClockButton() const { return setClock_; }
    QPushButton* MoreButton() const { return more_; }
    QPushButton* LessButton() const { return less_; }
    QPushButton* DefaultsButton() const { return defaults_; }
    QTimer* ClockTimer() const { return clockTimer_; }

    void OnMore();
    void OnLess();
    void OnDefaults();
    void OnSetClock();
    // Shows the clock: the PC's local time, moved by a large offset.
    void UpdateClock();
    void OnSystemClockChanged();
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void DisableSettings();
    void MarkChanged();
    void ReadCameraClock();
    // Whether the ID and clock rows alone show.
    void SetExpanded(bool expanded);
    void WriteSettings();

    QzCameraWindowHost& host_;
    QzXVelmoraCamera* camera_ = nullptr;
    int modelClass_ = 0;
    bool changed_ = false;
    bool loading_ = true;
    bool expanded_ = false;
    bool focusStoppedTimer_ = false;
    int32_t utcOffset_ = 0;
    int64_t offset_ = 0;
    bool offsetShown_ = false;

    QLineEdit* idEdit_ = nullptr;
    QSlider* brightness_ = nullptr;
    QComboBox* dateFormat_ = nullptr;
    QSlider* firstPowerDown_ = nullptr;
    QLabel* firstPowerDownText_ = nullptr;
    QSlider* secondPowerDown_ = nullptr;
    QLabel* secondPowerDownText_ = nullptr;
    QSlider* lcdPowerDown_ = nullptr;
    QLabel* lcdPowerDownText_ = nullptr;
    QComboBox* compression_ = nullptr;
    QLabel* clockDate_ = nullptr;
    QLabel* clockTime_ = nullptr;
    QPushButton* setClock_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* less_ = nullptr;
    QPushButton* defaults_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* extra_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QzClockChangeSource* clockSource_ = nullptr;
};
