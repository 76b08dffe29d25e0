// The folder server's tests: a folder of pictures made at test time (JPEGs
// with and without a thumbnail of their own, an Exif JPEG with the maker's
// note, a TIFF, a BMP, a movie, a text file, a companion ".thm" and a
// sub-folder), the real server module loaded through the broker, and
// message boxes answered by the test.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/exif/QzExifConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace DiskServerTest {

// Colours that tell a thumbnail taken from the file from one made from the
// picture.
constexpr uint8_t kPictureRed[3] = {220, 30, 30};
constexpr uint8_t kThumbBlue[3] = {20, 40, 230};

inline std::vector<uint8_t> Solid(int width, int height, const uint8_t rgb[3]) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = rgb[i % 3];
    return p;
}

// A red JPEG of width x height; with thumbWidth a blue JPEG thumbnail of
// that size in a JFXX segment; extra segments after it.
inline std::string RedJpeg(int width, int height, int thumbWidth = 0, int thumbHeight = 0,
                           std::vector<std::pair<int, std::string>> segments = {}) {
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.segments = std::move(segments);
    if (thumbWidth) {
        ImageFileTest::JpegSpec small;
        small.width = thumbWidth;
        small.height = thumbHeight;
        small.jfif = false;
        const std::vector<uint8_t> blue = Solid(thumbWidth, thumbHeight, kThumbBlue);
        std::string jfxx("JFXX\0\x10", 6);
        spec.segments.insert(spec.segments.begin(),
                             {0xE0, jfxx + ImageFileTest::EncodeJpeg(small, &blue)});
    }
    const std::vector<uint8_t> red = Solid(width, height, kPictureRed);
    return ImageFileTest::EncodeJpeg(spec, &red);
}

// The JPEG without the quantisation tables of its picture: its header (and
// the thumbnail in front, which has tables of its own) reads, the picture
// does not.
inline std::string WithoutPictureTables(const std::string& jpeg) {
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length = static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2])) << 8 |
                              static_cast<uint8_t>(jpeg[at + 3]);
        if (marker == 0xDA) break;  // the scan: the rest as it is
        if (marker != 0xDB) out += jpeg.substr(at, 2 + length);
        at += 2 + length;
    }
    return out + jpeg.substr(at);
}

// An Exif block: Make "Velmo", Model "VX-1", exposure 1/60 s, flash fired,
// a user comment of 25 blanks and "hi", and the maker's note with picture
// mode (3, 2, 1) (a panorama's second picture, direction 1), quality 1 and
// macro 1. Offsets are laid out by hand below.
inline std::string ExifSegment() {
    exiftest::BlockBuilder b(false);
    constexpr uint32_t kMake = 50, kModel = 56, kExif = 62, kRational = 116, kComment = 124,
                       kNote = 160, kModeValues = kNote + 50;
    constexpr uint32_t kCommentBytes = 8 + 25 + 2, kNoteBytes = 62;
    b.U16(3);
    b.Entry(0x010F, 2, 6, kMake);
    b.Entry(0x0110, 2, 5, kModel);
    b.Entry(0x8769, 4, 1, kExif);
    b.U32(0);
    b.Bytes("Velmo", 6);
    b.Bytes("VX-1", 5);
    b.PadTo(kExif);
    b.U16(4);
    b.Entry(0x829A, 5, 1, kRational);
    b.Entry(0x9209, 3, 1, 1);
    b.Entry(0x927C, 7, kNoteBytes, kNote);
    b.Entry(0x9286, 7, kCommentBytes, kComment);
    b.U32(0);
    b.U32(1);
    b.U32(60);
    b.Bytes("ASCII\0\0\0", 8);
    b.Bytes(std::string(25, ' ').c_str(), 25);
    b.Bytes("hi", 2);
    b.PadTo(kNote);
    b.Bytes(QzExif::kMakerNoteSignature, 6);
    b.U16(1);
    b.U16(3);
    b.Entry(0x0200, 4, 3, kModeValues);
    b.Entry(0x0201, 3, 1, 1);
    b.Entry(0x0202, 3, 1, 1);
    b.U32(0);
    b.U32(3);
    b.U32(2);
    b.U32(1);
    return std::string("Exif\0\0", 6) + std::string(b.Data().begin(), b.Data().end());
}

// The Exif block of a panorama picture: number slot of a series taken in
// direction. The picture mode's last two values close the block.
inline std::string PanoramaExifSegment(uint32_t slot, uint32_t direction) {
    std::string block = ExifSegment();
    const size_t at = block.size() - 8;
    for (int i = 0; i < 4; ++i) {
        block[at + size_t(i)] = char(slot >> (8 * i));
        block[at + 4 + size_t(i)] = char(direction >> (8 * i));
    }
    return block;
}

