// SPDX-License-Identifier: MIT
#include "app/signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ondrel {

namespace {

// Passes a signal from its handler to m_onSignal by way of a pipe shared by the whole process. The
// constructor makes the pipe and its notifier before it installs the handlers, so a signal always
// finds somewhere to write. The destructor resets the handlers but leaves the pipe open for a
// later instance.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends, for the handler, which may reach nothing else.
int g_pipe[2] = {-1, -1};

void handleSignal(int sig)
{
    // write() can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    // O_NONBLOCK lets readPipe() stop at an empty pipe and keeps the handler from blocking on a
    // full one.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    setHandler(&handleSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (m_notifier)
        setHandler(SIG_DFL);
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    int last = 0;
    // Several waiting signals become one call, with the last number.
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    setHandler(SIG_DFL); // a second signal is not asked twice
    if (m_onSignal)
        m_onSignal(last);
}

} // namespace ondrel
