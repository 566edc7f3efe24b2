#pragma once
// Runs a piece of a test in a forked child process, for limits (file size,
// address space) that must not hold for the test program itself. The child
// hands back a text through a pipe. Unix only.
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childrun {

// What `body` returned in the child; "exception: <what>" when it threw,
// "killed by signal N" or "exit status N" when the child ended otherwise.
inline std::string inChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(channel[0]);
        std::string said;
        try {
            said = body();
        } catch (const std::exception& e) {
            said = std::string("exception: ") + e.what();
        }
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(channel[1], said.data() + at, said.size() - at);
            if (n <= 0)
                _exit(2);
            at += size_t(n);
        }
        _exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char chunk[512];
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, size_t(n));
    ::close(channel[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return "lost the child";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return said;
}

// Sets the soft and hard limit of `resource` for the calling process.
inline bool limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    return setrlimit(resource, &l) == 0;
}

// The address space the calling process uses now, in bytes.
inline rlim_t addressSpace()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

}  // namespace childrun
