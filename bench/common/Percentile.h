#pragma once

#include <QtGlobal>

#include <vector>

// The nearest-rank percentile of a run's samples: sorted, the value at rank
// ceil(percent / 100 x n), 1-based. So the 99th of 1,000 samples is the 990th
// smallest, and one outlier in a hundred samples does not reach it. An empty
// run gives 0; percent is clamped to (0, 100].
qint64 nearestRankPercentile(std::vector<qint64> samples, double percent);
