/*
 * Reads the program's option values from the settings key into memory, writes them back, and
 * translates the index tables' column name lists into column ids. Load passes the values with side
 * effects through their setters, which also set the changed mark, and clears that mark at its end;
 * Save uses the mark to decide whether more than the two folders is written. The disk and camera
 * column lists share one parser, driven by a description of the names, room and members of each
 * list. The stored text stays the master copy, and the id arrays are derived from it.
 */
#include "app/config/QzXVelmoraConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <string>

#include "app/config/QzConfigValueNames.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

// Describes one index table's columns, so that SetColumns and RemoveColumn serve both tables
// without knowing which one they work on.
struct QzXVelmoraConfig::ColumnList {
    struct Name {
        unsigned nameId;  // resource string of the column's name
        int columnId;
    };

    const Name* names;
    int nameCount;
    // Capacity of the id array behind ids; SetColumns stores no id beyond it.
    int room;
    QzString QzXVelmoraConfig::*text;
    int QzXVelmoraConfig::*count;
    // A function rather than a member pointer, because the two arrays differ in length (25 and 15)
    // and so in type; it returns the first element.
    int* (*ids)(QzXVelmoraConfig&);

    // The id of a name, -1 when the table has none; case is ignored.
    int IdOf(const QString& name) const;
};

