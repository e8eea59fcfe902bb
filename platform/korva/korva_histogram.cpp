// Histograms of a data series (KSgetHistogram): equal-width bins over a
// range, their counts, the mean of each bin's values, the (weighted) share
// of each bin and the running share, and each bin's edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korva_internal.h"

namespace korva {
namespace {

// The bin count a rule gives for n values spread over [low, high]:
// 0 Sturges (1 + log2 n, rounded up), -1 the square root of n (rounded up),
// -2 Freedman-Diaconis (bin width twice the interquartile range over the
// cube root of n; Sturges when the quartiles coincide). Between 1 and 1000.
int bins_by_rule(int rule, std::vector<double> data, double low, double high) {
    const double n = static_cast<double>(data.size());
    double bins = std::ceil(std::log2(n)) + 1.0;
    if (rule == -1) bins = std::ceil(std::sqrt(n));
    if (rule == -2) {
        std::sort(data.begin(), data.end());
        auto quantile = [&](double q) {
            const double position = q * (n - 1.0);
            const size_t below = static_cast<size_t>(std::floor(position));
            const size_t above = std::min(below + 1, data.size() - 1);
            return data[below] + (position - std::floor(position)) * (data[above] - data[below]);
        };
        const double width = 2.0 * (quantile(0.75) - quantile(0.25)) / std::cbrt(n);
        if (width > 0.0) bins = std::ceil((high - low) / width);
    }
    return static_cast<int>(std::clamp(bins, 1.0, 1000.0));
}

}  // namespace
}  // namespace korva

using namespace korva;

extern "C" int KSgetHistogram(pKSmodel model, int count, double* values, double* weights, double low, double high, int* bins, int* counts, double* bin_mean, double* bin_share, double* bin_cumulative, double* bin_left, double* bin_right) {
    if (model != nullptr && find_model(model) == nullptr) return KSERR_INVALID_HANDLE;
    if (count < 1 || values == nullptr || bins == nullptr || *bins < -2) return KSERR_INVALID_ARGUMENT;
    std::vector<double> data(values, values + count);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(data[i])) return KSERR_INVALID_ARGUMENT;
        if (weights != nullptr && (!std::isfinite(weights[i]) || weights[i] < 0.0)) return KSERR_INVALID_ARGUMENT;
    }
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) return KSERR_INVALID_ARGUMENT;
    if (low == 0.0 && high == 0.0) {
        low = *std::min_element(data.begin(), data.end());
        high = *std::max_element(data.begin(), data.end());
    }
    // One value (or a zero-width range) gets a bin of width 1 around it.
    if (high <= low) {
        low -= 0.5;
        high = low + 1.0;
    }
    const int wanted = *bins;
    const int n = wanted > 0 ? wanted : bins_by_rule(wanted, data, low, high);
    *bins = n;
    // A count the library chose is only reported: the caller sizes its
    // arrays by it and asks again with that count.
    if (wanted <= 0) return KSERR_NONE;
    const bool arrays = counts != nullptr || bin_mean != nullptr || bin_share != nullptr ||
                        bin_cumulative != nullptr || bin_left != nullptr || bin_right != nullptr;
    if (!arrays) return KSERR_NONE;

    const double width = (high - low) / n;
    std::vector<int> number(n, 0);
    std::vector<double> sum(n, 0.0), weight(n, 0.0);
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        const double v = data[i];
        if (v < low || v > high) continue;  // outside the range: not counted
        const int b = std::min(n - 1, static_cast<int>((v - low) / width));
        const double w = weights != nullptr ? weights[i] : 1.0;
        ++number[b];
        sum[b] += v;
        weight[b] += w;
        total += w;
    }
    double running = 0.0;
    for (int b = 0; b < n; ++b) {
        // Edges from one formula, so each right edge is the next left edge.
        const double left = b == 0 ? low : low + b * width;
        const double right = b == n - 1 ? high : low + (b + 1) * width;
        running += weight[b];
        if (counts != nullptr) counts[b] = number[b];
        if (bin_mean != nullptr) bin_mean[b] = number[b] > 0 ? sum[b] / number[b] : 0.5 * (left + right);
        if (bin_share != nullptr) bin_share[b] = total > 0.0 ? weight[b] / total : 0.0;
        if (bin_cumulative != nullptr) bin_cumulative[b] = total > 0.0 ? running / total : 0.0;
        if (bin_left != nullptr) bin_left[b] = left;
        if (bin_right != nullptr) bin_right[b] = right;
    }
    return KSERR_NONE;
}
