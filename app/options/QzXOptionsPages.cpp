/*
 * Moves option values between the configuration and plain page objects in two steps: Show copies
 * them in, and a const Apply compares and writes back. The shown flag links the two, so Show has
 * to run before Apply has any effect. Between them the page's fields are edited freely without
 * touching the configuration, which is why a cancelled sheet needs no undo. Where a page
 * broadcasts, it does so after storing its values, so receivers that read the configuration find
 * the new ones. QzXOptionsSheet::Apply passes the same configuration to every page in turn.
 */
#include "app/options/QzXOptionsPages.h"

#include <algorithm>

#include "app/config/QzXVelmoraConfig.h"
#include "resources/QzResourceModule.h"

namespace {

// The most rows that one call of Add or Remove moves; with more selected, the lowest rows are the
// ones moved.
constexpr int kMaxSelected = 20;

// A string that isn't found becomes an empty name, so the list keeps one entry per id and the
// positions of the others don't shift.
QStringList NamesOf(std::initializer_list<unsigned> ids) {
    QStringList names;
    for (unsigned id : ids) {
        const char* text = QzFindResourceString(id);
        names << QString::fromUtf8(text ? text : "");
    }
    return names;
}

}  // namespace

// The two settings are reached through member pointers, so one class serves any pair of int
// settings; the constructor decides which pair and which message.
void QzXOptionsTwoChoices::Show(const QzXVelmoraConfig& config) {
    shown = true;
    first = config.*m_first;
    second = config.*m_second;
}

void QzXOptionsTwoChoices::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const {
    if (!shown || (first == config.*m_first && second == config.*m_second)) return;
    config.*m_first = first;
    config.*m_second = second;
    config.MarkChanged();
    if (send) send(m_message);
}

// The first five values equal their own positions, 0 to 4, which lets Show use a port number
// directly as an item. USB is 7 but sits at position 5, so it needs a conversion in both
// directions.
const std::vector<int>& QzXOptionsDownload::PortValues() {
    static const std::vector<int> values = {0, 1, 2, 3, 4, kUsbPort};
    return values;
}

void QzXOptionsDownload::Show(const QzXVelmoraConfig& config) {
    shown = true;
    const auto& values = PortValues();
    // For example, port 3 selects item 3, while kUsbPort selects the last item, 6 - 1 = 5. A
    // number outside the list falls back to item 0, automatic.
    portItem = config.comPort == kUsbPort ? static_cast<int>(values.size()) - 1 : config.comPort;
    if (portItem < 0 || portItem >= static_cast<int>(values.size())) portItem = 0;
    // USB is stored with speed -1, which is no list item; the first speed stands in for it, so
    // that changing to a serial port starts from a usable choice.
    speedItem = config.baudRate < 0 ? 0 : config.baudRate;
    naming = config.nameSetting;
}

bool QzXOptionsDownload::SpeedEnabled() const { return Port() != kUsbPort; }

int QzXOptionsDownload::Port() const {
    const auto& values = PortValues();
    return portItem >= 0 && portItem < static_cast<int>(values.size()) ? values[portItem] : 0;
}

// USB has no speed and reports -1 whatever the speed list holds. The item itself is kept, so going
// to USB and back to a serial port restores the earlier speed.
int QzXOptionsDownload::Speed() const {
    if (Port() == kUsbPort) return -1;
    return speedItem < 0 ? 0 : speedItem;
}

void QzXOptionsDownload::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const {
    if (!shown) return;
    const int port = Port(), speed = Speed();
    // The comparison uses the derived port and speed, not the raw items. A stored USB setting with
    // speed -1 is shown with speedItem 0, yet Speed() gives -1 again, so an untouched page counts
    // as unchanged.
    if (port == config.comPort && speed == config.baudRate && naming == config.nameSetting) return;
    config.comPort = port;
    config.baudRate = speed;
    config.nameSetting = naming;
    config.MarkChanged();
    // The main window is told as well as its descendants: it owns the camera.
    if (send) send(QzOptionsMessage::kDownload);
}

void QzXOptionsSlideshow::Show(const QzXVelmoraConfig& config) {
    shown = true;
    transition = openedTransition = config.slideTransition;
    // The slider is held to its range while the text keeps the stored number: an interval of 90
    // gives slider 60 and text "90".
    slider = std::clamp(config.slideInterval, kMinInterval, kMaxInterval);
    intervalText = QString::number(config.slideInterval);
    looping = config.slideShowLooping;
    advance = config.slideShowAdvance;
    subFolders = config.includeSubFolders;
    playLinked = config.playLinkedSound;
    playBackground = config.playBackgroundSound;
    soundList = QString::fromUtf8(config.GetBackgroundSound().GetText());
}