// A red panorama picture of that series place.
inline std::string PanoramaJpeg(int width, int height, uint32_t slot, uint32_t direction) {
    return RedJpeg(width, height, 0, 0, {{0xE1, PanoramaExifSegment(slot, direction)}});
}

// A picture file written by our own writer of that kind.
inline void WritePicture(QzXImageDocFile* writer, const std::string& path, int mode, int width,
                         int height) {
    auto image = PictureTest::MakeImage(mode, width, height,
                                        [](size_t x, int y) { return uint8_t(x * 3 + y); });
    QzXDiskFile file(path.c_str());
    writer->AttachFile(&file);
    writer->TakeImageInfo(image.get());
    writer->WriteImage(image.get(), nullptr);
}

// The test folder. Names in catalog order (sorted), with what each is.
struct PictureFolder {
    TestTempDir dir;
    std::string Path(const std::string& name) const { return dir.Path(name); }

    PictureFolder() {
        using ImageFileTest::WriteFile;
        WriteFile(Path("a-thumb160.jpg"), RedJpeg(640, 480, 160, 120));
        WriteFile(Path("a-thumb160.WAV"), "RIFF....WAVE");
        WriteFile(Path("b-thumb80.jpg"), RedJpeg(640, 480, 80, 60));
        WriteFile(Path("c.two.JPEG"), RedJpeg(320, 240));
        WriteFile(Path("d-exif.jpg"), RedJpeg(64, 48, 0, 0, {{0xE1, ExifSegment()}}));
        std::unique_ptr<QzXDocumentFile> tiff(QzXTiffImageDocFile::CreateQzXTiffImageDocFile());
        WritePicture(static_cast<QzXImageDocFile*>(tiff.get()), Path("e.tif"), QzDoc::kModeGray,
                     200, 100);
        std::unique_ptr<QzXDocumentFile> bmp(QzXBMPImageDocFile::CreateQzXBMPImageDocFile());
        WritePicture(static_cast<QzXImageDocFile*>(bmp.get()), Path("f.bmp"), QzDoc::kModeRgb, 30,
                     20);
        WriteFile(
            Path("g.mov"),
            MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
                MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0)));
        WriteFile(Path("h.txt"), "not a picture");
        WriteFile(Path("i.thm"), RedJpeg(160, 120));
        WriteFile(Path(".hidden.jpg"), RedJpeg(16, 16));
        std::filesystem::create_directory(Path("sub"));
        WriteFile(Path("sub/j.jpg"), RedJpeg(48, 32));
    }
};

// The pictures of the folder without its sub-folder, in catalog order.
inline const std::vector<std::string>& TopPictures() {
    static const std::vector<std::string> names = {
        "a-thumb160.jpg", "b-thumb80.jpg", "c.two.JPEG", "d-exif.jpg", "e.tif", "f.bmp", "g.mov"};
    return names;
}

// The folder server through a broker of its own.
struct DiskServer {
    QzXCatalogServer broker{{"VelmoraDiskServer.so"}};
    QzString type;
    DiskServer() { type.LoadResourceString(kIdsFolderServerType); }

    int Open(const std::string& folder, int subFolders = 0) {
        QzString location(folder.c_str());
        return broker.CreateSpecificCatalogOnLocation(&location, &type, subFolders);
    }
    std::vector<int32_t> Keys(int catalog) {
        const int32_t* keys = broker.ImageKeys(catalog);
        return keys ? std::vector<int32_t>(keys, keys + broker.NumberOfImages(catalog))
                    : std::vector<int32_t>();
    }
    std::string Name(int32_t key) {
        QzString name;
        broker.ImageFileName(key, &name);
        return name.GetText();
    }
};

// Answers every message box for the scope with answer, and counts them.
class MessageBoxScope
{
public:
    explicit MessageBoxScope(QMessageBox::StandardButton answer) {
        m_old = QzSetMessageBoxHandler([this, answer](const QzMessageBoxRequest& request) {
            texts.push_back(request.text.toStdString());
            return answer;
        });
    }
    ~MessageBoxScope() { QzSetMessageBoxHandler(m_old); }
    std::vector<std::string> texts;

private:
    QzMessageBoxHandler m_old;
};

// A trash of the test's own: XDG_DATA_HOME points into a temporary folder.
class TrashScope
{
public:
    TrashScope() {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_had = old != nullptr;
        if (old) m_old = old;
        ::setenv("XDG_DATA_HOME", m_dir.path().c_str(), 1);
        std::filesystem::create_directories(FilesFolder());
    }
    ~TrashScope() {
        if (m_had)
            ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::string FilesFolder() const { return m_dir.path() + "/Trash/files"; }
    bool Holds(const std::string& name) const {
        return std::filesystem::exists(FilesFolder() + "/" + name);
    }

private:
    TestTempDir m_dir;
    bool m_had = false;
    std::string m_old;
};

}  // namespace DiskServerTest
