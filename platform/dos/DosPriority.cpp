// DosSetPriority over the host scheduler. OS/2's four classes, low to
// high, map onto Linux like this (level 0..31 within a class):
//   idle time          SCHED_IDLE
//   regular            SCHED_OTHER, nice 0 .. -4
//   foreground server  SCHED_OTHER, nice -5 .. -10
//   time critical      SCHED_RR 1..32, or nice -11 .. -20 where real time
//                      is not allowed
// Raising a thread above what the user may have fails, as on OS/2.
#include "dos/DosProcInternal.h"

#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Checks a priority request, finds the host threads it covers and sets each one's scheduling
// policy or nice value. DosSetPriority picks one thread, one process or a process tree; setThread
// and setProcess then work out the new class and level with target and hand them to applyToTask.
// For threads of this process with a ThreadRecord, tib2_ulpri holds the current priority and is
// updated after a change. For other tasks readTask derives it from the host scheduler.
constexpr LONG kMaxLevel = 31;

// Spreads the 32 levels over a few nice steps by integer division. Regular level 7 gives 28 / 31 =
// 0, level 8 gives 32 / 31 = 1 and so nice -1, and level 31 gives -4.
int niceFor(ULONG cls, LONG level)
{
    switch (cls) {
    case PRTYC_REGULAR: return -(level * 4 / kMaxLevel);
    case PRTYC_FOREGROUNDSERVER: return -5 - level * 5 / kMaxLevel;
    case PRTYC_TIMECRITICAL: return -11 - level * 9 / kMaxLevel;
    }
    return 0;
}

APIRET fromErrno(int err)
{
    switch (err) {
    case EPERM:
    case EACCES: return ERROR_ACCESS_DENIED;
    // setProcess depends on this code to recognise a thread that has ended.
    case ESRCH: return ERROR_INVALID_THREADID;
    }
    return ERROR_INVALID_PARAMETER;
}

// Puts one host task (a thread) into a class and level.
APIRET applyToTask(pid_t task, ULONG cls, LONG level)
{
    // The priority must be 0 for SCHED_IDLE and SCHED_OTHER, or the host refuses the call.
    struct sched_param param {};
    if (cls == PRTYC_IDLETIME) {
        if (sched_setscheduler(task, SCHED_IDLE, &param) != 0)
            return fromErrno(errno);
        return NO_ERROR;
    }
    if (cls == PRTYC_TIMECRITICAL) {
        // SCHED_RR priorities start at 1, so levels 0 to 31 become 1 to 32.
        param.sched_priority = 1 + level;
        if (sched_setscheduler(task, SCHED_RR, &param) == 0)
            return NO_ERROR;
        // Real time refused: the strongest nice the user may have.
        param.sched_priority = 0;
    }
    int policy = sched_getscheduler(task);
    if (policy < 0)
        return fromErrno(errno);
    // Nice has no effect under real-time policies, so the task must return to SCHED_OTHER first.
    if (policy != SCHED_OTHER && sched_setscheduler(task, SCHED_OTHER, &param) != 0)
        return fromErrno(errno);
    // On Linux, PRIO_PROCESS with a thread id changes that one thread, not its whole process.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(task), niceFor(cls, level)) != 0)
        return fromErrno(errno);
    return NO_ERROR;
}

// Class and level of a task that the bookkeeping does not know.
void readTask(pid_t task, ULONG& cls, LONG& level)
{
    cls = PRTYC_REGULAR;
    level = 0;
    int policy = sched_getscheduler(task);
    if (policy == SCHED_IDLE) {
        cls = PRTYC_IDLETIME;
    } else if (policy == SCHED_RR || policy == SCHED_FIFO) {
        struct sched_param param {};
        sched_getparam(task, &param);
        cls = PRTYC_TIMECRITICAL;
        // Host priorities go up to 99; 50, for example, becomes 49 and is cut to 31.
        level = std::clamp(param.sched_priority - 1, 0, static_cast<int>(kMaxLevel));
    } else {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(task));
        // The limits match the ranges of niceFor: -11 reads as level 0 and -20 as 9 * 31 / 9 = 31.
        if (nice <= -11) {
            cls = PRTYC_TIMECRITICAL;
            level = (-11 - nice) * kMaxLevel / 9;
        } else if (nice <= -5) {
            cls = PRTYC_FOREGROUNDSERVER;
            level = (-5 - nice) * kMaxLevel / 5;
        } else if (nice < 0) {
            level = -nice * kMaxLevel / 4;
        }
    }
}

// Without a class, delta is added to the current level: 20 and +15 make 35, cut to 31. With a
// class, delta is the new level itself, counted from 0, so a negative one ends at 0.
void target(ULONG current, LONG currentLevel, ULONG cls, LONG delta, ULONG& newCls, LONG& newLevel)
{
    if (cls == PRTYC_NOCHANGE) {
        newCls = current;
        newLevel = std::clamp<LONG>(currentLevel + delta, 0, kMaxLevel);
    } else {
        newCls = cls;
        newLevel = std::clamp<LONG>(delta, 0, kMaxLevel);
    }
}

