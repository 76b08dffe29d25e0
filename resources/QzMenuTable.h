// What a resource module exports beside its string table: its menus. A menu
// is a list of items in table order; a window kind's menu bar is the menu
// whose id is the kind's resource id, and its items are pop-ups. A command
// item's text carries its mnemonic ("&Open") and, after a tab, its key
// ("\tCtrl+O"): the key is also the command's accelerator while the menu bar
// shows that menu. The table is optional: a module without it has no menus.
#pragma once

#include <cstddef>
#include <cstdint>

enum QzMenuItemKind : uint32_t {
    kQzMenuCommand = 0,    // id: the command
    kQzMenuSeparator = 1,  // id and text unused
    kQzMenuPopup = 2,      // id: the pop-up's own menu id
};

struct QzMenuItem {
    unsigned menu;  // the menu the item is in
    QzMenuItemKind kind;
    unsigned id;
    const char* text;  // UTF-8
};

struct QzMenuTable {
    uint32_t version;  // kQzMenuTableVersion of the module's build
    std::size_t itemCount;
    const QzMenuItem* items;
};

constexpr uint32_t kQzMenuTableVersion = 1;

#define QZ_MENU_TABLE_SYMBOL "QzMenuTableOf"
using QzMenuTableFn = const QzMenuTable* (*)();
