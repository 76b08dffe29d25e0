/*
 * Turns a cursor code into a Qt cursor and shows it as the application's override cursor.
 * QzSetCursor stores the code, looks it up through QzCursorForCode, then pushes, replaces or pops
 * the single override entry. The lookup walks a table of sources and asks the installed loader for
 * resource shapes, so a loader set later affects only lookups made after it. The code, the
 * override flag and the loader are shared by the whole process.
 */
#include "framework/drawing/QzCursor.h"

#include <QGuiApplication>
#include <cstdint>

namespace {

// One place a shape may come from: a resource id, or a system shape.
struct CursorSource {
    int resourceId;  // 0: the system shape
    Qt::CursorShape shape;
};

constexpr CursorSource Resource(int id) { return {id, Qt::ArrowCursor}; }
constexpr CursorSource System(Qt::CursorShape shape) { return {0, shape}; }

// A code's sources, tried in order; the second attempt tries them again with
// each resource id 1000 higher, unless the code has no second ids.
struct CursorEntry {
    int code;
    CursorSource first;
    CursorSource second;  // resourceId -1: none
    bool secondIds;
};

// The id is -1 rather than 0 because 0 would yield a system arrow. That would count as found and
// stop the second round of ids from being tried.
constexpr CursorSource kNone = {-1, Qt::ArrowCursor};

constexpr CursorEntry One(int code, CursorSource source) { return {code, source, kNone, true}; }

// Code 49 shows the full order: ids 144, 108, 1144, 1108. Code 1 stops at the system wait cursor
// when 157 is missing, since a system shape is always found, and code 83 tries 880 alone.
constexpr CursorEntry kCursorTable[] = {
    {1, Resource(157), System(Qt::WaitCursor), true},
    One(2, Resource(102)),
    One(3, Resource(104)),
    One(4, Resource(105)),
    One(5, Resource(106)),
    One(6, Resource(107)),
    One(7, Resource(108)),
    One(8, Resource(109)),
    One(9, Resource(110)),
    One(10, System(Qt::CrossCursor)),
    One(11, Resource(101)),
    One(12, Resource(111)),
    One(13, Resource(112)),
    One(14, Resource(113)),
    One(15, Resource(114)),
    One(16, Resource(115)),
    One(17, Resource(116)),
    One(18, Resource(117)),
    One(19, Resource(118)),
    One(20, Resource(119)),
    One(21, Resource(121)),
    One(22, Resource(120)),
    One(23, System(Qt::IBeamCursor)),
    One(24, Resource(122)),
    One(27, Resource(103)),
    One(30, System(Qt::SizeBDiagCursor)),  // north-east to south-west
    One(31, System(Qt::SizeVerCursor)),
    One(32, System(Qt::SizeFDiagCursor)),  // north-west to south-east
    One(33, System(Qt::SizeHorCursor)),
    One(34, Resource(135)),
    // Systems without a four-way arrow had their own shape; every desktop
    // here has one.
    One(35, System(Qt::SizeAllCursor)),
    One(36, Resource(136)),
    One(40, Resource(126)),
    One(41, Resource(127)),
    One(42, Resource(128)),
    One(43, Resource(129)),
    One(44, Resource(131)),
    One(45, Resource(130)),
    One(46, Resource(132)),
    One(47, Resource(133)),
    One(48, Resource(134)),
    {49, Resource(144), Resource(108), true},
    One(66, Resource(137)),
    One(67, Resource(138)),
    One(68, Resource(139)),
    One(69, Resource(140)),
    One(70, Resource(141)),
    One(71, Resource(142)),
    One(72, Resource(143)),
    One(73, Resource(146)),
    One(74, Resource(147)),
    One(75, Resource(148)),
    One(76, Resource(149)),
    One(77, Resource(150)),
    One(78, Resource(151)),
    One(79, Resource(152)),
    One(80, Resource(153)),
    One(81, Resource(154)),
    One(82, Resource(155)),
    {83, Resource(880), kNone, false},
};

constexpr int kSecondIdOffset = 1000;

// Built on first use, so a loader can be installed even during static initialisation elsewhere.
QzCursorLoader& Loader() {
    static QzCursorLoader loader;
    return loader;
}

int g_code = kQzCursorNormal;
// True while this manager's own entry is on Qt's override stack; it decides between pushing,
// replacing and popping.
bool g_overriding = false;

std::optional<QCursor> Load(const CursorSource& source, int idOffset) {
    if (source.resourceId < 0) return std::nullopt;
    if (source.resourceId == 0) return QCursor(source.shape);
    const QzCursorLoader& loader = Loader();
    if (!loader) return std::nullopt;
    return loader(source.resourceId + idOffset);
}

std::optional<QCursor> Attempt(const CursorEntry& entry, int idOffset) {
    if (std::optional<QCursor> cursor = Load(entry.first, idOffset)) return cursor;
    return Load(entry.second, idOffset);
}

}  // namespace

void QzSetCursorLoader(QzCursorLoader loader) { Loader() = std::move(loader); }

std::optional<QCursor> QzCursorForCode(int code) {
    for (const CursorEntry& entry : kCursorTable) {
        if (entry.code != code) continue;
        if (std::optional<QCursor> cursor = Attempt(entry, 0)) return cursor;
        if (entry.secondIds) return Attempt(entry, kSecondIdOffset);
        return std::nullopt;
    }
    return std::nullopt;
}

int QzSetCursor(int code) {
    const int previous = g_code;
    // Stored before the application check, so the code is remembered and answered even when no GUI
    // application exists. Only 16 bits are kept: 65537 is stored as 1.
    g_code = int16_t(code);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return previous;
    const std::optional<QCursor> cursor = QzCursorForCode(g_code);
    // A loaded cursor whose shape is the plain arrow is treated like no cursor, which lets the
    // windows' own cursors show.
    if (cursor && cursor->shape() != Qt::ArrowCursor) {
        // Pushing again here would leave an extra entry that the single restore below could not
        // remove.
        if (g_overriding)
            QGuiApplication::changeOverrideCursor(*cursor);
        else
            QGuiApplication::setOverrideCursor(*cursor);
        g_overriding = true;
    } else if (g_overriding) {
        QGuiApplication::restoreOverrideCursor();
        g_overriding = false;
    }
    return previous;
}

int QzGetCursorCode() { return g_code; }
