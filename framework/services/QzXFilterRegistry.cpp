/*
 * Keeps filters in the order they were added and searches from the front, so the first entry
 * matching an id wins. DeleteFilters frees the filters but leaves their entries, which Find then
 * answers with null.
 */
#include "framework/services/QzXFilterRegistry.h"

#include <algorithm>

int QzXFilterRegistry::Add(QzXImageFilter* filter, int nameStringId, unsigned commandId,
                           unsigned alternateId) {
    nodes_.push_back({filter, nameStringId, commandId, alternateId});
    return 1;
}

QzXImageFilter* QzXFilterRegistry::Find(unsigned commandId, int* secondId,
                                        int* nameStringId) const {
    for (const Node& node : nodes_) {
        if (node.commandId != commandId && node.alternateId != commandId) continue;
        // An entry whose two ids are equal counts as a main match, giving 0.
        if (secondId) *secondId = node.commandId != commandId ? 1 : 0;
        if (nameStringId) *nameStringId = node.nameStringId;
        return node.filter;
    }
    if (secondId) *secondId = 0;
    if (nameStringId) *nameStringId = -1;
    return nullptr;
}

void QzXFilterRegistry::DeleteFilters() {
    std::vector<QzXImageFilter*> deleted;
    for (Node& node : nodes_) {
        // A filter entered twice is deleted at its first entry and skipped at the second.
        if (!node.filter || std::find(deleted.begin(), deleted.end(), node.filter) != deleted.end())
            continue;
        deleted.push_back(node.filter);
        delete node.filter;
    }
    // Clearing the pointers makes a repeated call harmless.
    for (Node& node : nodes_) node.filter = nullptr;
}
