// Info blocks, the module name, and the mapping between host paths and
// drive form that the process calls need.
#include "dos/DosProcInternal.h"

#include "dos/DosInternal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

// Keeps the table of threads known to the process and builds the two blocks that DosGetInfoBlocks
// hands out. A thread enters the table in one of two ways: currentThread registers a running
// thread on its first call, while a started thread gets its id from reserveThreadId in the starter
// and then binds itself with adoptThread. Both ways end by setting the thread-local record, so
// later lookups from that thread need no lock. The process block is built on first use from /proc
// and the environment, and DosQueryModuleName compares handles against it.
extern char** environ;

namespace pm::proc {
namespace {

// Guards the map and nextTid. The wait and end code takes it while holding endLock, so nothing may
// take endLock with this one held.
std::mutex registryLock;
std::map<TID, std::shared_ptr<ThreadRecord>>& registry()
{
    // Allocated and never freed, so detached threads that end during static destruction can still
    // remove themselves.
    static auto* threads = new std::map<TID, std::shared_ptr<ThreadRecord>>();
    return *threads;
}
// Id 1 is kept for the process's first thread, so counting starts at 2.
TID nextTid = 2;

thread_local std::shared_ptr<ThreadRecord> thisThread;

// Must run on the thread being described. If the host gives no answer, the bounds stay as they
// were.
void fillStackBounds(ThreadRecord& rec)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) {
        rec.tib.tib_pstack = base;
        // The limit is one past the highest byte: base 0x10000 with size 0x4000 gives 0x14000.
        rec.tib.tib_pstacklimit = static_cast<char*>(base) + size;
    }
    pthread_attr_destroy(&attr);
}

} // namespace

// A forked child has one thread, with a new host id: it starts a fresh
// registry in which that thread is the first.
void registerForkHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Holding the lock across fork means the child never copies a half-changed map or a lock
        // owned by a thread it lacks. Parent and child each release their own copy.
        pthread_atfork([] { registryLock.lock(); }, [] { registryLock.unlock(); },
                       [] {
                           registry().clear();
                           thisThread.reset();
                           registryLock.unlock();
                       });
    });
}

std::shared_ptr<ThreadRecord> currentThread()
{
    if (thisThread)
        return thisThread;
    registerForkHandlers();
    auto rec = std::make_shared<ThreadRecord>();
    rec->kernelTid = static_cast<pid_t>(syscall(SYS_gettid));
    rec->handle = pthread_self();
    {
        std::lock_guard<std::mutex> guard(registryLock);
        // On Linux the first thread's host id equals the process id. That also holds for the only
        // thread of a forked child, which therefore becomes 1 again.
        rec->tid = rec->kernelTid == getpid() ? 1 : nextTid++;
        registry()[rec->tid] = rec;
    }
    rec->tib2.tib2_ultid = rec->tid;
    rec->tib2.tib2_ulpri = packPriority(PRTYC_REGULAR, 0);
    rec->tib.tib_ptib2 = &rec->tib2;
    rec->tib.tib_ordinal = rec->tid;
    rec->tib.tib_version = 20;
    fillStackBounds(*rec);
    thisThread = rec;
    return rec;
}

TID currentTid()
{
    if (thisThread)
        return thisThread->tid;
    return currentThread()->tid;
}

// Null for an unknown or forgotten id. The returned reference keeps the record alive even if the
// thread ends meanwhile.
std::shared_ptr<ThreadRecord> findThread(TID tid)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry().find(tid);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ThreadRecord>> allThreads()
{
    std::lock_guard<std::mutex> guard(registryLock);
    // A copy in ascending id order, so callers can loop without holding the lock.
    std::vector<std::shared_ptr<ThreadRecord>> out;
    for (auto& [tid, rec] : registry())
        out.push_back(rec);
    return out;
}

// Threads we start take their id before they run, so that the starter
// can return it.
TID reserveThreadId(const std::shared_ptr<ThreadRecord>& rec)
{
    std::lock_guard<std::mutex> guard(registryLock);
    rec->tid = nextTid++;
    registry()[rec->tid] = rec;
    return rec->tid;
}

