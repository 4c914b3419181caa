/*
 * Collects benchmark times while they are reported and prints them afterwards as a table, one
 * column per library, followed by the growth within each family. SummaryReporter stores seconds
 * per iteration under the benchmark's function name, Column looks them up by stage and library,
 * and each Row carries a function that turns a Column into a cell's text. The pair rows read the
 * library's PairRatios instead, so the pairs have to run before PrintSummary is called. A
 * benchmark that did not run reads as 0 seconds and shows as a dash. A missed target is printed
 * and has no other effect.
 */
#include "import_bench/summary.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "import_bench/benchmarks.h"

namespace import_bench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kCpuTarget = 1.25;       // import over the floor, process CPU time
constexpr double kWallTarget = 1.4;       // import over the floor, wall time
constexpr double kUnchangedTarget = 1.1;  // an unchanged re-import over the floor, CPU and wall
// An import over the floor and the file calls it makes, done alone.
constexpr double kWithFileCallsTarget = 1.1;
// With the pre-filter, on the full shape and on the real one (real libraries'
// key sets): a first import and, on the real shape, an unchanged re-import
// over the floor, process CPU time.
constexpr double kPrefilterFirstTarget = 0.65;
constexpr double kPrefilterUnchangedTarget = 0.70;
// The time per track of the largest library of colliding track IDs over
// that of the smallest.
constexpr double kCollidingPerTrackTarget = 1.25;

// 0 for no values.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  // Sorts the function's own copy, since the parameter is taken by value; the caller's series
  // stays in the order of its pairs.
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // An even count takes the mean of the two middle values: 1.0, 1.1, 1.3, 1.8 has middle = 2 and
  // gives (1.1 + 1.3) / 2 = 1.2. The empty case has to be gone by now, as middle - 1 would wrap
  // around.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Since 0 stands for a benchmark that did not run, a missing time on either side gives a dash, and
