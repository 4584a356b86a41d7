/*
 * Measures how fast the automation protocol's JSON is written and read. A synthetic window tree
 * serves both directions: one benchmark dumps it, another parses the dumped text. Two more parse a
 * short request and an object with many members, the latter to show how time grows with the member
 * count. Inputs are built before the timed loops, so their cost is not counted.
 */
#include <benchmark/benchmark.h>

#include "display/AutomationJson.h"

namespace {

using pm::json::Value;

// A window tree like the main window's: a frame, a notebook, three pages
// of `perPage` controls each.
Value windowTree(int perPage)
{
    // Windows differ only in handle, class and text. The rest is fixed, which keeps the size of
    // the answer dependent on perPage almost alone.
    auto window = [](unsigned long hwnd, const char* cls, const std::string& text) {
        Value w = Value::object();
        w.set("hwnd", hwnd);
        w.set("class", cls);
        w.set("id", 3000);
        w.set("text", text);
        for (const char* k : {"x", "y", "cx", "cy", "sx", "sy"})
            w.set(k, 120);
        w.set("visible", true);
        w.set("enabled", true);
        w.set("style", 0x80030059ul);
        w.set("focus", false);
        w.set("children", Value::array());
        Value data = Value::object();
        data.set("text", text);
        w.set("data", data);
        return w;
    };
    Value frame = window(1, "#1", "Quillon 1.31");
    Value notebook = window(2, "#40", "");
    // Children are filled in before their parent is pushed, so the tree is complete whether or not
    // push copies. With perPage 30 it holds 95 windows: the frame, the notebook, three pages and
    // 90 controls.
    for (int p = 0; p < 3; ++p) {
        Value page = window(10 + p, "#1", "page");
        for (int i = 0; i < perPage; ++i)
            page.find("children")->push(window(100 + i, "#3", "~Control " + std::to_string(i)));
        notebook.find("children")->push(page);
    }
    frame.find("children")->push(notebook);
    Value answer = Value::object();
    answer.set("ok", true);
    // set returns the stored array, so the frame goes into the answer itself.
    answer.set("windows", Value::array()).push(frame);
    return answer;
}

void WriteWindowsAnswer(benchmark::State& state)
{
    Value answer = windowTree(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string line = answer.dump();
        bytes += line.size();
        // Keeps the compiler from dropping a dump whose text is not otherwise needed.
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
// The arguments are controls per page, giving trees of 95 and 905 windows.
BENCHMARK(WriteWindowsAnswer)->Arg(30)->Arg(300);

void ReadWindowsAnswer(benchmark::State& state)
{
    std::string line = windowTree(int(state.range(0))).dump();
    for (auto _ : state) {
        // Value and error are new in each round, so parsing starts from empty objects and their
        // destruction is timed too.
        Value v;
        std::string error;
        benchmark::DoNotOptimize(pm::json::parse(line, v, error));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * line.size()));
}
BENCHMARK(ReadWindowsAnswer)->Arg(30)->Arg(300);

void ReadRequest(benchmark::State& state)
{
    // The handle needs more than 32 bits, so the number parser is measured on a long integer.
    const std::string line = R"({"op":"drop","hwnd":139638282147448,"paths":["/home/user/Documents/a file.txt"]})";
    for (auto _ : state) {
        Value v;
        std::string error;
        benchmark::DoNotOptimize(pm::json::parse(line, v, error));
    }
}
BENCHMARK(ReadRequest);

// A hostile line: one object with very many members must cost linear time.
void ReadManyMembers(benchmark::State& state)
{
    // Builds {"0":0,"1":0} and so on. The names are all different, so no member replaces an
    // earlier one.
    std::string line = "{";
    for (int i = 0; i < state.range(0); ++i)
        line += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    line += "}";
    for (auto _ : state) {
        Value v;
        std::string error;
        benchmark::DoNotOptimize(pm::json::parse(line, v, error));
    }
    // Gives the member count as N, from which Complexity() fits the growth curve. The fit is
    // reported, not checked, so growth worse than linear does not fail the run.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadManyMembers)->Range(1000, 100000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
