// The index tables' column lists come from the user's settings file, which
// anyone may edit. What each answer must be: the parse stays inside the text
// (the address sanitizer sees every read), keeps the text as given, never
// holds more ids than the list's room nor an id the table does not have, and
// taking a column out leaves a list of non-empty names each followed by '@'
// that no longer holds that column.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "app/config/QzXVelmoraConfig.h"
#include "fuzz/FuzzSupport.h"
#include "resources/QzResourceModule.h"

namespace {

const std::set<int> kDiskIds = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18};
const std::set<int> kCameraIds = {2, 3, 4, 5, 10, 11, 12, 14, 16, 17, 18};

std::string Text(const QzString& s) { return std::string(s.GetText(), s.GetLength()); }

// Non-empty names, each followed by '@'.
bool IsWrittenList(const std::string& text) {
    if (text.empty()) return true;
    if (text.front() == '@' || text.back() != '@') return false;
    return text.find("@@") == std::string::npos;
}

void CheckIds(const int* ids, int count, int room, const std::set<int>& known) {
    FUZZ_CHECK(count >= 0 && count <= room);
    for (int i = 0; i < count; ++i) FUZZ_CHECK(known.count(ids[i]) == 1);
}

bool Holds(const int* ids, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The column names are the resource module's texts.
    QzResourceModule::SetCurrent(QzResourceModule::OpenProgramModule());
    FUZZ_CHECK(QzResourceModule::Current() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the column to take out, the rest is the list.
    const int removed = data[0] % 20;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string stored = text.substr(0, text.find('\0'));  // as a text value holds it

    QzXVelmoraConfig config("Software", "Velmora Japan", "Fuzz");
    config.SetDiskColumns(stored.c_str());
    config.SetCameraColumns(stored.c_str());
    FUZZ_CHECK(Text(config.GetDiskDetails()) == stored);
    FUZZ_CHECK(Text(config.GetCameraDetails()) == stored);
    CheckIds(config.GetDiskColumns(), config.GetDiskColumnCount(),
             QzXVelmoraConfig::kMaxDiskColumns, kDiskIds);
    CheckIds(config.GetCameraColumns(), config.GetCameraColumnCount(),
             QzXVelmoraConfig::kMaxCameraColumns, kCameraIds);

    const int diskBefore = config.GetDiskColumnCount();
    const int cameraBefore = config.GetCameraColumnCount();
    config.RemoveDiskDetailsColumn(removed);
    config.RemoveCameraDetailsColumn(removed);
    FUZZ_CHECK(IsWrittenList(Text(config.GetDiskDetails())));
    FUZZ_CHECK(IsWrittenList(Text(config.GetCameraDetails())));
    FUZZ_CHECK(config.GetDiskColumnCount() <= diskBefore);
    FUZZ_CHECK(config.GetCameraColumnCount() <= cameraBefore);
    FUZZ_CHECK(!Holds(config.GetDiskColumns(), config.GetDiskColumnCount(), removed));
    FUZZ_CHECK(!Holds(config.GetCameraColumns(), config.GetCameraColumnCount(), removed));
    return 0;
}
