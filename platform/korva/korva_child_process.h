// Solvers run in a child process (korva_child_process.cpp).
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace korva {

// fork() for a solver run in a child process: the child is killed when the
// thread that forked it ends, also when the parent process is killed
// (SIGTERM, SIGKILL), so that no solve runs on without its caller.
pid_t fork_solver_child();

// Writes all of data to fd (a pipe from a solver run in a child process),
// retrying after signals; false when the write fails.
bool write_all(int fd, const void* data, size_t size);

// Reads what a child process writes to fd until it closes it, then closes fd
// and waits for the child. KSERR_NONE when the child ended well;
// KSERR_TIME_LIMIT past seconds (none when 0) or KSERR_INTERRUPTED when
// stop_asked (may be empty) answers true, the child then killed;
// KSERR_NUMERIC_ERROR when it failed.
int collect_from_child(pid_t child, int fd, double seconds, const std::function<bool()>& stop_asked,
                       std::string& bytes);

}  // namespace korva
