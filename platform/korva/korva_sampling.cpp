// Samplers (one distribution with three parameter slots, evaluated as
// density, cumulative distribution or its inverse) and the library's built-in
// functions of KScomputeFunction.
#include <cmath>
#include <cstdint>
#include <new>

#include "korva.h"
#include "korva_distributions.h"

struct KSsampRec {
    static constexpr uint32_t kMagic = 0x4B53534Du;  // marks a live sampler
    uint32_t magic = kMagic;
    int distribution = 0;
    // Slots start as not-a-number, which every used slot refuses, so a
    // sampler evaluated before its parameters are set fails cleanly.
    double parameters[korva::DIST_PARAMETER_COUNT] = {NAN, NAN, NAN};
};

namespace {

bool live(const KSsampRec* sampler) { return sampler != nullptr && sampler->magic == KSsampRec::kMagic; }

}  // namespace

// The environment is not needed by a sampler; a null environment is accepted.
pKSsamp KSsampCreate(pKSenv env, int distribution, int* error) {
    int code = korva::distribution_type_status(distribution);
    KSsampRec* sampler = nullptr;
    if (code == KSERR_NONE) {
        sampler = new (std::nothrow) KSsampRec;
        if (sampler == nullptr) {
            code = KSERR_OUT_OF_MEMORY;
        } else {
            sampler->distribution = distribution;
        }
    }
    if (error != nullptr) *error = code;
    return sampler;
}

int KSsampDelete(pKSsamp* sampler) {
    if (sampler == nullptr) return KSERR_INVALID_ARGUMENT;
    if (!live(*sampler)) return KSERR_INVALID_HANDLE;
    (*sampler)->magic = 0;
    delete *sampler;
    *sampler = nullptr;
    return KSERR_NONE;
}

int KSsampSetDistrParam(pKSsamp sampler, int index, double value) {
    if (!live(sampler)) return KSERR_INVALID_HANDLE;
    int code = korva::distribution_check_parameter(sampler->distribution, index, value);
    if (code != KSERR_NONE) return code;
    sampler->parameters[index] = value;
    return KSERR_NONE;
}

int KSsampEvalDistr(pKSsamp sampler, int kind, double x, double* result) {
    if (!live(sampler)) return KSERR_INVALID_HANDLE;
    if (result == nullptr) return KSERR_INVALID_ARGUMENT;
    return korva::distribution_evaluate(sampler->distribution, sampler->parameters, kind, x, *result);
}

// Log mean temperature difference of two values A and B of one sign:
// (A - B) / ln(A / B), and its reciprocal; both A (1/A) when A = B. The
// logarithm is taken as log1p((A - B) / B) so that nearly equal values keep
// their precision.
int KScomputeFunction(int function_code, const double* arguments, double* result) {
    if (arguments == nullptr || result == nullptr) return KSERR_INVALID_ARGUMENT;
    if (function_code != KS_FUNC_LMTD && function_code != KS_FUNC_RLMTD) return KSERR_NOT_AVAILABLE;
    const double a = arguments[0];
    const double b = arguments[1];
    if (!std::isfinite(a) || !std::isfinite(b) || !((a > 0 && b > 0) || (a < 0 && b < 0))) {
        return KSERR_INVALID_ARGUMENT;
    }
    double value;
    if (a == b) {
        value = function_code == KS_FUNC_LMTD ? a : 1.0 / a;
    } else {
        const double difference = a - b;
        const double log_ratio = std::log1p(difference / b);
        value = function_code == KS_FUNC_LMTD ? difference / log_ratio : log_ratio / difference;
    }
    if (!std::isfinite(value)) return KSERR_INVALID_ARGUMENT;
    *result = value;
    return KSERR_NONE;
}
