// Downloads of pictures, thumbnails and sound clips, and uploads. A download
// selects its picture, asks the camera for the size and reads that many bytes
// block by block; a reconnect in between starts it again from the select. The
// camera's sizes are checked against the room we have before any byte is read.

#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "camlib/CamCommandTable.h"
#include "camlib/CamCommands.h"
#include "camlib/CamRecords.h"
#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/SoundClip.h"

using namespace dravlink;

namespace {

constexpr int kSoundRecordBytes = kRecSound.bytes;

// A size register's answer: the size, or the code the download ends with.
// Restart asks for the select again.
struct SizeAnswer {
    bool restart = false;
    int code = 0;
    uint32_t size = 0;
};

SizeAnswer GetSize(int sizeReg) {
    SizeAnswer a;
    const int32_t size = LinkGetRegister(sizeReg, true);
    if (size == kRestart) {
        a.restart = true;
    } else if (size == 0) {
        a.code = LinkRecordError(kErrEmpty);
    } else if (size < 0) {
        a.code = Cam_error() != kOk ? Cam_error() : LinkRecordError(kErrUnexpected);
    } else {
        a.size = static_cast<uint32_t>(size);
    }
    return a;
}

// The sound record, checked: 0 and the record, -2, or a recorded code.
int ReadSoundRecord(CamSoundRecord* rec) {
    uint8_t wire[kSoundRecordBytes];
    const int rc = ReadRecordBytes(kRecSound.reg, wire, kSoundRecordBytes, true);
    if (rc != kOk) return rc;
    DecodeRecord(wire, rec);
    return kOk;
}

// Whether a clip of this record fits a buffer of capacity bytes and can be
// expanded in it: 0, or the code that refuses it.
int CheckClip(const CamSoundRecord& rec, uint32_t capacity) {
    if (rec.transferSize > static_cast<uint32_t>(INT32_MAX)) return kErrUnexpected;
    if (rec.transferSize > capacity) return kErrTooBig;
    if (rec.alreadyPcm != 0) return kOk;
    // Shorter than its header there is nothing to expand, and the expansion
    // writes delivered bytes from codes the transfer must have brought.
    if (rec.deliveredSize < static_cast<uint32_t>(kWaveHeaderBytes)) return kErrUnexpected;
    if (rec.deliveredSize > capacity) return kErrTooBig;
    const uint32_t packed = (rec.deliveredSize - kWaveHeaderBytes) / 2;
    if (rec.transferSize < kWaveHeaderBytes + packed) return kErrUnexpected;
    return kOk;
}

// Some USB cameras put a byte or more before the thumbnail's JPEG start.
void ShiftToJpegStart(uint8_t* data, uint32_t size) {
    if (!OnUsb() || Cam().usb.vendor != kVendorJpegShift || size < 2) return;
    if (data[0] == 0xFF && data[1] == 0xD8) return;
    for (uint32_t i = 1; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xD8) {
            std::memmove(data, data + i, size - i);
            return;
        }
    }
}

int DownloadToBuffer(int sizeReg, int dataReg, uint8_t* buffer, uint32_t capacity, int picture,
                     bool thumbnail) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    for (int starts = 0; starts < kRestartsPerCommand; ++starts) {
        if (LinkSetRegister(kRegPictureSelect, static_cast<uint32_t>(picture)) != kOk)
            return Cam_error();
        const SizeAnswer size = GetSize(sizeReg);
        if (size.restart) continue;
        if (size.code != kOk) return size.code;
        if (size.size > capacity) return LinkRecordError(kErrTooBig);
        const int rc = LinkReadDataRegister(dataReg, buffer, size.size, 0);
        if (rc == kRestart) continue;
        if (rc == kOk && thumbnail) ShiftToJpegStart(buffer, size.size);
        return rc;
    }
    return LinkRecordError(kErrCameraGone);
}

