// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM (what a session manager or `kill` sends), SIGHUP (the terminal or
// the session going away) and SIGINT (Ctrl+C) turned into a call on the
// event loop, so that they end the program through its normal close. The
// handler only writes the signal's number into a pipe; a socket notifier on
// the loop reads it. After the first, the signals take their default action
// again: a second one ends the program at once. So does the first, 5 s
// after it came, when the loop has not read it by then (something held the
// GUI thread): nothing outside the program can keep it from ending.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ondrel {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the event loop with the signal's number. One
    // instance per process: a second one takes the signals over.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers were installed (a pipe could be made).
    bool installed() const { return m_notifier != nullptr; }

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ondrel
