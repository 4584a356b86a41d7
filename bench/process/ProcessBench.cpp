// Costs of the process calls the program leans on: an uncontended mutex
// semaphore, a message look-up from a file, and profile reads and writes
// (each write is one SQLite transaction).
#include <benchmark/benchmark.h>

#include "dos/DosProcInternal.h"
#include "os2.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The directory is made on the first call and shared by later ones; main removes it at the end.
std::string scratchDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/quillon-bench-proc-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

void BM_MutexRequestRelease(benchmark::State& state)
{
    HMTX mtx = 0;
    // Created unowned and without a name. One thread requests and releases in turn, so the request
    // never has to wait.
    DosCreateMutexSem(nullptr, &mtx, 0, FALSE);
    for (auto _ : state) {
        DosRequestMutexSem(mtx, SEM_INDEFINITE_WAIT);
        DosReleaseMutexSem(mtx);
    }
    DosCloseMutexSem(mtx);
}
BENCHMARK(BM_MutexRequestRelease);

void BM_GetMessage(benchmark::State& state)
{
    std::string source = "QLN\n";
    // Numbers are padded to four digits: 7 becomes QLN0007 and 14 becomes QLN0014.
    for (int i = 1; i <= 40; ++i)
        source += "QLN" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) +
                  "E: Message %1 of the set, a line of ordinary length.\n";
    pm::proc::MessageSource parsed;
    std::string error;
    pm::proc::parseMessageSource(source, parsed, error);
    std::vector<uint8_t> image = pm::proc::buildMessageFile(parsed);
    std::string path = scratchDir() + "/BENCH.MSG";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // DosGetMessage reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    char buf[1024];
    PCHAR inserts[] = {const_cast<PCHAR>("C:\\SOME\\FILE.TXT")};
    for (auto _ : state) {
        ULONG len = 0;
        DosGetMessage(inserts, 1, buf, sizeof buf, 14, path.c_str(), &len);
        benchmark::DoNotOptimize(len);
    }
}
BENCHMARK(BM_GetMessage);

// Points the user and system profiles at scratch files, so the benchmarks do not write to the real
// ones. Both profile benchmarks call it first, and the flag limits the reset to once per process.
void useBenchProfile()
{
    static bool done = false;
    if (done)
        return;
    std::string user = scratchDir() + "/user.ini";
    std::string system = scratchDir() + "/system.ini";
    // The lengths include the terminating zero.
    PRFPROFILE prf {static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                    system.data()};
    PrfReset(0, &prf);
    done = true;
}

void BM_ProfileWriteString(benchmark::State& state)
{
    useBenchProfile();
    int i = 0;
    for (auto _ : state) {
        // The keys repeat after 64 writes, so the profile stops growing and later writes replace
        // existing values.
        std::string key = "Key" + std::to_string(i++ % 64);
        PrfWriteProfileString(HINI_USERPROFILE, "QLN131", key.c_str(), "E.EXE");
    }
}
BENCHMARK(BM_ProfileWriteString);

void BM_ProfileReadData(benchmark::State& state)
{
    useBenchProfile();
    USHORT value = 1;
    // Written before the loop so that the reads find a value.
    PrfWriteProfileData(HINI_USERPROFILE, "QLN131", "DateStyle", &value, sizeof value);
    for (auto _ : state) {
        // The length is the buffer size on entry and the bytes read on return, so it is set again
        // for each read.
        ULONG len = sizeof value;
        PrfQueryProfileData(HINI_USERPROFILE, "QLN131", "DateStyle", &value, &len);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ProfileReadData);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the last benchmark, since the message file and both profiles live there.
    std::filesystem::remove_all(scratchDir());
    return 0;
}
