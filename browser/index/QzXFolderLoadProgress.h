// The progress of a long folder load. While one lives, the catalog servers
// report each file they look at; once the load has run for a moment a modal
// dialog shows the count with a Cancel button, and Cancel stops the load
// (the catalog keeps what it has read). Loads that end sooner show nothing.
// One at a time: a second made while one lives does nothing.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;

class QzXFolderLoadProgress
{
public:
    explicit QzXFolderLoadProgress(const QString& folder);
    ~QzXFolderLoadProgress();
    QzXFolderLoadProgress(const QzXFolderLoadProgress&) = delete;
    QzXFolderLoadProgress& operator=(const QzXFolderLoadProgress&) = delete;

    bool WasCancelled() const { return m_cancelled; }
    int GetFilesRead() const { return m_filesRead; }
    // Whether the dialog was shown at some point of this load.
    bool WasShown() const { return m_shown; }

    // How long a load runs before the dialog shows (tests make it 0);
    // answers the delay it replaces.
    static int SetShowDelay(int milliseconds);
    // The load in progress, null when none.
    static QzXFolderLoadProgress* Current();
    // Its dialog while shown, else null.
    QProgressDialog* GetDialog() const { return m_dialog.get(); }

private:
    static int OnFileRead(int filesRead);
    bool FileRead(int filesRead);

    QString m_folder;
    QElapsedTimer m_started;
    qint64 m_lastPump = -1;
    int m_filesRead = 0;
    bool m_cancelled = false;
    bool m_shown = false;
    bool m_active = false;  // this one receives the servers' reports
    std::unique_ptr<QProgressDialog> m_dialog;
};
