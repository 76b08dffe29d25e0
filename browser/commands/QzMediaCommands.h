// The folder index's media commands: stitch the selected pictures of one
// panorama series into a new picture or a VR movie, make a movie of the
// selection, record, play or delete a picture's sound clip, and mail the
// selected files.
//
// The application lends what only it has (new picture windows, mail, its
// temporary folder) through QzMediaHost, installed once at start-up.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QzXContactSheetDocument;
class QzXDocumentFile;
class QzXImage;
class QzXImageFilePropertySet;

class QzMediaHost
{
public:
    virtual ~QzMediaHost() = default;
    virtual int IsMailAvailable() = 0;
    virtual void SendFilesByMail(QzXDocumentFile* const* files, int count) = 0;
    // Opens picture (owned from then on) in a new picture window with
    // properties (owned, may be null); false when no window was made.
    virtual bool OpenNewImage(QzXImage* picture, QzXImageFilePropertySet* properties) = 0;
    // The program's private temporary folder.
    virtual QString GetProgramTempFolder() = 0;
    // Plays a sound file without waiting for it.
    virtual void PlaySound(const QString& path) = 0;
};

QzMediaHost* QzSetMediaHost(QzMediaHost* host);
QzMediaHost* QzGetMediaHost();

// Joins pictures in stitching order into result: the panorama library's
// stitch (closed false) or full-turn stitch; 0 when result was written.
using QzPanoramaStitcher =
    std::function<int(QzXImage** pictures, int16_t count, QzXImage* result, int direction,
                      float focalLengthMm, float sensorDiagonalMm, const char* model, bool closed)>;

class QzMediaCommands
{
public:
    // At most this many pictures are stitched at once.
    static constexpr int kMostStitched = 10;
    // Series numbers a panorama picture may carry.
    static constexpr int kSlots = 20;

    using DialogRunner = std::function<int(QDialog*)>;

    QzMediaCommands(QzXContactSheetDocument* document, QzMediaHost* host, DialogRunner runDialog);

    // Replaces the panorama library's stitch (tests); empty: the library.
    static void SetStitcher(QzPanoramaStitcher stitcher);

    // True when the series numbers, one per picture, are one unbroken run
    // (3, 4, 5 but not 3, 5) with no number twice and all within 0..19.
    static bool SlotsFormRun(const std::vector<int>& places);

    // Two or more pictures selected, each a panorama picture.
    bool CanStitch() const;
    // The stitched picture of the selection, or null (after its message);
    // properties, when asked for, gets the first loaded picture's set.
    std::unique_ptr<QzXImage> StitchSelection(bool closed,
                                              std::unique_ptr<QzXImageFilePropertySet>* properties);

    void OnPanorama();
    void OnVRMovie(bool closed);
    void OnCreateMovie();
    void OnRecordSound();
    void OnDeleteSound();
    void OnPlaySound();
    void OnMail();
    // Exactly one key selected, with a sound clip.
    bool HasOneSound() const;

private:
    std::vector<int32_t> SelectedInOrder() const;
    // The key's picture document file and its series place; false when it
    // is no panorama picture.
    static bool PanoramaPlace(int32_t key, int* slot, int* direction);

    QzXContactSheetDocument* document_;  // not owned
    QzMediaHost* host_;                  // not owned; may be null
    DialogRunner runDialog_;
};
