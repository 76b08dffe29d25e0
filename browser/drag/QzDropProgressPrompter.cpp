/*
 * Keeps the window responsive during a transfer by handling pending events at each step, so that a
 * click on Cancel is seen.
 */
#include "browser/drag/QzDropProgressPrompter.h"

#include <QCoreApplication>

#include "browser/QzBrowserText.h"
#include "resources/QzStringIds.h"

// The range 0 to 0 shows a busy bar, as no step count is given.
QzDropProgressPrompter::QzDropProgressPrompter(QWidget* owner)
    : progress_(QzBrowserText(kIdsDropProgress), QObject::tr("Cancel"), 0, 0, owner) {
    progress_.setWindowModality(Qt::WindowModal);
    progress_.setMinimumDuration(500);
    progress_.setValue(0);
}

bool QzDropProgressPrompter::Ask(Question question, const std::string& path) {
    return boxes_.Ask(question, path);
}

bool QzDropProgressPrompter::Continue(int) {
    QCoreApplication::processEvents();
    return !progress_.wasCanceled();
}