void QzXOptionsSlideshow::SetIntervalText(const QString& text) {
    intervalText = text;
    bool ok = false;
    // Text that isn't a whole number, such as an edit emptied while typing, leaves the slider
    // where it was. Otherwise "2" gives 3, "45" gives 45, and "75" or "-1" gives 60.
    const long long value = text.trimmed().toLongLong(&ok);
    if (!ok) return;
    slider = value > 59 || value < 0 ? kMaxInterval
                                     : std::max<int>(static_cast<int>(value), kMinInterval);
}

bool QzXOptionsSlideshow::IntervalValid() const {
    bool ok = false;
    // Reading as unsigned makes a negative number fail the conversion, so "-5" is refused here
    // although SetIntervalText moves the slider for it.
    const unsigned value = intervalText.trimmed().toUInt(&ok);
    return ok && value >= kMinInterval && value <= kMaxInterval;
}

// An interval outside the range holds back the whole page, not just the interval. The number
// stored comes from the text, never from the slider.
void QzXOptionsSlideshow::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const {
    if (!shown || !IntervalValid()) return;
    const int interval = static_cast<int>(intervalText.trimmed().toUInt());
    // The transition is compared with its value at Show, the other settings with the
    // configuration. The sound list is compared without regard to case, so a change of case alone
    // doesn't count.
    const bool changed = transition != openedTransition || interval != config.slideInterval ||
                         looping != config.slideShowLooping || advance != config.slideShowAdvance ||
                         subFolders != config.includeSubFolders ||
                         playLinked != config.playLinkedSound ||
                         playBackground != config.playBackgroundSound ||
                         soundList.compare(QString::fromUtf8(config.GetBackgroundSound().GetText()),
                                           Qt::CaseInsensitive) != 0;
    if (!changed) return;
    config.slideTransition = transition;
    config.slideShowLooping = looping;
    config.slideShowAdvance = advance;
    config.includeSubFolders = subFolders;
    config.slideInterval = interval;
    config.playBackgroundSound = playBackground;
    config.playLinkedSound = playLinked;
    config.MarkChanged();
    config.SetBackgroundSound(QzString(soundList.toUtf8().constData()));
    if (send) send(QzOptionsMessage::kSlideShow);
}

void QzXOptionsJpeg::Show(const QzXVelmoraConfig& config) {
    shown = true;
    level = config.jpegCompression;
}

void QzXOptionsJpeg::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const {
    if (!shown || level == config.jpegCompression) return;
    config.SetJpegCompression(level);
    if (send) send(QzOptionsMessage::kJpeg);
}

void QzXOptionsWand::Show(const QzXVelmoraConfig& config) {
    shown = true;
    value = config.wandTolerance;
}

// Numbers are read wider than int and then clamped, so "300" gives 255 and "-4" gives 0. Text that
// isn't a number keeps the last value.
void QzXOptionsWand::SetText(const QString& text) {
    bool ok = false;
    const long long number = text.trimmed().toLongLong(&ok);
    if (ok) value = static_cast<int>(std::clamp<long long>(number, 0, 255));
}

void QzXOptionsWand::Apply(QzXVelmoraConfig& config,
                           const std::function<void(int)>& applyToTool) const {
    if (!shown || value == config.wandTolerance) return;
    config.wandTolerance = value;
    config.MarkChanged();
    if (applyToTool) applyToTool(value);
}

// Splits the names into the two lists, with the shown ones in the order of the stored text. A
// stored name matches the first available name that begins with it, ignoring case, so a shortened
// name still finds its column. Names without a match are dropped, and this alone doesn't set
// changed.
void QzXOptionsColumns::Show(const QStringList& names, const QString& text) {
    available = names;
    shown.clear();
    changed = false;
    for (const QString& name : text.split('@', Qt::SkipEmptyParts)) {
        const auto found = std::find_if(
            available.begin(), available.end(),
            [&](const QString& item) { return item.startsWith(name, Qt::CaseInsensitive); });
        if (found == available.end()) continue;
        shown << *found;
        // Taking the name out keeps each entry in one list only, and a repeated name in the text
        // can't match the same entry twice.
        available.erase(found);
    }
}

// The rows are sorted and freed of duplicates first, so the names move in list order whatever the
// order of selection. With A B C D available and rows {2, 0, 2}, A and C are appended to the shown
// list and B D remain.
void QzXOptionsColumns::Add(const std::vector<int>& selected) {
    std::vector<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > kMaxSelected) rows.resize(kMaxSelected);
    QStringList moved;
    for (int row : rows)
        if (row >= 0 && row < available.size()) moved << available[row];
    // Removal runs from the highest row down, because taking out a lower one first would shift the
    // rows still to come.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < available.size()) available.removeAt(*it);
    shown << moved;
    changed = changed || !moved.isEmpty();
}

