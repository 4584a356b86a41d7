// The resource registry: the tables that generated code registers from
// its static initialisers, searched newest table first.
#include "resources.h"

#include <mutex>

namespace pm::res {

namespace {

struct Table {
    const ResourceEntry* entries;
    size_t count;
};

// Function-local statics: registration runs from other units' static
// initialisers, whose order against ours is unknown.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<Table>& tables() {
    static std::vector<Table> t;
    return t;
}

}  // namespace

void registerResources(const ResourceEntry* entries, size_t count) {
    if (!entries || count == 0) return;
    std::lock_guard<std::mutex> lock(registryMutex());
    tables().push_back(Table{entries, count});
}

bool findResource(ULONG type, ULONG id, const uint8_t*& data, size_t& size) {
    std::lock_guard<std::mutex> lock(registryMutex());
    const std::vector<Table>& all = tables();
    for (auto t = all.rbegin(); t != all.rend(); ++t) {
        for (size_t i = 0; i < t->count; ++i) {
            const ResourceEntry& e = t->entries[i];
            if (e.type == type && e.id == id) {
                data = e.data;
                size = e.size;
                return true;
            }
        }
    }
    return false;
}

}  // namespace pm::res
