/*
 * Layout and timing arithmetic for the movie dialogs; each result depends on the arguments alone.
 * Rectangles built from two points take 1 off right and bottom, because QRect includes its corner
 * pixels.
 */
#include "media/dialogs/QzMovieDialogGeometry.h"

namespace QzMovieDialogGeometry {

namespace {
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
}  // namespace

QRect LetterboxRect(int width, int height) {
    if (width <= 0 || height <= 0) return QRect();
    const float ratio = float(width) / float(height);
    if (ratio == 1.3333334f) return QRect(0, 0, kFrameWidth, kFrameHeight);
    if (ratio > 1.3333334f) {
        // Multiplying first keeps the precision: 1920 x 1080 gives 1080 * 640 / 1920 = 360, placed
        // at y = 60.
        const int h = height * kFrameWidth / width;
        return QRect(0, (kFrameHeight - h) / 2, kFrameWidth, h);
    }
    const int w = width * kFrameHeight / height;
    return QRect((kFrameWidth - w) / 2, 0, w, kFrameHeight);
}

QRect PreviewRect(int optionsLeft) {
    if (optionsLeft < 0) return QRect(QPoint(9, 7), QPoint(329 - 1, 247 - 1));
    const int right = optionsLeft - 11;
    // Height is three quarters of the width: optionsLeft 340 gives right 329 and bottom 249, a 320
    // x 240 area.
    const int bottom = (3 * optionsLeft - 60) / 4 + 9;
    return QRect(QPoint(9, 9), QPoint(right - 1, bottom - 1));
}

int PreviewBarCentre(int optionsLeft) {
    if (optionsLeft < 0) return (9 + 329) / 2;
    return (optionsLeft - 2) / 2;
}

// A rate of 30 gives 33; zero or a negative rate gives 0 instead of a division.
int FrameIntervalMs(float rate) { return rate > 0 ? int(1000.0f / rate) : 0; }

QString ClockText(int seconds) {
    return QString::asprintf("%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

SaveVRLayout SaveVRLayoutFor(int width, int height, int clientWidth, int clientHeight) {
    SaveVRLayout l;
    const int d = width + 14;
    l.windowWidth = d;
    l.windowHeight = d / 12 + height + 54;
    l.movie = QRect((clientWidth - width) / 2, 7, width, height);
    const int top = clientHeight - (d / 12 + 7);
    l.ok = QRect(d / 2 - (d / 8) * 3, top, d / 4, d / 12);
    l.cancel = QRect(d / 8 + d / 2, top, d / 4, d / 12);
    return l;
}

}  // namespace QzMovieDialogGeometry
