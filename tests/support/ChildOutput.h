#pragma once

// A part of a test run in a child process of its own, for what must not reach the test's own
// process (fontconfig set up afresh, a user id dropped), and what the child wrote.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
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

// What `ask` says of `path`, asked in a child process by a user that the file's mode binds:
// root reads a file of mode 000 all the same, so a child of root's drops to nobody (65534)
// first. `path` lies two folders down in a test folder that user must be able to enter.
template <typename Ask>
std::string askedUnprivileged(const std::string& path, Ask&& ask)
{
    return runInChild([&] {
               std::string said;
               if (::geteuid() == 0
                   && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
                       || ::setresuid(65534, 65534, 65534) != 0)) {
                   said = "could not drop to uid 65534";
               } else if (::access(std::filesystem::path(path).parent_path().parent_path().c_str(), X_OK) != 0) {
                   said = "the test folder is out of the unprivileged user's reach";
               } else {
                   said = ask(path);
               }
               [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, said.data(), said.size());
               ::_exit(0);
           })
        .written;
}

} // namespace testing_support
