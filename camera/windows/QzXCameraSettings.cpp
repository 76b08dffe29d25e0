/*
 * Shows the camera's settings in a dialog and writes them back on OK. Run calls Initialize, which
 * connects and loads the controls with loading_ set, so that filling them does not count as an
 * edit; later edits set changed_, and accept calls WriteSettings only then. The model class read
 * at connection decides which controls are filled and enabled. The camera's clock is not polled:
 * it is kept as an offset to the PC's clock, redrawn by a timer and read again when the system
 * clock steps. Setting the clock goes to the camera at once, apart from OK and Cancel.
 */
#include "camera/windows/QzXCameraSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "camera/QzCameraConstants.h"
#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzCameraWindowHost.h"
#include "camera/windows/QzSystemClockWatch.h"
#include "resources/QzStringIds.h"

namespace {

// A busy camera is asked again; a camera that stays busy this long gives up.
constexpr int kBusyTries = 101;
// The clock differs visibly only beyond this many seconds.
constexpr int64_t kClockSlack = 5;
// Power-down sliders move in steps of this many seconds.
constexpr int kPowerDownStep = 30;
// Compression: the camera's value for the first item.
constexpr int kCompressionFine = 3;
constexpr int kCompressionNormal = 2;

// Makes one call and up to 100 more while the answer is busy, without a pause between them. Other
// codes end the loop at once, and a camera that stays busy gives its busy code back.
template <typename Call>
int AgainWhileBusy(Call call) {
    int rc = call();
    for (int tries = 1; rc == qzcam::kBusy && tries < kBusyTries; ++tries) rc = call();
    return rc;
}

// The locale's short time format, with seconds: the clock runs.
QString TimeWithSeconds(const QTime& time) {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) {
        // "h:mm AP" has its minutes at 2, so ":ss" goes in at 4 and gives "h:mm:ss AP". A format
        // without "mm" stays as it is.
        const int minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0) format.insert(minutes + 2, QLatin1String(":ss"));
    }
    return QLocale().toString(time, format);
}

// The slider has no parent here; the layout it is added to gives it one, and with it an owner.
QSlider* MakeSlider(int minimum, int maximum) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setPageStep(1);
    return slider;
}

// Classes 2, 3, 4, 6 to 11 and 13 upwards pass. Initialize fills the date list and OnMore enables
// it by this same test, so the two stay in step.
bool DateFormatAllowed(int modelClass) {
    return modelClass >= 2 && modelClass != 5 && modelClass != 12;
}
bool CompressionAllowed(int modelClass) { return modelClass == 3 || modelClass == 4; }

}  // namespace

QzXCameraSettings::QzXCameraSettings(QzCameraWindowHost& host, QWidget* parent,
                                     QzClockChangeSource* clockSource)
    : QDialog(parent), host_(host), clockSource_(clockSource) {
    setWindowTitle(QzCameraWindowHost::LoadText(kIdsCameraSettingsTitle));
    // The PC's offset from UTC is taken once: the clock comparisons of one
    // session all use the same.
    utcOffset_ = host_.UtcOffset(host_.NowUtc());
    BuildControls();
    // A source passed in stays the caller's; the one made here is a child of the dialog and goes
    // with it.
    if (!clockSource_) clockSource_ = new QzSystemClockWatch(this);
    connect(clockSource_, &QzClockChangeSource::clockChanged, this,
            &QzXCameraSettings::OnSystemClockChanged);
}

QzXCameraSettings::~QzXCameraSettings() = default;

