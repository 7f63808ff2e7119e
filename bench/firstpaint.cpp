// SPDX-License-Identifier: MIT
// Starts a program and reports how long it took until its main window first
// drew: from just before fork() to the first DamageNotify of the top-level
// window whose title is the one given. Nothing is polled for the window: the
// helper sleeps on the X connection until the server tells it of a new
// window, a map or damage (it wakes every 100 ms only to notice a program
// that died before it drew).
//
//   firstpaint [--timeout SECONDS] TITLE PROGRAM [ARGS...]
//
// Prints one line on stdout once the window has drawn:
//   pid=N window=0xID first_paint_ms=T created=C mapped=M
// where created and mapped count the program's top-level windows that were
// created and mapped up to then (the main window included); then waits for
// the program to end and exits with its status. The program's stdout goes
// to the helper's stderr, so that stdout carries the one line only.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>

namespace {

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

// A CARDINAL property's first value, 0 when there is none.
uint32_t PropertyCard32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
}

int Usage()
{
    std::fprintf(stderr, "usage: firstpaint [--timeout SECONDS] TITLE PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    double timeoutMs = 30000;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--timeout") == 0) {
        timeoutMs = std::atof(argv[arg + 1]) * 1000;
        arg += 2;
    }
    if (argc - arg < 2)
        return Usage();
    const std::string title = argv[arg];
    char **program = argv + arg + 1;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "firstpaint: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "firstpaint: the X server has no Damage extension\n");
        return 2;
    }
    Reply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!version) {
        std::fprintf(stderr, "firstpaint: Damage version query failed\n");
        return 2;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // Every client's resource ids share a base: the windows with the base of
    // the main window are the program's, the others the window manager's.
    const uint32_t idMask = setup->resource_id_mask;
    const xcb_atom_t netWmName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t netWmPid = Atom(c, "_NET_WM_PID");

    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    // Round trip: the selection is in force before the program exists.
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("firstpaint: fork");
        return 2;
    }
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(program[0], program);
        std::perror("firstpaint: exec");
        _exit(127);
    }

    // Every window made on the root from now on is watched; which of them
    // are the program's is only known once the main window is found.
    std::set<xcb_window_t> created, mapped;
    xcb_window_t found = XCB_WINDOW_NONE;
    double paintedMs = 0;
    const int fd = xcb_get_file_descriptor(c);
    while (found == XCB_WINDOW_NONE) {
        xcb_generic_event_t *raw = xcb_poll_for_event(c);
        if (!raw) {
            if (xcb_connection_has_error(c)) {
                std::fprintf(stderr, "firstpaint: lost the display\n");
                return 2;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "firstpaint: the program ended before it drew\n");
                return 2;
            }
            const double left = timeoutMs - (NowMs() - start);
            if (left <= 0) {
                std::fprintf(stderr, "firstpaint: no paint of \"%s\" within the timeout\n", title.c_str());
                kill(pid, SIGTERM);
                return 2;
            }
            // Wake at least every 100 ms to see whether the program died.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, int(left < 100 ? left : 100)) < 0 && errno != EINTR)
                return 2;
            continue;
        }
        std::unique_ptr<xcb_generic_event_t, Free> event(raw);
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(raw);
            if (e->parent != root)
                continue;
            created.insert(e->window);
            const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &events);
            xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(raw);
            if (created.count(e->window))
                mapped.insert(e->window);
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const double at = NowMs();
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(raw);
            // The first paint of a window is its first damage; later ones
            // are of no interest, so the damage object goes.
            xcb_damage_destroy(c, e->damage);
            std::string name = Property(c, e->drawable, netWmName);
            if (name.empty())
                name = Property(c, e->drawable, XCB_ATOM_WM_NAME);
            const uint32_t owner = PropertyCard32(c, e->drawable, netWmPid);
            if (name == title && (owner == 0 || owner == uint32_t(pid))) {
                found = e->drawable;
                paintedMs = at - start;
            }
            xcb_flush(c);
        }
    }

    const uint32_t base = found & ~idMask;
    auto ofProgram = [&](const std::set<xcb_window_t> &windows) {
        std::size_t n = 0;
        for (const xcb_window_t w : windows)
            n += (w & ~idMask) == base ? 1 : 0;
        return n;
    };
    std::printf("pid=%d window=0x%x first_paint_ms=%.1f created=%zu mapped=%zu\n", int(pid),
                unsigned(found), paintedMs, ofProgram(created), ofProgram(mapped));
    std::fflush(stdout);
    xcb_disconnect(c);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
