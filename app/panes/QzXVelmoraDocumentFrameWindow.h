// The frame of the two index windows. The index windows live as long as the
// program and step aside for each other; closing one only puts it out of
// sight, and choosing a folder in the tree (or a camera folder) brings it
// back as it was. Where the folder index window stood is kept in
// "Settings"/"IndexPos" when the program ends.
//
// An index window stays behind the picture windows: it is the ground the
// pictures are opened from, so making it the active window (a click into
// it, choosing a folder) never hides the pictures. While a window is
// maximised the area shows the active window alone, as usual.
#pragma once

#include <QRect>
#include <QString>

#include "framework/windows/QzXFrameWindows.h"

class QzXVelmoraDocumentFrameWindow : public QzXDocFrameWindow
{
public:
    // The user's close: the window is hidden, its document kept.
    void OnClose() override;
    // The sheet of the template, then the table beside it (hidden) for an
    // index document that shows both.
    bool OnCreateClient(QzCreateContext* context) override;
    // The index views fill the client area as it is; nothing is fitted.
    int NeedsFit() const override { return 0; }

    // Moves the window below the other windows of the area unless one of
    // them, or it, is maximised.
    void StayBehindPictures();

    // The placement text of "IndexPos" for this frame on screen.
    QString IndexPosText(QSize screen) const;
    // The normal rectangle and whether it was maximised, from a stored
    // "IndexPos" made on a screen no larger than screen; false otherwise.
    static bool ParseIndexPos(const QString& stored, QSize screen, QRect* normal, bool* maximised);

protected:
    bool event(QEvent* e) override;
};