void QzXCameraSettings::BuildControls() {
    auto* top = new QFormLayout;
    idEdit_ = new QLineEdit;
    idEdit_->installEventFilter(this);
    top->addRow(tr("Camera &ID:"), idEdit_);
    clockDate_ = new QLabel;
    clockTime_ = new QLabel;
    setClock_ = new QPushButton(tr("Set from &PC"));
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(clockDate_);
    clockRow->addWidget(clockTime_);
    clockRow->addStretch();
    clockRow->addWidget(setClock_);
    top->addRow(tr("Camera clock:"), clockRow);

    // Everything that More shows sits in this one widget, so hiding it folds the dialog up.
    extra_ = new QWidget;
    auto* form = new QFormLayout(extra_);
    form->setContentsMargins(0, 0, 0, 0);
    brightness_ = MakeSlider(1, 7);
    form->addRow(tr("LCD &brightness:"), brightness_);
    dateFormat_ = new QComboBox;
    form->addRow(tr("&Date format:"), dateFormat_);
    const auto sliderRow = [form](const QString& label, QSlider* slider, QLabel* text) {
        auto* row = new QHBoxLayout;
        row->addWidget(slider, 1);
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        row->addWidget(text);
        // A row of a layout has no buddy of its own: the label names the slider.
        auto* caption = new QLabel(label);
        caption->setBuddy(slider);
        form->addRow(caption, row);
    };
    // Positions count steps of 30 seconds: 1 to 6 is 30 to 180 seconds, and 1 to 20 for the sleep
    // time is 30 to 600. The limits used in Initialize have to match these ranges.
    firstPowerDown_ = MakeSlider(1, 6);
    firstPowerDownText_ = new QLabel;
    sliderRow(tr("&Power down (s):"), firstPowerDown_, firstPowerDownText_);
    secondPowerDown_ = MakeSlider(1, 20);
    secondPowerDownText_ = new QLabel;
    sliderRow(tr("&Sleep (s):"), secondPowerDown_, secondPowerDownText_);
    lcdPowerDown_ = MakeSlider(1, 6);
    lcdPowerDownText_ = new QLabel;
    sliderRow(tr("&LCD off (s):"), lcdPowerDown_, lcdPowerDownText_);
    compression_ = new QComboBox;
    form->addRow(tr("&Compression:"), compression_);

    more_ = new QPushButton(tr("&More >>"));
    less_ = new QPushButton(tr("<< &Less"));
    defaults_ = new QPushButton(tr("De&faults"));
    ok_ = new QPushButton(tr("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(more_);
    buttons->addWidget(less_);
    buttons->addWidget(defaults_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(extra_);
    layout->addLayout(buttons);
    // Lets the dialog follow its size hint, so it grows and shrinks as extra_ is shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &QzXCameraSettings::UpdateClock);
    connect(more_, &QPushButton::clicked, this, &QzXCameraSettings::OnMore);
    connect(less_, &QPushButton::clicked, this, &QzXCameraSettings::OnLess);
    connect(defaults_, &QPushButton::clicked, this, &QzXCameraSettings::OnDefaults);
    connect(setClock_, &QPushButton::clicked, this, &QzXCameraSettings::OnSetClock);
    connect(ok_, &QPushButton::clicked, this, &QzXCameraSettings::accept);
    connect(cancel_, &QPushButton::clicked, this, &QzXCameraSettings::reject);
    // Ties the text to its slider, so position 4 shows 120, and counts the move as an edit.
    const auto follow = [this](QSlider* slider, QLabel* text) {
        connect(slider, &QSlider::valueChanged, this, [this, text](int position) {
            text->setText(QString::number(position * kPowerDownStep));
            MarkChanged();
        });
    };
    follow(firstPowerDown_, firstPowerDownText_);
    follow(secondPowerDown_, secondPowerDownText_);
    follow(lcdPowerDown_, lcdPowerDownText_);
    connect(brightness_, &QSlider::valueChanged, this, &QzXCameraSettings::MarkChanged);
    connect(dateFormat_, &QComboBox::currentIndexChanged, this, &QzXCameraSettings::MarkChanged);
    connect(compression_, &QComboBox::currentIndexChanged, this, &QzXCameraSettings::MarkChanged);
}

void QzXCameraSettings::MarkChanged() {
    if (!loading_) changed_ = true;
}

bool QzXCameraSettings::Initialize() {
    // Setting values below fires the change signals; while this is set, MarkChanged ignores them.
    loading_ = true;
    camera_ = host_.GetCamera();
    if (!camera_) return false;
    if (!host_.IsCameraConnected() || !camera_->IsConnected()) {
        // Taken before Connect. The error is reported here only when the camera object held no
        // link beforehand.
        const bool wasConnected = camera_->IsConnected() != 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        host_.SetStatusText(QzCameraWindowHost::LoadText(kIdsConnectingToCamera));
        const int rc = camera_->Connect();
        host_.SetStatusText(QString());
        QApplication::restoreOverrideCursor();
        if (rc != 0) {
            if (!wasConnected) host_.ReportCameraError(rc);
            return false;
        }
        host_.SetCameraConnected(1);
    }
    modelClass_ = camera_->GetModelClass();

    std::string id;
    // The ID has to be readable, or the dialog does not open. The getters after it are optional:
    // one that fails leaves its control as it was built.
    const int idRc = AgainWhileBusy([&] { return camera_->GetCameraId(id); });
    if (idRc != 0) {
        host_.ReportCameraError(idRc);
        return false;
    }

    if (camera_->CanSetLcdBrightness()) {
        int16_t value = 0;
        if (camera_->GetLcdBrightness(value) == 0) brightness_->setValue(value);
    } else {
        brightness_->setEnabled(false);
    }

    idEdit_->setText(QString::fromLocal8Bit(id.c_str()));
    // Classes below 3 and class 5 show their ID without letting it be edited.
    if (modelClass_ < 3 || modelClass_ == 5)
        idEdit_->setReadOnly(true);
    else
        idEdit_->setMaxLength(31);

    if (DateFormatAllowed(modelClass_)) {
        // The order matters: the item's index is the camera's own format number, 0 for year first
        // up to 3 for off, and WriteSettings sends the index back.
        for (unsigned text : {kIdsCameraDateFormatYearFirst, kIdsCameraDateFormatMonthFirst,
                              kIdsCameraDateFormatDayFirst, kIdsCameraDateFormatOff})
            dateFormat_->addItem(QzCameraWindowHost::LoadText(text));
        int format = 0;
        if (AgainWhileBusy([&] { return camera_->GetLcdDateFormat(format); }) == 0)
            dateFormat_->setCurrentIndex(format);
    }

    QzCameraPowerDown times;
    if (AgainWhileBusy([&] { return camera_->GetPowerDownTimes(times); }) == 0) {
        // Cameras keep longer times than the sliders reach; they show at the end.
        const int second = std::min<int>(times.register23, 600);
        const int first = std::min<int>(times.register24, 180);
        // The texts are set after the sliders because a moving slider writes its own multiple of
        // 30: 100 seconds gives position 3, which would show 90, and the text then puts back 100.
        // A camera with 900 seconds shows 600 at position 20.
        secondPowerDown_->setValue(second / kPowerDownStep);
        firstPowerDown_->setValue(first / kPowerDownStep);
        secondPowerDownText_->setText(QString::number(second));
        firstPowerDownText_->setText(QString::number(first));
    }

    int lcdTime = 0;
    if (AgainWhileBusy([&] { return camera_->GetLcdPowerDown(lcdTime); }) == 0) {
        lcdTime = std::min(lcdTime, 180);
        lcdPowerDown_->setValue(lcdTime / kPowerDownStep);
        lcdPowerDownText_->setText(QString::number(lcdTime));
    }

    if (CompressionAllowed(modelClass_)) {
        compression_->addItem(QzCameraWindowHost::LoadText(kIdsCameraCompressionFine));
        compression_->addItem(QzCameraWindowHost::LoadText(kIdsCameraCompressionNormal));
        int value = 0;
        camera_->GetCompression(value);
        // Any value other than the one for fine selects the second item.
        compression_->setCurrentIndex(value == kCompressionFine ? 0 : 1);
    }

    // The offset must be known before the first drawing, and the timer starts only after that.
    ReadCameraClock();
    UpdateClock();
    clockTimer_->start();

    SetExpanded(false);
    // Has to follow SetExpanded, which enables the More button again.
    if (modelClass_ == 5) {
        more_->setEnabled(false);
        defaults_->setEnabled(false);
    }
    loading_ = false;
    return true;
}

int QzXCameraSettings::Run() {
    if (!Initialize()) return QDialog::Rejected;
    return exec();
}

void QzXCameraSettings::ReadCameraClock() {
    int64_t cameraTime = 0;
    // When the camera does not answer, the offset from the last good reading stays in use.
    if (AgainWhileBusy([&] { return camera_->GetCameraTime(cameraTime); }) != 0) return;
    // The camera keeps local time; moved back to UTC it compares with the PC.
    offset_ = (cameraTime - utcOffset_) - host_.NowUtc();
    // A camera 5 seconds off still counts as equal and the PC's time is shown; at 6 seconds the
    // camera's own time is.
    offsetShown_ = std::llabs(offset_) > kClockSlack;
}

void QzXCameraSettings::UpdateClock() {
    int64_t shown = host_.NowUtc() + utcOffset_;
    if (offsetShown_) shown += offset_;
    // The PC's UTC offset is already added, so the value is formatted as UTC to keep Qt from
    // adding it a second time. With 1000 UTC, an offset of 3600 and a camera 20 seconds behind,
    // 4580 is shown, just what the camera holds.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(shown, Qt::UTC);
    clockDate_->setText(QLocale().toString(local.date(), QLocale::ShortFormat));
    clockTime_->setText(TimeWithSeconds(local.time()));
}

void QzXCameraSettings::OnSystemClockChanged() {
    if (!offsetShown_ || !camera_) return;
    // The offset is relative to the PC's clock, so a step of that clock would move the shown
    // camera time by as much until it is read again.
    ReadCameraClock();
    UpdateClock();
}

void QzXCameraSettings::OnSetClock() {
    offset_ = 0;
    offsetShown_ = false;
    UpdateClock();
    // Sends the PC's local time, the form in which the camera keeps it. This happens on the click,
    // so Cancel does not undo it.
    if (camera_) camera_->SetCameraTime(host_.NowUtc() + utcOffset_);
    clockTimer_->start();
}

void QzXCameraSettings::SetExpanded(bool expanded) {
    expanded_ = expanded;
    extra_->setVisible(expanded);
    more_->setVisible(!expanded);
    more_->setEnabled(!expanded);
    less_->setVisible(expanded);
    less_->setEnabled(expanded);
}

void QzXCameraSettings::DisableSettings() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             brightness_, dateFormat_, firstPowerDownText_, secondPowerDownText_, lcdPowerDownText_,
             firstPowerDown_, secondPowerDown_, lcdPowerDown_, compression_})
        w->setEnabled(false);
}