void QzXOptionsColumns::Remove(const std::vector<int>& selected) {
    std::vector<int> rows;
    // The first column names every row; a table without it means nothing.
    for (int row : selected)
        if (row > 0 && row < shown.size()) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > kMaxSelected) rows.resize(kMaxSelected);
    // Working from the highest row keeps the remaining rows valid and also sets the order of
    // return: with N A B C shown and rows {1, 3}, C and then A go to the end of the available
    // list, leaving N B.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        available << shown[*it];
        shown.removeAt(*it);
    }
    changed = changed || !rows.empty();
}

// Each name is followed by '@', the last one too; Show skips the empty part this leaves when it
// splits the text again.
QString QzXOptionsColumns::Text() const {
    QString text;
    for (const QString& name : shown) text += name + '@';
    return text;
}

// The order of the ids is the order of the available list, and so also decides which name wins
// when a stored name matches several.
QStringList QzXOptionsDetails::DiskColumnNames() {
    return NamesOf({33528, 33529, 33530, 33531, 33532, 33533, 33534, 33535, 33537, 33538, 33539,
                    33540, 33541, 33542, 33544});
}

QStringList QzXOptionsDetails::CameraColumnNames() {
    return NamesOf({33528, 33535, 33537, 33539, 33540, 33543, 33533});
}

void QzXOptionsDetails::Show(const QzXVelmoraConfig& config) {
    shown = true;
    disk.Show(DiskColumnNames(), QString::fromUtf8(config.GetDiskDetails().GetText()));
    camera.Show(CameraColumnNames(), QString::fromUtf8(config.GetCameraDetails().GetText()));
}

void QzXOptionsDetails::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const {
    // A change in either table writes both lists; the unchanged one is written as Show matched it.
    if (!shown || (!disk.changed && !camera.changed)) return;
    config.SetDiskColumns(QzString(disk.Text().toUtf8().constData()));
    config.SetCameraColumns(QzString(camera.Text().toUtf8().constData()));
    if (send) send(QzOptionsMessage::kDetails);
}

// A device that names its rates has them sorted; otherwise the five usual rates within its limits,
// ends included, are offered. Limits of 11025 and 44100 leave out only 8000, and limits both 0
// offer nothing.
std::vector<int> QzXOptionsRecord::RatesOffered(const Offer& offer) {
    std::vector<int> rates = offer.rates;
    if (rates.empty())
        for (int rate : {8000, 11025, 22050, 32000, 44100})
            if (rate >= offer.lowestRate && rate <= offer.highestRate) rates.push_back(rate);
    std::sort(rates.begin(), rates.end());
    return rates;
}

void QzXOptionsRecord::Show(const QzXVelmoraConfig& config, const Offer& offer) {
    shown = true;
    enabled = offer.channels > 0;
    channels = config.recordChannels;
    rate = config.recordSampleRate;
    size = config.recordSampleSize;
}

int QzXOptionsRecord::DataRate() const {
    // The product is taken in 64 bits so it can't overflow int. At 44100 with 2 channels of 16
    // bits a frame is 4 bytes, and 176400 / 1000 gives 176, the remainder dropped.
    const int64_t bytes = int64_t{rate} * (int64_t{channels} * size / 8) / 1000;
    return static_cast<int>(bytes);
}

void QzXOptionsRecord::Apply(QzXVelmoraConfig& config) const {
    // Without a usable input device the stored format is left as it was, ready for when a device
    // is present.
    if (!shown || !enabled) return;
    if (channels == config.recordChannels && rate == config.recordSampleRate &&
        size == config.recordSampleSize)
        return;
    config.recordChannels = static_cast<int16_t>(channels);
    config.recordSampleRate = rate;  // 32 bits: 44100 and 48000 do not fit 16
    config.recordSampleSize = static_cast<int16_t>(size);
    config.MarkChanged();
}

QzXOptionsSheet::QzXOptionsSheet()
    : display(&QzXVelmoraConfig::thumbnailDisplay, &QzXVelmoraConfig::imageWindowSize,
              QzOptionsMessage::kDisplay),
      wallpaper(&QzXVelmoraConfig::wallpaperPosition, &QzXVelmoraConfig::wallpaperColor,
                QzOptionsMessage::kWallpaper) {}

void QzXOptionsSheet::Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send,
                            const std::function<void(int)>& applyWandTolerance) const {
    display.Apply(config, send);
    download.Apply(config, send);
    wallpaper.Apply(config, send);
    slideshow.Apply(config, send);
    details.Apply(config, send);
    jpeg.Apply(config, send);
    wand.Apply(config, applyWandTolerance);
    record.Apply(config);
}
