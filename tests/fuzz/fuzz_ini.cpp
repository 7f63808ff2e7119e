// SPDX-License-Identifier: MIT
// Random profile file bytes, then a random sequence of profile writes and
// removals on a MemoryProfileStore. Before the first step and after the
// last, every key the plain reading of inioracle.h finds reads the same
// through the store (getString, getStrings, getInt). After every step:
//  - a key set reads back byte for byte (leading blanks skipped, cut to the
//    254 bytes a buffer holds; in a Unicode file, as code page 932 gives it
//    back through UTF-8); a key removed reads as the default;
//  - every line of the file other than the key's own lines is kept, in
//    order, and the file stays in its encoding;
//  - a refused write changes nothing, and only a name or value that could
//    break the file is refused.
//
// Input layout: file bytes, then optionally kOpsMarker and an op script:
// records of one op byte, then the names and values it asks for, each one
// length byte and that many bytes. Without a marker a fixed script runs over
// the names the program uses.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/inifile.h"
#include "core/profilestore.h"
#include "core/sjis.h"
#include "inioracle.h"
#include "invariant.h"

#include <memory>

namespace {

using ondrel::core::MemoryProfileStore;
namespace ini = ondrel::core::ini;
namespace sjis = ondrel::core::sjis;

constexpr std::string_view kOpsMarker{"\0OPS", 4};
constexpr std::string_view kDefault = "\x7f<default>";
constexpr int32_t kIntDefault = -7777;
constexpr std::size_t kMaxProbes = 64; // keys taken from the file
constexpr std::size_t kPoolProbes = 16; // pairs of the fixed names
constexpr std::size_t kMaxOps = 32;

const char *const kSections[] = {"Position & Size Seting", "Option Seting", "Month1", "Month12",
                                 "S", "s", "", "\x83\x41"};
const char *const kKeys[] = {"WinPosX", "fontName", "1", "31", "k", "K", "\x83\x61", "IniCheckFlag"};

using ondrel::fuzz::check;

// The oracle's reading of one state of the file, made once per state: the
// lines view the decoded text, so it stays where it was made.
struct Parsed {
    explicit Parsed(std::string_view file) : d(oracle::decode(file)), lines(oracle::parse(d)) {}
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    oracle::Decoded d;
    std::vector<oracle::Line> lines;
};

struct Probe {
    std::string section, key;
};

// What a buffer of 255 bytes receives: up to the first NUL, then at most 254
// bytes, a lead byte and the byte after it kept together.
std::string bufferOf(std::string_view v);

// A name or value of the store's (code page 932) as a file of d's kind holds it.
std::string inFile(const oracle::Decoded &d, std::string_view cp932)
{
    return d.unicode ? sjis::toUtf8(cp932) : std::string(cp932);
}

// What getString gives of a value as the file holds it.
std::string readBack(const oracle::Decoded &d, std::string_view v)
{
    if (!d.unicode)
        return bufferOf(v);
    return bufferOf(sjis::fromUtf8(v.substr(0, v.find('\0'))));
}

std::string bufferOf(std::string_view v)
{
    v = v.substr(0, v.find('\0'));
    std::size_t i = 0;
    while (i < v.size()) {
        const std::size_t step = sjis::isLeadByte(static_cast<unsigned char>(v[i])) && i + 1 < v.size() ? 2 : 1;
        if (i + step > ondrel::core::kProfileBufferSize - 1)
            break;
        i += step;
    }
    return std::string(v.substr(0, i));
}

std::string_view skipBlanks(std::string_view v)
{
    while (!v.empty() && oracle::isBlank(v.front()))
        v.remove_prefix(1);
    return v;
}

int32_t intOf(std::string_view v, int32_t def)
{
    if (v.empty())
        return def;
    v = skipBlanks(v);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    uint32_t n = 0;
    while (!v.empty() && v.front() >= '0' && v.front() <= '9') {
        n = n * 10u + static_cast<uint32_t>(v.front() - '0');
        v.remove_prefix(1);
    }
    return static_cast<int32_t>(negative ? 0u - n : n);
}

// Every probe reads through the store's reads as the oracle reads it
// (parsed: the oracle's reading of the store's text).
void checkReads(MemoryProfileStore &reads, const Parsed &parsed, const std::vector<Probe> &probes)
{
    const oracle::Decoded &d = parsed.d;
    const auto &lines = parsed.lines;
    std::vector<std::string> got;
    got.reserve(probes.size());
    for (const Probe &p : probes) {
        const auto want = oracle::lookup(lines, inFile(d, p.section), inFile(d, p.key), d.charset());
        const std::string s = reads.getString(p.section, p.key, kDefault);
        check(s == (want ? readBack(d, *want) : std::string(kDefault)), "getString", s, want.value_or(""));
        if (want && want->find('\0') == std::string_view::npos)
            check(reads.getInt(p.section, p.key, kIntDefault) == intOf(*want, kIntDefault), "getInt", *want);
        if (!want)
            check(reads.getInt(p.section, p.key, kIntDefault) == kIntDefault, "getInt default", p.section, p.key);
        got.push_back(s);
    }
    // The one-pass reader agrees with the single reads, section by section.
    for (std::size_t i = 0; i < probes.size();) {
        std::vector<std::string> keys;
        std::size_t j = i;
        for (; j < probes.size() && j < i + 8 && probes[j].section == probes[i].section; ++j)
            keys.push_back(probes[j].key);
        const auto many = reads.getStrings(probes[i].section, keys, kDefault);
        check(many.size() == keys.size(), "getStrings size");
        for (std::size_t k = 0; k < keys.size(); ++k)
            check(many[k] == got[i + k], "getStrings", many[k], keys[k]);
        i = j;
    }
}

// Why a write may be refused: the names or value could not be stored as one
// line that reads back as that key.
bool mayRefuse(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    auto breaks = [](std::string_view s) {
        return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    // A last lone lead byte would take the ']' or '=' after it as its trail byte.
    auto endsInLead = [](std::string_view s) {
        return oracle::lastCloseBracket(std::string(s) + "]") != s.size();
    };
    section = oracle::trim(section);
    key = oracle::trim(key);
    if (breaks(section) || breaks(key) || (value && breaks(*value)))
        return true;
    if (section.empty() || oracle::lastCloseBracket(section) != std::string_view::npos || endsInLead(section))
        return true;
    return key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' || endsInLead(key);
}

// parsed: the oracle's reading of the store's text, which the op moves on to
// the text after it.
void applyOp(MemoryProfileStore &store, std::unique_ptr<Parsed> &parsed, std::vector<Probe> &probes,
             const std::string &section, const std::string &key, std::optional<std::string> value)
{
    const std::string before = store.text();
    std::unique_ptr<Parsed> was = std::move(parsed);
    const oracle::Decoded &d = was->d;
    const auto cs = d.charset();
    const auto &beforeLines = was->lines;
    const std::string fileSection = inFile(d, section), fileKey = inFile(d, key);
    const bool hadSection = oracle::firstSection(beforeLines, fileSection, cs) >= 0;
    std::optional<std::string_view> v;
    if (value)
        v = *value;

    const bool ok = store.write(section, key, v);
    parsed = std::make_unique<Parsed>(store.text()); // was stays for the checks below
    if (!ok) {
        check(store.text() == before, "a refused write changes nothing", before, store.text());
        check(mayRefuse(section, key, v), "refused a storable write", section, key);
        return;
    }
    check(!mayRefuse(section, key, v), "accepted a write that breaks the file", section, key);

    check(oracle::mark(store.text()) == oracle::mark(before), "the file keeps its encoding", before,
          store.text());
    const auto &afterLines = parsed->lines;
    const bool newHeader = !hadSection && value.has_value();
    check(oracle::keptLines(beforeLines, fileSection, fileKey, false, cs)
              == oracle::keptLines(afterLines, fileSection, fileKey, newHeader, cs),
          "other lines kept", before, store.text());

    if (value) {
        const std::string stored = inFile(d, *value);
        const auto got = oracle::lookup(afterLines, fileSection, fileKey, cs);
        check(got.has_value(), "a key set is there", section, key);
        check(*got == skipBlanks(stored), "a key set reads back byte for byte", *got, stored);
        check(store.getString(section, key, kDefault) == readBack(d, skipBlanks(stored)), "getString after set",
              store.getString(section, key, kDefault), *value);
        if (!hadSection)
            check(oracle::firstSection(afterLines, fileSection, cs) >= 0, "the new section is there", section);
        probes.push_back({section, key});
    } else {
        check(!oracle::lookup(afterLines, fileSection, fileKey, cs), "a key removed is gone", section, key);
        check(store.getString(section, key, kDefault) == kDefault, "a key removed reads as the default");
        const int first = oracle::firstSection(afterLines, fileSection, cs);
        for (std::size_t i = 0; i < afterLines.size(); ++i)
            check(!oracle::isTarget(afterLines, first, i, fileKey, cs), "no hidden duplicate is left", section, key);
        if (!oracle::lookup(beforeLines, fileSection, fileKey, cs))
            check(store.text() == before, "removing a missing key changes nothing", before, store.text());
    }
}

class Script {
public:
    explicit Script(std::string_view bytes) : m_bytes(bytes) {}
    bool done() const { return m_bytes.empty(); }
    uint8_t byte()
    {
        if (m_bytes.empty())
            return 0;
        const auto b = static_cast<uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return b;
    }
    std::string text()
    {
        const std::size_t n = std::min<std::size_t>(byte(), m_bytes.size());
        std::string out(m_bytes.substr(0, n));
        m_bytes.remove_prefix(n);
        return out;
    }

private:
    std::string_view m_bytes;
};

// A name of the file as the store's code page 932 gives it, when it goes
// there and back unchanged.
std::optional<std::string> storeName(const oracle::Decoded &d, std::string_view name)
{
    if (!d.unicode)
        return std::string(name);
    bool ok = true;
    std::string cp932 = sjis::fromUtf8(name, &ok);
    if (!ok || sjis::toUtf8(cp932) != name)
        return std::nullopt;
    return cp932;
}

std::vector<Probe> probesOf(const Parsed &parsed)
{
    std::vector<Probe> out;
    const oracle::Decoded &d = parsed.d;
    const auto &lines = parsed.lines;
    for (const auto &l : lines) {
        if (out.size() >= kMaxProbes)
            break;
        if (l.kind != oracle::Kind::Key || l.section < 0)
            continue;
        const auto section = storeName(d, lines[static_cast<std::size_t>(l.section)].name);
        const auto key = storeName(d, l.name);
        if (section && key)
            out.push_back({*section, *key});
    }
    for (std::size_t i = 0; i < kPoolProbes; ++i)
        out.push_back({kSections[i % 8], kKeys[(i * 5 + i / 8) % 8]});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t marker = input.rfind(kOpsMarker);
    const std::string_view file = input.substr(0, marker);

    MemoryProfileStore store{std::string(file)};
    auto parsed = std::make_unique<Parsed>(file);
    std::vector<Probe> probes = probesOf(*parsed);
    checkReads(store, *parsed, probes);

    if (marker == std::string_view::npos) {
        // The program's own writes over whatever the file holds, then removals.
        for (int n = 0; n < 8; ++n)
            applyOp(store, parsed, probes, kSections[n], kKeys[(n * 3) % 8], std::to_string(n) + " \x83\x41 value");
        for (int n = 0; n < 8; n += 3)
            applyOp(store, parsed, probes, kSections[n], kKeys[(n * 3) % 8], std::nullopt);
        checkReads(store, *parsed, probes);
        return 0;
    }

    const auto found = probes; // names the file holds, for ops to hit
    Script script(input.substr(marker + kOpsMarker.size()));
    for (std::size_t i = 0; i < kMaxOps && !script.done(); ++i) {
        const uint8_t op = script.byte();
        auto name = [&](unsigned pick, bool isSection) -> std::string {
            if (pick < 5)
                return isSection ? kSections[(pick + op) % 8] : kKeys[(pick + op) % 8];
            if (pick < 7 && !found.empty()) {
                const Probe &p = found[script.byte() % found.size()];
                return isSection ? p.section : p.key;
            }
            return script.text();
        };
        const std::string section = name((op >> 1) & 7, true);
        const std::string key = name((op >> 4) & 7, false);
        std::optional<std::string> value;
        if (!(op & 1))
            value = (op & 0x80) ? script.text() : std::to_string(i) + "=" + key;
        applyOp(store, parsed, probes, section, key, value);
    }
    checkReads(store, *parsed, probes);
    return 0;
}
