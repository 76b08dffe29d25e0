// The QuickTime movie document file: lets the catalogs and the browser show a
// ".mov" movie among the pictures. It has no pixels of its own to read or
// write; it answers that it is a movie, knows the movie's creation time and
// makes a 160 x 120 thumbnail of the movie's first picture, letterboxed on
// white. The movie is read through the platform's movie reader, loaded
// afresh for each operation and closed at once.
#pragma once

#include <ctime>

#include "imagefiles/docfiles/QzXDocumentFile.h"

class QzXImage;

class QzXQuickTimeDocFile : public QzXDocumentFile
{
public:
    // A new document of kind 0x200002, or null when out of memory.
    static QzXDocumentFile* CreateQzXQuickTimeDocFile();

    QzXQuickTimeDocFile() = default;
    // The base copy; the copy's creation time is set again by its Open.
    QzXQuickTimeDocFile(const QzXQuickTimeDocFile& other) : QzXDocumentFile(other) {}
    ~QzXQuickTimeDocFile() override = default;

    QzXDocumentFile* Clone() const override;
    // Reads the movie's creation time. 6 when movies cannot be read, when the
    // file's name does not end in ".mov" (any letter case) or when the file
    // does not load as a movie; -1 when the time cannot be broken down; else 0.
    int Open(QzProgress* progress) override;
    int IsMovie() const override { return 1; }
    // The thumbnail of the movie's picture at time 0: 11 when the movie does
    // not load, 8 when it has no picture, else MakeMovieThumbnail's answer.
    int ReadThumbnail() override;

    // Makes the document's image: picture (not taken over) fitted into
    // 160 x 120 keeping its shape, in grey (from grey or bilevel pictures)
    // or RGB, centred on white. 0, or the failing step's status with the
    // image unchanged.
    virtual int MakeMovieThumbnail(QzXImage* picture, int reserved);

    // Set by Open: the movie header's creation time, its UTC clock reading
    // taken as local time (the catalogs show it as the shot date).
    time_t GetCreationTime() const { return m_creationTime; }

private:
    time_t m_creationTime = 0;
};
