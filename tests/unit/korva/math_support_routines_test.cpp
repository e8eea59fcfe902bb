// The support routines beside the solver-library wrappers: the uniform random
// number generator, stratified samples and the log writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/solverlib/support_routines.h"

namespace {

// Equal to 2^31 - 1, the largest int32_t. Nonzero states run from 1 to kModulus - 1.
constexpr int64_t kModulus = 2147483647;

// One step of the generator in 64-bit arithmetic: the two multipliers in turn.
int32_t reference_step(int32_t s) {
    // Reducing after each multiplication keeps both products below 2^47, far inside 64 bits.
    int64_t t = (21309LL * s) % kModulus;
    t = (34865LL * t) % kModulus;
    return static_cast<int32_t>(t);
}

TEST(MathRandomUniform, StatesFromOne) {
    int32_t state = 1;
    const int32_t expected[] = {742938285, 1710921057, 1796558312};
    for (int32_t want : expected) {
        // The call advances state in place and returns the new state divided by the modulus. From
        // 1 the first state is simply 21309 * 34865 = 742938285.
        double u = RANDOM_UNIFORM(state);
        EXPECT_EQ(state, want);
        EXPECT_DOUBLE_EQ(u, want / 2147483647.0);
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

// Zero is a fixed point of a purely multiplicative generator, so a caller needs a nonzero seed to
// get varying numbers.
TEST(MathRandomUniform, ZeroStaysZero) {
    int32_t state = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RANDOM_UNIFORM(state), 0.0);
        EXPECT_EQ(state, 0);
    }
}

TEST(MathRandomUniform, MatchesExactModularProductOverTheWholeRange) {
    // States near both ends exercise the factoring that keeps 32 bits.
    const int32_t starts[] = {1, 2, 100777, 100778, 100779, 61593, 61594, 1073741823, 2147483645, 2147483646};
    for (int32_t start : starts) {
        int32_t state = start;
        int32_t reference = start;
        for (int i = 0; i < 1000; ++i) {
            double u = RANDOM_UNIFORM(state);
            reference = reference_step(reference);
            // ASSERT stops at the first difference, since later states all build on this one.
            ASSERT_EQ(state, reference) << "from " << start << " step " << i;
            ASSERT_GT(u, 0.0);
            ASSERT_LT(u, 1.0);
        }
    }
}

// The sample for n points and d dimensions, as the routine documents it,
// rebuilt with explicit per-stratum candidate lists.
std::vector<double> reference_sample(int n, int d, int32_t& state) {
    std::vector<double> points(static_cast<size_t>(n) * d);
    int remaining = n, done = 0;
    while (remaining > 0) {
        // m[j] counts the strata of dimension j, and k, the number of points in this batch, is
        // kept equal to their product.
        std::vector<int> m(d, 1);
        int k = 1;
        if (d == 1) {
            m[0] = remaining;
            k = remaining;
        }
        bool changed = true;
        while (changed) {
            changed = false;
            for (int j = 0; j < d; ++j) {
                // The division is exact because m[j] is a factor of k. For 7 points in 2
                // dimensions the design grows 2 x 1, 2 x 2, 3 x 2 and stops at 6, since 4 x 2 and
                // 3 x 3 exceed 7. The last point forms a batch of its own.
                int grown = (k / m[j]) * (m[j] + 1);
                if (grown <= remaining) {
                    k = grown;
                    ++m[j];
                    changed = true;
                }
            }
        }
        // Growing one step at a time can miss a fuller design. For 10 points it stops at 3 x 3 =
        // 9, and trading one stratum of the second dimension for two of the first gives 5 x 2 =
        // 10.
        if (d >= 2 && m[1] >= 3) {
            int grown = (k / (m[0] * m[1])) * (m[0] + 2) * (m[1] - 1);
            if (grown <= remaining && grown > k) {
                m[0] += 2;
                m[1] -= 1;
                k = grown;
            }
        }
        // The product of the strata counts of the earlier dimensions. It makes (r / stride) % m[j]
        // the digit of r for dimension j, so the k points visit each combination of strata once.
        int stride = 1;
        for (int j = 0; j < d; ++j) {
            std::vector<double> c(k);
            // One candidate falls in each of the k equal intervals. All k are drawn before the
            // first pick, an order that must match the routine's, or the random streams part.
            for (int i = 0; i < k; ++i) c[i] = (i + RANDOM_UNIFORM(state)) / k;
            const int per = k / m[j];
            std::vector<std::vector<double>> strata(m[j]);
            for (int s = 0; s < m[j]; ++s) strata[s].assign(c.begin() + s * per, c.begin() + (s + 1) * per);
            for (int r = 0; r < k; ++r) {
                std::vector<double>& own = strata[(r / stride) % m[j]];
                // The draw is below 1, so the index stays inside the list. Each stratum starts
                // with per candidates and is asked exactly per times, so it cannot run empty.
                int index = static_cast<int>(RANDOM_UNIFORM(state) * own.size());
                points[static_cast<size_t>(done + r) * d + j] = own[index];
                // Overwriting the pick with the last entry and shrinking the list draws without
                // replacement. It also reorders the list, which affects what later indices select.
                own[index] = own.back();
                own.pop_back();
            }
            stride *= m[j];
        }
        remaining -= k;
        done += k;
    }
    return points;
}

std::vector<double> sample(int n, int d, int32_t& state) {
    // Prefilled with -1, a value outside (0, 1), so that a point left unwritten shows up in the
    // comparisons. The two work arrays have one entry per dimension and one per point.
    std::vector<double> points(static_cast<size_t>(n) * d, -1.0);
    std::vector<int32_t> strata(d);
    std::vector<double> candidates(n);
    EXPECT_EQ(QRAND_SAMPLE(n, d, points.data(), state, strata.data(), candidates.data()), 0);
    return points;
}

// Truncation numbers the k equal intervals from 0. It needs v in [0, 1), as v = 1 would give k and
// index past the counters.
int interval_of(double v, int k) { return static_cast<int>(v * k); }

TEST(MathQrandSample, NoPointsDrawsNothing) {
    int32_t state = 12345;
    double dummy = 0.0;
    int32_t strata = 0;
    // With no points, single variables are enough as buffers, and the state must not advance.
    EXPECT_EQ(QRAND_SAMPLE(0, 3, &dummy, state, &strata, &dummy), 0);
    EXPECT_EQ(state, 12345);
}

TEST(MathQrandSample, SevenPointsInTwoDimensions) {
    int32_t state = 987654;
    int32_t reference_state = state;
    std::vector<double> points = sample(7, 2, state);
    std::vector<double> expected = reference_sample(7, 2, reference_state);
    ASSERT_EQ(points.size(), expected.size());
    // Exact equality is intended: both sides do the same arithmetic on the same random stream.
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], expected[i]) << "element " << i;
    EXPECT_EQ(state, reference_state);
    // Batch 1 is a 3 x 2 design of 6 points (2 x 6 candidates and 2 x 6 picks),
    // batch 2 the last point (2 x 2 draws): 28 draws in all.
    int32_t counted = 987654;
    for (int i = 0; i < 28; ++i) RANDOM_UNIFORM(counted);
    EXPECT_EQ(state, counted);
    // First batch: each dimension hits each sixth of (0, 1) once; point r lies
    // in stratum r mod 3 of dimension 1 and (r div 3) mod 2 of dimension 2.
    std::vector<int> seen0(6, 0), seen1(6, 0);
    // Stops at 6 because the seventh point comes from the second batch and follows no stratum of
    // the first. Point 4, for example, lies in stratum 1 of both dimensions.
    for (int r = 0; r < 6; ++r) {
        const double x = points[2 * r], y = points[2 * r + 1];
        ++seen0[interval_of(x, 6)];
        ++seen1[interval_of(y, 6)];
        EXPECT_EQ(interval_of(x, 3), r % 3) << "point " << r;
        EXPECT_EQ(interval_of(y, 2), (r / 3) % 2) << "point " << r;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen0[i], 1);
        EXPECT_EQ(seen1[i], 1);
    }
    for (double v : points) {
        EXPECT_GT(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

// All ten points fit one 5 x 2 batch, so each tenth of either axis is hit exactly once.
TEST(MathQrandSample, TenPointsUseFiveByTwoStrata) {
    int32_t state = 4242;
    std::vector<double> points = sample(10, 2, state);
    std::vector<int> seen0(10, 0), seen1(10, 0);
    for (int r = 0; r < 10; ++r) {
        const double x = points[2 * r], y = points[2 * r + 1];
        ++seen0[interval_of(x, 10)];
        ++seen1[interval_of(y, 10)];
        EXPECT_EQ(interval_of(x, 5), r % 5) << "point " << r;
        EXPECT_EQ(interval_of(y, 2), (r / 5) % 2) << "point " << r;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(seen0[i], 1);
        EXPECT_EQ(seen1[i], 1);
    }
    // One batch: 2 dimensions x (10 candidates + 10 picks).
    int32_t counted = 4242;
    for (int i = 0; i < 40; ++i) RANDOM_UNIFORM(counted);
    EXPECT_EQ(state, counted);
}

// With one dimension all the points form a single batch with one stratum each.
TEST(MathQrandSample, OneDimensionHitsEveryInterval) {
    int32_t state = 77;
    std::vector<double> points = sample(9, 1, state);
    std::vector<int> seen(9, 0);
    for (double v : points) ++seen[interval_of(v, 9)];
    for (int i = 0; i < 9; ++i) EXPECT_EQ(seen[i], 1);
}

TEST(MathQrandSample, LargerDesignsMatchTheReference) {
    // The shapes mix single and repeated batches: 24 points in 4 dimensions fill one 3 x 2 x 2 x 2
    // design, while 31 in 5 dimensions split into 24, 6 and 1.
    const int shapes[][2] = {{1, 1}, {1, 4}, {5, 3}, {13, 3}, {24, 4}, {50, 2}, {31, 5}};
    for (const auto& shape : shapes) {
        int32_t state = 31337, reference_state = 31337;
        std::vector<double> points = sample(shape[0], shape[1], state);
        std::vector<double> expected = reference_sample(shape[0], shape[1], reference_state);
        EXPECT_EQ(points, expected) << shape[0] << " x " << shape[1];
        EXPECT_EQ(state, reference_state);
    }
}

TEST(MathLogText, WritesTextAsItStands) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A UNIT carries the FILE pointer in converted form, and the value 0 stands for no stream, for
    // which the text is discarded.
    UNIT stream = reinterpret_cast<UNIT>(file);
    WRITE_LOG_TEXT(stream, "Iter  1  obj 3.5\n");
    WRITE_LOG_TEXT(stream, "no line end");
    const UNIT none = 0;
    WRITE_LOG_TEXT(none, "dropped");
    // C requires a repositioning call between writing and reading the same stream.
    std::rewind(file);
    char buffer[64] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    // The two texts run on unchanged: no line end is added and the dropped text is absent.
    EXPECT_EQ(std::string(buffer, got), "Iter  1  obj 3.5\nno line end");
    std::fclose(file);
}

}  // namespace
