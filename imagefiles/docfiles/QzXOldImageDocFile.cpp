/*
 * Drives the reading and writing of pictures through hooks that a format supplies, with one
 * descriptor per operation carrying size, colour class, palette, planes and the current band
 * between them. Reading runs BeginRead, then BeginReadPlane, ReadRows per band and EndReadPlane
 * for the planes it takes, then EndRead; writing mirrors this with the write hooks. This code
 * moves the pixels between the band buffer and the picture, reports progress and turns hook
 * results into detailed codes. The public operations open and close the file themselves and pass
 * the final code to SetError.
 */
#include "imagefiles/docfiles/QzXOldImageDocFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/QzAllocator.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzPalette.h"
#include "core/image/QzProgress.h"
#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"

using Desc = QzXOldImageDescriptor;

QzXOldImageDocFile::QzXOldImageDocFile(const QzXOldImageDocFile& other)
    : QzXImageDocFile(other), m_formatData(other.m_formatData) {}

// Picks the largest power of two up to 128 whose rows fit into kBandBytes. If 50 rows would fit,
// the answer is 32. A row longer than the whole band still gets 1, so a band is never empty.
int QzXOldImageDocFile::RowsPerBand(int32_t bytesPerRow) {
    const int32_t quotient = bytesPerRow > 0 ? kBandBytes / bytesPerRow : 0;
    for (int rows = 128; rows > 1; rows /= 2)
        if (quotient >= rows) return rows;
    return 1;
}

// Default for formats that read in bands. A format that sets m_wholePlane has to override it, or
// its read ends as cancelled.
int QzXOldImageDocFile::ReadWholePlane(QzXOldImageDescriptor* d, QzXImage* target) {
    (void)d;
    (void)target;
    return kHookCancelled;
}

// A 4-bit grey picture is sent to 8-bit grey, which holds its levels without loss; an unlisted
// mode is sent to RGB.
int QzXOldImageDocFile::CanStoreMode(int mode, int* nearest) const {
    switch (mode) {
    case QzDoc::kModeBilevel:
    case QzDoc::kModeGray:
    case QzDoc::kModeIndexed:
    case QzDoc::kModeRgb:
        if (nearest) *nearest = mode;
        return 1;
    case QzDoc::kModeGray4:
        if (nearest) *nearest = QzDoc::kModeGray;
        return 0;
    default:
        if (nearest) *nearest = QzDoc::kModeRgb;
        return 0;
    }
}

// ---- header ----

int QzXOldImageDocFile::ReadHeader(QzProgress* progress) {
    (void)progress;
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
    std::unique_ptr<Desc> d(new (std::nothrow) Desc());
    if (!d) {
        file->Close(0);
        return SetError(QzDoc::kNoMemory);
    }
    d->file = file;
    d->formatData = m_formatData;
    const int found = ReadHeaderInfo(file, d.get());
    file->Close(0);
    if (!found) return SetError(QzDoc::kBadData);
    // Drops the palette of an earlier read, so a picture that is no longer indexed does not keep
    // one. The failures above return before this point and leave the cached header and palette
    // alone.
    SetPaletteOwned(nullptr);
    // Stays in force for a colour class the switch does not list.
    int mode = CachedPixelMode();
    switch (d->colourClass) {
    case Desc::kClassRgb:
        mode = QzDoc::kModeRgb;
        break;
    case Desc::kClassBilevel:
        mode = QzDoc::kModeBilevel;
        break;
    case Desc::kClassGray:
    case Desc::kClassGray4:  // handed out as 8-bit grey
        mode = QzDoc::kModeGray;
        break;
    case Desc::kClassPalette: {
        mode = QzDoc::kModeIndexed;
        QzPalette* palette = new QzPalette(d->paletteCount);
        if (!palette) return SetError(QzDoc::kNoMemory);
        for (int i = 0; i < palette->GetCount(); ++i)
            palette->SetColor(i, d->palette[i][0], d->palette[i][1], d->palette[i][2]);
        SetPaletteOwned(palette);
        break;
    }
    default:
        break;
    }
    SetHeader(d->width, d->height, mode, d->xDpi, d->yDpi);
    return SetError(QzDoc::kOk);
}