namespace {

QzString ConfigText(const QString& text) { return QzString(text.toUtf8().constData()); }

QzString ConfigResourceText(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return text;
}

// The names of a column list in order: each ends at the next '@' or at the
// end of the text; empty names are left out. '@' never occurs inside a
// UTF-8 sequence, so splitting the bytes splits whole characters.
template <typename Visit>
void ForEachConfigColumnName(const QzString& text, Visit visit) {
    // For "A@@B" this visits A and B: the empty name between the two separators is passed over,
    // and B counts without a closing '@'.
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    while (p < end) {
        const char* at = p;
        while (at < end && *at != '@') ++at;
        if (at > p) visit(QString::fromUtf8(p, at - p));
        // After a last name without '@', at equals end, so this step moves p past end and the loop
        // stops.
        p = at + 1;
    }
}

// An existing folder from the desktop's list, or an empty text.
QString ExistingStandardFolder(QStandardPaths::StandardLocation location) {
    // Qt may return an empty path, or the path of a folder that has not been created yet; both
    // count as missing here.
    const QString path = QStandardPaths::writableLocation(location);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

}  // namespace

int QzXVelmoraConfig::ColumnList::IdOf(const QString& name) const {
    for (int i = 0; i < nameCount; ++i) {
        // A column whose resource string is missing or empty is passed over, so it cannot match.
        // The names come from the resource module, so a list stored in another language may find
        // no match.
        const char* known = QzFindResourceString(names[i].nameId);
        if (known && *known && name.compare(QString::fromUtf8(known), Qt::CaseInsensitive) == 0)
            return names[i].columnId;
    }
    return -1;
}

// Built at the first call and shared from then on. It is a member function because the description
// points at private members.
const QzXVelmoraConfig::ColumnList& QzXVelmoraConfig::DiskList() {
    // Names are compared in this order; the first match gives the id.
    static constexpr ColumnList::Name kNames[] = {
        {kIdsColumnThumbnail, 18}, {kIdsColumnFileName, 10}, {kIdsColumnFileType, 0},
        {kIdsColumnColours, 1},    {kIdsColumnPixelSize, 2}, {kIdsColumnSize, 3},
        {kIdsColumnFolder, 13},    {kIdsColumnModified, 4},  {kIdsColumnShotDate, 5},
        {kIdsColumnQuality, 16},   {kIdsColumnFlash, 14},    {kIdsColumnMacro, 15},
        {kIdsColumnPanorama, 11},  {kIdsColumnSequence, 12}, {kIdsColumnCameraId, 7},
        {kIdsColumnMaker, 8},      {kIdsColumnComment, 9},
    };
    static const ColumnList list = {
        kNames,
        int(sizeof(kNames) / sizeof(kNames[0])),
        kMaxDiskColumns,
        &QzXVelmoraConfig::m_diskDetails,
        &QzXVelmoraConfig::m_diskColumnCount,
        [](QzXVelmoraConfig& config) -> int* { return config.m_diskColumns; },
    };
    return list;
}

// The camera table has its own set of names: protection (17) exists only here, while a disk column
// such as the file type is unknown and gets no id.
const QzXVelmoraConfig::ColumnList& QzXVelmoraConfig::CameraList() {
    static constexpr ColumnList::Name kNames[] = {
        {kIdsColumnThumbnail, 18},  {kIdsColumnFileName, 10}, {kIdsColumnPixelSize, 2},
        {kIdsColumnSize, 3},        {kIdsColumnShotDate, 5},  {kIdsColumnModified, 4},
        {kIdsColumnQuality, 16},    {kIdsColumnFlash, 14},    {kIdsColumnPanorama, 11},
        {kIdsColumnProtection, 17}, {kIdsColumnSequence, 12},
    };
    static const ColumnList list = {
        kNames,
        int(sizeof(kNames) / sizeof(kNames[0])),
        kMaxCameraColumns,
        &QzXVelmoraConfig::m_cameraDetails,
        &QzXVelmoraConfig::m_cameraColumnCount,
        [](QzXVelmoraConfig& config) -> int* { return config.m_cameraColumns; },
    };
    return list;
}

// The base works on the application key itself, with no section; m_serialPorts works on the key
// below it that holds the port map.
QzXVelmoraConfig::QzXVelmoraConfig(const char* root, const char* company, const char* application)
    : QzXProfile(root, company, application, nullptr, nullptr),
      m_serialPorts(root, company, application, qzconfig::kSerialPortsKey, nullptr) {}

QzString QzXVelmoraConfig::GetSerialPortPath(int port) const {
    QzString path;
    // A port outside 1..9 gives an empty path without a look at the settings; port 3 reads the
    // value "COM3".
    if (port < 1 || port > kSerialPorts) return path;
    const std::string name = qzconfig::kSerialPortValuePrefix + std::to_string(port);
    return m_serialPorts.GetString(path, name.c_str(), QzString(""));
}

QzXVelmoraConfig::~QzXVelmoraConfig() = default;

QzString QzXVelmoraConfig::SamplesFolder() {
    const QString pictures = ExistingStandardFolder(QStandardPaths::PicturesLocation);
    return ConfigText(pictures.isEmpty() ? QDir::homePath() : pictures);
}

QzString QzXVelmoraConfig::DocumentsFolder() {
    const QString documents = ExistingStandardFolder(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? SamplesFolder() : ConfigText(documents);
}

void QzXVelmoraConfig::Load() {
    using namespace qzconfig;
    thumbnailSize = GetInt(kThumbnailSize, 1);
    thumbnailDisplay = GetInt(kThumbnailDisplay, 0);
    thumbnailSort = GetInt(kThumbnailSort, 1);
    imageWindowSize = GetInt(kImageWindowSize, 1);
    nameSetting = GetInt(kNameSetting, 0);
    wallpaperSize = GetInt(kWallpaperSize, 1);
    wallpaperColor = GetInt(kWallpaperColor, 0);
    wallpaperPosition = GetInt(kWallpaperPosition, 1);
    // Goes through the setter so that the JPEG writer's default quality follows the stored level
    // from start-up on.
    SetJpegCompression(GetInt(kJpegCompression, 1));

    slideShowLooping = GetInt(kSlideShowLooping, 0);
    slideShowAdvance = GetInt(kSlideShowAdvance, 0);
    slideInterval = GetInt(kSlideInterval, 5);
    slideTransition = GetInt(kSlideTransition, 1);
    includeSubFolders = GetInt(kIncludeSubFolders, 0);
    playBackgroundSound = GetInt(kPlayBackgroundSound, 0);
    playLinkedSound = GetInt(kPlayLinkedSound, 0);
    QzString text;
    // The default is the current text, so loading again with the value missing keeps the sounds
    // already set.
    SetBackgroundSound(GetString(text, kBackgroundSound, m_backgroundSound));

    baudRate = GetInt(kBaudRate, 0);
    comPort = GetInt(kComPort, 0);
    wandTolerance = GetInt(kWandTolerance, 32);

    recordChannels = static_cast<int16_t>(GetInt(kRecordChannels, 1));
    recordSampleSize = static_cast<int16_t>(GetInt(kRecordSampleSize, 8));
    recordSampleRate = GetInt(kRecordSampleRate, 8000);

    // The folder tree's root is a place to browse from, not a folder to
    // open at start-up.
    const QzString samples = SamplesFolder();
    GetString(text, kLastFolder, samples);
    const QzString root = ConfigResourceText(kIdsRootLocation);
    // An empty resource text is not compared, since it would match an empty stored folder.
    if (!root.IsEmpty() && text.Compare(root, 1) == 0) text = samples;
    SetLastFolder(text);
    SetDownloadFolder(GetString(text, kDownloadFolder, DocumentsFolder()));

    SetDiskColumns(GetString(text, kDiskDetails, ConfigResourceText(kIdsDiskDetailsDefault)));
    SetCameraColumns(GetString(text, kCameraDetails, ConfigResourceText(kIdsCameraDetailsDefault)));
    // The setters for compression, sounds and columns have set the mark during loading. Without
    // this reset, the next Save would write everything although the user changed nothing.
    m_changed = 0;
}

void QzXVelmoraConfig::Save() {
    using namespace qzconfig;
    if (m_changed) {
        WriteInt(kThumbnailSize, thumbnailSize);
        WriteInt(kThumbnailDisplay, thumbnailDisplay);
        WriteInt(kThumbnailSort, thumbnailSort);
        WriteInt(kImageWindowSize, imageWindowSize);
        WriteInt(kNameSetting, nameSetting);
        WriteInt(kWallpaperSize, wallpaperSize);
        WriteInt(kWallpaperColor, wallpaperColor);
        WriteInt(kWallpaperPosition, wallpaperPosition);
        WriteInt(kJpegCompression, jpegCompression);
        WriteInt(kSlideShowLooping, slideShowLooping);
        WriteInt(kSlideShowAdvance, slideShowAdvance);
        WriteInt(kSlideTransition, slideTransition);
        WriteInt(kPlayBackgroundSound, playBackgroundSound);
        WriteInt(kPlayLinkedSound, playLinkedSound);
        WriteString(kBackgroundSound, m_backgroundSound.GetText());
        WriteInt(kIncludeSubFolders, includeSubFolders);
        WriteInt(kSlideInterval, slideInterval);
        WriteInt(kBaudRate, baudRate);
        WriteInt(kComPort, comPort);
        WriteInt(kWandTolerance, wandTolerance);
        // The two small values are stored sign-extended, as numbers always were.
        WriteInt(kRecordChannels, recordChannels);
        WriteInt(kRecordSampleRate, recordSampleRate);
        WriteInt(kRecordSampleSize, recordSampleSize);
        // The list texts are written rather than the ids, so names the tables do not know survive
        // loading and saving.
        WriteString(kDiskDetails, m_diskDetails.GetText());
        WriteString(kCameraDetails, m_cameraDetails.GetText());
    }
    WriteString(kLastFolder, m_lastFolder.GetText());
    WriteString(kDownloadFolder, m_downloadFolder.GetText());
    m_changed = 0;
}

void QzXVelmoraConfig::SetJpegCompression(int level) {
    jpegCompression = level;
    m_changed = 1;
    // Level 0 gives 95, level 2 gives 75, and level 1 or a value out of range gives 85.
    QzXJPEGImageDocFile::SetDefaultQuality(level == 0 ? 95 : level == 2 ? 75 : 85);
}

void QzXVelmoraConfig::SetBackgroundSound(const QzString& sounds) {
    m_backgroundSound = sounds;
    m_changed = 1;
}

void QzXVelmoraConfig::SetColumns(const ColumnList& list, const QzString& text) {
    // Parse a copy first: the text may be the stored list itself.
    const QzString copy = text;
    // The ids are rewritten in place from the start. Entries behind the new count keep old values,
    // so readers must go by the count.
    int* ids = list.ids(*this);
    int& count = this->*list.count;
    count = 0;
    ForEachConfigColumnName(copy, [&](const QString& name) {
        const int id = list.IdOf(name);
        // Unknown names leave no gap: of three names with the middle one unknown, count ends at 2.
        // A name listed twice is stored twice, and each copy takes room.
        if (id >= 0 && count < list.room) ids[count++] = id;
    });
    // The whole text is kept, including names that gave no id.
    this->*list.text = copy;
    m_changed = 1;
}

void QzXVelmoraConfig::RemoveColumn(const ColumnList& list, int columnId) {
    // A name goes when it stands for the column, however its letters are
    // cased: the list is read ignoring case, so a name left in another case
    // would keep the column.
    QString kept;
    // kept is built apart from the list being read, and the list is replaced only afterwards.
    // Unknown names have id -1 and so stay when a real column is removed. Removing the column
    // named A from "A@a@B" leaves "B@".
    ForEachConfigColumnName(this->*list.text, [&](const QString& name) {
        if (list.IdOf(name) != columnId) kept += name + u'@';
    });
    SetColumns(list, ConfigText(kept));
}

void QzXVelmoraConfig::SetDiskColumns(const QzString& text) { SetColumns(DiskList(), text); }
void QzXVelmoraConfig::SetCameraColumns(const QzString& text) { SetColumns(CameraList(), text); }
void QzXVelmoraConfig::RemoveDiskDetailsColumn(int columnId) { RemoveColumn(DiskList(), columnId); }
void QzXVelmoraConfig::RemoveCameraDetailsColumn(int columnId) {
    RemoveColumn(CameraList(), columnId);
}
