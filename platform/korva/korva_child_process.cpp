// Solvers run in a child process: its start, what it hands back through a
// pipe, and the wait for it.
#include "korva_child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "korva_internal.h"

namespace korva {

// A solver's child process is forked so that it dies with its caller, its result travels through a
// pipe as raw bytes, and the parent gathers them and reaps the child. write_all serves the writing
// end and collect_from_child the reading end, which takes end of file as the end of the result.
// The exit status then decides whether the gathered bytes count.
pid_t fork_solver_child() {
    const pid_t parent = getpid();
    const pid_t child = fork();
    // The parent may have ended before the signal was asked for.
    if (child == 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) _exit(5);
    return child;
}

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop moves on by what was taken.
    while (size > 0) {
        const ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, size -= static_cast<size_t>(w);
    }
    return true;
}

int collect_from_child(pid_t child, int fd, double seconds, const std::function<bool()>& stop_asked,
                       std::string& bytes) {
    const auto start = std::chrono::steady_clock::now();
    int rc = KSERR_NONE;
    for (;;) {
        if (stop_asked && stop_asked()) {
            rc = KSERR_INTERRUPTED;
            break;
        }
        double wait = 0.1;  // short waits, so that stop_asked is asked often
        if (seconds > 0.0) {
            const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0.0) {
                rc = KSERR_TIME_LIMIT;
                break;
            }
            wait = std::min(wait, left);
        }
        pollfd pf{fd, POLLIN, 0};
        // A timeout leads back to the stop and time tests; ceil makes a wait of 0.0004 s 1 ms, not
        // a busy 0.
        if (poll(&pf, 1, static_cast<int>(std::ceil(wait * 1000.0))) <= 0) continue;
        char buffer[65536];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    // Killed before waitpid, which would otherwise last as long as the solve.
    if (rc != KSERR_NONE) kill(child, SIGKILL);
    int child_status = 0;
    while (waitpid(child, &child_status, 0) < 0 && errno == EINTR) {
    }
    if (rc == KSERR_NONE && (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0)) rc = KSERR_NUMERIC_ERROR;
    return rc;
}

}  // namespace korva
