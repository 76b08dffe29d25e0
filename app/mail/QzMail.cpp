/*
 * Mails picture files by running xdg-email in the background. Paths are gathered, the files are
 * copied under restricted names, and the copies become the arguments of a QProcess whose signals
 * later bring the outcome, which is turned into a message id and shown. IsMailAvailable keeps its
 * first answer for the run, while SendFilesByMail searches again on each call, so a send can still
 * report a missing program after that answer was 1.
 */
#include "app/mail/QzMail.h"

#include <stdlib.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <set>
#include <string>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/os/QzTempFolder.h"
#include "platform/shell/QzFileOperations.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// xdg-email's exit codes (xdg-utils): 2 a file does not exist, 3 a tool it
// needs is missing, 5 a file cannot be read.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgToolMissing = 3;
constexpr int kXdgNoPermission = 5;

QString MailPath(const QzString& path) {
    return QFileInfo(QFile::decodeName(QByteArray(path.GetText(), path.GetLength())))
        .absoluteFilePath();
}

// The letter test is Unicode's, so accented and non-Latin letters pass as well as ASCII ones.
bool IsSafeMailCharacter(char32_t c) {
    return c == U'.' || c == U'_' || c == U'-' || QChar::isLetterOrNumber(c);
}

// True when every character of the path is one of a safe name or '/'.
bool IsSafeMailPath(const QString& path) {
    // Whole code points are tested, so a character stored as a surrogate pair is judged once and
    // not as two halves.
    for (char32_t c : path.toUcs4())
        if (c != U'/' && !IsSafeMailCharacter(c)) return false;
    return true;
}

// name, or name with "-2", "-3" ... before its extension, whichever is not
// in used yet; it is added to used.
QString DistinctName(const QString& name, std::set<QString>* used) {
    // A dot in first place does not start an extension. The numbered candidates are checked
    // against used as well: for a.jpg, a-2.jpg and a.jpg again, the third becomes a-3.jpg because
    // a-2.jpg is taken.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    for (int n = 2; used->count(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + extension;
    used->insert(candidate);
    return candidate;
}

void ShowMailMessage(unsigned id) {
    if (id == 0) return;
    // An id without a text is shown as its number, so a failure is never silent.
    const char* text = QzFindResourceString(id);
    QzShowMessage(text ? QString::fromUtf8(text) : QString::number(id));
}

}  // namespace

QString QzFindMailProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }

int IsMailAvailable() {
    // -1 means not asked yet. If two threads search at once, the first to store wins: the failed
    // exchange puts the stored value into unknown, and the loser returns that.
    static std::atomic<int> available{-1};
    int answer = available.load();
    if (answer < 0) {
        answer = QzFindMailProgram().isEmpty() ? 0 : 1;
        int unknown = -1;
        if (!available.compare_exchange_strong(unknown, answer)) answer = unknown;
    }
    return answer;
}

QStringList QzMailFiles(QzXDocumentFile* const* files, int count) {
    QStringList paths;
    // A null array gives an empty list, and null entries are skipped.
    for (int i = 0; files && i < count; ++i) {
        if (!files[i]) continue;
        QzString path;
        files[i]->GetFileName(&path);
        paths << MailPath(path);
        if (files[i]->HasSound()) {
            files[i]->GetSoundFileName(&path);
            paths << MailPath(path);
        }
    }
    return paths;
}

QString QzMailSafeName(const QString& name) {
    QString safe;
    for (char32_t c : name.toUcs4()) {
        // safe is empty only at the first character, which limits the stricter rule to that place.
        // "-my pic,1.jpg" becomes "_my_pic_1.jpg".
        if (!IsSafeMailCharacter(c) || (safe.isEmpty() && (c == U'.' || c == U'-'))) c = U'_';
        safe += QString::fromUcs4(&c, 1);
    }
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QStringList QzMailCopies(const QStringList& paths) {
    const std::string temp = QzTempFolder::Path();
    if (temp.empty()) return {};
    std::string folder = temp + "/mail-XXXXXX";
    // mkdtemp creates the folder and overwrites the six X in the string's own buffer, so from here
    // on folder holds the real name.
    if (!::mkdtemp(folder.data())) return {};
    const QString into = QFile::decodeName(QByteArray::fromStdString(folder));
    QStringList copies;
    // A folder name the mail programs could misread is no place for them.
    bool done = IsSafeMailPath(into);
    std::set<QString> used;
    QzFileOperations operations(nullptr);
    for (qsizetype i = 0; done && i < paths.size(); ++i) {
        // Names are cleaned first and made distinct afterwards, because cleaning can make
        // different names equal: "a b.jpg" and "a,b.jpg" both become "a_b.jpg", and the second is
        // stored as "a_b-2.jpg".
        const QString name = DistinctName(QzMailSafeName(QFileInfo(paths[i]).fileName()), &used);
        const QString copy = into + QLatin1Char('/') + name;
        done = operations.Copy(QFile::encodeName(paths[i]).toStdString(),
                               QFile::encodeName(copy).toStdString(), false,
                               false) == QzFileOperations::kOk;
        // Added even when the copy failed; the list is then thrown away, since done ends the loop
        // and the whole folder is removed.
        copies << copy;
    }
    if (done) return copies;
    QzTempFolder::RemoveTree(folder);
    return {};
}

QStringList QzMailArguments(const QStringList& attachments) {
    QStringList arguments;
    for (const QString& attachment : attachments)
        arguments << QStringLiteral("--attach") << attachment;
    return arguments;
}

// The order of the tests matters: exitCode means something only for a program that started and did
// not crash.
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
    const QStringList paths = QzMailFiles(files, count);
    const QStringList attachments = paths.isEmpty() ? QStringList() : QzMailCopies(paths);
    // Having no files is not a failure: the message is then started without attachments. Only
    // paths that produced no copies stop the send.
    if (attachments.isEmpty() && !paths.isEmpty()) {
        ShowMailMessage(kIdsMailAttachmentFailed);
        return nullptr;
    }
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(QzMailArguments(attachments));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What xdg-email says about a failure is worth keeping in the log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both signals are connected before start(), so an early failure is not missed.
    QObject::connect(
        process, &QProcess::finished, process,
        [process](int exitCode, QProcess::ExitStatus status) {
            ShowMailMessage(QzMailMessageForExit(true, status == QProcess::CrashExit, exitCode));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         // A process that fails to start never emits finished, so it is reported
                         // and deleted here. A crash does emit finished, and handling it here too
                         // would show two messages.
                         if (error != QProcess::FailedToStart) return;
                         ShowMailMessage(QzMailMessageForExit(false, false, 0));
                         process->deleteLater();
                     });
    process->start();
    // Deletion waits for the event loop, so the pointer is still valid on return even if the start
    // failed at once. A caller that keeps it must expect it to vanish later.
    return process;
}
