#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Frame times of a run, in seconds, for the summary printed at exit.
class FrameStats
{
public:
    void Add(double seconds) { m_samples.push_back(seconds); }
    size_t Count() const { return m_samples.size(); }
    // 0 without samples.
    double Mean() const;
    // The smallest sample that at least `percent` per cent of the samples do not exceed
    // (nearest rank); 0 without samples.
    double Percentile(double percent) const;
    // "frame time: mean 2.10 ms, 99th percentile 3.52 ms over 300 frames".
    std::string Summary() const;

private:
    std::vector<double> m_samples;
};
