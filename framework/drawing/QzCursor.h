// The cursor manager: the program's cursor codes and the shapes behind them.
//
// A code names the program's own cursor shape by resource id (with a second
// id, 1000 higher, tried when the first is missing) or one of the system's
// shapes; codes without a shape, and shapes that cannot be found, give the
// standard arrow. Code 0 is the normal cursor, code 1 the busy cursor.
//
// The cursor is the application's override cursor: it shows over every
// window at once and stays until another code is set, so a window that sets
// a code while the mouse is over it sets 0 again when the mouse leaves. The
// manager keeps at most one entry on Qt's override-cursor stack; the arrow
// removes it, so that the windows' own cursors show again.
//
// UI thread only.
#pragma once

#include <QCursor>
#include <functional>
#include <optional>

constexpr int kQzCursorNormal = 0;
constexpr int kQzCursorBusy = 1;

// Sets the cursor of the code and answers the code set before.
int QzSetCursor(int code);
// The code set last (0 at start).
int QzGetCursorCode();

// Where the program's own cursor shapes come from: the cursor of a resource
// id, or nothing when there is none of that id. Until one is given, every
// such shape is missing.
using QzCursorLoader = std::function<std::optional<QCursor>(int resourceId)>;
void QzSetCursorLoader(QzCursorLoader loader);

// The cursor a code stands for; nothing for the standard arrow.
std::optional<QCursor> QzCursorForCode(int code);
