/*
 * Simulates a camera's state behind numbered registers: plain values go through SetValue and
 * GetValue, byte records through ReadData and WriteData, and operations through CanRun and
 * RunAction. The pictures live in a folder tree, and m_path holds the indexes that lead from the
 * root to the current folder. Selection registers hold 1-based numbers which are looked up in that
 * folder at the moment of use, so a host selects first and reads or acts afterwards. An upload
 * takes two steps: WriteData parks the bytes in m_loaded and a later action consumes them. The
 * generated pictures and sounds are reproducible from their seeds.
 */
#include "tools/camsim/CameraModel.h"

#include "tools/camsim/CameraProtocol.h"

#include <algorithm>
#include <cstdio>

namespace camsim {

namespace {

// Both bounds are inclusive. SetValue enforces them for writes; GetValue does not clamp to them,
// so its computed registers have to stay in range by their own arithmetic.
struct Range {
    int reg;
    std::uint32_t low;
    std::uint32_t high;
    bool writable;
};

constexpr std::uint32_t kAll = 0xFFFFFFFFu;
constexpr std::uint32_t kInt = 0x7FFFFFFFu;

// The values the camera takes for each value register; registers not listed
// take only 0. Read-only registers are worked out from the camera's contents.
constexpr Range kRanges[] = {
    {0, 0, 4, true},      {1, 0, 50, true},          {2, 0, kInt, true},   {3, 0, 600000000, true},
    {4, 0, kAll, true},   {5, 1, 10, true},          {6, 0, 2, true},      {7, 0, 4, true},
    {8, 0, kInt, true},   {9, 0, kInt, true},        {10, 0, kAll, false}, {11, 0, kAll, false},
    {12, 0, kInt, false}, {13, 0, kInt, false},      {16, 0, 100, false},  {17, 0, 6, false},
    {18, 0, 1, false},    {19, 0, 4, true},          {20, 0, 255, true},   {23, 0, 3600, true},
    {24, 0, 3600, true},  {28, 0, 566231040, false}, {30, 0, 2, true},     {32, 0, kAll, true},
    {33, 0, 3, true},     {34, 0, 6, false},         {35, 0, 7, true},     {36, 0, 7, true},
    {38, 0, 3600, true},  {39, 0, 3, false},         {40, 0, kAll, true},  {41, 0, 4, true},
    {42, 0, 2, true},     {50, 0, 1, true},          {51, 0, 2, true},     {52, 0, 255, true},
    {53, 0, 10, true},    {54, 0, 600, true},        {55, 0, 256, false},  {56, 0, 256, true},
    {59, 0, kAll, false}, {65, 0, kInt, false},      {68, 0, 2, true},     {70, 2, 5, true},
    {72, 0, 256, true},   {75, 0, 255, true},        {76, 0, 0, true},     {77, 0, 4096, true},
    {78, 0, 30000, true}, {82, 6, 120, true},        {83, 0, kAll, true},  {85, 0, 1600, true},
    {86, 0, 3000, true},  {89, 0, 1, true},          {90, 0, kAll, true},
};

// Registers that carry bytes instead of a number. SetValue and GetValue refuse them and ReadData
// refuses the rest, so no number may appear both here and in kRanges.
constexpr int kDataRegisters[] = {14, 15, 21, 22, 25, 26, 27, 29, 31, 37, 43,
                                  44, 45, 46, 47, 48, 49, 57, 58, 60, 61, 67,
                                  69, 71, 73, 74, 79, 80, 81, 84, 87, 88, 91};
// Has to stay a subset of kDataRegisters, because WriteData checks this list alone before it
// indexes m_data.
constexpr int kWritableData[] = {21, 22, 29, 31, 37, 58, 61, 69, 71, 84, 87};

// Records the camera keeps as plain bytes, with their sizes.
constexpr std::pair<int, std::size_t> kRecordSizes[] = {
    {45, 32}, {46, 32}, {80, 32}, {81, 32}, {87, 32}, {88, 32}, {73, 40},
    {60, 40}, {49, 48}, {61, 48}, {69, 8},  {71, 8},  {31, 32}, {21, 768}};

// A null result is meaningful: SetValue then uses the bounds 0 to 0, so an unlisted register such
// as 62 accepts 0 and rejects 1.
const Range* FindRange(int reg) {
    for (const auto& r : kRanges)
        if (r.reg == reg) return &r;
    return nullptr;
}

bool Contains(const int* begin, const int* end, int reg) {
    return std::find(begin, end, reg) != end;
}

// Also serves the factory reset, so everything not set here goes back to 0. Registers 5, 70 and 82
// have a lower bound above 0 in kRanges and would start out of range without their own line.
void DefaultValues(std::array<std::uint32_t, 92>& v) {
    v.fill(0);
    v[0] = 1;
    v[1] = 1;
    v[2] = 946684800;  // 2000-01-01 00:00:00
    v[5] = 5;
    v[8] = 100;
    v[9] = 100;
    v[16] = 100;
    v[23] = 60;
    v[24] = 180;
    v[34] = 1;
    v[35] = 4;
    v[36] = 4;
    v[38] = 60;
    v[54] = 30;
    v[68] = 1;
    v[70] = 2;
    v[77] = 2048;
    v[82] = 30;
    v[85] = 100;
}

// Strips padding from the end only, so "TRIP" followed by blanks or zero bytes becomes "TRIP",
// while leading and inner blanks stay. A string of nothing but padding becomes empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// A small linear congruential generator: deterministic bytes for generated content.
struct Lcg {
    std::uint32_t state;
    std::uint8_t Next() {
        // The unsigned arithmetic wraps modulo 2 to the 32nd, which is the generator's modulus.
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. From state 0 the next state is 1013904223, which gives the byte 60.
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    }
};

}  // namespace

Bytes MakeJpegLikeBytes(std::size_t size, std::uint32_t seed) {
    // Four bytes is the least that holds both markers without overlap; a request for 0 to 3 bytes
    // yields FF D8 FF D9.
    size = std::max<std::size_t>(size, 4);
    Bytes b(size);
    // The multiplication spreads neighbouring seeds far apart, so consecutive pictures do not
    // start from neighbouring states. Adding 1 makes seed 0 start at state 1.
    Lcg g{seed * 2654435761u + 1};
    for (auto& x : b) x = g.Next();
    // The markers for start and end of image are written after the random fill, which would
    // otherwise overwrite them. What lies between them is noise and does not decode as an image.
    b[0] = 0xFF;
    b[1] = 0xD8;
    b[size - 2] = 0xFF;
    b[size - 1] = 0xD9;
    return b;
}

// Everything follows from the number: 7 gives PIC00007.JPG and a time 420 seconds after the base
// date. The offset in the thumbnail's seed keeps its bytes different from those of the picture
// itself.
Picture MakePicture(std::uint32_t number, std::size_t size, std::size_t thumbnailSize) {
    Picture p;
    char name[16];
    // The modulo limits the number to five digits, so the name is exactly 12 characters and fits
    // the 12-byte name field of ReadData. Picture 100007 therefore gets the same name as picture
    // 7.
    std::snprintf(name, sizeof name, "PIC%05u.JPG", number % 100000u);
    p.fileName = name;
    p.data = MakeJpegLikeBytes(size, number);
    p.thumbnail = MakeJpegLikeBytes(thumbnailSize, number + 0x10000u);
    p.time = 946684800u + number * 60u;
    return p;
}

Bytes MakeWaveHeader(std::uint32_t dataBytes, std::uint32_t sampleRate) {
    Bytes h;
    h.reserve(kWaveHeaderSize);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own 8 leading bytes: the header is 44 bytes long, so 36 of them
    // count along with the sample data.
    PutU32(h, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    PutU32(h, 16);
    PutU16(h, 1);  // PCM
    PutU16(h, 1);  // mono
    PutU32(h, sampleRate);
    PutU32(h, sampleRate);  // bytes per second at 8 bits mono
    PutU16(h, 1);           // block align
    PutU16(h, 8);           // bits per sample
    tag("data");
    PutU32(h, dataBytes);
    return h;
}

// Each packed byte stands for two 8-bit samples, so the header and deliveredSize describe the
// unpacked sound while bytes holds the packed one. With 4000 packed bytes the header announces
// 8000 data bytes, but 4000 follow it. Given codes are repeated in a cycle to fill the length;
// without codes the bytes come from the generator, seeded by the length.
SoundClip MakePackedSound(std::size_t packedBytes, const Bytes& codes, std::uint32_t sampleRate) {
    SoundClip c;
    const auto samples = static_cast<std::uint32_t>(packedBytes * 2);
    c.bytes = MakeWaveHeader(samples, sampleRate);
    Lcg g{static_cast<std::uint32_t>(packedBytes) + 7};
    for (std::size_t i = 0; i < packedBytes; ++i)
        c.bytes.push_back(codes.empty() ? g.Next() : codes[i % codes.size()]);
    c.pcm = false;
    c.deliveredSize = static_cast<std::uint32_t>(kWaveHeaderSize) + samples;
    return c;
}

SoundClip MakePcmSound(const Bytes& samples, std::uint32_t sampleRate) {
    SoundClip c;
    c.bytes = MakeWaveHeader(static_cast<std::uint32_t>(samples.size()), sampleRate);
    c.bytes.insert(c.bytes.end(), samples.begin(), samples.end());
    c.pcm = true;
    // Nothing is packed here, so the delivered size equals the stored size, header included.
    c.deliveredSize = static_cast<std::uint32_t>(c.bytes.size());
    return c;
}

CameraModel::CameraModel() {
    DefaultValues(m_values);
    m_root.name.assign(1, '\\');
    // Gives the fixed-size records their length before anything is written. The colour balance
    // loop below indexes its record directly and depends on this.
    for (const auto& [r, size] : kRecordSizes) m_data[static_cast<std::size_t>(r)].assign(size, 0);
    // Fills three ramps of 256 entries, each running from 0 to 255: entry 255 is 255 and entry 256
    // is 0 again.
    for (std::size_t i = 0; i < 768; ++i)
        m_data[reg::kColourBalance][i] = static_cast<std::uint8_t>(i % 256);
    SetText(reg::kSerialNumber, "SIM0000001");
    SetText(reg::kFirmwareVersion, "1.00");
    SetText(reg::kCameraType, "SIMULATED CAMERA");
    SetText(reg::kMakerText, "VELMORA");
}

Folder& CameraModel::AddFolder(Folder& parent, const std::string& name) {
    Folder f;
    // Names are cut to 8 characters because the folder records in ReadData have 8 bytes for them.
    // Two longer names that share their first 8 characters become equal, and WriteData then enters
    // the first of them.
    f.name = name.substr(0, 8);
    parent.folders.push_back(std::move(f));
    // The reference is to the element inside the parent's container, so it must not be used once
    // that folder has been erased.
    return parent.folders.back();
}

Picture& CameraModel::AddPicture(Folder& folder, Picture picture) {
    if (picture.fileName.empty()) {
        char name[16];
        std::snprintf(name, sizeof name, "PIC%05u.JPG", m_nextNumber % 100000u);
        picture.fileName = name;
    }
    // The counter advances even when the picture brought its own name, so the number stays tied to
    // pictures added and not to names generated. Erasing pictures or formatting does not wind it
    // back.
    ++m_nextNumber;
    folder.pictures.push_back(std::move(picture));
    return folder.pictures.back();
}

void CameraModel::AddPictures(Folder& folder, int count, std::size_t size,
                              std::size_t thumbnailSize) {
    // m_nextNumber is read anew in each round and advanced by AddPicture, which gives the pictures
    // consecutive names, times and seeds. A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i)
        AddPicture(folder, MakePicture(m_nextNumber, size, thumbnailSize));
}

// Walks down from the root, one index per level: a path of 1, 0 means the root's second folder and
// then its first. Indexes are stored instead of pointers, so a path that no longer fits the tree
// is noticed here and falls back to the root.
Folder& CameraModel::CurrentFolder() {
    Folder* f = &m_root;
    for (std::size_t i : m_path) {
        if (i >= f->folders.size()) {
            m_path.clear();
            return m_root;
        }
        f = &f->folders[i];
    }
    return *f;
}

const Folder& CameraModel::CurrentFolderConst() const {
    // The cast shares the walk above, including its fallback, so a read through a const method can
    // also reset m_path when it is stale.
    return const_cast<CameraModel*>(this)->CurrentFolder();
}

const Picture* CameraModel::SelectedPicture() const {
    const Folder& f = CurrentFolderConst();
    // The number is not adjusted when pictures are erased or the folder changes. With three
    // pictures and 2 selected, erasing the second leaves 2 pointing at the former third. Zero or a
    // number past the end means no selection.
    const std::uint32_t n = m_values[reg::kPictureSelect];
    if (n < 1 || n > f.pictures.size()) return nullptr;
    return &f.pictures[n - 1];
}

Picture* CameraModel::SelectedPicture() {
    return const_cast<Picture*>(static_cast<const CameraModel*>(this)->SelectedPicture());
}

const Folder* CameraModel::SelectedSubFolder() const {
    const Folder& f = CurrentFolderConst();
    const std::uint32_t n = m_values[reg::kFolderSelect];
    if (n < 1 || n > f.folders.size()) return nullptr;
    return &f.folders[n - 1];
}

std::uint32_t CameraModel::TotalPictures(const Folder& f) const {
    auto n = static_cast<std::uint32_t>(f.pictures.size());
    for (const auto& sub : f.folders) n += TotalPictures(sub);
    return n;
}

// Counts pictures, thumbnails and attached sounds as stored, so a packed sound counts with its
// packed size. OPF entries are not included and do not reduce the free memory.
std::uint64_t CameraModel::FolderMemory(const Folder& f) const {
    std::uint64_t n = 0;
    for (const auto& p : f.pictures)
        n += p.data.size() + p.thumbnail.size() + (p.sound ? p.sound->bytes.size() : 0);
    for (const auto& sub : f.folders) n += FolderMemory(sub);
    return n;
}

std::uint64_t CameraModel::UsedMemory() const { return FolderMemory(m_root); }

bool CameraModel::IsDataRegister(int r) {
    return Contains(std::begin(kDataRegisters), std::end(kDataRegisters), r);
}

// Returns false without changing anything when the register or value is refused. Some accepted
// writes have side effects beyond the stored value, handled after the store.
bool CameraModel::SetValue(int r, std::uint32_t value) {
    if (r < 0 || r >= reg::kCount || IsDataRegister(r)) return false;
    const Range* range = FindRange(r);
    const std::uint32_t low = range ? range->low : 0;
    const std::uint32_t high = range ? range->high : 0;
    if (range && !range->writable) return false;
    if (value < low || value > high) return false;
    m_values[static_cast<std::size_t>(r)] = value;
    // Any accepted value triggers this, 0 included. m_path is cleared along with the folders it
    // led through, while m_loaded and the byte records in m_data stay.
    if (r == 52) {  // formatting the card leaves nothing behind
        m_root.pictures.clear();
        m_root.folders.clear();
        m_path.clear();
        m_opf.clear();
    } else if (r == 76) {  // back to the factory settings
        // The clock is saved first because DefaultValues overwrites the whole array. The picture,
        // folder and OPF selections are reset too, but the card's contents are not touched.
        const std::uint32_t clock = m_values[reg::kClock];
        DefaultValues(m_values);
        m_values[reg::kClock] = clock;
    }
    return true;
}

std::optional<std::uint32_t> CameraModel::GetValue(int r) const {
    if (r < 0 || r >= reg::kCount || IsDataRegister(r)) return std::nullopt;
    const Picture* p = SelectedPicture();
    const std::uint64_t used = UsedMemory();
    // Compared before subtracting because the types are unsigned: contents larger than the
    // capacity would otherwise wrap to a huge amount of free space.
    const std::uint64_t free = used < settings.capacity ? settings.capacity - used : 0;
    switch (r) {
    case reg::kPictureCount:
        return static_cast<std::uint32_t>(CurrentFolderConst().pictures.size());
    case reg::kRemainingCount:
        // A nominal size of 0 reports no room instead of dividing by zero. Otherwise the result
        // rounds down: 1000000 free bytes at 300000 per picture give 3.
        return settings.nominalPictureSize
                   ? static_cast<std::uint32_t>(free / settings.nominalPictureSize)
                   : 0;
    case reg::kPictureSize:
        return p ? static_cast<std::uint32_t>(p->data.size()) : 0;
    case reg::kThumbnailSize:
        return p ? static_cast<std::uint32_t>(p->thumbnail.size()) : 0;
    case reg::kReady:
        return busy ? 0 : 1;
    case reg::kFreeMemory:
        // Limited in 64 bits before the cast, so a large card reports the cap, which is also the
        // upper bound of register 28, and not a wrapped remainder.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(free, 566231040));
    case reg::kProtection:
        return p ? p->protection : 0;
    case reg::kOpfCount:
        return static_cast<std::uint32_t>(m_opf.size());
    // Reading and writing differ here: a write selects a subfolder, a read returns how many there
    // are. SelectedSubFolder therefore takes the selection from m_values directly.
    case reg::kFolderSelect:
        return static_cast<std::uint32_t>(CurrentFolderConst().folders.size());
    default:
        return m_values[static_cast<std::size_t>(r)];
    }
}

// An empty optional means there is nothing to read, for instance because no picture is selected.
// That differs from a record which is present but filled with zeros or has no bytes.
std::optional<Bytes> CameraModel::ReadData(int r) const {
    if (!IsDataRegister(r)) return std::nullopt;
    const Picture* p = SelectedPicture();
    switch (r) {
    case reg::kPictureData:
        if (!p) return std::nullopt;
        return p->data;
    case reg::kThumbnailData:
        if (!p) return std::nullopt;
        return p->thumbnail;
    case reg::kSoundRecord: {
        // Without a picture or sound the record is all zeros and the read still succeeds, so a
        // host can ask for the size first. With a sound it holds the unpacked size, the stored
        // size and a PCM flag.
        Bytes rec(32, 0);
        if (p && p->sound) {
            SetU32At(rec, 0, p->sound->deliveredSize);
            SetU32At(rec, 4, static_cast<std::uint32_t>(p->sound->bytes.size()));
            SetU32At(rec, 8, p->sound->pcm ? 1 : 0);
        }
        return rec;
    }
    case reg::kSoundData:
        if (!p || !p->sound) return std::nullopt;
        return p->sound->bytes;
    case reg::kPictureInfo: {
        if (!p) return std::nullopt;
        // The picture's file size, its quality, protection, time, place in
        // a series and kind; the words at 4 and 8 carry nothing a host reads.
        Bytes rec(32, 0);
        SetU32At(rec, 0, static_cast<std::uint32_t>(p->data.size()));
        SetU32At(rec, 12, p->quality);
        SetU32At(rec, 16, p->protection);
        SetU32At(rec, 20, p->time);
        SetU32At(rec, 24, p->position);
        SetU32At(rec, 28, p->kind);
        return rec;
    }
    case reg::kPictureInfoTag: {
        if (!p) return std::nullopt;
        Bytes rec(76, 0);
        SetU32At(rec, 0, m_values[reg::kPictureSelect]);
        SetU32At(rec, 4, static_cast<std::uint32_t>(p->data.size()));
        SetU32At(rec, 8, p->time);
        SetU32At(rec, 12, p->protection);
        SetU32At(rec, 16, p->sound ? 1 : 0);
        // The name field covers bytes 20 to 39. Longer names are cut and shorter ones leave zeros
        // behind them.
        std::copy_n(p->fileName.begin(), std::min<std::size_t>(p->fileName.size(), 20),
                    rec.begin() + 20);
        return rec;
    }
    case reg::kPictureFileName: {
        if (!p) return std::nullopt;
        // Twelve characters at most are copied into 13 bytes, so the last byte stays 0 and ends
        // the string.
        Bytes name(13, 0);
        std::copy_n(p->fileName.begin(), std::min<std::size_t>(p->fileName.size(), 12),
                    name.begin());
        return name;
    }
    case reg::kFolderName: {
        const Folder* f = SelectedSubFolder();
        if (!f) return std::nullopt;
        // Eight characters padded with blanks plus a closing zero: "TRIP" is sent as TRIP, four
        // blanks and a 0. WriteData trims the same padding, so a host can send the name back as it
        // received it.
        Bytes name(9, 0);
        std::fill_n(name.begin(), 8, ' ');  // the camera pads folder names with blanks
        std::copy_n(f->name.begin(), std::min<std::size_t>(f->name.size(), 8), name.begin());
        return name;
    }
    case reg::kFolderInfo: {
        const Folder* f = SelectedSubFolder();
        if (!f) return std::nullopt;
        Bytes rec(16, ' ');
        std::copy_n(f->name.begin(), std::min<std::size_t>(f->name.size(), 8), rec.begin());
        SetU32At(rec, 8, static_cast<std::uint32_t>(f->pictures.size()));
        SetU32At(rec, 12, static_cast<std::uint32_t>(f->folders.size()));
        return rec;
    }
    case reg::kOpfInfo:
    case reg::kOpfData: {
        const std::uint32_t n = m_values[reg::kOpfSelect];
        if (n < 1 || n > m_opf.size()) return std::nullopt;
        const Bytes& entry = m_opf[n - 1];
        if (r == reg::kOpfData) return entry;
        Bytes rec(72, 0);
        char name[16];
        std::snprintf(name, sizeof name, "OPF%05u.DAT", n % 100000u);
        std::copy_n(name, 12, rec.begin());
        // One byte holds the low part of the number, so entry 300 is stored as 44; the name before
        // it carries up to five digits.
        rec[20] = static_cast<std::uint8_t>(n & 0xFF);
        SetU32At(rec, 66, static_cast<std::uint32_t>(entry.size()));
        return rec;
    }
    case reg::kMemoryInfo: {
        Bytes rec(88, 0);
        const std::uint64_t used = UsedMemory();
        const std::uint64_t free = used < settings.capacity ? settings.capacity - used : 0;
        SetU32At(rec, 0, settings.memoryStatus);
        const std::string label = "SIMULATED CARD";
        std::copy(label.begin(), label.end(), rec.begin() + 4);
        SetU32At(
            rec, 68,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(settings.capacity, 0xFFFFFFFFu)));
        SetU32At(rec, 72, static_cast<std::uint32_t>(std::min<std::uint64_t>(free, 0xFFFFFFFFu)));
        SetU32At(rec, 76, TotalPictures(m_root));
        // The dereference relies on GetValue having an answer for this register, so it must not be
        // moved into kDataRegisters.
        SetU32At(rec, 80, *GetValue(reg::kRemainingCount));
        return rec;
    }
    case reg::kUploadTarget:
        return std::nullopt;
    default:
        return m_data[static_cast<std::size_t>(r)];
    }
}

bool CameraModel::CanWriteData(int r) const {
    return Contains(std::begin(kWritableData), std::end(kWritableData), r);
}

bool CameraModel::WriteData(int r, Bytes data) {
    // Covers the unknown and negative numbers as well, since these are not in the list, so the
    // m_data accesses below stay within the known registers.
    if (!CanWriteData(r) || data.size() > settings.maxUpload) return false;
    switch (r) {
    case reg::kCameraId:
    case reg::kLcdText:
        // At most 31 bytes are taken; 32 or more are refused whole rather than cut.
        if (data.size() >= 32) return false;
        m_data[static_cast<std::size_t>(r)] = std::move(data);
        return true;
    case reg::kFolderName: {
        // Writing a folder name changes the current folder. A lone backslash goes to the root; any
        // other name must match a direct subfolder and goes one level down, so reaching a sibling
        // means going through the root. A name that is not found leaves the path alone.
        const std::string name = Trimmed(std::string(data.begin(), data.end()));
        if (name == "\\") {
            m_path.clear();
            return true;
        }
        const Folder& f = CurrentFolderConst();
        for (std::size_t i = 0; i < f.folders.size(); ++i) {
            if (Trimmed(f.folders[i].name) == name) {
                m_path.push_back(i);
                return true;
            }
        }
        return false;
    }
    case reg::kUploadTarget:
        // The log receives a copy before the move empties data, so these two lines must keep their
        // order. A second upload replaces one still waiting in m_loaded, but both remain in the
        // log.
        m_uploads.push_back({r, data, m_values[reg::kDiagValue]});
        m_loaded = std::move(data);
        return true;
    case reg::kOpfData:
        m_uploads.push_back({r, data, m_values[reg::kDiagValue]});
        m_opf.push_back(std::move(data));
        return true;
    default:
        m_data[static_cast<std::size_t>(r)] = std::move(data);
        return true;
    }
}

// Tells whether an action is accepted, not whether it will change something: erasing a protected
// picture passes here and then leaves it in place.
bool CameraModel::CanRun(int a, int parameter) const {
    switch (a) {
    case action::kEraseLast:
    case action::kEraseAll:
    case action::kTakePicture:
    case action::kPowerOff:
    case action::kPreview:
    case action::kDiagnostics:
    case action::kControlLcd:
    case action::kDiagLcd:
        return true;
    case action::kStorePicture:
        return parameter == 0 || parameter == 1;
    case action::kEraseSelected:
    case action::kProtect:
    case action::kRecordSound:
        return SelectedPicture() != nullptr;
    case action::kWriteLoadedData:
        return m_loaded.has_value();
    case action::kEraseOpf: {
        const std::uint32_t n = m_values[reg::kOpfSelect];
        return n >= 1 && n <= m_opf.size();
    }
    case action::kEraseFolder:
        return SelectedSubFolder() != nullptr;
    default:
        return false;
    }
}

// Returns no result and checks selections again itself, so a call without CanRun, or with a
// selection that has gone stale, does nothing. Accepted actions without a case of their own, such
// as kPowerOff, leave the model as it is.
void CameraModel::RunAction(int a, int parameter) {
    Folder& f = CurrentFolder();
    auto unprotected = [](const Picture& p) { return p.protection == 0; };
    switch (a) {
    case action::kEraseLast:
        // A protected last picture stays, and the one before it is not erased in its place.
        if (!f.pictures.empty() && unprotected(f.pictures.back())) f.pictures.pop_back();
        break;
    case action::kEraseAll:
        // Applies to the current folder alone; pictures in its subfolders and protected ones stay.
        std::erase_if(f.pictures, unprotected);
        break;
    case action::kTakePicture:
        AddPicture(f,
                   MakePicture(m_nextNumber, settings.newPictureSize, settings.newThumbnailSize));
        break;
    case action::kEraseSelected: {
        const std::uint32_t n = m_values[reg::kPictureSelect];
        if (n >= 1 && n <= f.pictures.size() && unprotected(f.pictures[n - 1]))
            f.pictures.erase(f.pictures.begin() + (n - 1));
        break;
    }
    case action::kProtect:
        if (Picture* p = SelectedPicture()) p->protection = parameter ? 1 : 0;
        break;
    case action::kWriteLoadedData:
        // The register is compared now, when the action runs, and not when the data arrived. On a
        // match the upload becomes a picture, named by AddPicture because its fileName is empty.
        // Otherwise the data is dropped: m_loaded is cleared either way, so one upload can be
        // written once.
        if (m_loaded && m_values[reg::kDiagValue] == settings.pictureMarker) {
            Picture p;
            p.data = std::move(*m_loaded);
            p.thumbnail = MakeJpegLikeBytes(settings.newThumbnailSize, m_nextNumber + 0x10000u);
            p.time = m_values[reg::kClock];
            AddPicture(f, std::move(p));
        }
        m_loaded.reset();
        break;
    case action::kEraseOpf: {
        const std::uint32_t n = m_values[reg::kOpfSelect];
        if (n >= 1 && n <= m_opf.size()) m_opf.erase(m_opf.begin() + (n - 1));
        break;
    }
    case action::kRecordSound:
        // Replaces any sound the picture already had. The 4000 packed bytes unpack to 8000
        // samples.
        if (Picture* p = SelectedPicture()) p->sound = MakePackedSound(4000);
        break;
    case action::kEraseFolder: {
        const std::uint32_t n = m_values[reg::kFolderSelect];
        if (n >= 1 && n <= f.folders.size()) f.folders.erase(f.folders.begin() + (n - 1));
        break;
    }
    case action::kControlLcd:
        // Register 34 is read-only in kRanges, so SetValue refuses it and the action stores
        // directly. The unsigned cast turns negative parameters into huge numbers, so one
        // comparison covers both ends: 3 is stored as 3, while 7 and -1 become 0.
        m_values[34] =
            static_cast<std::uint32_t>(parameter) <= 6 ? static_cast<std::uint32_t>(parameter) : 0;
        break;
    default:
        break;
    }
}

}  // namespace camsim
