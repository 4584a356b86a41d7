// Which class describes its windows how: filled by the controls at their
// registration, read by the server on the user-interface thread.
#include <map>
#include <mutex>

#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace pm::automation {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, DataFn> data;
    std::map<std::string, RecordsFn> records;
};

Registry& registry()
{
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

}  // namespace

void registerClassData(const char* className, DataFn fn)
{
    if (!className)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (fn)
        r.data[className] = fn;
    else
        r.data.erase(className);
}

void registerRecords(const char* className, RecordsFn fn)
{
    if (!className)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (fn)
        r.records[className] = fn;
    else
        r.records.erase(className);
}

DataFn classDataFor(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.data.find(className);
    return it == r.data.end() ? nullptr : it->second;
}

RecordsFn recordsFor(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.records.find(className);
    return it == r.records.end() ? nullptr : it->second;
}

std::string quote(std::string_view utf8)
{
    return json::quote(utf8);
}

}  // namespace pm::automation
