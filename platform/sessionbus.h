// SPDX-License-Identifier: MIT
#pragma once
// Whether the session bus answers, asked without trusting it to. Qt's
// accessibility bridge, its tray icon and the tray watcher connect to the
// bus on the GUI thread and wait for its answer with libdbus's 25 s
// timeout; a stuck bus (a stopped dbus-daemon, a socket that accepts and
// never answers) would hold the first window and the signals that long.
// So the start asks first, with a bound, and a bus that does not answer is
// taken away from the process before anything else can wait on it.

#include <chrono>
#include <string>
#include <vector>

namespace ondrel::platform {

enum class BusAnswer {
    Answered,   // the bus spoke (an authentication reply, whatever it said)
    NoBus,      // nothing listens at any of the addresses: libdbus fails at once too
    Silent,     // connected, and nothing came back within the bound
    NotChecked, // an address of a kind not checked here (tcp, autolaunch, ...)
};

// The socket paths a D-Bus address names, in order: "unix:path=P" gives P,
// "unix:abstract=N" gives "@N" (a name in the abstract namespace); entries
// are separated by ';' and values %-escaped. An entry of another transport
// ends the list there and sets *other (libdbus would try it in turn).
std::vector<std::string> BusSocketPaths(const std::string &address, bool *other = nullptr);

// Connects to the first socket of address that accepts and sends the start
// of the authentication; waits at most bound for any line back. Never
// blocks longer than bound in all.
BusAnswer ProbeBus(const std::string &address, std::chrono::milliseconds bound);

// The session bus's address as libdbus finds it: DBUS_SESSION_BUS_ADDRESS,
// else $XDG_RUNTIME_DIR/bus when that exists; empty when neither.
std::string SessionBusAddress();

// Before the application object: when the session bus is silent for bound,
// points DBUS_SESSION_BUS_ADDRESS at nothing, so every later connection in
// this process (and its children) fails at once instead of waiting, and
// returns true. The bus stays away for this run, even if it wakes up.
bool DropSilentSessionBus(std::chrono::milliseconds bound);

} // namespace ondrel::platform
