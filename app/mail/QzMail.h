// Sending pictures by mail: the index windows' mail command hands the
// selected pictures, each followed by its sound clip, to the desktop's mail
// program as attachments of a new message. The desktop's xdg-email starts
// that program; it is run directly with one argument per word (no shell), so
// no file name is ever read as an option or as shell syntax.
//
// xdg-email itself passes the attachments on to some mail programs in a
// text of its own making, where a quote, a comma or a backslash in a file
// name can attach another file or set the subject. So what is attached are
// copies in a folder of their own in the program's private temporary
// folder, under names of letters, digits, '.', '_' and '-' only; they stay
// there until the program ends, for the mail program to read when the
// message goes.
//
// Whether mail can be used is decided once per run: the command stays as it
// was at the first question, even when xdg-email appears later.
#pragma once

#include <QStringList>

class QProcess;
class QzXDocumentFile;

// 1 when xdg-email was on the search path at the first call, else 0.
int IsMailAvailable();
// Asks the search path now, without keeping the answer: the mail program's
// full path, or an empty text.
QString QzFindMailProgram();

// The full paths of the files in their order, each file with a sound clip
// followed by the clip's path.
QStringList QzMailFiles(QzXDocumentFile* const* files, int count);

// A name for a copy of the file name that no mail program misreads: every
// character but a letter, a digit, '.', '_' and '-' becomes '_', and so
// does a leading '.' or '-'.
QString QzMailSafeName(const QString& name);

// Copies the files at paths, in their order, into a new folder in the
// program's private temporary folder under safe names (distinct ones for
// files of one name). The copies' paths, or an empty list when a copy
// could not be made (nothing of the attempt is left then).
QStringList QzMailCopies(const QStringList& paths);

// xdg-email's arguments for the attachments in their order: "--attach" and
// the attachment's path for each.
QStringList QzMailArguments(const QStringList& attachments);

// The message for how xdg-email ended (exitCode when it ran and exited),
// or 0 when there is nothing to say: 15020 when no mail program could be
// started, 15021 when an attachment is missing or cannot be read, 15024
// for any other failure.
unsigned QzMailMessageForExit(bool started, bool crashed, int exitCode);

// Starts a new message with copies of the files attached (QzMailCopies);
// the files stay the caller's. Failures are shown as messages, when
// xdg-email cannot be found or a copy cannot be made at once, else when it
// ends. Answers the running process (which deletes
// itself once it has ended and its outcome is shown), or null when none was
// started.
QProcess* SendFilesByMail(QzXDocumentFile* const* files, int count);
