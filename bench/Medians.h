#pragma once

#include <algorithm>
#include <vector>

// The medians every benchmark reports: a series' median, and the median of the round-by-round
// ratios of two series run in turns, so that a change in the machine's load between rounds
// moves both sides of a ratio alike.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double medianRatio(const std::vector<double>& ours, const std::vector<double>& reference) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(ours.size(), reference.size()); ++i) {
        if (reference[i] > 0)
            ratios.push_back(ours[i] / reference[i]);
    }
    return median(ratios);
}
