#include "browser/index/QzXFolderLoadProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include "core/base/QzString.h"
#include "framework/controls/QzPlainText.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

QzXFolderLoadProgress* g_currentLoad = nullptr;
int g_showDelayMs = 700;
// Events are handled this often while the dialog shows: often enough for
// Cancel to answer at once, seldom enough not to slow the load.
constexpr qint64 kPumpEveryMs = 40;

}  // namespace

QzXFolderLoadProgress::QzXFolderLoadProgress(const QString& folder) : m_folder(folder) {
    if (g_currentLoad) return;
    g_currentLoad = this;
    m_active = true;
    m_started.start();
    QzCS_SetLoadProgressCallback(&QzXFolderLoadProgress::OnFileRead);
}

QzXFolderLoadProgress::~QzXFolderLoadProgress() {
    if (!m_active) return;
    QzCS_SetLoadProgressCallback(nullptr);
    g_currentLoad = nullptr;
}

int QzXFolderLoadProgress::SetShowDelay(int milliseconds) {
    const int previous = g_showDelayMs;
    g_showDelayMs = milliseconds;
    return previous;
}

QzXFolderLoadProgress* QzXFolderLoadProgress::Current() { return g_currentLoad; }

int QzXFolderLoadProgress::OnFileRead(int filesRead) {
    return g_currentLoad && g_currentLoad->FileRead(filesRead) ? 1 : 0;
}

bool QzXFolderLoadProgress::FileRead(int filesRead) {
    m_filesRead = filesRead;
    if (m_cancelled) return false;
    const qint64 now = m_started.elapsed();
    const bool first = !m_dialog;
    if (first) {
        if (now < g_showDelayMs || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return true;
        m_dialog = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        QzSetPlainLabel(m_dialog.get());  // the label names the folder
        m_dialog->setRange(0, 0);         // how many files there are is not known
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
    } else if (now - m_lastPump < kPumpEveryMs) {
        return true;
    }
    m_lastPump = now;
    QzString reading, count;
    reading.FormatResource(kIdsIndexReadingFolder, m_folder.toUtf8().constData());
    count.FormatResource(QzCountTextId(kIdsIndexFilesRead, filesRead), filesRead);
    // The title names the work too, as the desktop's lists of windows show
    // it; the window comes up with both in place.
    m_dialog->setWindowTitle(QString::fromUtf8(reading.GetText()));
    m_dialog->setLabelText(QString::fromUtf8(reading.GetText()) + QLatin1Char('\n') +
                           QString::fromUtf8(count.GetText()));
    if (first) {
        m_dialog->show();
        m_shown = true;
    }
    QCoreApplication::processEvents();
    if (m_dialog->wasCanceled()) {
        m_cancelled = true;
        m_dialog.reset();
        return false;
    }
    return true;
}