// Blocks written to a file as they come.
class FileSink final : public BlockSink
{
public:
    FileSink(int fd, uint8_t* scratch) : fd_(fd), scratch_(scratch) {}
    uint8_t* Room() override { return scratch_; }
    int Took(int bytes) override {
        const uint8_t* p = scratch_;
        size_t left = static_cast<size_t>(bytes);
        while (left > 0) {
            const ssize_t w = ::write(fd_, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return kErrFileWrite;
            p += w;
            left -= static_cast<size_t>(w);
        }
        return kOk;
    }

private:
    int fd_;
    uint8_t* scratch_;
};

// Back to where this download began writing, with nothing of it left behind.
bool CutBack(int fd, off_t start) {
    return start >= 0 && ::lseek(fd, start, SEEK_SET) == start && ::ftruncate(fd, start) == 0;
}

int DownloadToFile(int sizeReg, int dataReg, int fd, int picture) {
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(static_cast<size_t>(kLargeBlock) + kFileBlockSlack);
    } catch (const std::bad_alloc&) {
        return LinkRecordError(kErrLibrary);
    }
    for (int starts = 0; starts < kRestartsPerCommand; ++starts) {
        if (LinkSetRegister(kRegPictureSelect, static_cast<uint32_t>(picture)) != kOk)
            return Cam_error();
        const SizeAnswer size = GetSize(sizeReg);
        if (size.restart) continue;
        if (size.code != kOk) return size.code;
        FileSink sink(fd, scratch.data());
        const int rc = LinkReadDataRegisterInto(dataReg, size.size, size.size, 0, sink);
        if (rc == kOk) return rc;
        // A download that starts again, or ends without its picture, takes
        // back what it wrote; what the file held before stays.
        const bool cut = CutBack(fd, start);
        if (rc == kRestart) {
            if (!cut) return LinkRecordError(kErrLibrary);
            continue;
        }
        return rc;
    }
    CutBack(fd, start);
    return LinkRecordError(kErrCameraGone);
}

// The size of an upload's file, refused before anything is read: 0 and the
// size, or the recorded code.
int UploadFileSize(int fd, uint32_t limit, uint32_t* size) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return LinkRecordError(kErrTooBig);
    if (static_cast<uint64_t>(end) > limit) return LinkRecordError(kErrTooBig);
    if (end == 0) return LinkRecordError(kErrBadArgument);
    *size = static_cast<uint32_t>(end);
    return kOk;
}

int UploadFile(int fd, uint32_t size) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return LinkRecordError(kErrLibrary);
    std::vector<uint8_t> data;
    try {
        data.resize(size);
    } catch (const std::bad_alloc&) {
        return LinkRecordError(kErrLibrary);
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, data.data() + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return LinkRecordError(kErrLibrary);
        got += static_cast<size_t>(r);
    }
    return LinkWriteDataRegister(kRegUpload, data.data(), data.size());
}

int CheckBufferUpload(const uint8_t* buffer, int size, uint32_t limit) {
    if (size > 0 && static_cast<uint32_t>(size) > limit) return LinkRecordError(kErrTooBig);
    if (buffer == nullptr || size <= 0) return LinkRecordError(kErrBadArgument);
    return kOk;
}

}  // namespace

extern "C" {

int Cam_get_picture_buffer(uint8_t* buffer, uint32_t capacity, int picture) {
    return DownloadToBuffer(kRegPictureSize, kRegPictureData, buffer, capacity, picture, false);
}

int Cam_get_thumbnail_buffer(uint8_t* buffer, uint32_t capacity, int picture) {
    return DownloadToBuffer(kRegThumbnailSize, kRegThumbnailData, buffer, capacity, picture, true);
}

int Cam_get_picture_file(int fd, int picture) {
    return DownloadToFile(kRegPictureSize, kRegPictureData, fd, picture);
}

int Cam_get_thumbnail_file(int fd, int picture) {
    return DownloadToFile(kRegThumbnailSize, kRegThumbnailData, fd, picture);
}

int Cam_get_audio_size(int picture) {
    return SelectThen(kRegPictureSelect, static_cast<uint32_t>(picture), [] {
        CamSoundRecord rec;
        const int rc = ReadSoundRecord(&rec);
        if (rc == kRestart) return kRestart;
        if (rc != kOk) return 0;
        return static_cast<int>(std::min<uint32_t>(rec.deliveredSize, INT32_MAX));
    });
}

int Cam_get_audio_buffer(uint8_t* buffer, uint32_t capacity, int picture) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    for (int starts = 0; starts < kRestartsPerCommand; ++starts) {
        if (LinkSetRegister(kRegPictureSelect, static_cast<uint32_t>(picture)) != kOk)
            return Cam_error();
        CamSoundRecord rec;
        int rc = ReadSoundRecord(&rec);
        if (rc == kRestart) continue;
        if (rc != kOk) return rc;
        if (rec.transferSize == 0) return LinkRecordError(kErrEmpty);
        const int fits = CheckClip(rec, capacity);
        if (fits != kOk) return LinkRecordError(fits);
        rc = LinkReadDataRegister(kRegSoundData, buffer, rec.transferSize, 0);
        if (rc == kRestart) continue;
        if (rc == kOk && rec.alreadyPcm == 0) DecodeSoundClip(buffer, rec.deliveredSize);
        return rc;
    }
    return LinkRecordError(kErrCameraGone);
}

