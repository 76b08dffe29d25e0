/*
 * Loads a shared module from the running program's own folder, checks its string and menu tables
 * once, and then answers lookups by id with binary searches over sorted copies. The copies hold
 * only pointers to the texts, which stay in the loaded module, so texts and menu items handed out
 * are valid only while the module object lives. The free functions at the end go through one
 * process-wide current module and answer null or 0 while none is set.
 */
#include "resources/QzResourceModule.h"

#include "resources/QzResourceTable.h"
#include "resources/QzStringIds.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

// Holds a plain pointer without owning it: being current does not keep a module alive.
std::atomic<QzResourceModule*> g_current{nullptr};

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

// A null name is refused here too, which covers a program string that does not exist.
bool IsPlainFileName(const char* name) {
    return name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Bytes of text that fit in limit without cutting a UTF-8 character.
std::size_t CutAtCharacter(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). With the bytes 61 C3 A9 and limit 2,
    // text[2] is A9, so the cut moves to 1 and the two-byte character is dropped whole.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

QzResourceModule* QzResourceModule::Open(const char* fileName, std::string* error) {
    if (!IsPlainFileName(fileName)) {
        SetError(error, "resource module: not a plain file name");
        return nullptr;
    }
    const std::string folder = InstallFolder();
    if (folder.empty()) {
        SetError(error, "resource module: the program's folder is unknown");
        return nullptr;
    }
    const std::string path = folder + "/" + fileName;
    // The path contains a slash, so dlopen takes it as it stands and does not search the library
    // paths. RTLD_NOW makes unresolved symbols fail here rather than at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        SetError(error, "resource module " + path +
                            " does not load: " + (why != nullptr ? why : "unknown reason"));
        return nullptr;
    }
    auto fn = reinterpret_cast<QzResourceTableFn>(dlsym(handle, QZ_RESOURCE_TABLE_SYMBOL));
    const QzResourceTable* table = fn != nullptr ? fn() : nullptr;
    // A missing entry point ends up here as a null table. The version is compared before the other
    // fields are read, and a null list passes only with a count of 0.
    if (table == nullptr || table->version != kQzResourceTableVersion ||
        (table->strings == nullptr && table->stringCount != 0)) {
        SetError(error,
                 "resource module " + path + " has no string table of this program's version");
        dlclose(handle);
        return nullptr;
    }

    // Once the handle is stored, the destructor closes it, so the failures below delete the module
    // and do not call dlclose themselves.
    auto* module = new QzResourceModule;
    module->m_handle = handle;
    module->m_path = path;
    module->m_strings.reserve(table->stringCount);
    for (std::size_t i = 0; i < table->stringCount; ++i)
        module->m_strings.emplace_back(table->strings[i].id, table->strings[i].text);
    std::sort(module->m_strings.begin(), module->m_strings.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting has put equal ids side by side, so comparing with the previous entry finds every
    // duplicate.
    for (std::size_t i = 0; i < module->m_strings.size(); ++i) {
        const auto& entry = module->m_strings[i];
        if (entry.second == nullptr || (i > 0 && module->m_strings[i - 1].first == entry.first)) {
            SetError(error, "resource module " + path + ": string " + std::to_string(entry.first) +
                                (entry.second == nullptr ? " has no text" : " is given twice"));
            delete module;
            return nullptr;
        }
    }
    // ReadMenus writes its reason without a null check, while the caller's error may be null,
    // hence the local string.
    std::string menuError;
    if (!module->ReadMenus(&menuError)) {
        SetError(error, "resource module " + path + ": " + menuError);
        delete module;
        return nullptr;
    }
    return module;
}

