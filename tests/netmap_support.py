"""Helpers for the tests of the network outputs: running zorcheck in a fresh directory, a
Maidenhead decoder and a great-circle distance of their own, and a small generated network with every kind of link fault."""
import math
import os
import shutil
import subprocess
import tempfile


def run_zorcheck(zorcheck, data, name, options):
    """Runs zorcheck with options on the data bytes in a fresh directory; returns
    (directory, screen bytes, exit status). The directory is removed at exit."""
    directory = tempfile.mkdtemp(prefix="zorcheck-netmap-")
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)
    result = subprocess.run([zorcheck, *options, name], cwd=directory, capture_output=True,
                            timeout=120)
    return directory, result.stdout, result.returncode


def remove(directory):
    shutil.rmtree(directory, ignore_errors=True)


def decode_locator(locator):
    """The centre of the cell a Maidenhead locator of 2, 4, 6 or 8 characters names, as
    (lon, lat); None for anything else."""
    if len(locator) not in (2, 4, 6, 8):
        return None
    ranges = [("A", "R", 20.0), ("0", "9", 2.0), ("A", "X", 2.0 / 24), ("0", "9", 2.0 / 240)]
    lon, lat, width = -180.0, -90.0, 0.0
    for level in range(len(locator) // 2):
        first, last, width = ranges[level]
        pair = locator[2 * level:2 * level + 2].upper()
        if not all(first <= c <= last for c in pair):
            return None
        lon += (ord(pair[0]) - ord(first)) * width
        lat += (ord(pair[1]) - ord(first)) * width / 2
    return lon + width / 2, lat + width / 4


def distance_km(a, b):
    """The great-circle distance in km between two (lon, lat) places, on a sphere of 6371 km."""
    r = math.pi / 180
    h = (math.sin((b[1] - a[1]) * r / 2) ** 2 +
         math.cos(a[1] * r) * math.cos(b[1] * r) * math.sin((b[0] - a[0]) * r / 2) ** 2)
    return 2 * 6371 * math.asin(math.sqrt(min(h, 1)))


def generated_network(count=240):
    """A clean data file (no format errors) of count stations over Europe, with one-way
    links, mismatched marks, links to stations without a record and stations not placed.
    Returns (data bytes, records as (call, locator, type, links))."""
    records = []
    calls = ["DB%d%s" % (i // 676, chr(65 + i // 26 % 26) + chr(65 + i % 26)) for i in range(count)]
    for i, call in enumerate(calls):
        lon_field, lat_field = 9 + i % 3, 13 + i // 3 % 3  # J..L, N..P
        locator = "%s%s%d%d%s%s" % (chr(65 + lon_field), chr(65 + lat_field), i * 7 % 10,
                                    i * 3 % 10, chr(65 + i * 5 % 24), chr(97 + i * 11 % 24))
        if i % 37 == 5:
            locator = "JN5"  # not placed
        elif i % 41 == 7:
            locator = "ZZ00"
        records.append([call, locator, 1 + i % 4, []])
    marks = ["", "", "!", "#", "$", "%", "&", "@"]
    for i in range(count):
        for step in (1, 5):
            j = (i + step) % count
            if (i * 13 + step) % 17 == 0:
                continue
            mark = marks[(i + j) % len(marks)]
            records[i][3].append((calls[j], mark))
            if (i * 7 + step) % 23 == 0:
                continue  # one-way
            back = mark if (i * 5 + step) % 29 else "@" if mark != "@" else "!"
            records[j][3].append((calls[i], back))
        if i % 53 == 3:
            records[i][3].append(("XX%dNONE" % i, ""))  # no record
    lines = ["# generated test network"]
    for call, locator, kind, links in records:
        link_text = ",".join(c + m for c, m in links)
        lines.append("%s,%s,%d,438.%03d,%d,(%s),site %s" % (call, locator, kind, len(link_text) % 1000,
                                                          10 + len(links), link_text, call))
    return ("\r\n".join(lines) + "\r\n").encode("ascii"), records


def expected_counts(records):
    """(placed stations, pairs of placed stations) of records."""
    by_call = {r[0]: r for r in records}
    placed = {r[0] for r in records if decode_locator(r[1]) is not None}
    pairs = set()
    for call, _, _, links in records:
        for target, _ in links:
            if target != call and call in placed and target in placed and target in by_call:
                pairs.add(tuple(sorted((call, target))))
    return len(placed), len(pairs)
