// The two views of the camera index. The sheet of thumbnails draws each
// cell with the picture's caption (its camera name or number), its date,
// and marks for panoramas, series (while the camera is connected), movies
// and sound clips; a click on the sound mark plays the clip and leaves the
// selection alone. The table shows the columns the user chose for camera
// pictures ("Camera Details") and draws no rows while the camera connection
// is reported lost. Both offer a context menu of the camera index's
// commands and cannot be printed.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetTable.h"
#include "core/base/QzRect.h"
#include "resources/QzCommandIds.h"

class VelmoraCameraContactSheet : public VelmoraContactSheet
{
public:
    static constexpr int kMarkSize = 16;
    static constexpr unsigned kCmdPlaySound = QzIndexCmd::kPlaySound;

    VelmoraCameraContactSheet();
    ~VelmoraCameraContactSheet() override;

    // A caption of 16 or more characters on a picture with sound is cut to
    // 13 and "..." (the sound mark takes the cell's corner); any other
    // stays whole and is cut only where the cell ends.
    static QString CaptionText(const QString& caption, bool hasSound);
    // The texts of the number marks of key's cell, in drawing order: the
    // panorama's, then the series' while the camera is connected.
    std::vector<QString> MarkTexts(int32_t key) const;
    // The sound mark's square in key's cell; empty without a sound clip.
    QzRect SoundMarkRect(int32_t key) const;
    int32_t GetPlayingKey() const { return playingKey_; }
    // Whether key's mark shows the playing icon.
    bool ShowsPlaying(int32_t key) const;

    void OnSoundStopped() override;
    bool DrawCellContent(int32_t key, const QzRect& cell, QzXDisplayContext* dc) override;
    // The camera catalog makes no thumbnails in the background.
    bool MakesThumbnailsOnDemand() const override { return true; }
    int OnButtonDown(QPoint point, int message, int modifiers) override;
    void OnButtonUp(QPoint point, int modifiers) override;
    void OnRightButtonDown(QPoint point) override;

    // Selects what a right click at point selects and answers the id of
    // the context menu it shows.
    int PrepareContextMenu(QPoint point);

    // Plays the selected picture's clip (command 33565).
    void OnPlaySound();
    // The selected pictures go out as files downloaded on the drop, sound
    // files included.
    void StartDragOut() override;

private:
    QzRect pressedMark_{};
    int32_t pressedKey_ = -1;
    int32_t playingKey_ = -1;
};

class VelmoraCameraContactSheetTable : public QzXContactSheetTable
{
public:
    // Where the camera table's columns are kept: the configuration's
    // "Camera Details" list; the program installs these.
    struct ColumnSettings {
        std::function<std::vector<int>()> read;
        std::function<void(int type)> remove;
    };
    static void SetColumnSettings(ColumnSettings settings);

    VelmoraCameraContactSheetTable();

    std::vector<int> GetColumnTypes() const override;
    void OnColumnRemoved(int type) override;
    // The details settings changed: the columns are built anew.
    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
    // No rows while the camera connection is reported lost.
    bool DrawRow(int32_t key, const QzRect& row, QzXDisplayContext* dc) override;
    bool MakesThumbnailsOnDemand() const override { return true; }
    void OnRightButtonDown(QPoint point) override;
    // The selected pictures go out as files downloaded on the drop.
    void StartDragOut() override;

    // The key of the row at point, -1 for none.
    int32_t KeyAt(QPoint point) const;
    int PrepareContextMenu(QPoint point);
};
