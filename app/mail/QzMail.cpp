#include "app/mail/QzMail.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// xdg-email's exit codes (xdg-utils): 2 a file does not exist, 3 a tool it
// needs is missing, 5 a file cannot be read.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgToolMissing = 3;
constexpr int kXdgNoPermission = 5;

QString MailPath(const QzString& path) {
    // Attachments are named by full paths, so none starts with '-'.
    return QFileInfo(QFile::decodeName(QByteArray(path.GetText(), path.GetLength())))
        .absoluteFilePath();
}

void ShowMailMessage(unsigned id) {
    if (id == 0) return;
    const char* text = QzFindResourceString(id);
    QzShowMessage(text ? QString::fromUtf8(text) : QString::number(id));
}

}  // namespace

QString QzFindMailProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }

int IsMailAvailable() {
    static std::atomic<int> available{-1};
    int answer = available.load();
    if (answer < 0) {
        answer = QzFindMailProgram().isEmpty() ? 0 : 1;
        int unknown = -1;
        if (!available.compare_exchange_strong(unknown, answer)) answer = unknown;
    }
    return answer;
}

QStringList QzMailArguments(QzXDocumentFile* const* files, int count) {
    QStringList arguments;
    for (int i = 0; files && i < count; ++i) {
        if (!files[i]) continue;
        QzString path;
        files[i]->GetFileName(&path);
        arguments << QStringLiteral("--attach") << MailPath(path);
        if (files[i]->HasSound()) {
            files[i]->GetSoundFileName(&path);
            arguments << QStringLiteral("--attach") << MailPath(path);
        }
    }
    return arguments;
}

unsigned QzMailMessageForExit(bool started, bool crashed, int exitCode) {
    if (!started) return kIdsMailUnavailable;
    if (crashed) return kIdsMailFailed;
    switch (exitCode) {
    case 0:
        return 0;
    case kXdgToolMissing:
        return kIdsMailUnavailable;
    case kXdgFileMissing:
    case kXdgNoPermission:
        return kIdsMailAttachmentFailed;
    default:
        return kIdsMailFailed;
    }
}

QProcess* SendFilesByMail(QzXDocumentFile* const* files, int count) {
    const QString program = QzFindMailProgram();
    if (program.isEmpty()) {
        ShowMailMessage(QzMailMessageForExit(false, false, 0));
        return nullptr;
    }
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(QzMailArguments(files, count));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What xdg-email says about a failure is worth keeping in the log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(
        process, &QProcess::finished, process,
        [process](int exitCode, QProcess::ExitStatus status) {
            ShowMailMessage(QzMailMessageForExit(true, status == QProcess::CrashExit, exitCode));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         ShowMailMessage(QzMailMessageForExit(false, false, 0));
                         process->deleteLater();
                     });
    process->start();
    return process;
}
