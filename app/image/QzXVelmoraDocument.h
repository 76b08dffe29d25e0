// The picture window's document: the framework's picture document with the
// texts the properties show of the picture's file (name, size, type, colour,
// picture size, dates, folder) and of the shot, filled when the file is
// opened.
#pragma once

#include <QString>

#include "framework/documents/QzXImageDocument.h"
#include "resources/QzCommandIds.h"

class QzXImageDocFile;

// The display values, as the properties show them. Numbers are -1 while the
// file did not say.
struct QzVelmoraDisplayValues {
    int diskPicture = 1;  // 0 for a picture taken from the camera
    QString fileName, fileSize, fileType, colorText, pictureSize, modifiedTime, shotDate;
    int quality = -1, flash = -1, macro = -1, pictureMode = -1, panoramaDirection = -1,
        sequenceNumber = -1;
    QString cameraId, maker, model, comment;
    int commentReadOnly = 1;
    QString folderText;
    QString exposure, fNumber, isoSpeed, focalLength;
    int protectedFlag = 0;
};

class QzXVelmoraDocument : public QzXImageDocument
{
public:
    static constexpr unsigned kIdProperties = QzImageCmd::kProperties;

    // The properties command is the document's.
    QzXVelmoraDocument();

    // The picture's properties in a sheet: its file and its shooting data.
    // A comment edited there becomes the document's comment and its file's
    // comment field on the next save; the document is then modified.
    void OnProperties();

    const QzVelmoraDisplayValues& GetDisplayValues() const { return values_; }
    QzVelmoraDisplayValues& DisplayValues() { return values_; }

    // The texts a picture file gives before its properties are read: name,
    // size in kilobytes, type by its kind, colour by pixel type, pixel size,
    // the day it was last written, its folder; not protected.
    void FillFileValues(const QString& path, uint32_t kind, int hasExif, int pixelType,
                        int paletteCount, int width, int height);

    // The shot as the file's properties tell it: date, quality, flash,
    // macro, picture mode with its panorama direction and sequence number,
    // camera id, maker and comment. A set read from an Exif block makes the
    // type the Exif JPEG type. False when the file has no properties.
    bool FillShootingValues(const QzXImageDocFile* file);

    // JPEG files take the quality of the settings. After a save the values
    // describe the new file: its name, folder, size, date, type and colour;
    // the shot's values are read again from what was written, and a sound
    // clip of the old file is copied beside the new one.
    int SaveToFile(QzXDocumentFile* file) override;

    // The quality a JPEG is written with for the setting "JPEG Compression".
    static int JpegQualityFor(int compression);

    // The resource text of the file type of kind (with Exif data or not).
    static unsigned FileTypeTextId(uint32_t kind, int hasExif);
    // The resource text of the colour of a pixel type.
    static unsigned ColorTextId(int pixelType, int paletteCount);

private:
    QzVelmoraDisplayValues values_;
};
