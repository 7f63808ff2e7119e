#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The instances of an iCalendar file on local days, expanded by an independent
implementation (python3-recurring-ical-events), one line each:
    YYYY-MM-DD<TAB>HH:MM-HH:MM<TAB>summary   or   YYYY-MM-DD<TAB>all-day<TAB>summary
usage: expand_oracle.py FILE FROM TO   (dates YYYY-MM-DD; the local zone is TZ's)"""
import datetime
import sys
import time

import icalendar
import recurring_ical_events


def local(dt):
    """A moment as local wall time; a floating time is wall time already."""
    if dt.tzinfo is None:
        return dt
    return dt.astimezone().replace(tzinfo=None)


def main():
    time.tzset()
    path, first, last = sys.argv[1], sys.argv[2], sys.argv[3]
    first = datetime.date.fromisoformat(first)
    last = datetime.date.fromisoformat(last)
    with open(path, "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    # A day of margin each side in the query: the split into local days decides.
    events = recurring_ical_events.of(cal).between(first - datetime.timedelta(days=2),
                                                   last + datetime.timedelta(days=3))
    lines = []
    for e in events:
        if str(e.get("STATUS", "")).upper() == "CANCELLED":
            continue
        summary = str(e.get("SUMMARY", ""))
        start = e["DTSTART"].dt
        end = e["DTEND"].dt if "DTEND" in e else None
        if not isinstance(start, datetime.datetime):
            # A date without an end is that one day (RFC 5545, 3.6.1).
            if end is None or end <= start:
                end = start + datetime.timedelta(days=1)
            day = start
            while day < end:
                if first <= day <= last:
                    lines.append(f"{day.isoformat()}\tall-day\t{summary}")
                day += datetime.timedelta(days=1)
            continue
        s = local(start)
        t = local(end) if end is not None else s
        day = s.date()
        while True:
            midnight = datetime.datetime.combine(day, datetime.time())
            nxt = midnight + datetime.timedelta(days=1)
            a = max(s, midnight)
            b = min(t, nxt)
            if day > s.date() and t <= midnight:
                break
            if first <= day <= last:
                sm = int((a - midnight).total_seconds() // 60)
                em = -(-int((b - midnight).total_seconds()) // 60)
                lines.append(f"{day.isoformat()}\t{sm // 60:02d}:{sm % 60:02d}-{em // 60:02d}:{em % 60:02d}\t{summary}")
            if t <= nxt:
                break
            day += datetime.timedelta(days=1)
    for line in sorted(lines):
        print(line)


main()
