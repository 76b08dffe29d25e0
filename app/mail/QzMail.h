// Sending pictures by mail: the index windows' mail command hands the
// selected pictures, each followed by its sound clip, to the desktop's mail
// program as attachments of a new message. The desktop's xdg-email starts
// that program; it is run directly with one argument per word (no shell), so
// no file name is ever read as an option or as shell syntax.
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

// xdg-email's arguments for the files in their order: "--attach" and the
// file's full path for each, and after a file with a sound clip the same
// for the clip.
QStringList QzMailArguments(QzXDocumentFile* const* files, int count);

// The message for how xdg-email ended (exitCode when it ran and exited),
// or 0 when there is nothing to say: 15020 when no mail program could be
// started, 15021 when an attachment is missing or cannot be read, 15024
// for any other failure.
unsigned QzMailMessageForExit(bool started, bool crashed, int exitCode);

// Starts a new message with the files attached; the files stay the
// caller's. Failures are shown as messages, when xdg-email cannot be found
// at once, else when it ends. Answers the running process (which deletes
// itself once it has ended and its outcome is shown), or null when none was
// started.
QProcess* SendFilesByMail(QzXDocumentFile* const* files, int count);
