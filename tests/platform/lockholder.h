// SPDX-License-Identifier: MIT
#pragma once
// Another process that holds the profile's write lock, as a second copy of
// the program in the middle of a long write would, until it is released.

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {

class LockHolder {
public:
    // Returns once the child holds the lock (held() tells whether it got it).
    // A child that is never released lets go after maxSeconds.
    explicit LockHolder(const std::string &lockPath, unsigned maxSeconds = 60)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        const char *path = lockPath.c_str();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::alarm(maxSeconds);
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            char c = 'L';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(2);
            (void)!::read(release[0], &c, 1); // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c = 0;
        m_held = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        m_release = release[1];
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool held() const { return m_held; }

    // Lets go of the lock and waits for the child to end.
    void release()
    {
        if (m_release < 0)
            return;
        ::close(m_release);
        m_release = -1;
        int status = 0;
        if (m_pid > 0)
            ::waitpid(m_pid, &status, 0);
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

} // namespace testing
