#pragma once

// The console table of Google Benchmark, followed by ratios between benchmarks of the same run,
// so that a figure never depends on how loaded the machine was on another day. With
// --benchmark_repetitions the medians are compared, otherwise the single runs.
//
//   RatioReporter reporter;
//   reporter.AddRatio("parse, ours / peer (time)", "Parse_Ours/5000", "Parse_Peer/5000");
//   benchmark::RunSpecifiedBenchmarks(&reporter);

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Prints label = CPU time of `numerator` / CPU time of `denominator` (benchmark names as
    // in the table, without the "_median" suffix); `goal` is printed beside it.
    void AddRatio(std::string label, std::string numerator, std::string denominator, std::string goal = "")
    {
        m_ratios.push_back({std::move(label), std::move(numerator), std::move(denominator), std::move(goal), 0.0});
    }

    // Prints label = CPU time of `name` in nanoseconds / `divisor` (a time per item).
    void AddNanosecondsPer(std::string label, std::string name, double divisor, std::string goal = "")
    {
        m_ratios.push_back({std::move(label), std::move(name), "", std::move(goal), divisor});
    }

    // The CPU time per iteration of a benchmark seen so far, in nanoseconds; 0 when unknown.
    double CpuNanoseconds(const std::string& name) const
    {
        auto found = m_times.find(name);
        return found != m_times.end() ? found->second : 0.0;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                continue;
            }
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median)
            {
                continue;
            }
            std::string name = run.benchmark_name();
            if (median)
            {
                name = name.substr(0, name.size() - std::string("_median").size());
            }
            const double toNanoseconds = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_times[name] = run.GetAdjustedCPUTime() * toNanoseconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_ratios.empty())
        {
            return;
        }
        std::printf("\nRatios of CPU times in this run:\n");
        for (const Ratio& ratio : m_ratios)
        {
            const double numerator = CpuNanoseconds(ratio.numerator);
            const double denominator = ratio.denominator.empty() ? ratio.divisor : CpuNanoseconds(ratio.denominator);
            if (numerator <= 0.0 || denominator <= 0.0)
            {
                std::printf("  %-66s (not run)\n", ratio.label.c_str());
                continue;
            }
            std::printf("  %-66s %7.2f%s%s\n", ratio.label.c_str(), numerator / denominator,
                        ratio.goal.empty() ? "" : "   goal ", ratio.goal.c_str());
        }
        std::fflush(stdout);
    }

private:
    struct Ratio
    {
        std::string label;
        std::string numerator;
        std::string denominator;
        std::string goal;
        double divisor = 0.0;
    };

    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};
