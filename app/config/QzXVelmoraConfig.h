// The user's option settings of the program, kept in the application's
// settings key (QzConfigValueNames.h names the values). The application
// makes one at start-up, loads it, and saves it at exit; the option pages
// write into it and the index windows, camera, slide show, recorder and
// tools read it.
//
// The plain values are public: whoever assigns one calls MarkChanged with it,
// so that Save writes them. Save writes the two folders every time (they
// change as the user browses, without marking anything) and the rest only
// when something was marked.
//
// The two index tables' column lists are texts of column names, each name
// followed by '@', in the language of the resource module; the tables see
// them as arrays of column ids.
#pragma once

#include <cstdint>

#include "core/base/QzString.h"
#include "framework/app/QzXProfile.h"

class QzXVelmoraConfig : public QzXProfile
{
public:
    // Room of the two column lists.
    static constexpr int kMaxDiskColumns = 25;
    static constexpr int kMaxCameraColumns = 15;
    // Serial ports 1..9 can each be mapped to a device.
    static constexpr int kSerialPorts = 9;

    // The settings key "root\company\application"; every value 0 and every
    // text empty until Load.
    QzXVelmoraConfig(const char* root, const char* company, const char* application);
    ~QzXVelmoraConfig() override;

    // Reads every value, missing ones taking their defaults, and clears the
    // changed mark. Nothing is reported.
    void Load() override;
    // Writes every value when the changed mark is set, then the two folders
    // in any case, and clears the mark. Write failures are not reported.
    void Save() override;

    int IsChanged() const { return m_changed; }
    void MarkChanged() { m_changed = 1; }

    // The folder shown in the folder index at start-up. Setting it does not
    // mark the configuration changed.
    QzString GetLastFolder() const { return m_lastFolder; }
    void SetLastFolder(const QzString& folder) { m_lastFolder = folder; }
    // Where camera downloads go unless the user picks another folder.
    QzString GetDownloadFolder() const { return m_downloadFolder; }
    void SetDownloadFolder(const QzString& folder) { m_downloadFolder = folder; }

    // Stores the JPEG save level (0 best, 1 normal, 2 smallest) and makes its
    // quality (95, 85, 75; 85 for any other level) the JPEG writer's default.
    void SetJpegCompression(int level);
    // The background sounds of the slide show: full paths joined by '*'.
    QzString GetBackgroundSound() const { return m_backgroundSound; }
    void SetBackgroundSound(const QzString& sounds);

    // Stores a column list text and parses it into the table's column ids:
    // names not in the table, and empty names, are dropped; a last name
    // without its '@' counts; names beyond the table's room are dropped.
    void SetDiskColumns(const QzString& text);
    void SetCameraColumns(const QzString& text);
    QzString GetDiskDetails() const { return m_diskDetails; }
    QzString GetCameraDetails() const { return m_cameraDetails; }
    int GetDiskColumnCount() const { return m_diskColumnCount; }
    int GetCameraColumnCount() const { return m_cameraColumnCount; }
    const int* GetDiskColumns() const { return m_diskColumns; }
    const int* GetCameraColumns() const { return m_cameraColumns; }
    // Takes every name of the column (in any case) out of its list text (the
    // others keep their order, each followed by '@') and stores the text
    // again. An id the table does not have leaves every name in place.
    void RemoveDiskDetailsColumn(int columnId);
    void RemoveCameraDetailsColumn(int columnId);

    // The device path of serial port 1..9 as the user mapped it; empty when
    // the port keeps its built-in device. Read from the settings each time.
    QzString GetSerialPortPath(int port) const;

    // The folder that stands for the program's own sample pictures: the
    // user's Pictures folder, else the home folder.
    static QzString SamplesFolder();
    // The default download folder: the user's documents folder, else the
    // samples folder.
    static QzString DocumentsFolder();

    // ---- values read and assigned directly (defaults as Load gives them) ----
    int thumbnailSize = 0;      // 1: 0 large thumbnails, 1 small, 2 table
    int thumbnailDisplay = 0;   // 0: 1 captions camera pictures by number
    int thumbnailSort = 0;      // 1: 1 name, 2 size, 3 date, 4 type, else catalog order
    int imageWindowSize = 0;    // 1: 0 opens pictures at 1:1, else fitted
    int nameSetting = 0;        // 0: downloads keep the camera's name, else numbered
    int wallpaperSize = 0;      // 1: kept for the stored files; nothing reads it
    int wallpaperColor = 0;     // 0: 0 keep, 1 optimised 256 colours, 2 16 colours
    int wallpaperPosition = 0;  // 1
    int jpegCompression = 0;    // 1: set through SetJpegCompression
    int baudRate = 0;           // 0 automatic, else the camera library's speed code
    int comPort = 0;            // 0 automatic, 1-4 serial ports, 7 USB
    int slideInterval = 0;      // 5 seconds
    int slideTransition = 0;    // 1: index into the slide-show page's list
    int slideShowLooping = 0;   // 0
    int slideShowAdvance = 0;   // 0: 1 advances only by key or click
    int includeSubFolders = 0;  // 0
    int playBackgroundSound = 0;
    int playLinkedSound = 0;
    int wandTolerance = 0;  // 32, 0..255
    // 8000 Hz. Held in 32 bits so that rates above 65535 Hz survive.
    int32_t recordSampleRate = 0;
    int16_t recordSampleSize = 0;  // 8 bits
    int16_t recordChannels = 0;    // 1

private:
    struct ColumnList;
    static const ColumnList& DiskList();
    static const ColumnList& CameraList();
    void SetColumns(const ColumnList& list, const QzString& text);
    void RemoveColumn(const ColumnList& list, int columnId);

    QzXProfile m_serialPorts;  // the key of the port map
    int m_changed = 0;
    QzString m_cameraDetails;
    QzString m_diskDetails;
    int m_diskColumnCount = 0;
    int m_cameraColumnCount = 0;
    int m_diskColumns[kMaxDiskColumns] = {};
    int m_cameraColumns[kMaxCameraColumns] = {};
    QzString m_lastFolder;
    QzString m_downloadFolder;
    QzString m_backgroundSound;
};
