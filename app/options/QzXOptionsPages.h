// The option pages' values and rules, apart from their widgets: each page
// takes its values from the configuration when it is first shown and, when
// the sheet ends with OK, writes back only what changed, marks the
// configuration changed and tells the windows by a private message. A page
// never shown writes nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "browser/index/QzIndexCommandIds.h"

class QzXVelmoraConfig;

// Sends a private message to the main window's descendants (and, for the
// download page, to the main window itself).
using QzOptionsBroadcast = std::function<void(unsigned message)>;

namespace QzOptionsMessage {
constexpr unsigned kDisplay = QzIndexMessage::kDisplayChanged;
constexpr unsigned kDetails = QzIndexMessage::kDetailsChanged;
constexpr unsigned kDownload = 1276;
constexpr unsigned kWallpaper = 1277;
constexpr unsigned kSlideShow = 1278;
constexpr unsigned kJpeg = 1279;
}  // namespace QzOptionsMessage

// Two radio groups over two settings: the display and wallpaper pages.
class QzXOptionsTwoChoices
{
public:
    QzXOptionsTwoChoices(int QzXVelmoraConfig::*first, int QzXVelmoraConfig::*second,
                         unsigned message)
        : m_first(first), m_second(second), m_message(message) {}
    void Show(const QzXVelmoraConfig& config);
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const;
    bool shown = false;
    int first = -1, second = -1;

private:
    int QzXVelmoraConfig::*m_first;
    int QzXVelmoraConfig::*m_second;
    unsigned m_message;
};

class QzXOptionsDownload
{
public:
    static constexpr int kUsbPort = 7;
    // The port list's item values: automatic, four serial ports, USB.
    static const std::vector<int>& PortValues();
    void Show(const QzXVelmoraConfig& config);
    // Picks the port item; the speed list is usable except for USB.
    void SelectPort(int item) { portItem = item; }
    bool SpeedEnabled() const;
    int Port() const;
    int Speed() const;
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const;
    bool shown = false;
    int portItem = -1;
    int speedItem = -1;  // the speed code 0..6
    int naming = -1;
};

class QzXOptionsSlideshow
{
public:
    static constexpr int kMinInterval = 3;
    static constexpr int kMaxInterval = 60;
    void Show(const QzXVelmoraConfig& config);
    // The edit's text changed: the slider follows, held at 60 above 59
    // (negative numbers count as large).
    void SetIntervalText(const QString& text);
    // What OK and leaving the page check: the edit holds 3..60.
    bool IntervalValid() const;
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const;
    bool shown = false;
    int transition = -1, openedTransition = -1;
    QString intervalText;
    int slider = -1;
    int looping = 0, advance = 0, subFolders = 0, playLinked = 0, playBackground = 0;
    QString soundList;
};

class QzXOptionsJpeg
{
public:
    void Show(const QzXVelmoraConfig& config);
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const;
    bool shown = false;
    int level = -1;
};

class QzXOptionsWand
{
public:
    void Show(const QzXVelmoraConfig& config);
    // The edit's text, held to 0..255.
    void SetText(const QString& text);
    // The new tolerance marks the configuration changed so it is kept;
    // applyToTool gives it to the wand tool at once.
    void Apply(QzXVelmoraConfig& config, const std::function<void(int)>& applyToTool) const;
    bool shown = false;
    int value = -1;
};

// One table's two column lists on the details page.
class QzXOptionsColumns
{
public:
    // available: every column name of the table, in order; text: the
    // configuration's list ("name@name@...").
    void Show(const QStringList& available, const QString& text);
    // Moves the selected available names (at most 20) to the end of the
    // shown list.
    void Add(const std::vector<int>& selected);
    // Moves the selected shown names back, last first; the first column
    // always stays.
    void Remove(const std::vector<int>& selected);
    // The shown list as the configuration keeps it.
    QString Text() const;
    QStringList available, shown;
    bool changed = false;
};

class QzXOptionsDetails
{
public:
    // The names from the program's strings.
    static QStringList DiskColumnNames();
    static QStringList CameraColumnNames();
    void Show(const QzXVelmoraConfig& config);
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send) const;
    bool shown = false;
    QzXOptionsColumns disk, camera;
};

// The recording format: what the sound input offers and what is chosen.
class QzXOptionsRecord
{
public:
    // What the input device answers; channels 0 when it cannot be opened.
    struct Offer {
        int channels = 0;
        std::vector<int> sizes;
        std::vector<int> rates;  // empty for a continuous range
        int lowestRate = 0, highestRate = 0;
    };
    void Show(const QzXVelmoraConfig& config, const Offer& offer);
    // The rates the list offers, ascending.
    static std::vector<int> RatesOffered(const Offer& offer);
    // Bytes per second over 1000: rate x (channels x size / 8) / 1000.
    int DataRate() const;
    void Apply(QzXVelmoraConfig& config) const;
    bool shown = false;
    bool enabled = false;
    int channels = -1, rate = -1, size = -1;
};

// The eight pages; Apply runs them in the sheet's order after OK.
class QzXOptionsSheet
{
public:
    QzXOptionsSheet();
    void Apply(QzXVelmoraConfig& config, const QzOptionsBroadcast& send,
               const std::function<void(int)>& applyWandTolerance) const;
    QzXOptionsTwoChoices display;
    QzXOptionsDetails details;
    QzXOptionsDownload download;
    QzXOptionsTwoChoices wallpaper;
    QzXOptionsSlideshow slideshow;
    QzXOptionsJpeg jpeg;
    QzXOptionsWand wand;
    QzXOptionsRecord record;
};
