// Checking file operations: the error text an action ends with, and running
// an action in a child process (as another user, or where it might hang).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#ifndef _WIN32  // users and child processes: the POSIX way
#include <sys/wait.h>
#include <unistd.h>
#define TAMBRIS_POSIX_TESTS 1
#endif

#include "Life.h"

namespace testing_fields {

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const life::FileError& error) {
        return error.what();
    }
    return "no error";
}

inline bool OnlyFileIn(const std::filesystem::path& folder, const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename() == name ? 1 : 100;
    return count == 1;
}

#ifdef TAMBRIS_POSIX_TESTS
// Runs `body` in a child process (as an unprivileged user when we are root and
// `unprivileged` is set, so that permissions apply) and returns its exit
// status; a child still busy after 20 seconds is ended and counts as 99, so
// that a hang fails the test instead of stopping it.
inline int InChild(const std::function<int()>& body, bool unprivileged) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// 0 when `action` ends with the error `text`, 1 otherwise.
inline int FailsWith(const std::function<void()>& action, const std::string& text) {
    return ErrorOf(action) == text ? 0 : 1;
}
#endif

}  // namespace testing_fields
