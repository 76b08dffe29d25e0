// The two views of the folder index. The sheet of thumbnails adds to the
// program's sheet the file name above each picture and the shot date below
// it, numbers for series and panorama pictures, marks for movies and for
// pictures with a sound clip, the picture's comment as its tooltip, and a
// sound mark that plays the clip when clicked, leaving the selection alone.
// A file that looks like a picture but cannot be read gets a crossed-out
// frame with words saying so in the picture's place.
// The table shows the columns the user chose for folders ("Disk Details").
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetTable.h"
#include "core/base/QzRect.h"

class QPainter;

class VelmoraDiskContactSheet : public VelmoraContactSheet
{
public:
    // The top band that holds the file name: caption height and gap.
    static constexpr int kCaptionHeight = 20;
    static constexpr int kCaptionGap = 4;
    static constexpr int kMarkSize = 16;

    VelmoraDiskContactSheet();
    ~VelmoraDiskContactSheet() override;

    // The caption of a file name: a long name of a picture without sound is
    // cut to its first 13 characters and "..." (a picture with sound keeps
    // its name whole, cut only where the cell ends).
    static QString CaptionText(const QString& fileName, bool hasSound);
    // The texts of the number marks drawn in the date band of key's cell
    // (the panorama's and the series' numbers), in drawing order.
    std::vector<QString> MarkTexts(int32_t key) const;
    // The tooltip of key: its comment, at most 255 characters; empty
    // without one.
    QString ToolTipText(int32_t key) const;
    // The square of the sound mark in key's cell, empty when key has no
    // sound companion or is not shown.
    QzRect SoundMarkRect(int32_t key) const;
    int32_t GetPlayingKey() const { return playingKey_; }
    // The sound ended: the mark goes back to rest.
    void OnSoundStopped() override;

    bool DrawCellContent(int32_t key, const QzRect& cell, QzXDisplayContext* dc) override;
    int OnButtonDown(QPoint point, int message, int modifiers) override;
    void OnButtonUp(QPoint point, int modifiers) override;
    // The context menu of the picture at point, or of the sheet beside them.
    void OnRightButtonDown(QPoint point) override;
    // The display options changed: the captions are drawn again.
    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;

protected:
    bool event(QEvent* e) override;

private:
    // What stands in the picture's place for a file that cannot be read.
    void DrawUnreadableMark(QPainter* painter, const QRect& box);

    QzRect hotRect_{};
    QString pendingSound_;
    int32_t playingKey_ = -1;
};

class VelmoraDiskContactSheetTable : public QzXContactSheetTable
{
public:
    // Where the folder table's columns are kept: the configuration's "Disk
    // Details" list; the program's configuration installs these.
    struct ColumnSettings {
        std::function<std::vector<int>()> read;
        std::function<void(int type)> remove;
    };
    static void SetColumnSettings(ColumnSettings settings);

    VelmoraDiskContactSheetTable();

    std::vector<int> GetColumnTypes() const override;
    void OnColumnRemoved(int type) override;
    // The context menu of the row at point, or of the table below the rows.
    void OnRightButtonDown(QPoint point) override;
    // The key of the row at point (view coordinates), -1 for none.
    int32_t KeyAtPoint(QPoint point) const;
    // The chosen columns changed: the table is built again from them.
    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;

protected:
    // Files dropped on the table go into the folder it shows.
    bool event(QEvent* e) override;
};
