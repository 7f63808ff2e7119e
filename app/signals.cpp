// SPDX-License-Identifier: MIT
#include "app/signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ondrel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// How long a signal may wait for a loop that does not come to read it (the
// GUI thread held by something outside the program) before it acts as if
// it had no handler.
constexpr unsigned kGraceSeconds = 5;

// The pipe's ends, for the handler, which may reach nothing else.
int g_pipe[2] = {-1, -1};
// The signal written to the pipe and not yet read by the loop, or 0.
volatile sig_atomic_t g_pending = 0;

void defaultAction(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);
}

void handleSignal(int sig)
{
    const int saved = errno;
    if (g_pending != 0) {
        defaultAction(sig); // asked again while the loop has not come: now
        errno = saved;
        return;
    }
    g_pending = sig;
    ::alarm(kGraceSeconds);
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void handleGraceOver(int)
{
    if (g_pending != 0)
        defaultAction(g_pending);
}

void setHandler(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    sa.sa_handler = handler == SIG_DFL ? SIG_DFL : handleGraceOver;
    ::sigaction(SIGALRM, &sa, nullptr);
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
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    // The loop is here: the close it starts is bounded by itself.
    ::alarm(0);
    g_pending = 0;
    setHandler(SIG_DFL); // a second signal is not asked twice
    if (m_onSignal)
        m_onSignal(last);
}

} // namespace ondrel
