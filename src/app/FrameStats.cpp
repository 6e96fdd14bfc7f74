/*
 * Reduces the collected samples to a mean and a nearest-rank percentile, and formats both in
 * milliseconds with the sample count.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

double FrameStats::Mean() const
{
    if (m_samples.empty())
    {
        return 0.0;
    }
    return std::accumulate(m_samples.begin(), m_samples.end(), 0.0) / static_cast<double>(m_samples.size());
}

double FrameStats::Percentile(double percent) const
{
    if (m_samples.empty())
    {
        return 0.0;
    }
    std::vector<double> sorted(m_samples);
    std::sort(sorted.begin(), sorted.end());
    // With 300 samples, 99 per cent gives rank 297, so index 296; 0 per cent gives rank 0, which
    // is taken as the first sample.
    const double rank = std::ceil(std::clamp(percent, 0.0, 100.0) * static_cast<double>(sorted.size()) / 100.0);
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

std::string FrameStats::Summary() const
{
    char text[128];
    std::snprintf(text, sizeof(text), "frame time: mean %.2f ms, 99th percentile %.2f ms over %zu frames", Mean() * 1000.0,
                  Percentile(99.0) * 1000.0, m_samples.size());
    return text;
}
