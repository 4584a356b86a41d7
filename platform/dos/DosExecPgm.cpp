// DosExecPgm and DosWaitChild: programs start directly through
// posix_spawn, never through a shell, so no argument text can turn into
// a command of its own.
#include "dos/DosProcInternal.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

// Turns an OS/2 program request into a host process and reports how it ended. DosExecPgm splits
// and translates the arguments, finds the executable, with a detour to the desktop's text editor
// for E.EXE, and spawns it. What follows depends on the flag: a synchronous call waits in place, a
// child whose result is wanted goes into resultChildren, and any other is reaped by a detached
// thread. DosWaitChild polls only the pids in that set and removes each one it reports, so both
// functions share the set under childLock.
extern char** environ;

namespace pm::proc {

// Blanks separate arguments except inside quotes, and the quotes themselves are dropped. A pair of
// quotes with nothing between gives an empty argument, and a quote left open runs to the end of
// the text.
std::vector<std::string> splitCommandLine(std::string_view text)
{
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n) {
        while (i < n && blank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(text[i]))) {
            if (text[i] == '\\') {
                size_t slashes = 0;
                while (i < n && text[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // With two backslashes before a quote, one is kept and the quote is left for the
                // next round, which toggles grouping. With three, one is kept and the quote is
                // added as text and consumed here.
                if (i < n && text[i] == '"') {
                    // 2n backslashes and a quote: n backslashes, the quote
                    // groups; 2n+1: n backslashes and a literal quote.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    // Backslashes not followed by a quote are plain text, so C:\DIR\FILE comes
                    // through unchanged.
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(text[i++]);
        }
        args.push_back(std::move(arg));
    }
    return args;
}

namespace {

std::string lowerCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string withoutExeExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a directory, as in my.dir/prog, and is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    std::string ext = upperCase(name.substr(dot));
    if (ext == ".EXE" || ext == ".COM" || ext == ".CMD")
        return name.substr(0, dot);
    return name;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st;
    // Directories can pass the X_OK test too, so the regular file test is needed as well.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The spellings tried for a name: as given, lower-cased, and each
// without a DOS program extension.
std::vector<std::string> spellings(const std::string& name)
{
    std::vector<std::string> out;
    // "Tool.EXE" gives Tool.EXE, tool.exe, Tool and tool, in that order of preference. Repeats are
    // dropped, so "tool" is tried once.
    for (const std::string& s : {name, lowerCase(name), withoutExeExtension(name), lowerCase(withoutExeExtension(name))})
        if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    return out;
}

std::string findOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> names = spellings(name);
    // Spelling is the outer loop: the name as given in the last directory beats a lower-cased
    // match in the first.
    for (const std::string& candidate : names) {
        size_t start = 0;
        // The comparison includes the end so that a trailing colon still yields its empty entry,
        // which stands for the current directory.
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            if (dir.empty())
                dir = ".";
            std::string full = dir + "/" + candidate;
            if (isExecutableFile(full))
                return full;
            start = end + 1;
        }
    }
    return {};
}

std::string findProgram(const std::string& name)
{
    // Only a bare name is searched on PATH. One with a slash, backslash or colon is tried as a
    // location, in each spelling, and nowhere else.
    if (name.find_first_of("/\\:") == std::string::npos)
        return findOnPath(name);
    for (const std::string& candidate : spellings(name)) {
        std::string host = looksLikeOs2Path(candidate) ? os2ToHostPath(candidate) : candidate;
        std::replace(host.begin(), host.end(), '\\', '/');
        if (!host.empty() && isExecutableFile(host))
            return host;
    }
    return {};
}

// Matches the bare name only; a path that ends in E.EXE is looked up like any other program.
bool isSystemEditor(const std::string& name)
{
    std::string n = upperCase(name);
    return n == "E.EXE" || n == "E";
}

// Whether the application's desktop entry asks for a terminal.
bool runsInTerminal(GAppInfo* app)
{
    // Without an id there is no desktop entry to read, so the program is taken not to need a
    // terminal.
    const char* id = g_app_info_get_id(app);
    if (!id)
        return false;
    GKeyFile* entry = g_key_file_new();
    std::string relative = std::string("applications/") + id;
    bool terminal = false;
    if (g_key_file_load_from_data_dirs(entry, relative.c_str(), nullptr, G_KEY_FILE_NONE, nullptr))
        terminal = g_key_file_get_boolean(entry, "Desktop Entry", "Terminal", nullptr);
    g_key_file_free(entry);
    return terminal;
}

// The desktop's default application for text files, as an argv with the
// files put where its command line wants them.
std::vector<std::string> systemEditorCommand(const std::vector<std::string>& files)
{
    std::vector<std::string> argv;
    // An empty result, whether from no default application, an unreadable command line or no
    // terminal to run it in, makes DosExecPgm search for the program under its own name.
    GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!app)
        return argv;
    const char* commandLine = g_app_info_get_commandline(app);
    gchar** parsed = nullptr;
    if (commandLine && g_shell_parse_argv(commandLine, nullptr, &parsed, nullptr)) {
        bool placed = false;
        for (gchar** p = parsed; *p; ++p) {
            std::string word = *p;
            if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
                // The files go in at the first file code only; a second one is dropped, so they
                // are not passed twice.
                if (!placed)
                    argv.insert(argv.end(), files.begin(), files.end());
                placed = true;
                continue;
            }
            // Other field codes (%i, %c, %k...) carry nothing here.
            if (word.size() == 2 && word[0] == '%' && word[1] != '%')
                continue;
            std::string expanded;
            for (size_t i = 0; i < word.size(); ++i) {
                // Inside a longer word "%%" becomes "%" and other codes vanish, so "--name=%c"
                // turns into "--name=".
                if (word[i] == '%' && i + 1 < word.size()) {
                    if (word[i + 1] == '%')
                        expanded.push_back('%');
                    ++i;
                    continue;
                }
                expanded.push_back(word[i]);
            }
            argv.push_back(expanded);
        }
        // A command line without a file code still gets the files, at its end.
        if (!placed)
            argv.insert(argv.end(), files.begin(), files.end());
        g_strfreev(parsed);
    }
    // A terminal editor (vi, nano) started from a window needs a terminal.
    if (!argv.empty() && runsInTerminal(app)) {
        std::string terminal = findOnPath("x-terminal-emulator");
        if (terminal.empty())
            argv.clear();
        else
            argv.insert(argv.begin(), {terminal, "-e"});
    }
    g_object_unref(app);
    return argv;
}

