// The filter commands the application registers, in registration order:
// one row per command with its ids, its texts, its dialog and the flag words
// its filter starts with. Registration and its tests read this one table.
#pragma once

#include <cstdint>
#include <span>

class QzXFilterRegistry;
class QzXImageFilter;

struct QzFilterRow {
    const char* className;
    int nameStringId;  // -1: the command has no name of its own
    unsigned commandId;
    int progressTextId;    // 0: none
    int dialogTemplateId;  // 0: none
    int parameterBytes;
    uint16_t flags1;  // the first flag word after construction
    uint16_t flags2;  // the second flag word after construction
    // Makes the filter; null while the command's filter is not available,
    // which registers the command disabled.
    QzXImageFilter* (*make)();
};

std::span<const QzFilterRow> QzFilterTable();

// The application's filter-registration hook: adds every row's filter (a
// failed construction as null) under its command id with alternate id -1.
// 0 when an Add fails; registration stops there.
int QzRegisterEditingFilters(QzXFilterRegistry* registry);
