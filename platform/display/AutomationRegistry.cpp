// Which class describes its windows how: filled by the controls at their
// registration, read by the server on the user-interface thread.
#include <map>
#include <mutex>

#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace pm::automation {
namespace {

// One mutex guards all three maps. The aliases serve both function tables, so one alias redirects
// the data and the records of a class alike.
struct Registry {
    std::mutex mutex;
    std::map<std::string, DataFn> data;
    std::map<std::string, RecordsFn> records;
    std::map<std::string, std::string> aliases;  // subclass -> the class it extends
};

// Bounds the walk along aliases, so that a circle such as A to B to A ends instead of hanging with
// the lock held.
constexpr int kMaxAliasDepth = 8;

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
    // A null function takes the entry out, after which the look-up falls through to the class's
    // alias, if it has one.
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

void aliasClass(const char* className, const char* baseClassName)
{
    if (!className || !baseClassName)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Replaces an earlier alias. Neither name has to be registered yet, because aliases are
    // followed at look-up.
    r.aliases[className] = baseClassName;
}

namespace {

// A class without a describer of its own is described as the class it extends.
template <typename Fn>
Fn lookUp(const std::map<std::string, Fn>& table, const std::map<std::string, std::string>& aliases,
          std::string className)
{
    // The class's own entry wins over its base's. Eight names are tried at most, the first
    // included, so seven alias steps can still lead to a describer.
    for (int depth = 0; depth < kMaxAliasDepth; ++depth) {
        auto it = table.find(className);
        if (it != table.end())
            return it->second;
        auto alias = aliases.find(className);
        if (alias == aliases.end())
            return nullptr;
        className = alias->second;
    }
    return nullptr;
}

}  // namespace

DataFn classDataFor(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The describer is handed back, not called here, so it runs without the mutex held and may use
    // the registry itself.
    return lookUp(r.data, r.aliases, className);
}

RecordsFn recordsFor(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return lookUp(r.records, r.aliases, className);
}

std::string platformClassOf(std::string className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Follows aliases to the end whether or not a class on the way has a describer; a name without
    // an alias comes back unchanged.
    for (int depth = 0; depth < kMaxAliasDepth; ++depth) {
        auto alias = r.aliases.find(className);
        if (alias == r.aliases.end())
            break;
        className = alias->second;
    }
    return className;
}

std::string quote(std::string_view utf8)
{
    return json::quote(utf8);
}

}  // namespace pm::automation