void QzXCameraSettings::OnMore() {
    SetExpanded(true);
    const int c = modelClass_;
    // The states are worked out afresh at every opening, because OnLess disables these controls.
    // Class 2, for example, gets the date format and two of the power-down sliders, but neither
    // the LCD controls nor compression; classes 3 and 4 get them all.
    dateFormat_->setEnabled(DateFormatAllowed(c));
    const bool lcd = c >= 3 && c != 5;
    brightness_->setEnabled(lcd);
    lcdPowerDownText_->setEnabled(lcd);
    lcdPowerDown_->setEnabled(lcd);
    const bool power = c != 5;
    for (QWidget* w : std::initializer_list<QWidget*>{secondPowerDownText_, firstPowerDownText_,
                                                      secondPowerDown_, firstPowerDown_})
        w->setEnabled(power);
    compression_->setEnabled(CompressionAllowed(c));
    // Class 12 passes the tests above but takes no power-down times, so its three sliders are
    // switched off again. Its brightness stays open.
    if (c == 12) {
        lcdPowerDown_->setEnabled(false);
        secondPowerDown_->setEnabled(false);
        firstPowerDown_->setEnabled(false);
    }
}

void QzXCameraSettings::OnLess() {
    SetExpanded(false);
    DisableSettings();
}

