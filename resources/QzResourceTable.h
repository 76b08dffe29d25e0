// What a resource module exports: its string table. The loader finds the table
// through one C entry point, so a module holds nothing but data.
#pragma once

#include <cstddef>
#include <cstdint>

struct QzStringEntry {
    unsigned id;
    const char* text;  // UTF-8
};

struct QzResourceTable {
    uint32_t version;  // kQzResourceTableVersion of the module's build
    std::size_t stringCount;
    const QzStringEntry* strings;
};

constexpr uint32_t kQzResourceTableVersion = 1;

// The entry point's name and type.
#define QZ_RESOURCE_TABLE_SYMBOL "QzResourceTableOf"
using QzResourceTableFn = const QzResourceTable* (*)();