// Runs on the new thread before it reports ready. Without the last assignment, currentThread would
// register the same thread again under a second id.
void adoptThread(const std::shared_ptr<ThreadRecord>& rec)
{
    rec->kernelTid = static_cast<pid_t>(syscall(SYS_gettid));
    rec->handle = pthread_self();
    rec->tib2.tib2_ultid = rec->tid;
    rec->tib.tib_ptib2 = &rec->tib2;
    rec->tib.tib_ordinal = rec->tid;
    rec->tib.tib_version = 20;
    fillStackBounds(*rec);
    thisThread = rec;
}

void forgetThread(TID tid)
{
    std::lock_guard<std::mutex> guard(registryLock);
    registry().erase(tid);
}

std::string executableHostPath()
{
    char buf[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return buf;
}

std::string hostToOs2Path(const std::string& hostPath)
{
    char out[4096];
    if (!pm_dos_host_to_os2_path(hostPath.c_str(), out, sizeof out))
        return {};
    return out;
}

bool looksLikeOs2Path(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0])))
        return true;
    return path.starts_with('\\');
}

std::string os2ToHostPath(std::string_view path)
{
    return pm::dosfile::hostPathOf(path);
}

} // namespace pm::proc

namespace {

// The PIB points into the two strings, so they must not change once it is filled in.
struct ProcessBlock {
    PIB pib {};
    std::string command;
    std::string environment;
};

// Built once: the command line as OS/2 passes it (program name, NUL,
// arguments separated by blanks, NUL, NUL), quoting arguments that hold
// blanks so that a runtime splitting it gets the same words back.
ProcessBlock& processBlock()
{
    static ProcessBlock* block = [] {
        auto* b = new ProcessBlock();
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        // Empty arguments survive: "a", NUL, NUL, "b", NUL gives "a", "" and "b", and the final
        // NUL adds no fourth word.
        while (start < raw.size()) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            args.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        if (!args.empty())
            b->command = args[0];
        b->command.push_back('\0');
        for (size_t i = 1; i < args.size(); ++i) {
            if (i > 1)
                b->command.push_back(' ');
            const std::string& a = args[i];
            // An empty argument needs quotes too, or it would vanish between blanks. The words p,
            // "a b" and c become p, NUL, "a b" c, NUL, NUL.
            if (a.empty() || a.find_first_of(" \t\"") != std::string::npos) {
                b->command.push_back('"');
                for (char c : a) {
                    if (c == '"')
                        b->command.push_back('\\');
                    b->command.push_back(c);
                }
                b->command.push_back('"');
            } else {
                b->command += a;
            }
        }
        b->command.push_back('\0');
        b->command.push_back('\0');
        // A snapshot: later changes to the environment do not show here. An extra NUL after the
        // last string ends the list.
        for (char** e = environ; e && *e; ++e) {
            b->environment += *e;
            b->environment.push_back('\0');
        }
        b->environment.push_back('\0');
        b->pib.pib_ulpid = static_cast<ULONG>(getpid());
        b->pib.pib_ulppid = static_cast<ULONG>(getppid());
        b->pib.pib_hmte = 1;
        // Taken only after both strings are complete, since appending could move their buffers.
        b->pib.pib_pchcmd = b->command.data();
        b->pib.pib_pchenv = b->environment.data();
        b->pib.pib_ultype = 3;
        return b;
    }();
    // A forked child keeps the block; its ids are its own.
    block->pib.pib_ulpid = static_cast<ULONG>(getpid());
    return *block;
}

} // namespace

// Either pointer may be null to skip that block. The caller gets the live blocks, not copies.
extern "C" APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib)
{
    if (pptib)
        *pptib = &pm::proc::currentThread()->tib;
    if (pppib)
        *pppib = &processBlock().pib;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch)
{
    if (hmod != 0 && hmod != processBlock().pib.pib_hmte)
        return ERROR_INVALID_HANDLE;
    if (!pch || cbName == 0)
        return ERROR_INVALID_PARAMETER;
    std::string host = pm::proc::executableHostPath();
    std::string name = pm::proc::hostToOs2Path(host);
    // A program outside the mapped drives is reported by its host path.
    if (name.empty())
        name = host;
    if (name.empty())
        return ERROR_INVALID_HANDLE;
    // The terminator counts: a 10-character name needs cbName of at least 11, and nothing is
    // written if it does not fit.
    if (name.size() + 1 > cbName)
        return ERROR_BAD_LENGTH;
    memcpy(pch, name.c_str(), name.size() + 1);
    return NO_ERROR;
}
