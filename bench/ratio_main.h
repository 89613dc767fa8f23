// A benchmark main that prints, after the usual table, each benchmark's time
// as a ratio to a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Records the real time per iteration of every run it reports.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs every registered benchmark, then prints "subject / baseline" for each
// pair whose two names were both run.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-60s %10s\n", "ratio to the same-run baseline", "ratio");
  for (const auto& [subject, baseline] : pairs) {
    const auto s = reporter.seconds.find(subject);
    const auto b = reporter.seconds.find(baseline);
    if (s == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) continue;
    std::printf("%-60s %10.2f\n", (subject + " / " + baseline).c_str(), s->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
