/*
 * Checks nearestRankPercentile against hand-worked runs: the rank is the percentage of the sample
 * count rounded up, and the samples do not have to be given in order. Percentages outside the
 * valid range stay within the run, and an empty run gives 0.
 */
#include "Percentile.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Builds the run 1, 2, …, n; for n of 0 the vector is empty.
std::vector<qint64> oneTo(int n)
{
    std::vector<qint64> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 1);
    return values;
}

} // namespace

// For example, 30% of 5 samples gives rank ceil(1.5) = 2, which is 20 in the sorted run 15 20 35
// 40 50; 40% gives rank ceil(2) = 2, so it is also 20.
TEST(Percentile, NearestRankOfKnownRuns)
{
    struct Case {
        std::vector<qint64> samples;
        double percent;
        qint64 expected;
    };
    const Case cases[] = {
        // The textbook run: 15 20 35 40 50 (given out of order).
        {{50, 15, 40, 20, 35}, 5, 15},
        {{50, 15, 40, 20, 35}, 30, 20},
        {{50, 15, 40, 20, 35}, 40, 20},
        {{50, 15, 40, 20, 35}, 50, 35},
        {{50, 15, 40, 20, 35}, 100, 50},
        // 1..1000: the 99th is the 990th smallest.
        {oneTo(1000), 99, 990},
        {oneTo(1000), 50, 500},
        // 1..1001: rank ceil(990.99) = 991.
        {oneTo(1001), 99, 991},
        // Out of range percentages stay inside the run.
        {{7, 3, 5}, 0, 3},
        {{7, 3, 5}, 150, 7},
        {{}, 99, 0},
        {{42}, 99, 42},
        {{-3, -1, -2}, 50, -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestRankPercentile(c.samples, c.percent), c.expected)
            << c.samples.size() << " samples, " << c.percent << "%";
}

// With 100 samples the 99th percentile is the 99th smallest, so a single slow beat only shows at
// 100%; a second outlier, 90, becomes the 99th smallest.
TEST(Percentile, OneHiccupInAHundredBeatsDoesNotReachTheNinetyNinth)
{
    std::vector<qint64> beats(100, 1);
    beats[37] = 180;
    EXPECT_EQ(nearestRankPercentile(beats, 99), 1);
    EXPECT_EQ(nearestRankPercentile(beats, 100), 180);
    beats[61] = 90;
    EXPECT_EQ(nearestRankPercentile(beats, 99), 90);
}
