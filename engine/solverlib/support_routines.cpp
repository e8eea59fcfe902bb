#include "engine/solverlib/support_routines.h"

#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1

// (a * s) mod (2^31 - 1) for 0 <= s < 2^31 - 1, by Schrage's factoring
// modulus = a * q + r: a * (s mod q) - r * (s div q) never leaves 32 bits,
// and it equals a * s - (s div q) * modulus exactly.
int32_t mod_multiply(int32_t s, int32_t a, int32_t q, int32_t r) {
    int32_t t = a * (s % q) - r * (s / q);
    if (t < 0) t += kModulus;
    return t;
}

}  // namespace

double RANDOM_UNIFORM(int32_t& state) {
    int32_t s = state;
    s = mod_multiply(s, 21309, 100778, 5245);  // 2147483647 = 21309 * 100778 + 5245
    s = mod_multiply(s, 34865, 61594, 8837);   // 2147483647 = 34865 * 61594 + 8837
    state = s;
    return static_cast<double>(s) * (1.0 / 2147483647.0);
}

int32_t QRAND_SAMPLE(int32_t n, int32_t d, double* points, int32_t& state, int32_t* strata,
                     double* candidates) {
    if (n <= 0 || d <= 0) return 0;
    int32_t remaining = n;
    int32_t done = 0;
    for (int32_t batch = 0; batch < n && remaining > 0; ++batch) {
        // Strata counts: grow the grid one dimension at a time while the
        // batch (the product of the counts) still fits the points left.
        int32_t* m = strata;
        for (int32_t j = 0; j < d; ++j) m[j] = 1;
        int32_t k = 1;
        if (d == 1) {
            m[0] = remaining;
            k = remaining;
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (int32_t j = 0; j < d; ++j) {
                int64_t grown = static_cast<int64_t>(k / m[j]) * (m[j] + 1);
                if (grown <= remaining) {
                    k = static_cast<int32_t>(grown);
                    ++m[j];
                    changed = true;
                }
            }
        }
        // A 3 x 3 ... grid may fill the batch better as 5 x 2 ....
        if (d >= 2 && m[1] >= 3) {
            int64_t grown = static_cast<int64_t>(k / (m[0] * m[1])) * (m[0] + 2) * (m[1] - 1);
            if (grown <= remaining && grown > k) {
                m[0] += 2;
                m[1] -= 1;
                k = static_cast<int32_t>(grown);
            }
        }
        int32_t stride = 1;
        for (int32_t j = 0; j < d; ++j) {
            const int32_t strata_j = m[j];
            const int32_t per_stratum = k / strata_j;
            for (int32_t i = 0; i < k; ++i) {
                candidates[i] = (i + RANDOM_UNIFORM(state)) / k;
            }
            for (int32_t r = 0; r < k; ++r) {
                // Point r lies in stratum s of this dimension; the points of
                // one stratum come every stride points in runs of stride, so
                // `used` of its candidates have already been given out.
                const int32_t cycle = stride * strata_j;
                const int32_t s = (r / stride) % strata_j;
                const int32_t used = (r / cycle) * stride + r % stride;
                const int32_t left = per_stratum - used;
                int32_t index = static_cast<int32_t>(RANDOM_UNIFORM(state) * left);
                if (index >= left) index = left - 1;
                double* own = candidates + static_cast<int64_t>(s) * per_stratum;
                points[static_cast<int64_t>(done + r) * d + j] = own[index];
                own[index] = own[left - 1];
            }
            stride *= strata_j;
        }
        remaining -= k;
        done += k;
    }
    return 0;
}

void WRITE_LOG_TEXT(const UNIT& stream, const char* text) {
    if (stream == 0 || text == nullptr) return;
    FILE_WRITE_TEXT(text, stream);
}