APIRET setThread(const std::shared_ptr<pm::proc::ThreadRecord>& rec, ULONG cls, LONG delta)
{
    // The class sits above the low byte, the level in it: 0x0210 is class 2, level 16.
    ULONG current = rec->tib2.tib2_ulpri >> 8;
    LONG currentLevel = static_cast<LONG>(rec->tib2.tib2_ulpri & 0xFF);
    ULONG newCls;
    LONG newLevel;
    target(current, currentLevel, cls, delta, newCls, newLevel);
    // The record changes only after the host has accepted, so the two stay in step.
    if (APIRET rc = applyToTask(rec->kernelTid, newCls, newLevel))
        return rc;
    rec->tib2.tib2_ulpri = pm::proc::packPriority(newCls, static_cast<ULONG>(newLevel));
    return NO_ERROR;
}

// A process that does not exist gives an empty list, which DosSetPriority uses as its existence
// test.
std::vector<pid_t> tasksOf(pid_t pid)
{
    std::vector<pid_t> tasks;
    std::string dirName = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(dirName.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                tasks.push_back(static_cast<pid_t>(atoi(entry->d_name)));
        closedir(dir);
    }
    return tasks;
}

pid_t parentOf(pid_t pid)
{
    std::string statName = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(statName.c_str(), "r");
    if (!f)
        return -1;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    // The command name may hold blanks and parentheses: skip to the last ')'.
    char* close = strrchr(buf, ')');
    int parent = -1;
    // The state letter is skipped and not counted, so 1 means the parent was read: "42 (a) b) S 7"
    // gives 7.
    if (!close || sscanf(close + 1, " %*c %d", &parent) != 1)
        return -1;
    return parent;
}

std::vector<pid_t> processTree(pid_t root)
{
    std::vector<pid_t> tree {root};
    std::vector<std::pair<pid_t, pid_t>> all;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            // Names in /proc that are not numbers become 0 and are passed over.
            pid_t p = static_cast<pid_t>(atoi(entry->d_name));
            if (p > 0)
                all.push_back({p, parentOf(p)});
        }
        closedir(dir);
    }
    // The vector grows while it is walked, which brings in children of children. An index is used
    // because push_back may move the elements.
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto& [p, parent] : all)
            if (parent == tree[i])
                tree.push_back(p);
    return tree;
}

APIRET setProcess(pid_t pid, ULONG cls, LONG delta)
{
    bool self = pid == getpid();
    APIRET result = NO_ERROR;
    for (pid_t task : tasksOf(pid)) {
        std::shared_ptr<pm::proc::ThreadRecord> known;
        // Thread records exist only for this process, so tasks of others go through readTask.
        if (self)
            for (auto& rec : pm::proc::allThreads())
                if (rec->kernelTid == task)
                    known = rec;
        APIRET rc;
        if (known) {
            rc = setThread(known, cls, delta);
        } else {
            ULONG current;
            LONG level;
            readTask(task, current, level);
            ULONG newCls;
            LONG newLevel;
            target(current, level, cls, delta, newCls, newLevel);
            rc = applyToTask(task, newCls, newLevel);
        }
        // A thread that ended meanwhile is no failure.
        if (rc != NO_ERROR && rc != ERROR_INVALID_THREADID && result == NO_ERROR)
            result = rc;
    }
    return result;
}

} // namespace

extern "C" APIRET APIENTRY DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG id)
{
    if (scope > PRTYS_THREAD)
        return ERROR_INVALID_SCOPE;
    if (ulClass > PRTYC_FOREGROUNDSERVER)
        return ERROR_INVALID_PCLASS;
    if (delta < PRTYD_MINIMUM || delta > PRTYD_MAXIMUM)
        return ERROR_INVALID_PDELTA;
    pm::proc::currentThread();
    if (scope == PRTYS_THREAD) {
        std::shared_ptr<pm::proc::ThreadRecord> rec =
            id == 0 ? pm::proc::currentThread() : pm::proc::findThread(id);
        if (!rec || rec->ended)
            return ERROR_INVALID_THREADID;
        return setThread(rec, ulClass, delta);
    }
    pid_t pid = id == 0 ? getpid() : static_cast<pid_t>(id);
    if (pid != getpid()) {
        // Tested before the parent, so that an id without a process gets its own error code.
        if (tasksOf(pid).empty())
            return ERROR_INVALID_PROCID;
        if (parentOf(pid) != getpid())
            return ERROR_NOT_DESCENDANT;
    }
    if (scope == PRTYS_PROCESS)
        return setProcess(pid, ulClass, delta);
    APIRET result = NO_ERROR;
    // The tree includes pid itself. The first error is kept, and the remaining processes are still
    // tried.
    for (pid_t p : processTree(pid))
        if (APIRET rc = setProcess(p, ulClass, delta); rc != NO_ERROR && result == NO_ERROR)
            result = rc;
    return result;
}