bool QzResourceModule::ReadMenus(std::string* error) {
    auto fn = reinterpret_cast<QzMenuTableFn>(dlsym(m_handle, QZ_MENU_TABLE_SYMBOL));
    const QzMenuTable* table = fn != nullptr ? fn() : nullptr;
    if (table == nullptr) return true;  // a module without menus
    if (table->version != kQzMenuTableVersion ||
        (table->items == nullptr && table->itemCount != 0)) {
        *error = "no menu table of this program's version";
        return false;
    }
    m_menuItems.assign(table->items, table->items + table->itemCount);
    // The sort must be stable to keep table order within a menu, and must come before the HasMenu
    // and MenuItems calls below, which search by menu.
    std::stable_sort(m_menuItems.begin(), m_menuItems.end(),
                     [](const QzMenuItem& a, const QzMenuItem& b) { return a.menu < b.menu; });
    for (const QzMenuItem& item : m_menuItems) {
        const std::string where =
            "menu " + std::to_string(item.menu) + " item " + std::to_string(item.id);
        // The enum's underlying type is uint32_t, so a module can supply any number; being
        // unsigned, it needs only the upper check.
        if (item.kind > kQzMenuPopup) {
            *error = where + " is of no known kind";
            return false;
        }
        if (item.kind != kQzMenuSeparator && (item.text == nullptr || item.text[0] == '\0')) {
            *error = where + " has no text";
            return false;
        }
        // A menu exists only through its items, so a pop-up leading to an empty menu is refused as
        // well.
        if (item.kind == kQzMenuPopup && !HasMenu(item.id)) {
            *error = where + " opens a menu that is not there";
            return false;
        }
    }
    // A pop-up that contains itself, directly or not, would never end.
    for (const QzMenuItem& item : m_menuItems) {
        std::vector<unsigned> open = {item.menu};
        // Each round replaces the open menus with the pop-ups they contain. Without a cycle, a
        // path passes through each menu at most once, and each has at least one item, so the
        // rounds cannot outnumber the items. A single item in menu 5 that opens menu 5 still has
        // {5} open at depth 2, which is more than 1 item, and is refused.
        for (std::size_t depth = 0; !open.empty(); ++depth) {
            if (depth > m_menuItems.size()) {
                *error = "menu " + std::to_string(item.menu) + " contains itself";
                return false;
            }
            std::vector<unsigned> next;
            for (unsigned menu : open)
                for (const QzMenuItem& sub : MenuItems(menu))
                    if (sub.kind == kQzMenuPopup) next.push_back(sub.id);
            open.swap(next);
        }
    }
    return true;
}

std::vector<QzMenuItem> QzResourceModule::MenuItems(unsigned id) const {
    // Only the menu field of the probe item takes part in the comparison; its other fields are
    // fillers.
    const auto range = std::equal_range(
        m_menuItems.begin(), m_menuItems.end(), QzMenuItem{id, kQzMenuCommand, 0, nullptr},
        [](const QzMenuItem& a, const QzMenuItem& b) { return a.menu < b.menu; });
    return {range.first, range.second};
}

bool QzResourceModule::HasMenu(unsigned id) const {
    return std::binary_search(
        m_menuItems.begin(), m_menuItems.end(), QzMenuItem{id, kQzMenuCommand, 0, nullptr},
        [](const QzMenuItem& a, const QzMenuItem& b) { return a.menu < b.menu; });
}

QzResourceModule* QzResourceModule::OpenProgramModule(std::string* error) {
    return Open(ProgramString(kIdsResourceModuleFile), error);
}

QzResourceModule::~QzResourceModule() {
    // The exchange clears the current module only if it is this one, and does so before the texts
    // go away with the handle. It needs a local copy because a failed exchange overwrites its
    // expected value.
    QzResourceModule* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    if (m_handle != nullptr) dlclose(m_handle);
}

const char* QzResourceModule::FindString(unsigned id) const {
    auto it = std::lower_bound(m_strings.begin(), m_strings.end(), id,
                               [](const auto& entry, unsigned key) { return entry.first < key; });
    // An entry with empty text counts as no text. Reading its first byte relies on Open having
    // refused null texts.
    if (it == m_strings.end() || it->first != id || it->second[0] == '\0') return nullptr;
    return it->second;
}

int QzResourceModule::LoadString(unsigned id, char* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return 0;
    const char* text = FindString(id);
    if (text == nullptr) return 0;
    // One byte is held back for the terminator. With size 1 the buffer becomes an empty string and
    // the answer is 0, the same number as for a missing text.
    const std::size_t length =
        CutAtCharacter(text, std::strlen(text), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// The module that was current before is not deleted; that stays with whoever opened it.
void QzResourceModule::SetCurrent(QzResourceModule* module) { g_current.store(module); }

QzResourceModule* QzResourceModule::Current() { return g_current.load(); }

std::string QzResourceModule::InstallFolder() {
    char path[PATH_MAX];
    // readlink does not terminate the path, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // A program at /opt/app/view gives /opt/app; one directly in the root gives "/", since cutting
    // at the slash would leave an empty string, which Open takes as unknown.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

const char* QzResourceModule::ProgramString(unsigned id) {
    if (id == kIdsResourceModuleFile) return VP_RESOURCE_MODULE_FILE;
    return nullptr;
}

const char* QzFindResourceString(unsigned id) {
    QzResourceModule* module = QzResourceModule::Current();
    return module != nullptr ? module->FindString(id) : nullptr;
}

int QzLoadString(unsigned id, char* buffer, int size) {
    QzResourceModule* module = QzResourceModule::Current();
    return module != nullptr ? module->LoadString(id, buffer, size) : 0;
}