// ---- thumbnail ----

int QzXOldImageDocFile::ReadThumbnail() {
    // Set before anything can fail, so a failed attempt counts as tried too.
    m_thumbnailTried = true;
    SetImage(nullptr);
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
    // An Exif TIFF is tried for its Exif thumbnail first; if that gives none, the format's own
    // thumbnail hook is asked while the file is still open.
    if (GetKind() == QzDoc::kKindExifTiff && ReadExifThumbnail()) {
        file->Close(0);
        return SetError(QzDoc::kOk);
    }
    std::unique_ptr<Desc> d(new (std::nothrow) Desc());
    std::vector<uint8_t> pixels;
    int found = 0;
    if (d) {
        d->file = file;
        d->formatData = m_formatData;
        found = ReadThumbnailInfo(file, d.get(), &pixels);
    }
    file->Close(0);
    if (!d) return SetError(QzDoc::kNoMemory);
    if (!found) return SetError(QzDoc::kBadData);
    if (d->bitsPerPixel != 24 && d->bitsPerPixel != 8) return SetError(QzDoc::kBadColourLayout);
    const int width = d->width, height = d->height;
    // The hook must deliver tightly packed rows: 80 x 60 at 24 bits needs 240 bytes a row and
    // 14400 in all, at 8 bits 80 and 4800. Fewer bytes are refused below, before PutPixels would
    // read past their end.
    const size_t rowBytes = size_t(width) * (d->bitsPerPixel / 8);
    if (width < 1 || height < 1 || pixels.size() < rowBytes * size_t(height))
        return SetError(QzDoc::kBadData);
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    if (!image) return SetError(QzDoc::kNoMemory);
    int created = image->Create(kQzPixRGB, width, height, nullptr);
    if (created == kQzOutOfMemory) return SetError(QzDoc::kNoMemory);
    if (created != kQzOk) return SetError(QzDoc::kThumbnailImage);
    const QzRect all(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    int put;
    if (d->bitsPerPixel == 24) {
        put = image->PutPixels(pixels.data(), rowBytes, all, kQzChanThree, 1, 0);
    } else {
        // Grey rows become RGB through a grey view of the picture.
        std::unique_ptr<QzXModeChangedImage> grey(new QzXModeChangedImage);
        if (!grey) return SetError(QzDoc::kNoMemory);
        put = grey->Attach(image.get(), kQzPixGray, nullptr, kQzDitherMethodThreshold);
        if (put == kQzOk) put = grey->PutPixels(pixels.data(), rowBytes, all, kQzChanOne, 1, 0);
    }
    if (put != kQzOk) return SetError(QzDoc::kCannotStore);
    // The document takes the image over here. Every failure after SetImage(nullptr) above returns
    // without reaching this, so a half-filled thumbnail is never handed out.
    SetImage(image.release());
    return SetError(QzDoc::kOk);
}

// ---- reading ----

int QzXOldImageDocFile::ReadImage(QzXImage* target, QzProgress* progress) {
    if (!target) return SetError(QzDoc::kCannotStore);
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
    std::unique_ptr<Desc> d(new (std::nothrow) Desc());
    if (!d) {
        file->Close(0);
        return SetError(QzDoc::kNoMemory);
    }
    d->file = file;
    d->formatData = m_formatData;
    // Cleared before the hooks run, so a value from an earlier read cannot leak in. ReadPlane
    // tests it after BeginReadPlane, so BeginRead or BeginReadPlane may set it.
    m_wholePlane = false;
    int detail = QzDoc::kBadData;
    if (BeginRead(d.get()) >= 0) detail = ReadImageDetail(target, level.get(), d.get());
    // Runs even when BeginRead failed, so EndRead must cope with a half-prepared descriptor. Any
    // result other than 0 counts as a failure here, while the plane hooks fail only below 0. An
    // earlier error keeps precedence.
    const int ended = EndRead(d.get());
    if (detail == QzDoc::kOk && ended != 0) detail = QzDoc::kBadData;
    file->Close(0);
    return SetError(detail);
}

int QzXOldImageDocFile::ReadImageDetail(QzXImage* target, QzProgress* level, Desc* d) {
    // The colour class by bits per pixel.
    switch (d->bitsPerPixel) {
    case 1:
        d->colourClass = Desc::kClassBilevel;
        break;
    case 8:
        // BeginRead's choice of palette or 4-bit grey is kept at 8 bits; any other class becomes
        // grey, which lets ReadPlane consider the remap.
        if (d->colourClass != Desc::kClassPalette && d->colourClass != Desc::kClassGray4)
            d->colourClass = Desc::kClassGray;
        break;
    case 32:
        d->colourClass = Desc::kClass32;
        break;
    default:
        if (d->colourClass != Desc::kClassKeep) d->colourClass = Desc::kClassRgb;
        break;
    }
    // Guards the index into the fixed planes array. A count of 0 passes and stores no pixels.
    if (d->planeCount < 0 || d->planeCount > Desc::kMaxPlanes) return QzDoc::kBadData;
    for (int i = 0; i < d->planeCount; ++i) {
        int detail = ReadPlane(target, level, d, i);
        if (detail != QzDoc::kOk) return detail;
    }
    return QzDoc::kOk;
}

int QzXOldImageDocFile::ReadPlane(QzXImage* target, QzProgress* level, Desc* d, int i) {
    Desc::Plane& plane = d->planes[i];
    d->plane = static_cast<int16_t>(i);
    // These come from the format's hooks. A zero height would skip the band loop and pass for a
    // successful read, so it is refused here.
    if (plane.bytesPerRow < 1 || plane.width < 1 || plane.height < 1) return QzDoc::kBadData;
    const int rowsPerBand = RowsPerBand(plane.bytesPerRow);
    d->rowsPerBand = static_cast<int16_t>(rowsPerBand);
    // Mask planes go to the picture's selection mask; a picture without one
    // has no place for them.
    int channels = plane.channelBits == Desc::kChannelsThree  ? kQzChanThree
                   : plane.channelBits == Desc::kChannelsFour ? kQzChanFour
                                                              : kQzChanOne;
    const bool maskPlane = plane.channelBits >= Desc::kChannelsMask1;
    if (maskPlane) {
        // Skipped before BeginReadPlane, so no plane hook runs for it. BeginReadPlane therefore
        // cannot count on the previous plane having been read.
        if (!(target->GetChannelMask() & kQzChanMask)) return QzDoc::kOk;
        channels = kQzChanMask;
    }
    if (BeginReadPlane(d) < 0) return QzDoc::kBadData;
    // A grey picture whose palette maps values elsewhere is read through it.
    bool remap = false;
    // With an inverted palette, entry 0 is 255, which differs from its index and turns the remap
    // on; sample 0 then becomes 255 and 255 becomes 0. Entries of 0 do not count as a difference,
    // so an all-zero palette does not turn the picture black.
    if (d->colourClass == Desc::kClassGray)
        for (int j = 0; j < d->paletteCount && j < 256; ++j) {
            const uint8_t v = d->palette[j][0];
            if (v == d->palette[j][1] && v == d->palette[j][2] && v != j && v != 0) remap = true;
        }
    size_t rowSize = static_cast<size_t>(plane.bytesPerRow);
    // Such a plane takes four bytes in memory for every three counted in bytesPerRow: 300 becomes
    // 400. ReadRows must lay its rows out at this wider distance, since PutPixels steps by
    // rowSize.
    if (plane.bitsPerPixel == 24 && (plane.channelBits & 0x80)) rowSize = rowSize * 4 / 3;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(rowSize * size_t(rowsPerBand));
    } catch (const std::bad_alloc&) {
        // BeginReadPlane has succeeded, so it must still be paired with EndReadPlane.
        EndReadPlane(d);
        return QzDoc::kNoMemory;
    }
    d->pixels = buffer.data();
    int detail = QzDoc::kOk;
    // The hook stores into target itself. The remap, progress steps and cancel test of the band
    // loop below do not apply to it.
    if (m_wholePlane) {
        d->rows = static_cast<int16_t>(std::min<int>(plane.height, 32));
        int r = ReadWholePlane(d, target);
        if (r == kHookCancelled)
            detail = QzDoc::kCancelled;
        else if (r < 0)
            detail = QzDoc::kBadData;
        int ended = EndReadPlane(d);
        if (detail == QzDoc::kOk && ended < 0) detail = QzDoc::kBadData;
        return detail;
    }
    for (int first = 0; first < plane.height && detail == QzDoc::kOk;) {
        // The last band may be shorter: a height of 100 at 32 rows per band gives 32, 32, 32 and
        // 4. ReadRows must go by d->rows, not d->rowsPerBand.
        const int rows = std::min(rowsPerBand, plane.height - first);
        d->firstRow = static_cast<int16_t>(first);
        d->rows = static_cast<int16_t>(rows);
        int r = ReadRows(d);
        if (r == kHookCancelled) {
            detail = QzDoc::kCancelled;
            break;
        }
        if (r < 0) {
            detail = QzDoc::kBadData;
            break;
        }
        // Works byte by byte, which fits because a grey picture has one byte per sample. It has to
        // come before PutPixels.
        if (remap)
            for (size_t k = 0; k < rowSize * size_t(rows); ++k)
                buffer[k] = d->palette[buffer[k]][0];
        const QzRect rect(0, static_cast<int16_t>(first), plane.width,
                          static_cast<int16_t>(first + rows));
        if (target->PutPixels(buffer.data(), rowSize, rect, channels, 1, 0) != kQzOk) {
            detail = QzDoc::kCannotStore;
            break;
        }
        first += rows;
        // The position counts within one plane, so it starts over for each further plane. A cancel
        // seen after the last band still makes the read end as cancelled.
        level->SetPos(static_cast<int>(int64_t(first) * 100 / plane.height));
        if (level->IsCancelled()) detail = QzDoc::kCancelled;
    }
    // Reached from every way out of the loop, so the plane is closed after errors and cancelling
    // too; the first error wins over the one from closing.
    const int ended = EndReadPlane(d);
    if (detail == QzDoc::kOk && ended < 0) detail = QzDoc::kBadData;
    return detail;
}

