// SPDX-License-Identifier: MIT
// Writes core/koyomitable.inc: the instants of the new moons and of the
// sun's apparent longitude reaching each multiple of 15 degrees, 1871-2102,
// in UTC seconds since 1970. Run once by hand; the output is checked in, so
// the program's build needs neither this file nor libnova.
//
//   c++ -O2 -std=c++20 core/gen/koyomigen.cpp -lnova -o koyomigen
//   ./koyomigen core/koyomitable.inc [near.txt]
//
// Built with -DKOYOMI_VERIFY and the project's root on the include path,
// "koyomigen --verify STEP" checks every STEP-th instant of the checked-in
// table instead (a test does, where libnova is installed).
//
// Theories: libnova's ELP 2000-82B (all terms) for the Moon and VSOP87 for
// the Earth, both on the J2000 ecliptic; carried to the ecliptic and equinox
// of date with the IAU 2006 precession, plus nutation (IAU 1980), the Sun's
// annual aberration and the Moon's light time. TT becomes UT with the
// Espenak-Meeus polynomials for Delta T. The optional second file lists
// every instant in TT with a tenth of a second, for koyomicheck.py.

#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kArcsec = kDeg / 3600.0;
constexpr double kJ2000 = 2451545.0;
constexpr double kUnixEpochJd = 2440587.5;
constexpr double kLightKmPerDay = 299792.458 * 86400.0;
constexpr double kAuKm = 149597870.7;

double norm360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// -180..180
double wrap180(double a)
{
    a = norm360(a);
    return a > 180.0 ? a - 360.0 : a;
}

// Ecliptic longitude (degrees) on the mean ecliptic and equinox of date from
// J2000 ecliptic coordinates (radians), IAU 2006 (Capitaine et al. 2003).
double precessLongitude(double jde, double lon0, double lat0)
{
    const double t = (jde - kJ2000) / 36525.0;
    const double pA = (5028.796195 + (1.1054348 + (0.00007964 + (-0.000023857 - 0.0000000383 * t) * t) * t) * t) * t * kArcsec;
    const double piA = (46.998973 + (-0.0334926 + (-0.00012559 + (0.000000113 - 0.0000000022 * t) * t) * t) * t) * t * kArcsec;
    const double bigPi = (629546.7936 + (-867.95758 + (0.157992 + (-0.0005371 + (-0.00004797 + 0.000000072 * t) * t) * t) * t) * t) * kArcsec;
    const double a = std::cos(piA) * std::cos(lat0) * std::sin(bigPi - lon0) - std::sin(piA) * std::sin(lat0);
    const double b = std::cos(lat0) * std::cos(bigPi - lon0);
    return norm360((pA + bigPi - std::atan2(a, b)) / kDeg);
}

double nutationLongitude(double jde)
{
    ln_nutation n;
    ln_get_nutation(jde, &n);
    return n.longitude; // degrees
}

// Apparent geocentric longitude of the Sun, degrees.
double sunLongitude(double jde)
{
    ln_helio_posn e;
    ln_get_earth_helio_coords(jde, &e);
    const double lon = norm360(e.L + 180.0);
    const double lat = -e.B;
    const double aberration = -20.4898 / e.R / 3600.0; // degrees: the annual aberration of the Sun at R au
    return norm360(precessLongitude(jde, lon * kDeg, lat * kDeg) + nutationLongitude(jde) + aberration);
}

// Apparent geocentric longitude of the Moon, degrees: where it was one light
// time ago (the Earth's own aberration cancels for a body moving with it).
double moonLongitude(double jde)
{
    ln_rect_posn r;
    ln_get_lunar_geo_posn(jde, &r, 0.0);
    const double dist = std::sqrt(r.X * r.X + r.Y * r.Y + r.Z * r.Z);
    const double t = jde - dist / kLightKmPerDay;
    ln_get_lunar_geo_posn(t, &r, 0.0);
    const double lon = std::atan2(r.Y, r.X);
    const double lat = std::atan2(r.Z, std::hypot(r.X, r.Y));
    return norm360(precessLongitude(t, lon, lat) + nutationLongitude(jde));
}

// Espenak and Meeus (2006), seconds, for a decimal year.
double deltaT(double y)
{
    if (y < 1860) {
        const double t = y - 1800;
        return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * t * t * t - 0.00037436 * std::pow(t, 4)
               + 0.0000121272 * std::pow(t, 5) - 0.0000001699 * std::pow(t, 6) + 0.000000000875 * std::pow(t, 7);
    }
    if (y < 1900) {
        const double t = y - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * std::pow(t, 4)
               + std::pow(t, 5) / 233174.0;
    }
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * std::pow(t, 4);
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * std::pow(t, 4)
               + 0.00002373599 * std::pow(t, 5);
    }
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100.0;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

double decimalYear(double jd) { return 2000.0 + (jd - kJ2000) / 365.2425; }

// Unix seconds (UTC, with UT1 for UTC) of a TT instant.
double unixSeconds(double jde)
{
    double jd = jde;
    for (int i = 0; i < 3; ++i)
        jd = jde - deltaT(decimalYear(jd)) / 86400.0;
    return (jd - kUnixEpochJd) * 86400.0;
}

// The root of f near guess, f rising by about rate degrees a day.
template <typename F>
double solve(F f, double guess, double rate)
{
    double t = guess;
    for (int i = 0; i < 50; ++i) {
        const double h = 1e-4;
        const double v = f(t);
        const double d = (f(t + h) - f(t - h)) / (2 * h);
        const double step = v / (std::abs(d) > rate * 0.1 ? d : rate);
        t -= step;
        if (std::abs(step) < 1e-9) // well under a millisecond
            break;
    }
    return t;
}

} // namespace

