// SPDX-License-Identifier: MIT
#include "platform/sessionbus.h"

#include "core/hex.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ondrel::platform {

namespace {

// Where nothing can listen: libdbus reports "no such file" at once.
constexpr char kNoBus[] = "unix:path=/nonexistent/ondrel-session-bus-did-not-answer";

// Undoes the %xx escapes of an address value: "%2f" has the digits 2 and 15, so 2 * 16 + 15 = 47
// gives '/'. A '%' without two hex digits after it is copied as it stands, so "50%" comes back
// unchanged.
std::string unescape(std::string_view v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size() && core::HexDigit(v[i + 1]) >= 0 && core::HexDigit(v[i + 2]) >= 0) {
            out += char(core::HexDigit(v[i + 1]) * 16 + core::HexDigit(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// The socket of one "unix:" entry, or empty when it names none we can reach.
std::string unixSocketOf(std::string_view params)
{
    // Takes one key=value pair off the front per round. The first "path" or "abstract" decides;
    // other keys and pairs without '=' are passed over, and running out of pairs gives the empty
    // string that BusSocketPaths takes as "not checked here".
    while (!params.empty()) {
        const std::size_t comma = params.find(',');
        const std::string_view kv = params.substr(0, comma);
        params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
        const std::size_t eq = kv.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = kv.substr(0, eq);
        if (key == "path")
            return unescape(kv.substr(eq + 1));
        // The '@' only marks the name as abstract; connectTo replaces it with the NUL byte the
        // kernel expects.
        if (key == "abstract")
            return "@" + unescape(kv.substr(eq + 1));
    }
    return {};
}

int elapsedMs(const timespec &since)
{
    // The monotonic clock keeps a change of the system time out of the bound. The nanosecond part
    // may be negative and still adds up: from 1.9 s to 3.1 s gives 2000 - 800 = 1200.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int((now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000);
}

// Refused lets ProbeBus try the next socket, while Stuck ends the probe as Silent.
enum class Connect { Connected, Refused, Stuck };

Connect connectTo(int fd, const std::string &path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::size_t len = path.size();
    // A path that fills sun_path would leave no room for its final NUL, so it counts as refused
    // without a connect.
    if (len == 0 || len >= sizeof addr.sun_path)
        return Connect::Refused;
    std::memcpy(addr.sun_path, path.data(), len);
    if (path[0] == '@')
        addr.sun_path[0] = '\0'; // the abstract namespace
    // In an abstract name every byte counts, so its length must be exact; a path includes its
    // final NUL, already there from the zeroed addr. "@ab" passes 3 bytes of sun_path, "/ab"
    // passes 4.
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + (path[0] == '@' ? len : len + 1));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), size) == 0)
        return Connect::Connected;
    // A full backlog: a listener that has stopped taking its connections.
    return errno == EAGAIN || errno == EINPROGRESS ? Connect::Stuck : Connect::Refused;
}

} // namespace

// For "unix:path=/a;tcp:host=h;unix:path=/b" the result is "/a" alone with *other set: what
// follows an entry that can't be checked is left out, since libdbus would try that entry first.
std::vector<std::string> BusSocketPaths(const std::string &address, bool *other)
{
    std::vector<std::string> out;
    if (other)
        *other = false;
    std::string_view rest = address;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view entry = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (entry.empty())
            continue;
        const std::size_t colon = entry.find(':');
        const std::string_view transport = entry.substr(0, colon);
        const std::string_view params = colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
        if (transport != "unix") {
            if (other)
                *other = true;
            break;
        }
        std::string socket = unixSocketOf(params);
        if (socket.empty()) {
            if (other)
                *other = true; // runtime=yes, dir=, tmpdir=: not ours to work out
            break;
        }
        out.push_back(std::move(socket));
    }
    return out;
}

// The first socket that takes the connection decides the answer; those after it are not asked. The
// clock starts before the loop, so all the sockets share one bound.
BusAnswer ProbeBus(const std::string &address, std::chrono::milliseconds bound)
{
    bool other = false;
    const std::vector<std::string> sockets = BusSocketPaths(address, &other);
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (const std::string &path : sockets) {
        // Without SOCK_NONBLOCK, connect itself could wait on a full backlog, outside the bound;
        // this way it returns EAGAIN, which connectTo reports as Stuck.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return BusAnswer::NotChecked;
        const Connect c = connectTo(fd, path);
        if (c == Connect::Refused) {
            ::close(fd);
            continue; // libdbus goes on to the next address as well
        }
        if (c == Connect::Stuck) {
            ::close(fd);
            return BusAnswer::Silent;
        }
        // The first words of the handshake; any line back shows a bus that works.
        char hello[64];
        // The protocol opens with a NUL byte. It counts in n, so the string must be built from the
        // length; read as a C string, hello would be empty.
        const int n = std::snprintf(hello, sizeof hello, "%cAUTH EXTERNAL ", '\0');
        std::string auth(hello, std::size_t(n));
        char uid[16];
        std::snprintf(uid, sizeof uid, "%u", unsigned(::getuid()));
        // EXTERNAL wants the decimal user id with each digit's character code in hex: 1000 is sent
        // as "31303030".
        for (const char *p = uid; *p; ++p) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(*p)));
            auth += hex;
        }
        auth += "\r\n";
        // MSG_NOSIGNAL turns a bus that has already hung up into an error return instead of a
        // SIGPIPE that would end the process.
        if (::send(fd, auth.data(), auth.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(auth.size())) {
            ::close(fd);
            return errno == EAGAIN ? BusAnswer::Silent : BusAnswer::Answered;
        }
        BusAnswer answer = BusAnswer::Silent;
        for (;;) {
            // Worked out anew each round, so a poll cut short by a signal resumes with the time
            // left and not with the whole bound.
            const int left = int(bound.count()) - elapsedMs(start);
            if (left <= 0)
                break;
            pollfd p = {fd, POLLIN, 0};
            const int r = ::poll(&p, 1, left);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 1)
                answer = BusAnswer::Answered; // a reply, or the bus hanging up on us: either way it is awake
            break;
        }
        ::close(fd);
        return answer;
    }
    // Reached when no socket took a connection, or none was listed. An entry of another kind may
    // still lead libdbus to a bus, so NoBus is claimed only without one.
    return other ? BusAnswer::NotChecked : BusAnswer::NoBus;
}

std::string SessionBusAddress()
{
    if (const char *a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a)
        return a;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string bus = std::string(runtime) + "/bus";
    struct stat st {};
    if (::stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    // A ',' or ';' in the directory name would be read as a separator of the address, so bytes
    // outside the allowed set become %xx: a space turns into "%20". unescape reverses this.
    std::string escaped;
    for (const char c : bus) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-_/.\\*", c)) {
            escaped += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", unsigned(static_cast<unsigned char>(c)));
            escaped += hex;
        }
    }
    return "unix:path=" + escaped;
}

// Only Silent changes the environment; NoBus and NotChecked leave it alone. Setting the variable
// also covers a bus found through XDG_RUNTIME_DIR, because SessionBusAddress looks at the variable
// first.
bool DropSilentSessionBus(std::chrono::milliseconds bound)
{
    const std::string address = SessionBusAddress();
    if (address.empty() || ProbeBus(address, bound) != BusAnswer::Silent)
        return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    return true;
}

} // namespace ondrel::platform
