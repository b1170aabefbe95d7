#pragma once

// A part of a test run in a child process of its own, for what must not reach the test's own
// process (fontconfig set up afresh, a user id dropped), and what the child wrote.

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace testing_support {

struct ChildOutput {
    std::string written;
    // As waitpid gives it.
    int status = 0;
};

// Runs `child` in a fork whose standard output is a pipe to this process; `child` ends the
// process itself (_exit or exec). What it wrote, once it has ended.
template <typename Child>
ChildOutput runInChild(Child&& child)
{
    int out[2];
    if (::pipe(out) != 0)
        return {"pipe failed", -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        child();
        ::_exit(127);
    }
    ::close(out[1]);
    ChildOutput result;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.written.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

} // namespace testing_support