// nothing is divided by zero.
std::string Ratio(double over, double under) {
  return over > 0 && under > 0 ? Fixed(over / under, 2) : std::string("-");
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

// One library's column: what its cells are made of.
struct Column {
  // Both members are borrowed, so a Column must not outlive the libraries or the reporter, and the
  // vector of libraries must not be resized while columns exist.
  const Library& library;
  const SummaryReporter& reporter;

  // Of a stage's benchmark on this library; 0 when it did not run.
  double Seconds(const char* stage) const { return reporter.Seconds(BenchmarkName(stage, library)); }
  double FileMib() const { return static_cast<double>(library.expected.bytes) / kMiB; }
  double LocationMib() const { return static_cast<double>(library.expected.locationBytes) / kMiB; }
  // The allowance follows the locations and not the file size: 10 MiB of locations allow 3 x 10 +
  // 32 = 62 MiB.
  double AllowedMib() const { return 3 * LocationMib() + 32; }
  double GrownMib() const {
    const MemoryResult& memory = library.memory;
    // A negative peakKib means there is no such figure, and maxRssKib stands in for it; 0 would
    // count as a figure. A peak of 51200 KiB over a baseline of 20480 is a growth of 30 MiB.
    const int64_t peakKib = memory.peakKib >= 0 ? memory.peakKib : memory.maxRssKib;
    return static_cast<double>(peakKib - memory.baselineKib) / 1024.0;
  }
  // Equal to GrownMib when peakKib is negative, so the two memory rows then show the same number.
  double MaxRssGrownMib() const {
    return static_cast<double>(library.memory.maxRssKib - library.memory.baselineKib) / 1024.0;
  }
};

using Cell = std::function<std::string(const Column&)>;

// MiB/s of a stage; "-" when it did not run.
Cell Rate(const char* stage) {
  // The lambda keeps the pointer and not the text, so the stage must be a string that outlives the
  // Cell, as the literals in SummaryRows do.
  return [stage](const Column& column) {
    const double seconds = column.Seconds(stage);
    return seconds > 0 ? Fixed(column.FileMib() / seconds, 1) : std::string("-");
  };
}

// One stage's time over another's.
Cell TimeRatio(const char* over, const char* under) {
  // Divides the medians of two benchmarks run separately, so a change in the machine's speed
  // between them shows in the result. The pair rows divide within each round first and take the
  // median afterwards.
  return [over, under](const Column& column) { return Ratio(column.Seconds(over), column.Seconds(under)); };
}

// The pairs' ratios of one kind as cells; "-" without pairs.
using PairSeries = std::vector<double> PairRatios::*;
// The member pointer names a series without naming a library. The library comes in when the cell
// is called, so one Cell serves all columns.
Cell PairMedian(PairSeries series) {
  return [series](const Column& column) {
    const std::vector<double>& ratios = column.library.pairs.*series;
    return ratios.empty() ? std::string("-") : Fixed(Median(ratios), 2);
  };
}
Cell PairRange(PairSeries series) {
  return [series](const Column& column) {
    const std::vector<double>& ratios = column.library.pairs.*series;
    // Leaving here keeps the end iterators that minmax_element returns for an empty range from
    // being dereferenced. The dash is wrapped in std::string because all returns of a lambda must
    // deduce to the same type.
    if (ratios.empty()) return std::string("-");
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    return Fixed(*least, 2) + "-" + Fixed(*most, 2);
  };
}
Cell PairVerdict(PairSeries series, double target) {
  return [series, target](const Column& column) {
    const std::vector<double>& ratios = column.library.pairs.*series;
    // The median is compared before rounding: 1.253 is shown as 1.25 by PairMedian and still
    // misses a target of 1.25, while exactly 1.25 meets it.
    return ratios.empty() ? std::string("-") : Verdict(Median(ratios) <= target);
  };
}

// The pre-filter's targets hold on some shapes only; "-" elsewhere.
Cell PrefilterVerdict(PairSeries series, double target, std::vector<std::string> shapes) {
  return [series, target, shapes](const Column& column) {
    const std::vector<double>& ratios = column.library.pairs.*series;
    const bool held = std::find(shapes.begin(), shapes.end(), column.library.expected.shape) != shapes.end();
    // Just the pre-filter's main switch is asked, so a library run with references or items kept
    // is held to the same target.
    if (!held || !column.library.prefilter || ratios.empty()) return std::string("-");
    return Verdict(Median(ratios) <= target);
  };
}

struct Row {
  std::string title;
  Cell cell;
};

// The summary's rows, top to bottom: a title, and how a library's cell is
// made. The stages are those of benchmarks.cpp, by name.
std::vector<Row> SummaryRows(int pairs) {
  // The count goes into the titles alone. The medians take in however many ratios a library has,
  // which is fewer when its rounds ended early.
  const std::string ofPairs = "median of " + std::to_string(pairs) + " pairs";
  // These titles are built from the constants that the verdicts compare with, so changing a
  // constant changes both.
  const std::string cpuTarget = "  target <= " + Fixed(kCpuTarget, 2) + " x the floor's CPU";
  const std::string wallTarget = "  target <= " + Fixed(kWallTarget, 2) + " x the floor's wall";
  const std::string unchangedTarget = "  target <= " + Fixed(kUnchangedTarget, 2) + " x the floor's";
  const std::string withCallsTarget = "  target <= " + Fixed(kWithFileCallsTarget, 2) + " x theirs";
  return {
      {"", [](const Column& column) { return column.library.label; }},
      {"file size, MiB", [](const Column& column) { return Fixed(column.FileMib(), 1); }},
      {"tracks", [](const Column& column) { return std::to_string(column.library.expected.tracks); }},
      {"pre-filter",
       [](const Column& column) {
         if (!column.library.prefilter) return std::string("off");
         // A flag that is false means that kind is kept, so both false give "on, references kept,
         // items kept".
         std::string kept;
         if (!column.library.prefilterReferences) kept += ", references kept";
         if (!column.library.prefilterItems) kept += ", items kept";
         return "on" + kept;
       }},
      {"playlists/entries (master included)",
       [](const Column& column) {
         const Expected& expected = column.library.expected;
         return std::to_string(expected.playlists) + "/" + std::to_string(expected.entries);
       }},
      {"(a) read, MiB/s", Rate("read")},
      {"(f) expat alone (the floor), MiB/s", Rate("floor")},
      {"(b) bare parse, MiB/s", Rate("parse")},
      {"(c) first import, MiB/s", Rate("import")},
      {"(c') unchanged re-import, MiB/s", Rate("reimport")},
      {"(c'') re-import, 1 % of playlists changed, MiB/s", Rate("changed")},
      {"c/b, time (target <= 1.3)", TimeRatio("import", "parse")},
      {"c'/b, time", TimeRatio("reimport", "parse")},
      {"c''/b, time", TimeRatio("changed", "parse")},
      {"c/a, time", TimeRatio("import", "read")},
      {"b/f, time", TimeRatio("parse", "floor")},
      {"c/f, time", TimeRatio("import", "floor")},
      {"first import/floor, CPU, " + ofPairs, PairMedian(&PairRatios::cpu)},
      {"  lowest-highest pair", PairRange(&PairRatios::cpu)},
      {cpuTarget, PairVerdict(&PairRatios::cpu, kCpuTarget)},
      {"  pre-filter target <= " + Fixed(kPrefilterFirstTarget, 2) + " x (full, real)",
       PrefilterVerdict(&PairRatios::cpu, kPrefilterFirstTarget, {"full", "real"})},
      {"first import/floor, wall, " + ofPairs, PairMedian(&PairRatios::wall)},
      {"  lowest-highest pair", PairRange(&PairRatios::wall)},
      {wallTarget, PairVerdict(&PairRatios::wall, kWallTarget)},
      {"unchanged re-import/floor, CPU, " + ofPairs, PairMedian(&PairRatios::unchangedCpu)},
      {"  lowest-highest pair", PairRange(&PairRatios::unchangedCpu)},
      {unchangedTarget, PairVerdict(&PairRatios::unchangedCpu, kUnchangedTarget)},
      {"  pre-filter target <= " + Fixed(kPrefilterUnchangedTarget, 2) + " x (real)",
       PrefilterVerdict(&PairRatios::unchangedCpu, kPrefilterUnchangedTarget, {"real"})},
      {"unchanged re-import/floor, wall, " + ofPairs, PairMedian(&PairRatios::unchangedWall)},
      {"  lowest-highest pair", PairRange(&PairRatios::unchangedWall)},
      {unchangedTarget, PairVerdict(&PairRatios::unchangedWall, kUnchangedTarget)},
      {"first/(floor + create, write, rename), CPU", PairMedian(&PairRatios::firstWithCallsCpu)},
      {"  lowest-highest pair", PairRange(&PairRatios::firstWithCallsCpu)},
      {withCallsTarget, PairVerdict(&PairRatios::firstWithCallsCpu, kWithFileCallsTarget)},
      {"first/(floor + create, write, rename), wall", PairMedian(&PairRatios::firstWithCallsWall)},
      {withCallsTarget, PairVerdict(&PairRatios::firstWithCallsWall, kWithFileCallsTarget)},
      {"unchanged/(floor + open, read, close), CPU", PairMedian(&PairRatios::unchangedWithCallsCpu)},
      {"  lowest-highest pair", PairRange(&PairRatios::unchangedWithCallsCpu)},
      {withCallsTarget, PairVerdict(&PairRatios::unchangedWithCallsCpu, kWithFileCallsTarget)},
      {"unchanged/(floor + open, read, close), wall", PairMedian(&PairRatios::unchangedWithCallsWall)},
      {withCallsTarget, PairVerdict(&PairRatios::unchangedWithCallsWall, kWithFileCallsTarget)},
      {"file queries of an import (FileQueries)",
       [](const Column& column) { return std::to_string(column.library.fileQueries); }},
      {"tracks written at a moved library's new place",
       [](const Column& column) { return column.library.expected.shape == "moved" ? "all" : "none"; }},
      {"  track files in the copy beside it",
       [](const Column& column) {
         const Expected& expected = column.library.expected;
         if (expected.shape != "moved") return std::string("-");
         // A leftOut of 0 does not mean that nothing is missing: it gives "first only", whereas 3
         // gives "all but 3".
         return expected.leftOut == 0 ? std::string("first only") : "all but " + std::to_string(expected.leftOut);
       }},
      {"first import in a process, ms",
       [](const Column& column) { return Fixed(column.library.memory.coldSeconds * 1000, 0); }},
      {"peak RSS growth of an import, MiB", [](const Column& column) { return Fixed(column.GrownMib(), 1); }},
      {"  (child ru_maxrss - baseline, MiB)", [](const Column& column) { return Fixed(column.MaxRssGrownMib(), 1); }},
      {"bytes of all locations, MiB", [](const Column& column) { return Fixed(column.LocationMib(), 1); }},
      {"memory target 3 x locations + 32, MiB", [](const Column& column) { return Fixed(column.AllowedMib(), 1); }},
      {"memory", [](const Column& column) { return Verdict(column.GrownMib() <= column.AllowedMib()); }},
  };
}

// Both widths are minimums. A longer text such as "on, references kept", with 19 characters, is
// printed whole and pushes the cells after it to the right.
void PrintRow(const std::string& title, const std::vector<std::string>& cells) {
  std::printf("%-48s", title.c_str());
  for (const std::string& cell : cells) std::printf("%13s", cell.c_str());
  std::printf("\n");
}

// For each family, its library of fewest tracks and that of most.
std::map<std::string, std::pair<const Library*, const Library*>> FamilyExtremes(const std::vector<Library>& libraries) {
  std::map<std::string, std::pair<const Library*, const Library*>> extremes;
  for (const Library& library : libraries) {
    // The first library of a family enters as both ends. For later ones try_emplace changes
    // nothing and returns the entry already there.
    auto [found, added] = extremes.try_emplace(Family(library), &library, &library);
    // The two names refer to the pointers inside the map, so assigning to them moves the family's
    // ends. The comparisons are strict, so among equal track counts the earlier library stays.
    auto& [small, large] = found->second;
    if (library.expected.tracks < small->expected.tracks) small = &library;
    if (library.expected.tracks > large->expected.tracks) large = &library;
  }
  return extremes;
}

// From a family's smallest library to its largest. The colliding IDs are
// held to their time per track as well: no ID set may make the track table
// slower as the library grows.
void PrintGrowth(const Library& small, const Library& large, const SummaryReporter& reporter) {
  const double smallSeconds = reporter.Seconds(BenchmarkName("import", small));
  const double largeSeconds = reporter.Seconds(BenchmarkName("import", large));
  // A family with a single library has the same object at both ends and so no growth to show; the
  // other two tests keep out imports that were not timed.
  if (&small == &large || smallSeconds <= 0 || largeSeconds <= 0) return;
  const double tracks = static_cast<double>(large.expected.tracks) / static_cast<double>(small.expected.tracks);
  const double time = largeSeconds / smallSeconds;
  const double file = static_cast<double>(large.expected.bytes) / static_cast<double>(small.expected.bytes);
  // Time may grow a tenth more than the tracks do. From 10,000 to 100,000 tracks the limit is
  // x11.0, so going from 0.5 s to 5.2 s, x10.4, is met.
  std::printf("Growth %s -> %s: tracks x%s, file x%s, import time x%s (target <= x%s): %s\n", small.label.c_str(),
              large.label.c_str(), Fixed(tracks, 1).c_str(), Fixed(file, 2).c_str(), Fixed(time, 2).c_str(),
              Fixed(1.1 * tracks, 1).c_str(), Verdict(time <= 1.1 * tracks).c_str());
  // The same growth seen another way, as a check on the noise.
  const double smallCpu = Median(small.pairs.importCpu), largeCpu = Median(large.pairs.importCpu);
  // Without pairs importCpu is empty and its median 0, and the line is left out.
  if (smallCpu > 0 && largeCpu > 0)
    std::printf("  the pairs' first imports, median CPU time: x%s\n", Fixed(largeCpu / smallCpu, 2).c_str());
  if (small.expected.trackIds != "colliding") return;
  // The same as the large library's time per track over the small one's. With tracks x10 and time
  // x12 it is 1.2, which meets this target although the growth target above, in effect 1.1 per
  // track, is missed.
  const double perTrack = time / tracks;
  std::printf("  time per track: %s us -> %s us, x%s (target <= x%s): %s\n",
              Fixed(smallSeconds * 1e6 / static_cast<double>(small.expected.tracks), 2).c_str(),
              Fixed(largeSeconds * 1e6 / static_cast<double>(large.expected.tracks), 2).c_str(),
              Fixed(perTrack, 2).c_str(), Fixed(kCollidingPerTrackTarget, 2).c_str(),
              Verdict(perTrack <= kCollidingPerTrackTarget).c_str());
}

}  // namespace

