// A solver run in a child process ends with its parent, however the parent ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/korva/korva_child_process.h"

namespace {

// Whether a process exists (a zombie counts as ended).
bool running(pid_t pid) {
    char path[64], state = '?';
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    const int got = fscanf(f, "%*d (%*[^)]) %c", &state);
    fclose(f);
    return got == 1 && state != 'Z' && state != 'X';
}

// Waits (10 ms steps, at most 60 s: the bound is for a hung test, not a
// timing the test relies on) until the predicate holds.
template <class Predicate>
bool eventually(Predicate holds) {
    for (int i = 0; i < 6000; ++i) {
        if (holds()) return true;
        usleep(10000);
    }
    return holds();
}

class SolverChild : public ::testing::TestWithParam<int> {};

TEST_P(SolverChild, EndsWhenItsParentIsKilled) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A parent that starts a solver child that would run for ever and tells
    // the test its id; then the test kills the parent.
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(fds[0]);
        const pid_t child = korva::fork_solver_child();
        if (child == 0) {
            for (;;) pause();
        }
        const bool told = child > 0 && write(fds[1], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
        for (;;) {
            if (!told) _exit(1);
            pause();
        }
    }
    close(fds[1]);
    pid_t child = 0;
    const ssize_t got = read(fds[0], &child, sizeof child);
    close(fds[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof child));
    ASSERT_TRUE(running(child));
    ASSERT_EQ(kill(parent, GetParam()), 0);
    int status = 0;
    while (waitpid(parent, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(eventually([&] { return !running(child); })) << "the solver child outlived its parent";
    if (running(child)) kill(child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, SolverChild, ::testing::Values(SIGTERM, SIGKILL, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : info.param == SIGKILL ? "Kill" : "Hangup");
                         });

}  // namespace
