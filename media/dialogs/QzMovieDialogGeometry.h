// The arithmetic of the movie dialogs' layouts and timing, kept apart from
// the widgets so that each rule can be checked on its own. Rectangles are
// left, top, right, bottom in the dialogs' integer arithmetic.
#pragma once

#include <QRect>
#include <QString>

namespace QzMovieDialogGeometry {

// Where a picture of width x height lies in a 640 x 480 movie frame: the
// whole frame at 4:3, else scaled to the full width (wider) or height
// (narrower) and centred, black around it.
QRect LetterboxRect(int width, int height);

// The create-movie preview for an options area whose left edge is at
// optionsLeft (client coordinates): a 4:3 area from (9, 9); without the
// area (optionsLeft < 0) the fixed (9, 7)-(329, 247).
QRect PreviewRect(int optionsLeft);
// The player bar's centre x under that preview.
int PreviewBarCentre(int optionsLeft);

// Milliseconds between pictures at rate frames a second (truncated).
int FrameIntervalMs(float rate);
// "hh:mm:ss" of whole seconds.
QString ClockText(int seconds);

// The save-VR dialog for a movie of width x height: its window size and,
// in a client area of clientHeight, the movie and the OK and Cancel
// buttons.
struct SaveVRLayout {
    int windowWidth, windowHeight;
    QRect movie, ok, cancel;
};
SaveVRLayout SaveVRLayoutFor(int width, int height, int clientWidth, int clientHeight);

}  // namespace QzMovieDialogGeometry
