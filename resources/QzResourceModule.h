// The resource module: a shared module beside the program that holds the
// program's texts by id. The program opens it at start-up by the file name in
// its own string 3 and makes it the current module; every text lookup reads
// the current module. Modules are loaded from the install folder (the folder
// of the running program) only, never from a search path.
#pragma once

#include <string>
#include <vector>

#include "resources/QzMenuTable.h"

class QzResourceModule
{
public:
    // Opens the module of that plain file name from the install folder. Null,
    // with the reason in *error when given, when the name is not a plain file
    // name, the module does not load, or its table is not sound.
    static QzResourceModule* Open(const char* fileName, std::string* error = nullptr);
    // Opens the module that the program's own string 3 names.
    static QzResourceModule* OpenProgramModule(std::string* error = nullptr);
    ~QzResourceModule();
    QzResourceModule(const QzResourceModule&) = delete;
    QzResourceModule& operator=(const QzResourceModule&) = delete;

    // The text of the id; null when the module has no text for it.
    const char* FindString(unsigned id) const;
    // Copies the text of the id into buffer (at most size - 1 bytes, cut at a
    // character boundary, always terminated) and answers the bytes copied;
    // 0, the buffer untouched, when there is no such text.
    int LoadString(unsigned id, char* buffer, int size) const;
    const std::string& Path() const { return m_path; }
    // The items of menu id in table order; empty when the module has no such
    // menu.
    std::vector<QzMenuItem> MenuItems(unsigned id) const;
    bool HasMenu(unsigned id) const;

    // The module every text lookup reads; null until the program sets one.
    // Deleting the current module makes the current module null.
    static void SetCurrent(QzResourceModule* module);
    static QzResourceModule* Current();

    // The folder of the running program, without a trailing '/'.
    static std::string InstallFolder();
    // The program's own texts, compiled into the program rather than the
    // module: only what is needed before the module is open. Null otherwise.
    static const char* ProgramString(unsigned id);

private:
    QzResourceModule() = default;
    // Takes the module's optional menu table; false, with the reason, when
    // it is there but not sound.
    bool ReadMenus(std::string* error);

    void* m_handle = nullptr;
    std::string m_path;
    std::vector<std::pair<unsigned, const char*>> m_strings;  // sorted by id
    std::vector<QzMenuItem> m_menuItems;                      // stable-sorted by menu
};

// The current module's text of the id, or null (no module or no text).
const char* QzFindResourceString(unsigned id);
// LoadString on the current module: the framework's string loader.
int QzLoadString(unsigned id, char* buffer, int size);