// A drive-form path is meaningless to a host program; give it the host
// path of the same file. Words starting with a slash stay as they are: to
// an OS/2 program they are options.
std::string hostArgument(const std::string& arg)
{
    // The separator after the colon is required, so "C:name" is passed on as it is, and so is a
    // path that os2ToHostPath can't map.
    bool driveForm = arg.size() >= 3 && arg[1] == ':' && (arg[2] == '\\' || arg[2] == '/')
                     && isalpha(static_cast<unsigned char>(arg[0]));
    if (driveForm) {
        std::string host = os2ToHostPath(arg);
        if (!host.empty())
            return host;
    }
    return arg;
}

// Takes the error number that posix_spawn returns. Codes not listed become ERROR_OPEN_FAILED.
APIRET fromSpawnError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case E2BIG: return ERROR_INVALID_PARAMETER;
    }
    return ERROR_OPEN_FAILED;
}

std::mutex childLock;
// Children started with EXEC_ASYNCRESULT whose end has not been reported yet. Never destroyed, so
// a thread still inside DosWaitChild at exit finds it intact.
std::set<pid_t>& resultChildren = *new std::set<pid_t>;

// An exit with 3 gives TC_EXIT and 3; a death by SIGSEGV gives TC_TRAP and the signal number, by
// SIGTERM TC_KILLPROCESS and its number. For any other status res is left alone, so it should hold
// something beforehand.
void describeEnd(int status, RESULTCODES& res)
{
    if (WIFEXITED(status)) {
        res.codeTerminate = TC_EXIT;
        res.codeResult = static_cast<ULONG>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        res.codeTerminate = (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE) ? TC_TRAP : TC_KILLPROCESS;
        res.codeResult = static_cast<ULONG>(sig);
    }
}

void copyName(PCHAR out, LONG size, const std::string& name)
{
    if (!out || size <= 0)
        return;
    // One byte is kept for the ending zero: with size 8, "PROGRAM.EXE" is stored as "PROGRAM".
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    memcpy(out, name.data(), n);
    out[n] = 0;
}

} // namespace
} // namespace pm::proc

using namespace pm::proc;

