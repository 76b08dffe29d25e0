// The frame of the two index windows. The user cannot close it (it has no
// close box and ignores the close command): the index windows live as long
// as the program, and only step aside for each other. Where the folder index
// window stood is kept in "Settings"/"IndexPos" when the program ends.
#pragma once

#include <QRect>
#include <QString>

#include "framework/windows/QzXFrameWindows.h"

class QzXVelmoraDocumentFrameWindow : public QzXDocFrameWindow
{
public:
    QzXVelmoraDocumentFrameWindow();

    // The user's close: ignored.
    void OnClose() override;
    // The sheet of the template, then the table beside it (hidden) for an
    // index document that shows both.
    bool OnCreateClient(QzCreateContext* context) override;
    // The index views fill the client area as it is; nothing is fitted.
    int NeedsFit() const override { return 0; }

    // The placement text of "IndexPos" for this frame on screen.
    QString IndexPosText(QSize screen) const;
    // The normal rectangle and whether it was maximised, from a stored
    // "IndexPos" made on a screen no larger than screen; false otherwise.
    static bool ParseIndexPos(const QString& stored, QSize screen, QRect* normal, bool* maximised);
};
