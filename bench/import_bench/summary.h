// The summary after Google Benchmark's own output: a column per library,
// then how each family's import time grows with its libraries.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "import_bench/library.h"

namespace import_bench {

// Keeps each benchmark's time per iteration: the median of its repetitions
// when there are some, else the median of the runs it reported.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter();
  void ReportRuns(const std::vector<Run>& runs) override;
  // Of the benchmark named; 0 when it did not run.
  double Seconds(const std::string& name) const;

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> runs_;
};

// `pairs`: how many pairs each library ran, for the rows' titles.
void PrintSummary(const std::vector<Library>& libraries, const SummaryReporter& reporter, int pairs);

}  // namespace import_bench