extern "C" APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                                      PRESULTCODES pRes, PCSZ pName)
{
    // Emptied before any check, so the buffer holds a name only after a failed search or spawn.
    if (pObjname && cbObjname > 0)
        pObjname[0] = 0;
    if (!pName || !*pName || !pRes)
        return ERROR_INVALID_PARAMETER;
    if (execFlag > EXEC_BACKGROUND)
        return ERROR_INVALID_FUNCTION;
    if (execFlag == EXEC_TRACE)
        return ERROR_NOT_SUPPORTED;

    std::string programName = pName;
    std::string argv0 = programName;
    std::vector<std::string> args;
    if (pArg) {
        argv0 = pArg;
        // pArg is two strings in a row: the program's own name, a zero, then the command line with
        // its own zero. The second must be there even if empty, since it is read without a check.
        // "tool", zero, "-x file" gives argv0 "tool" and the arguments -x and file.
        const char* rest = pArg + strlen(pArg) + 1;
        args = splitCommandLine(rest);
    }
    // Done before the editor is considered, so that it too receives host paths.
    for (std::string& a : args)
        a = hostArgument(a);

    std::vector<std::string> argv;
    std::string program;
    if (isSystemEditor(programName)) {
        argv = systemEditorCommand(args);
        if (!argv.empty())
            program = argv[0].find('/') == std::string::npos ? findOnPath(argv[0]) : argv[0];
    }
    // The normal route, and also the way back when no editor command could be made or its program
    // was not found; argv is rebuilt because it may hold the editor's words.
    if (program.empty()) {
        program = findProgram(programName);
        argv.clear();
        argv.push_back(argv0);
        argv.insert(argv.end(), args.begin(), args.end());
    }
    if (program.empty()) {
        copyName(pObjname, cbObjname, programName);
        return ERROR_FILE_NOT_FOUND;
    }

    // These point into the strings of argv, which must not change until the spawn is done.
    std::vector<char*> argvPtrs;
    for (std::string& a : argv)
        argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);

    std::vector<char*> envPtrs;
    char** envp = environ;
    if (pEnv) {
        // The block is a run of strings ended by an empty one. They are used in place and replace
        // the whole environment; a null pEnv passes on the caller's.
        for (const char* e = pEnv; *e; e += strlen(e) + 1)
            envPtrs.push_back(const_cast<char*>(e));
        envPtrs.push_back(nullptr);
        envp = envPtrs.data();
    }

    // The child starts clean: no signal the platform blocks or catches
    // stays blocked or caught in it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    // The system allows no change to how SIGKILL and SIGSTOP are handled, so they are kept out of
    // the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A session of its own detaches the child from the caller's terminal.
    if (execFlag == EXEC_BACKGROUND)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. The program has been located
    // already, so the plain form without a PATH search is used.
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argvPtrs.data(), envp);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        copyName(pObjname, cbObjname, programName);
        return fromSpawnError(rc);
    }

    if (execFlag == EXEC_SYNC) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            // A signal only restarts the wait. If the status can't be had for another reason, the
            // program did run, so the call succeeds with exit code 0.
            if (errno != EINTR) {
                pRes->codeTerminate = TC_EXIT;
                pRes->codeResult = 0;
                return NO_ERROR;
            }
        }
        describeEnd(status, *pRes);
        return NO_ERROR;
    }

    // For a child still running this field carries the process id, which the caller can hand to
    // DosWaitChild.
    pRes->codeTerminate = static_cast<ULONG>(pid);
    pRes->codeResult = 0;
    if (execFlag == EXEC_ASYNCRESULT) {
        std::lock_guard<std::mutex> guard(childLock);
        // A child that ends before this insert is not lost: it stays a zombie until DosWaitChild
        // collects it.
        resultChildren.insert(pid);
    } else {
        // Nobody will ask for the result: collect it so no zombie stays.
        std::thread([pid] {
            // Waits for this pid alone, so it can't take the status of a child that DosWaitChild
            // is to report.
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosWaitChild(ULONG action, ULONG option, PRESULTCODES pRes, PPID ppid, PID pid)
{
    if (action > DCWA_PROCESSTREE || option > DCWW_NOWAIT || !pRes)
        return ERROR_INVALID_PARAMETER;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(childLock);
            // Checked afresh on each round, because another thread may have collected the last
            // child during the sleep. It comes before the pid test, so with no children at all any
            // pid gives ERROR_WAIT_NO_CHILDREN.
            if (resultChildren.empty())
                return ERROR_WAIT_NO_CHILDREN;
            if (pid != 0 && !resultChildren.count(static_cast<pid_t>(pid)))
                return ERROR_INVALID_PROCID;
            // A pid of 0 means any child in the set. They are tried in rising pid order, so of
            // several that have ended the lowest is reported first.
            std::vector<pid_t> candidates;
            if (pid != 0)
                candidates.push_back(static_cast<pid_t>(pid));
            else
                candidates.assign(resultChildren.begin(), resultChildren.end());
            for (pid_t child : candidates) {
                int status = 0;
                pid_t done = waitpid(child, &status, WNOHANG);
                // ECHILD means the child was reaped elsewhere and its status is gone; it is
                // reported as a normal exit with 0 instead of being waited for forever.
                if (done == child || (done < 0 && errno == ECHILD)) {
                    // Removing it under the same lock as the wait hands each result to one caller
                    // only; asking again for that pid is an error.
                    resultChildren.erase(child);
                    pRes->codeTerminate = TC_EXIT;
                    pRes->codeResult = 0;
                    if (done == child)
                        describeEnd(status, *pRes);
                    if (ppid)
                        *ppid = static_cast<PID>(child);
                    return NO_ERROR;
                }
            }
        }
        // The lock has been released by now, so while this thread sleeps others can start children
        // or collect theirs.
        if (option == DCWW_NOWAIT)
            return ERROR_CHILD_NOT_COMPLETE;
        // Only some children are ours to reap, so look again shortly
        // rather than wait for any child at all.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