int Cam_get_picture_audio_buffer(uint8_t* pictureBuffer, uint32_t pictureCapacity,
                                 uint8_t* soundBuffer, uint32_t soundCapacity, int picture) {
    if (pictureBuffer == nullptr) return LinkRecordError(kErrBadArgument);
    for (int starts = 0; starts < kRestartsPerCommand; ++starts) {
        if (LinkSetRegister(kRegPictureSelect, static_cast<uint32_t>(picture)) != kOk)
            return Cam_error();
        const SizeAnswer size = GetSize(kRegPictureSize);
        if (size.restart) continue;
        if (size.code != kOk) return size.code;
        CamSoundRecord rec;
        int rc = ReadSoundRecord(&rec);
        if (rc == kRestart) continue;
        if (rc != kOk) return rc;
        if (size.size > pictureCapacity) return LinkRecordError(kErrTooBig);
        const bool withSound = rec.transferSize != 0;
        if (withSound) {
            if (soundBuffer == nullptr) return LinkRecordError(kErrBadArgument);
            const int fits = CheckClip(rec, soundCapacity);
            if (fits != kOk) return LinkRecordError(fits);
        }
        // One progress scale for both: the picture's share, then the clip's.
        const uint32_t scale = size.size + rec.transferSize;
        BufferSink pictureSink(pictureBuffer);
        rc = LinkReadDataRegisterInto(kRegPictureData, size.size, scale, 0, pictureSink);
        if (rc == kRestart) continue;
        if (rc != kOk || !withSound) return rc;
        const auto soundStart =
            static_cast<int>(static_cast<int64_t>(size.size) * kProgressScale / scale);
        BufferSink soundSink(soundBuffer);
        rc =
            LinkReadDataRegisterInto(kRegSoundData, rec.transferSize, scale, soundStart, soundSink);
        if (rc == kRestart) continue;
        if (rc == kOk && rec.alreadyPcm == 0) DecodeSoundClip(soundBuffer, rec.deliveredSize);
        return rc;
    }
    return LinkRecordError(kErrCameraGone);
}

int Cam_load_firmware(int fd) {
    uint32_t size = 0;
    const int rc = UploadFileSize(fd, kFirmwareLimit, &size);
    if (rc != kOk) return rc;
    return UploadFile(fd, size);
}

int Cam_load_file_data(int fd, int value) {
    uint32_t size = 0;
    const int rc = UploadFileSize(fd, kFirmwareLimit, &size);
    if (rc != kOk) return rc;
    if (LinkSetRegister(kRegDiagValue, static_cast<uint32_t>(value)) != kOk) return Cam_error();
    return UploadFile(fd, size);
}

int Cam_load_picture_data(const uint8_t* buffer, int size) {
    const int rc = CheckBufferUpload(buffer, size, kPictureLimit);
    if (rc != kOk) return rc;
    if (LinkSetRegister(kRegDiagValue, kPictureMarker) != kOk) return Cam_error();
    return LinkWriteDataRegister(kRegUpload, buffer, static_cast<size_t>(size));
}

int Cam_load_opf_data(const uint8_t* buffer, int size) {
    const int rc = CheckBufferUpload(buffer, size, kFirmwareLimit);
    if (rc != kOk) return rc;
    return LinkWriteDataRegister(kRegOpfData, buffer, static_cast<size_t>(size));
}

}  // extern "C"
