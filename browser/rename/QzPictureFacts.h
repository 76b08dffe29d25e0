// The few facts about a file that finding and renaming pictures ask for:
// whether it is a picture or a movie, when it was taken, and its comment.
#pragma once

#include <QDateTime>
#include <QString>

class QzXFileManagerList;

struct QzPictureFacts {
    enum Kind { kNone, kPicture, kMovie };
    Kind kind = kNone;
    // A picture's shot date and time, a movie's creation time; invalid when
    // the file has none (or one that does not parse).
    QDateTime when;
    bool hasComment = false;
    QString comment;  // the picture's user comment, its code header removed
};

// Reads path through kinds, the registry of document-file kinds (the
// application's when null).
QzPictureFacts QzReadPictureFacts(const QString& path, const QzXFileManagerList* kinds = nullptr);

// "YYYY:MM:DD HH:MM:SS" as local time; invalid when it does not parse.
QDateTime QzParseExifDateTime(const QString& text);
