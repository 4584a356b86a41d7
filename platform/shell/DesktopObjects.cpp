// Desktop objects: files and folders of the drives opened through the
// desktop (GIO) and destroyed into its trash. Handles name host paths in
// one process-wide table.
#include "pmwp.h"

#include <ctype.h>
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>

#include "dos/DosInternal.h"

// Gives files and folders on the drives handles, and opens or trashes the host path behind a
// handle. WinQueryObject checks that the path exists and enters it in a shared table;
// WinSetObjectData and WinDestroyObject look the handle up and work on a copy of its entry, so the
// table's mutex is not held while a program is launched or a file goes to the trash. A handle
// stays in the table until WinDestroyObject succeeds, even if the file disappears by other means.
extern char** environ;

namespace {

constexpr HOBJECT FirstObjectHandle = 0x4F0001;

struct DesktopObject {
    std::string host;
    std::string hostDir;  // the directory whose listing changes when it goes
};

struct ObjectTable {
    std::mutex lock;
    // The two maps mirror each other: an entry here has its host path in byHostPath, and both
    // change under the same lock. Updating one alone would give a path two handles or leave a dead
    // one.
    std::map<HOBJECT, DesktopObject> objects;
    std::map<std::string, HOBJECT> byHostPath;
    // Only counts up, so the handle of a destroyed object finds nothing instead of naming a newer
    // object.
    HOBJECT next = FirstObjectHandle;
};

// Used from any thread, also while the process exits.
ObjectTable& objectTable() {
    // Allocated and never deleted, so no destructor runs at exit while another thread still uses
    // the table.
    static ObjectTable& table = *new ObjectTable;
    return table;
}

bool isDriveForm(const std::string& path) {
    // "C:" and "C:\DIR" pass, while "C:FILE" is refused because its third character is no
    // separator. The cast keeps isalpha defined for bytes above 127.
    if (path.size() < 2 || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return false;
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

// The folder whose listing changes when the object goes; none for a root.
std::string parentOf(const std::string& host) {
    size_t slash = host.rfind('/');
    // "/mnt/a" gives "/mnt" and "/a" gives "/", but "/" or a path ending in a slash gives an empty
    // string.
    if (slash == std::string::npos || slash + 1 == host.size()) return {};
    return slash == 0 ? std::string("/") : host.substr(0, slash);
}

bool findObject(HOBJECT handle, DesktopObject& out) {
    ObjectTable& table = objectTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(handle);
    if (it == table.objects.end()) return false;
    // Copied under the lock, because another thread may erase the entry as soon as the lock is
    // released.
    out = it->second;
    return true;
}

void forgetObject(HOBJECT handle) {
    ObjectTable& table = objectTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(handle);
    if (it == table.objects.end()) return;
    // This erase comes first: the path is read from the entry that the next line destroys.
    table.byHostPath.erase(it->second.host);
    table.objects.erase(it);
}

// The test launcher: the program gets the URI and its exit code decides.
bool runOpenCommand(const char* program, const std::string& uri) {
    // The argument array needs writable strings, hence the copies.
    std::string programCopy = program;
    std::string uriCopy = uri;
    char* argv[] = {programCopy.data(), uriCopy.data(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A child inherits the calling thread's blocked and ignored signals. It is started with none
    // blocked and default handling; SIGKILL and SIGSTOP are left out because their handling cannot
    // be changed.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait, which is then repeated; other errors count as failure.
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openWithDefaultApplication(const std::string& host) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(host.c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    bool opened;
    const char* launcher = getenv("PM_OPEN_COMMAND");
    // An empty variable counts as unset.
    if (launcher && *launcher) {
        opened = runOpenCommand(launcher, uri);
    } else {
        opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
        g_clear_error(&error);
    }
    g_free(uri);
    return opened;
}

bool isOpenView(const std::string& value) {
    return value == "DEFAULT" || value == "ICON" || value == "TREE" || value == "DETAILS";
}

std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

extern "C" HOBJECT APIENTRY WinQueryObject(PCSZ pszObjectID) {
    if (!pszObjectID) return NULLHANDLE;
    std::string path = pszObjectID;
    if (!isDriveForm(path)) return NULLHANDLE;
    if (path.size() == 2) path += '\\';
    std::string host = pm::dosfile::hostPathOf(path);
    struct stat st;
    // lstat looks at a link itself, so a link whose target is missing still gets a handle.
    if (host.empty() || lstat(host.c_str(), &st) != 0) return NULLHANDLE;

    ObjectTable& table = objectTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto known = table.byHostPath.find(host);
    if (known != table.byHostPath.end()) return known->second;
    HOBJECT handle = table.next++;
    table.objects[handle] = DesktopObject{host, parentOf(host)};
    table.byHostPath[host] = handle;
    return handle;
}

extern "C" BOOL APIENTRY WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString) {
    DesktopObject object;
    if (!pszSetupString || !findObject(hObject, object)) return FALSE;
    struct stat st;
    if (lstat(object.host.c_str(), &st) != 0) return FALSE;
    std::string setup = pszSetupString;
    bool allDone = true;
    size_t start = 0;
    while (start < setup.size()) {
        // For "OPEN=ICON;;OPEN=TREE" the first end is 9 and start becomes 10; the empty pair there
        // is skipped and the last begins at 11. An empty setup string does nothing and succeeds.
        size_t end = setup.find(';', start);
        if (end == std::string::npos) end = setup.size();
        std::string pair = setup.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        size_t equals = pair.find('=');
        if (equals == std::string::npos) return FALSE;
        std::string key = upperCase(pair.substr(0, equals));
        std::string value = upperCase(pair.substr(equals + 1));
        // A bad pair stops the call at once, but earlier pairs have already been carried out. A
        // failed open lets later pairs run and only turns the result to FALSE.
        if (key != "OPEN" || !isOpenView(value)) return FALSE;
        if (!openWithDefaultApplication(object.host)) allDone = false;
    }
    return allDone ? TRUE : FALSE;
}

extern "C" BOOL APIENTRY WinDestroyObject(HOBJECT hObject) {
    DesktopObject object;
    if (!findObject(hObject, object)) return FALSE;
    GFile* file = g_file_new_for_path(object.host.c_str());
    GError* error = nullptr;
    gboolean trashed = g_file_trash(file, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(file);
    // On failure the table is untouched, so the handle still works.
    if (!trashed) return FALSE;
    pm::dosfile::invalidateListing(object.hostDir);
    forgetObject(hObject);
    return TRUE;
}
