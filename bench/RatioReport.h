#pragma once

// Ratios between the benchmarks of one run, printed after the usual table: the machine is shared
// and its speed drifts, so a figure only means something beside another measured in the same run.
//
//   int main(int argc, char** argv)
//   {
//       return RatioReport::Run(argc, argv, {{"200 vs 40 rings", "Build/200", "Build/40", 40.0 / 200.0, "<= 1.2"}});
//   }
//
// Each ratio divides the median CPU time per iteration of one benchmark (its full name, arguments
// included) by another's, times a scale (e.g. to compare per-item costs); a ratio whose
// benchmarks did not run (filtered out, or failed) is printed as "not measured".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace RatioReport
{

struct Ratio
{
    std::string label;
    std::string numerator;
    std::string denominator;
    double scale = 1.0;
    std::string goal; // printed beside the figure, e.g. "<= 2"
};

// A figure of one benchmark printed on its own: its median CPU time per iteration in ms.
struct Time
{
    std::string label;
    std::string benchmark;
    std::string goal;
};

class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
            {
                m_seconds[run.run_name.str()].push_back(run.cpu_accumulated_time /
                                                         static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median seconds per iteration, or a negative value when the benchmark did not run.
    double Median(const std::string& name) const
    {
        auto found = m_seconds.find(name);
        if (found == m_seconds.end() || found->second.empty())
        {
            return -1.0;
        }
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
};

inline int Run(int argc, char** argv, const std::vector<Ratio>& ratios, const std::vector<Time>& times = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\n");
    for (const Time& time : times)
    {
        const double seconds = collector.Median(time.benchmark);
        if (seconds < 0.0)
        {
            std::printf("%-52s not measured\n", time.label.c_str());
            continue;
        }
        std::printf("%-52s %10.4f ms   (goal %s)\n", time.label.c_str(), seconds * 1e3, time.goal.c_str());
    }
    for (const Ratio& ratio : ratios)
    {
        const double top = collector.Median(ratio.numerator);
        const double bottom = collector.Median(ratio.denominator);
        if (top < 0.0 || bottom <= 0.0)
        {
            std::printf("%-52s not measured\n", ratio.label.c_str());
            continue;
        }
        std::printf("%-52s %10.3f x   (goal %s)\n", ratio.label.c_str(), top / bottom * ratio.scale,
                    ratio.goal.c_str());
    }
    return 0;
}

} // namespace RatioReport
