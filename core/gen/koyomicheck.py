#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks the instants of koyomigen's list against a second, independent
computation: PyEphem (libastro's own lunar theory and VSOP87 series), both in
TT, so that the two theories are compared without the Delta T model.

    /usr/bin/python3 core/gen/koyomicheck.py TT-LIST

Prints the largest difference for the new moons and for the solar terms, and
the new moons of 1873-2100 nearest to midnight in Japan (UTC+9) with their margins."""
import math
import sys

import ephem
from ephem import _libastro

DUBLIN_JD = 2415020.0
TWO_PI = 2 * math.pi
RANGE = (-3060979200 - 9 * 3600, 4133980800 - 9 * 3600)  # 1873-01-01 to 2100-12-31 in Japan


def wrap(a):
    return (a + math.pi) % TWO_PI - math.pi


def apparent_lon(body, d):
    body.compute(d)
    return _libastro.eq_ecl(d, body.g_ra, body.g_dec)[0]


def root(f, d, rate):
    for _ in range(30):
        v = f(d)
        step = v / rate
        d -= step
        if abs(step) < 1e-9:
            break
    return d


def main():
    sun, moon = ephem.Sun(), ephem.Moon()
    worst = {"M": (0, None), "S": (0, None)}
    near = []
    for line in open(sys.argv[1]):
        kind, tt, unix = line.split()
        tt, unix = float(tt), float(unix)
        ut_guess = ephem.Date(tt - DUBLIN_JD - ephem.delta_t(tt - DUBLIN_JD) / 86400)
        if kind == "M":
            f = lambda d: wrap(apparent_lon(moon, d) - apparent_lon(sun, d))
            rate = TWO_PI / 29.53 * 1.08
        else:
            target = math.radians(15 * int(kind[1:]))
            f = lambda d: wrap(apparent_lon(sun, d) - target)
            rate = TWO_PI / 365.2422
        d = root(f, float(ut_guess), rate)
        other_tt = d + DUBLIN_JD + ephem.delta_t(d) / 86400
        diff = (other_tt - tt) * 86400
        key = kind[0]
        if not RANGE[0] <= unix < RANGE[1]:
            continue
        if abs(diff) > abs(worst[key][0]):
            worst[key] = (diff, ephem.Date(d))
        if kind == "M":
            jst = unix + 9 * 3600
            margin = jst - round(jst / 86400) * 86400
            near.append((abs(margin), margin, unix, diff))
    print("largest difference, new moons: %+.1f s at %s UT" % worst["M"])
    print("largest difference, solar terms: %+.1f s at %s UT" % worst["S"])
    near.sort()
    for _, margin, unix, diff in near[:8]:
        d = ephem.Date(unix / 86400 + 2440587.5 - DUBLIN_JD + 9 / 24.0)
        print("new moon %s JST, %+.1f s from midnight (PyEphem differs by %+.1f s)" % (d, margin, diff))


main()