void QzXCameraSettings::OnDefaults() {
    // Position 6 is 180 seconds on all three sliders.
    secondPowerDown_->setValue(6);
    firstPowerDown_->setValue(6);
    lcdPowerDown_->setValue(6);
    brightness_->setValue(4);
    // Needed beside the sliders: a sleep time of 200 seconds already sits at position 6, so
    // setValue(6) sends no signal and the text would stay at 200.
    for (QLabel* text : {secondPowerDownText_, firstPowerDownText_, lcdPowerDownText_})
        text->setText(QStringLiteral("180"));
    // The list is empty for classes without a date format; index 2 is day first.
    if (dateFormat_->count() > 2) dateFormat_->setCurrentIndex(2);
    if (CompressionAllowed(modelClass_)) compression_->setCurrentIndex(0);
    changed_ = true;
}

bool QzXCameraSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == idEdit_) {
        // The ticking clock would keep repainting while the user types.
        if (event->type() == QEvent::FocusIn && clockTimer_->isActive()) {
            clockTimer_->stop();
            // Remembers that the focus stopped the timer, so leaving the field does not start one
            // that accept or reject has stopped.
            focusStoppedTimer_ = true;
        } else if (event->type() == QEvent::FocusOut && focusStoppedTimer_) {
            focusStoppedTimer_ = false;
            clockTimer_->start();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QzXCameraSettings::accept() {
    // An empty ID keeps the dialog open and puts the cursor back in the field.
    if (idEdit_->text().isEmpty()) {
        host_.ShowMessage(kIdsCameraIdEmpty);
        idEdit_->setFocus();
        return;
    }
    if (camera_) {
        std::string id;
        // Typing in the ID field is not tied to MarkChanged, so the text is compared with the
        // camera's ID here. If the reading fails, id stays empty, differs from the text and leads
        // to a write.
        AgainWhileBusy([&] { return camera_->GetCameraId(id); });
        if (QString::fromLocal8Bit(id.c_str()) != idEdit_->text()) changed_ = true;
    }
    // Without an edit nothing is written, so the pauses and the tree refresh fall away too.
    if (changed_) {
        if (camera_ && camera_->IsConnected())
            WriteSettings();
        else
            host_.ShowMessage(kIdsCameraConnectionLost);
    }
    clockTimer_->stop();
    QDialog::accept();
}

void QzXCameraSettings::WriteSettings() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Some cameras take a moment to store each setting.
    const bool pause = CompressionAllowed(modelClass_);
    const QByteArray id = idEdit_->text().toLocal8Bit();
    // Each write first checks the link, so once the camera is lost the remaining ones are passed
    // over. Where the pause applies, the six writes take at least six seconds together.
    const auto step = [&](auto call) {
        if (!camera_->IsConnected()) return;
        AgainWhileBusy(call);
        if (pause) host_.SleepMs(1000);
    };
    step([&] { return camera_->SetCameraId(id.constData()); });
    step([&] { return camera_->SetLcdBrightness(brightness_->value()); });
    step([&] { return camera_->SetLcdDateFormat(dateFormat_->currentIndex()); });
    QzCameraPowerDown times;
    // The largest values are 180 and 600, well within int16_t.
    times.register24 = static_cast<int16_t>(firstPowerDown_->value() * kPowerDownStep);
    times.register23 = static_cast<int16_t>(secondPowerDown_->value() * kPowerDownStep);
    step([&] { return camera_->SetPowerDownTimes(times); });
    step([&] { return camera_->SetLcdPowerDown(lcdPowerDown_->value() * kPowerDownStep); });
    if (CompressionAllowed(modelClass_)) {
        const int value = compression_->currentIndex() == 0 ? kCompressionFine : kCompressionNormal;
        step([&] { return camera_->SetCompression(value); });
    }
    QApplication::restoreOverrideCursor();
    // The tree shows the camera's ID, which may just have changed, so it is read again while the
    // link holds.
    if (camera_->IsConnected())
        host_.RefreshCameraTree();
    else
        host_.ShowMessage(kIdsCameraConnectionLost);
}

void QzXCameraSettings::reject() {
    clockTimer_->stop();
    QDialog::reject();
}
