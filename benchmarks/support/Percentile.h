// Percentiles of a benchmark's samples: the one definition behind every figure named _p1, _p50, _p99.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace benchsupport {

// The nearest-rank percentile: the smallest of the values at or below which a share `p` (0 to 1) of them
// lies, so that it is always one of the values measured. -1 for no values, which no time or count can be.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace benchsupport
