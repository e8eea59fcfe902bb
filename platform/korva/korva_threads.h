// Work split over the threads the library's thread parameter allows.
#pragma once

#include <cblas.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korva {

// The solvers that keep process-wide state run one at a time in the
// process, whichever model or environment asks: the sparse linear solver
// under Ipopt and Bonmin (its Fortran modules' globals, its load
// initialisation) and CBC's full strategy (its options are globals). Each
// run of them holds this lock for as long as its solver objects live;
// recursive, since a search that holds it calls local solves that take it
// again. Only the calling thread takes it: the library's own parallel parts
// (LP and plain branch-and-bound searches of independent blocks) never do.
inline std::recursive_mutex& solvers_without_reentry() {
    static std::recursive_mutex lock;
    return lock;
}

// Dense algebra (OpenBLAS) on one thread while an object of this class lives
// (any number of them at once). CLP factorizes small bases as dense matrices
// through LAPACK, and OpenBLAS spreads each of those small solves over one
// thread per core. That rounds otherwise than one thread does, so CBC's
// search would depend on the machine it runs on (enigma: 49,658 nodes on one
// core, 5,701 on more), and waking the threads at every re-solve costs a
// tenth to a quarter of a search's time. Semidefinite models too: OpenBLAS's
// threads wait for work by spinning, which on a busy machine took two thirds
// of a 60 x 60 model's time.
class DenseAlgebraOnOneThread {
public:
    DenseAlgebraOnOneThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (holders_++ == 0) {
            saved_threads_ = openblas_get_num_threads();
            openblas_set_num_threads(1);
        }
    }
    ~DenseAlgebraOnOneThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--holders_ == 0) openblas_set_num_threads(saved_threads_);
    }
    DenseAlgebraOnOneThread(const DenseAlgebraOnOneThread&) = delete;
    DenseAlgebraOnOneThread& operator=(const DenseAlgebraOnOneThread&) = delete;

private:
    static inline std::mutex mutex_;
    static inline int holders_ = 0;
    static inline int saved_threads_ = 1;
};


// The parameter that caps the threads the library may use.
constexpr int kParamThreads = 1048;

// Runs work(t) for t = 0 .. threads-1, t = 0 on the calling thread, and
// returns when all are done. An exception thrown by any of them is thrown
// again here (the first by t), so callers guard one thread as they guard many.
template <class Work>
void run_on_threads(int threads, Work&& work) {
    threads = std::max(threads, 1);
    if (threads == 1) {
        work(0);
        return;
    }
    std::vector<std::exception_ptr> failed(threads);
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&work, &failed, t] {
            try {
                work(t);
            } catch (...) {
                failed[t] = std::current_exception();
            }
        });
    try {
        work(0);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (auto& th : pool) th.join();
    for (const auto& e : failed)
        if (e) std::rethrow_exception(e);
}

// Splits items 0..n-1 into `parts` contiguous runs of about equal weight;
// prefix[i] is the weight of items 0..i-1 (n + 1 entries, ascending).
// Returns the parts + 1 run bounds: run t is items [bounds[t], bounds[t+1]).
inline std::vector<int> split_by_weight(const std::vector<long long>& prefix, int parts) {
    const int n = static_cast<int>(prefix.size()) - 1;
    std::vector<int> bounds(parts + 1, n);
    bounds[0] = 0;
    for (int t = 1; t < parts; ++t) {
        const long long target = prefix[n] / parts * t + prefix[n] % parts * t / parts;
        bounds[t] = static_cast<int>(std::lower_bound(prefix.begin(), prefix.end(), target) - prefix.begin());
        bounds[t] = std::clamp(bounds[t], bounds[t - 1], n);
    }
    return bounds;
}

}  // namespace korva