// Colours only on a terminal: a reporter of one's own misses the flag.
SummaryReporter::SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  // The base class prints the usual console table; without this call the override would silence
  // it.
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // The adjusted time is per iteration and in the run's own unit, so dividing by the unit's
    // multiplier gives seconds: 250 in milliseconds becomes 250 / 1000 = 0.25.
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    const std::string& name = run.run_name.function_name;
    // Other aggregates, such as the mean, are passed over. They must not land in runs_, where they
    // would count as further runs.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = seconds;
    if (run.run_type == Run::RT_Iteration) runs_[name].push_back(seconds);
  }
}

double SummaryReporter::Seconds(const std::string& name) const {
  if (auto median = medians_.find(name); median != medians_.end()) return median->second;
  auto found = runs_.find(name);
  // A name that matches no benchmark gives 0 and no error, so a misspelt stage shows up just as a
  // dash in its row.
  return found == runs_.end() ? 0 : Median(found->second);
}

void PrintSummary(const std::vector<Library>& libraries, const SummaryReporter& reporter, int pairs) {
  std::vector<Column> columns;
  for (const Library& library : libraries) columns.push_back({library, reporter});
  std::printf("\nSummary (median time per iteration; pairs: process CPU and wall time; MiB = 2^20 bytes)\n");
  // Rows are the outer loop because the table is printed line by line; each cell is worked out
  // right before its line is written.
  for (const Row& row : SummaryRows(pairs)) {
    std::vector<std::string> cells;
    for (const Column& column : columns) cells.push_back(row.cell(column));
    PrintRow(row.title, cells);
  }
  std::printf("\n");
  // The map is ordered by family name, so the growth lines come in that order and not in the order
  // of the columns.
  for (const auto& [family, ends] : FamilyExtremes(libraries)) PrintGrowth(*ends.first, *ends.second, reporter);
}

}  // namespace import_bench
