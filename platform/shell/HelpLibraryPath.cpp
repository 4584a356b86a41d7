/*
 * Turns a help library's name into the host path of an existing regular file, or an empty string.
 * A name that holds a separator or a colon is tried just as it stands; a bare one goes on through
 * the executable's folder and then the directories of two environment variables. No result is
 * kept, so a call reads the environment and the file system afresh.
 */
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dos/DosInternal.h"
#include "shell/HelpManager.h"

namespace pm::help {

namespace {

bool isFile(const std::string& host) {
    // With the error_code overload a missing or unreadable path answers false instead of throwing.
    std::error_code ec;
    return !host.empty() && std::filesystem::is_regular_file(host, ec);
}

// An OS/2 path through the drive table, else a host path.
std::string resolve(const std::string& path) {
    pm::dosfile::HostPath host;
    if (pm::dosfile::locate(path.c_str(), host, nullptr, false) == 0 && isFile(host.host)) return host.host;
    // A backslash is an ordinary character in a host file name, so such a path is left to the
    // drive table alone.
    if (path.find('\\') == std::string::npos && isFile(path)) return path;
    return {};
}

std::string executableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> searchDirs(const char* variable) {
    std::vector<std::string> dirs;
    const char* value = std::getenv(variable);
    if (!value) return dirs;
    std::string list = value;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        // Empty items are dropped: "A;;B;" gives A and B.
        if (end > at) dirs.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return dirs;
}

// Beside the executable the file may have any case ("QLN131.HLP" for
// "QLN131.hlp"), whether or not that folder lies on a drive.
std::string fileIgnoringCase(const std::string& dir, const std::string& name) {
    if (isFile(dir + "/" + name)) return dir + "/" + name;
    std::error_code ec;
    // If the folder cannot be opened, ec is set, the iterator equals the end and the loop does not
    // run.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string candidate = entry.path().filename().string();
        if (candidate.size() == name.size() && strcasecmp(candidate.c_str(), name.c_str()) == 0 &&
            isFile(entry.path().string()))
            return entry.path().string();
    }
    return {};
}

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    char last = dir.back();
    // Keeps to the directory's own style: "C:\HELP" and "C:" get a backslash, "/opt/help" a slash.
    bool os2 = dir.find('\\') != std::string::npos || (dir.size() >= 2 && dir[1] == ':');
    if (last == '\\' || last == '/') return dir + name;
    return dir + (os2 ? "\\" : "/") + name;
}

}  // namespace

std::string locateHelpLibrary(const std::string& name) {
    if (name.empty()) return {};
    if (std::string found = resolve(name); !found.empty()) return found;
    // Only a bare name is looked for elsewhere.
    if (name.find_first_of("\\/:") != std::string::npos) return {};
    if (std::string dir = executableDir(); !dir.empty()) {
        if (std::string found = fileIgnoringCase(dir, name); !found.empty()) return found;
        std::string os2Dir = pm::dosfile::os2PathOfHost(dir);
        if (!os2Dir.empty())
            if (std::string found = resolve(joined(os2Dir, name)); !found.empty()) return found;
    }
    for (const char* variable : {"HELP", "DPATH"})
        for (const std::string& dir : searchDirs(variable))
            if (std::string found = resolve(joined(dir, name)); !found.empty()) return found;
    return {};
}

}  // namespace pm::help
