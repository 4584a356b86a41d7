#include "services/datetime/GuiDateParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const GuiDateTime kNow = GuiMakeDateTime(1995, 6, 15, 14, 20, 5, 0);

// What the walk pays per file: a stamp made into a value.
void BM_MakeDateTimeFromStamp(benchmark::State& state)
{
    FDATE date {};
    date.day = 10;
    date.month = 4;
    date.year = 15;
    FTIME time {};
    time.hours = 13;
    time.minutes = 5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(date);
        benchmark::DoNotOptimize(GuiMakeDateTime(date, time));
    }
}
BENCHMARK(BM_MakeDateTimeFromStamp);

void BM_SplitIntoFields(benchmark::State& state)
{
    GuiDateTime value = GuiMakeDateTime(1995, 4, 10, 13, 5, 9, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(GuiYear(value) + GuiMonth(value) + GuiDay(value) + GuiHour(value));
    }
}
BENCHMARK(BM_SplitIntoFields);

// The Results page prints a date and a time per record.
void BM_FormatDateAndTime(benchmark::State& state)
{
    GuiDateTime value = GuiMakeDateTime(1995, 4, 10, 13, 5, 9, 0);
    for (auto _ : state) {
        GuiString date = GuiDate(value);
        GuiString time = GuiTime(value);
        benchmark::DoNotOptimize(date.text());
        benchmark::DoNotOptimize(time.text());
    }
}
BENCHMARK(BM_FormatDateAndTime);

void BM_Parse(benchmark::State& state, const char* text)
{
    for (auto _ : state) {
        GuiDateTime value;
        benchmark::DoNotOptimize(A2dParse(text, &value, nullptr, 0, kNow));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK_CAPTURE(BM_Parse, numeric_date, "10/4/95");
BENCHMARK_CAPTURE(BM_Parse, words, "10th April 1995 BC");
BENCHMARK_CAPTURE(BM_Parse, date_and_time, "10/4/95 1:30:15 pm");
BENCHMARK_CAPTURE(BM_Parse, no_consistent_reading, "31/2/95");
// Six numbers of six roles each: the widest text a person would type.
BENCHMARK_CAPTURE(BM_Parse, six_loose_numbers, "31 30 29 28 27 26");
// Far past that: the search is cut short and still answers.
BENCHMARK_CAPTURE(BM_Parse, forty_numbers,
                  "1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4");

}  // namespace

BENCHMARK_MAIN();