// ---- writing ----

int QzXOldImageDocFile::WriteImage(QzXImage* source, QzProgress* progress) {
    if (!source) return SetError(QzDoc::kCannotFetch);
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeStripWrite)) return SetError(QzDoc::kCannotOpen);
    std::unique_ptr<Desc> d(new (std::nothrow) Desc());
    if (!d) {
        file->Close(1);
        return SetError(QzDoc::kNoMemory);
    }
    d->file = file;
    d->formatData = m_formatData;
    int detail = WriteImageDetail(source, level.get(), d.get());
    // Called whether or not BeginWrite was reached or succeeded, so EndWrite must cope with both.
    // Its failure also keeps the new file from replacing the old one.
    const int ended = EndWrite(d.get());
    if (detail == QzDoc::kOk && ended != 0) detail = QzDoc::kBadData;
    if (detail != QzDoc::kOk) {
        file->Close(1);
        return SetError(detail);
    }
    // The old file is replaced only now.
    if (file->Close(0) != 0) return SetError(QzDoc::kWriteFailed);
    return SetError(QzDoc::kOk);
}

// The document's own mode, size, palette and resolution decide what is written, not those of
// source, so TakeImageInfo has to have set them before.
int QzXOldImageDocFile::WriteImageDetail(QzXImage* source, QzProgress* level, Desc* d) {
    const int mode = GetPixelMode();
    switch (mode) {
    case QzDoc::kModeRgb:
        d->colourClass = Desc::kClassRgb;
        d->bitsPerPixel = 24;
        break;
    case QzDoc::kModeBilevel:
        d->colourClass = Desc::kClassBilevel;
        d->bitsPerPixel = 1;
        break;
    case QzDoc::kModeGray:
        d->colourClass = Desc::kClassGray;
        d->bitsPerPixel = 8;
        break;
    case QzDoc::kModeIndexed: {
        d->colourClass = Desc::kClassPalette;
        d->bitsPerPixel = 8;
        const QzPalette* palette = GetPalette();
        if (!palette) return QzDoc::kBadColourLayout;
        d->paletteCount = static_cast<int16_t>(palette->GetCount());
        for (int i = 0; i < palette->GetCount(); ++i) {
            d->palette[i][0] = palette->Entry(i).red;
            d->palette[i][1] = palette->Entry(i).green;
            d->palette[i][2] = palette->Entry(i).blue;
        }
        break;
    }
    default:
        return QzDoc::kBadColourLayout;
    }
    d->width = static_cast<int16_t>(GetWidth());
    d->height = static_cast<int16_t>(GetHeight());
    int16_t dpi[2] = {0, 0};
    GetResolution(1, dpi);
    d->xDpi = dpi[0];
    d->yDpi = dpi[1];
    // A larger source is accepted and only its top left part is written; a smaller one would leave
    // rows or columns with nothing to fetch.
    if (d->width < 1 || d->height < 1 || source->GetWidth() < d->width ||
        source->GetHeight() < d->height)
        return QzDoc::kCannotFetch;
    // Rounds up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 at 24 bits.
    d->bytesPerRow = (int32_t(d->width) * d->bitsPerPixel + 7) / 8;
    // BeginWrite gets the finished picture description and has to fill in planeCount and planes,
    // which are checked only afterwards.
    if (BeginWrite(d) < 0) return QzDoc::kBadData;
    if (d->planeCount < 0 || d->planeCount > Desc::kMaxPlanes) return QzDoc::kBadData;
    for (int i = 0; i < d->planeCount; ++i) {
        Desc::Plane& plane = d->planes[i];
        d->plane = static_cast<int16_t>(i);
        if (plane.bytesPerRow < 1 || plane.width < 1 || plane.height < 1) return QzDoc::kBadData;
        const int rowsPerBand = RowsPerBand(plane.bytesPerRow);
        d->rowsPerBand = static_cast<int16_t>(rowsPerBand);
        if (BeginWritePlane(d) < 0) return QzDoc::kBadData;
        // Unlike reading, there is no mask case here: any layout other than three or four channels
        // is fetched as one channel.
        const int channels = plane.channelBits == Desc::kChannelsThree  ? kQzChanThree
                             : plane.channelBits == Desc::kChannelsFour ? kQzChanFour
                                                                        : kQzChanOne;
        size_t rowSize = static_cast<size_t>(plane.bytesPerRow);
        std::vector<uint8_t> buffer;
        try {
            buffer.resize(rowSize * size_t(rowsPerBand));
        } catch (const std::bad_alloc&) {
            // Pairs the BeginWritePlane that succeeded above; when that hook itself fails,
            // EndWritePlane is not called.
            EndWritePlane(d);
            return QzDoc::kNoMemory;
        }
        d->pixels = buffer.data();
        int detail = QzDoc::kOk;
        for (int first = 0; first < plane.height && detail == QzDoc::kOk;) {
            const int rows = std::min(rowsPerBand, plane.height - first);
            d->firstRow = static_cast<int16_t>(first);
            d->rows = static_cast<int16_t>(rows);
            const QzRect rect(0, static_cast<int16_t>(first), plane.width,
                              static_cast<int16_t>(first + rows));
            // The buffer is filled before WriteRows is called, so the hook finds rows d->firstRow
            // up to d->firstRow + d->rows, the end excluded, in d->pixels.
            if (source->GetPixels(buffer.data(), rowSize, rect, channels, 1) != kQzOk) {
                detail = QzDoc::kCannotFetch;
                break;
            }
            int r = WriteRows(d);
            if (r == kHookCancelled) {
                detail = QzDoc::kCancelled;
                break;
            }
            if (r < 0) {
                detail = QzDoc::kBadData;
                break;
            }
            first += rows;
            level->SetPos(static_cast<int>(int64_t(first) * 100 / plane.height));
            if (level->IsCancelled()) detail = QzDoc::kCancelled;
        }
        // Runs after a failed or cancelled band as well. The band's own code is returned first, so
        // a failure in closing the plane does not hide a cancel.
        const int ended = EndWritePlane(d);
        if (detail != QzDoc::kOk) return detail;
        if (ended < 0) return QzDoc::kBadData;
    }
    return QzDoc::kOk;
}
