/*
 * Draws button pictures on request. An id is looked up in a table that gives its glyph and face;
 * the face is filled and edged, then the glyph is painted over it in proportion to the size asked
 * for. The background id is handled before the table, since it has no row there. Nothing is kept
 * between calls, so code that paints often should hold on to the pixmap it gets.
 */
#include "media/dialogs/QzMediaBitmaps.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

enum class Glyph { Play, Pause, Stop, Record, StepBack, StepForward, Export };
enum class Face { Up, Down, Disabled };

struct BitmapRow {
    int id;
    Glyph glyph;
    Face face;
};

// An id without a row here gives a null pixmap, so a new button picture needs both its constant
// and a row. The order does not matter while the ids differ.
constexpr BitmapRow kBitmaps[] = {
    {kQzBmpStepBackDisabled, Glyph::StepBack, Face::Disabled},
    {kQzBmpStepBack, Glyph::StepBack, Face::Up},
    {kQzBmpStepBackDown, Glyph::StepBack, Face::Down},
    {kQzBmpStepForwardDisabled, Glyph::StepForward, Face::Disabled},
    {kQzBmpStepForward, Glyph::StepForward, Face::Up},
    {kQzBmpStepForwardDown, Glyph::StepForward, Face::Down},
    {kQzBmpPauseDisabled, Glyph::Pause, Face::Disabled},
    {kQzBmpPause, Glyph::Pause, Face::Up},
    {kQzBmpPauseDown, Glyph::Pause, Face::Down},
    {kQzBmpExportDown, Glyph::Export, Face::Down},
    {kQzBmpExport, Glyph::Export, Face::Up},
    {kQzBmpPlayDown, Glyph::Play, Face::Down},
    {kQzBmpPlayDisabled, Glyph::Play, Face::Disabled},
    {kQzBmpRecord, Glyph::Record, Face::Up},
    {kQzBmpStopDown, Glyph::Stop, Face::Down},
    {kQzBmpStopDisabled, Glyph::Stop, Face::Disabled},
    {kQzBmpStop, Glyph::Stop, Face::Up},
    {kQzBmpRecordDisabled, Glyph::Record, Face::Disabled},
    {kQzBmpRecordDown, Glyph::Record, Face::Down},
    {kQzBmpPlay, Glyph::Play, Face::Up},
};

// Uses the painter's current pen and brush, so the caller sets both first. Points are fractions of
// r: at 51 x 51 the Play triangle runs from x = 15.3 to its tip at (40.8, 25.5).
void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& r) {
    const double l = r.left(), t = r.top(), w = r.width(), h = r.height();
    switch (glyph) {
    case Glyph::Play:
        p.drawPolygon(QPolygonF({QPointF(l + w * 0.3, t + h * 0.2), QPointF(l + w * 0.8, t + h / 2),
                                 QPointF(l + w * 0.3, t + h * 0.8)}));
        break;
    case Glyph::Pause:
        p.drawRect(QRectF(l + w * 0.28, t + h * 0.22, w * 0.16, h * 0.56));
        p.drawRect(QRectF(l + w * 0.56, t + h * 0.22, w * 0.16, h * 0.56));
        break;
    case Glyph::Stop:
        p.drawRect(QRectF(l + w * 0.27, t + h * 0.27, w * 0.46, h * 0.46));
        break;
    case Glyph::Record:
        p.drawEllipse(QRectF(l + w * 0.27, t + h * 0.27, w * 0.46, h * 0.46));
        break;
    case Glyph::StepBack:
        p.drawRect(QRectF(l + w * 0.22, t + h * 0.25, w * 0.1, h * 0.5));
        p.drawPolygon(
            QPolygonF({QPointF(l + w * 0.75, t + h * 0.25), QPointF(l + w * 0.36, t + h / 2),
                       QPointF(l + w * 0.75, t + h * 0.75)}));
        break;
    case Glyph::StepForward:
        p.drawRect(QRectF(l + w * 0.68, t + h * 0.25, w * 0.1, h * 0.5));
        p.drawPolygon(
            QPolygonF({QPointF(l + w * 0.25, t + h * 0.25), QPointF(l + w * 0.64, t + h / 2),
                       QPointF(l + w * 0.25, t + h * 0.75)}));
        break;
    case Glyph::Export:
        p.drawRect(QRectF(l + w * 0.2, t + h * 0.3, w * 0.6, h * 0.45));
        p.drawPolygon(
            QPolygonF({QPointF(l + w * 0.5, t + h * 0.1), QPointF(l + w * 0.7, t + h * 0.3),
                       QPointF(l + w * 0.3, t + h * 0.3)}));
        break;
    }
}

}  // namespace

QPixmap QzMediaBitmap(int id, int width, int height) {
    // A painter cannot work on an empty pixmap, so sizes below 1 end here.
    if (width < 1 || height < 1) return QPixmap();
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (id == kQzBmpBackground) {
        QLinearGradient g(0, 0, 0, height);
        g.setColorAt(0, QColor(150, 150, 150));
        g.setColorAt(1, QColor(90, 90, 90));
        p.fillRect(pixmap.rect(), g);
        return pixmap;
    }
    for (const BitmapRow& row : kBitmaps) {
        if (row.id != id) continue;
        const QColor face = row.face == Face::Down ? QColor(120, 120, 120) : QColor(192, 192, 192);
        p.fillRect(pixmap.rect(), face);
        // Light top and left edges with dark right and bottom ones make the face look raised; Down
        // swaps them to look pressed. The lines end at width - 1 and height - 1, the last pixels
        // inside the pixmap.
        p.setPen(row.face == Face::Down ? Qt::black : Qt::white);
        p.drawLine(0, 0, width - 1, 0);
        p.drawLine(0, 0, 0, height - 1);
        p.setPen(row.face == Face::Down ? Qt::white : QColor(64, 64, 64));
        p.drawLine(width - 1, 0, width - 1, height - 1);
        p.drawLine(0, height - 1, width - 1, height - 1);
        QColor ink = row.glyph == Glyph::Record ? QColor(200, 0, 0) : QColor(20, 20, 20);
        // Comes after the glyph's own colour, so that a disabled Record loses its red as well.
        if (row.face == Face::Disabled) ink = QColor(150, 150, 150);
        // Otherwise the pen left from the edge lines would outline the glyph.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        DrawGlyph(p, row.glyph, QRectF(0, 0, width, height));
        return pixmap;
    }
    return QPixmap();
}
