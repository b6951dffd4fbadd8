/*
 * Picks one order statistic without a full sort: nth_element puts the rank-th smallest sample at
 * its index and leaves the rest unordered.
 */
#include "Percentile.h"

#include <algorithm>
#include <cmath>

qint64 nearestRankPercentile(std::vector<qint64> samples, double percent)
{
    if (samples.empty())
        return 0;
    const auto count = samples.size();
    // Multiplied before dividing, so that whole ranks stay whole (99 x 1000 / 100).
    auto rank = static_cast<std::size_t>(std::ceil(std::clamp(percent, 0.0, 100.0) * double(count) / 100.0));
    // A percent of 0 gives rank 0, which is raised here to 1, the smallest sample.
    rank = std::clamp<std::size_t>(rank, 1, count);
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(rank - 1), samples.end());
    return samples[rank - 1];
}
