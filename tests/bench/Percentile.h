// The share-th smallest of a run's timings (0.5 the median, 1.0 the largest), for the
// benchmarks whose figures are their timings' spread rather than their mean.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench
{
inline double Percentile(std::vector<double> times, double share)
{
  if (times.empty())
    return 0.0;
  std::sort(times.begin(), times.end());
  const size_t at = std::min(times.size() - 1, size_t(share * double(times.size() - 1) + 0.5));
  return times[at];
}
} // namespace bench
