// What the simulated camera holds: value registers, data registers, folders with
// their pictures (data, thumbnail, sound clip), OPF entries and the uploads it
// received. Tests fill it at test time (MakePicture and friends make the bytes)
// and read it back after a conversation. The protocol engine (Simulator) asks
// it to set, get, read, write and run actions; it knows nothing of the line.
#pragma once

#include "tools/camsim/Packet.h"
#include "tools/camsim/SimTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camsim {

// A sound clip as the camera delivers it: a 44-byte WAVE header, then either
// packed 4-bit codes (two per byte, high nibble first) or 8-bit samples.
struct SoundClip {
    Bytes bytes;                      // header + packed codes or samples: what register 44 delivers
    bool pcm = false;                 // true: already 8-bit samples, no expansion needed
    std::uint32_t deliveredSize = 0;  // size after expansion, header included
};

struct Picture {
    std::string fileName;            // 8.3 name, e.g. "PIC00001.JPG"
    Bytes data;                      // register 14
    Bytes thumbnail;                 // register 15
    std::optional<SoundClip> sound;  // registers 43 and 44
    // The quality the picture was taken at (0 unknown, 1 fine, 2 normal, ...).
    std::uint32_t quality = 0;     // picture information byte 12
    std::uint32_t protection = 0;  // register 39, picture information byte 16
    std::uint32_t time = 0;        // picture information byte 20, seconds since 1970
    // A picture taken in a series (kind kSeriesPicture) or as a panorama-assist
    // frame (kPanoramaFirst.. for the four directions) carries its place in it.
    std::uint32_t position = 0;  // picture information byte 24
    std::uint32_t kind = 0;      // picture information byte 28; 0 a single shot
};

inline constexpr std::uint32_t kSeriesPicture = 256;
inline constexpr std::uint32_t kPanoramaFirst = 4097;

struct Folder {
    std::string name;  // at most 8 characters; the root's is "\"
    std::vector<Picture> pictures;
    std::vector<Folder> folders;
};

// One complete write of a data register, in arrival order.
struct Upload {
    int reg = 0;
    Bytes data;
    std::uint32_t kind = 0;  // register 32 when the write completed
};

// Picture bytes that look like a JPEG stream to a casual reader: FF D8 ... FF D9,
// `size` bytes (at least 4), deterministic in `seed`.
Bytes MakeJpegLikeBytes(std::size_t size, std::uint32_t seed);

// A picture named PICnnnnn.JPG with generated data and thumbnail.
Picture MakePicture(std::uint32_t number, std::size_t size, std::size_t thumbnailSize);

// A clip of `packedBytes` bytes of 4-bit codes (delivered size 44 + 2 x packed);
// `codes` repeats over the packed bytes when given, else they are generated.
SoundClip MakePackedSound(std::size_t packedBytes, const Bytes& codes = {},
                          std::uint32_t sampleRate = 8000);

// A clip of 8-bit samples (already-PCM flag set).
SoundClip MakePcmSound(const Bytes& samples, std::uint32_t sampleRate = 8000);

// The 44-byte RIFF/WAVE header for 8-bit mono samples.
Bytes MakeWaveHeader(std::uint32_t dataBytes, std::uint32_t sampleRate);

class CameraModel
{
public:
    // A fixed value the camera expects in register 32 before picture data is
    // uploaded to register 29; other values make the upload a file/firmware.
    static constexpr std::uint32_t kDefaultPictureMarker = 0x50494354;

    struct Settings {
        std::uint64_t capacity = 16u * 1024 * 1024;  // bytes of picture memory
        std::uint32_t nominalPictureSize = 300000;   // for "pictures that still fit"
        std::uint32_t memoryStatus = 1;              // memory information status word
        std::uint32_t pictureMarker = kDefaultPictureMarker;
        std::size_t newPictureSize = 20000;  // pictures made by take-picture
        std::size_t newThumbnailSize = 1500;
        std::size_t maxUpload = 12u * 1024 * 1024;  // larger uploads are refused
        int maxSpeedIndex = 6;                      // highest speed index accepted
    };

    CameraModel();

    Settings settings;

    // --- contents, for tests -------------------------------------------------
    Folder& Root() { return m_root; }
    // Adds a sub-folder (name cut to 8 characters) and returns it.
    Folder& AddFolder(Folder& parent, const std::string& name);
    // Adds a picture and returns it; an empty file name is made from the count.
    Picture& AddPicture(Folder& folder, Picture picture);
    // Adds `count` generated pictures of the sizes given.
    void AddPictures(Folder& folder, int count, std::size_t size, std::size_t thumbnailSize);

    Folder& CurrentFolder();
    void SelectRoot() { m_path.clear(); }

    // The stored value of a value register (no computed ones).
    std::uint32_t StoredValue(int reg) const { return m_values.at(static_cast<std::size_t>(reg)); }
    void SetStoredValue(int reg, std::uint32_t v) {
        m_values.at(static_cast<std::size_t>(reg)) = v;
    }
    // Plain data registers (texts and records that hold what was last written).
    Bytes& StoredData(int reg) { return m_data.at(static_cast<std::size_t>(reg)); }
    void SetText(int reg, const std::string& text) {
        StoredData(reg).assign(text.begin(), text.end());
    }

    std::vector<Bytes>& OpfEntries() { return m_opf; }
    const std::vector<Upload>& Uploads() const { return m_uploads; }

    std::uint64_t UsedMemory() const;

    // --- what the protocol engine asks ---------------------------------------
    static bool IsDataRegister(int reg);
    bool SetValue(int reg, std::uint32_t value);           // false: refused
    std::optional<std::uint32_t> GetValue(int reg) const;  // nullopt: not a value register
    std::optional<Bytes> ReadData(int reg) const;          // nullopt: cannot be read
    bool CanWriteData(int reg) const;
    bool WriteData(int reg, Bytes data);  // false: refused
    // Whether the camera takes the action; the engine keeps it busy meanwhile.
    bool CanRun(int action, int parameter) const;
    void RunAction(int action, int parameter);  // its effect, at its end
    bool busy = false;                          // an action is running (register 18 reads 0)

private:
    const Picture* SelectedPicture() const;
    Picture* SelectedPicture();
    const Folder& CurrentFolderConst() const;
    const Folder* SelectedSubFolder() const;
    std::uint32_t TotalPictures(const Folder& f) const;
    std::uint64_t FolderMemory(const Folder& f) const;

    std::array<std::uint32_t, 92> m_values{};
    std::array<Bytes, 92> m_data{};
    Folder m_root;
    std::vector<std::size_t> m_path;  // current folder as indices from the root
    std::vector<Bytes> m_opf;
    std::vector<Upload> m_uploads;
    std::optional<Bytes> m_loaded;   // last upload to register 29, for write-loaded-data
    std::uint32_t m_nextNumber = 1;  // for generated file names
};

}  // namespace camsim