#ifdef KOYOMI_VERIFY
#include "core/koyomitable.inc"

// Recomputes every step-th instant of the checked-in table from its own
// value and reports those more than a second away: the table is what this
// generator makes, not an edited or stale copy.
int verify(long step)
{
    int bad = 0;
    double worst = 0;
    auto check = [&](const char *what, long i, long long stored, double got) {
        const double diff = got - static_cast<double>(stored);
        worst = std::max(worst, std::abs(diff));
        if (std::abs(diff) > 1.0) {
            std::fprintf(stderr, "%s %ld: table %lld, computed %.1f\n", what, i, stored, got);
            ++bad;
        }
    };
    auto jdeOf = [](long long unix) {
        const double jd = static_cast<double>(unix) / 86400.0 + kUnixEpochJd;
        return jd + deltaT(decimalYear(jd)) / 86400.0;
    };
    const long moons = static_cast<long>(sizeof kNewMoons / sizeof kNewMoons[0]);
    const long terms = static_cast<long>(sizeof kSolarTerms / sizeof kSolarTerms[0]);
    for (long i = 0; i < moons; i += step) {
        const double t = solve([](double jd) { return wrap180(moonLongitude(jd) - sunLongitude(jd)); },
                               jdeOf(kNewMoons[i]), 12.19);
        check("new moon", i, kNewMoons[i], unixSeconds(t));
    }
    for (long i = 0; i < terms; i += step) {
        const double target = 15.0 * ((kFirstTermIndex + i) % 24);
        const double t = solve([target](double jd) { return wrap180(sunLongitude(jd) - target); },
                               jdeOf(kSolarTerms[i]), 0.9856);
        check("solar term", i, kSolarTerms[i], unixSeconds(t));
    }
    std::printf("%ld new moons and %ld solar terms checked, largest difference %.2f s, %d off\n",
                (moons + step - 1) / step, (terms + step - 1) / step, worst, bad);
    return bad == 0 ? 0 : 1;
}
#endif

int main(int argc, char **argv)
{
#ifdef KOYOMI_VERIFY
    if (argc == 3 && std::string_view(argv[1]) == "--verify")
        return verify(std::max(1L, std::atol(argv[2])));
#endif
    if (argc < 2) {
        std::fprintf(stderr, "usage: koyomigen OUTPUT [TT-LIST]\n");
        return 2;
    }
    const double from = 2404794.5; // 1871-10-01
    const double to = 2489070.5;   // 2102-07-01

    std::vector<double> moons;
    for (long k = std::lround((from - 2451550.09766) / 29.530588861) - 1;; ++k) {
        const double mean = 2451550.09766 + 29.530588861 * k;
        if (mean > to + 30)
            break;
        const double t = solve([](double jd) { return wrap180(moonLongitude(jd) - sunLongitude(jd)); }, mean, 12.19);
        if (t >= from && t < to)
            moons.push_back(t);
    }
    std::vector<double> terms; // every 15 degrees from the first after 'from'
    const double lon0 = sunLongitude(from);
    int first = static_cast<int>(std::floor(lon0 / 15.0)) + 1;
    double guess = from + (first * 15.0 - lon0) / 0.9856;
    for (int i = first;; ++i) {
        const double target = norm360(i * 15.0);
        const double t = solve([target](double jd) { return wrap180(sunLongitude(jd) - target); }, guess, 0.9856);
        if (t >= to)
            break;
        terms.push_back(t);
        guess = t + 15.0 / 0.9856;
    }
    const int firstIndex = ((first % 24) + 24) % 24;

    FILE *out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out, "// SPDX-License-Identifier: MIT\n"
                      "// Generated by core/gen/koyomigen.cpp (ELP 2000-82B, VSOP87, IAU 2006\n"
                      "// precession, IAU 1980 nutation, Espenak-Meeus Delta T). Do not edit.\n"
                      "// UTC seconds since 1970-01-01.\n\n");
    std::fprintf(out, "// New moons (conjunctions in apparent geocentric longitude).\n");
    std::fprintf(out, "inline constexpr long long kNewMoons[] = {\n");
    for (std::size_t i = 0; i < moons.size(); ++i)
        std::fprintf(out, "%s%lld,%s", i % 6 == 0 ? "    " : " ", std::llround(unixSeconds(moons[i])),
                     i % 6 == 5 || i + 1 == moons.size() ? "\n" : "");
    std::fprintf(out, "};\n\n");
    std::fprintf(out, "// The sun's apparent longitude reaching 15 x (kFirstTermIndex + i) degrees.\n");
    std::fprintf(out, "inline constexpr int kFirstTermIndex = %d;\n", firstIndex);
    std::fprintf(out, "inline constexpr long long kSolarTerms[] = {\n");
    for (std::size_t i = 0; i < terms.size(); ++i)
        std::fprintf(out, "%s%lld,%s", i % 6 == 0 ? "    " : " ", std::llround(unixSeconds(terms[i])),
                     i % 6 == 5 || i + 1 == terms.size() ? "\n" : "");
    std::fprintf(out, "};\n");
    std::fclose(out);

    if (argc > 2) {
        FILE *list = std::fopen(argv[2], "w");
        if (!list)
            return 1;
        for (double t : moons)
            std::fprintf(list, "M %.8f %.2f\n", t, unixSeconds(t));
        for (std::size_t i = 0; i < terms.size(); ++i)
            std::fprintf(list, "S%d %.8f %.2f\n", static_cast<int>((firstIndex + i) % 24), terms[i], unixSeconds(terms[i]));
        std::fclose(list);
    }
    std::fprintf(stderr, "%zu new moons, %zu solar terms\n", moons.size(), terms.size());
    return 0;
}
