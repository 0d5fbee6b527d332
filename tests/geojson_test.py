#!/usr/bin/env python3
"""zorcheck --geojson: the file is RFC 7946 GeoJSON as Python's json module reads it (strict:
UTF-8, no NaN or Infinity), a Point per placed station at its locator's centre with the
record's fields, a LineString of two positions per linked pair of placed stations with its
state as the error file tells it and its length in whole km, and the data file's text converted exactly.

usage: geojson_test.py ZORCHECK EXAMPLE_DATA_FILE"""
import json
import os
import re
import sys

from netmap_support import decode_locator, distance_km, generated_network, remove, run_zorcheck

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def strict_json(raw):
    def refuse(name):
        raise ValueError("not JSON: " + name)
    return json.loads(raw.decode("utf-8"), parse_constant=refuse)


def check_collection(name, raw, records, error_lines):
    """records: call -> (locator, type). error_lines: the error file's fault lines."""
    try:
        doc = strict_json(raw)
    except ValueError as e:
        failures.append("%s: %s" % (name, e))
        return None
    check(doc.get("type") == "FeatureCollection", name + ": not a FeatureCollection")
    for number in re.findall(rb"\[(-?[0-9.]+),(-?[0-9.]+)\]", raw):
        check(all(re.fullmatch(rb"-?[0-9]+\.[0-9]{6}", n) for n in number),
              "%s: a position without 6 decimals: %r" % (name, number))
    points, lines = {}, []
    for f in doc["features"]:
        check(f.get("type") == "Feature", name + ": a member that is not a Feature")
        g, p = f["geometry"], f["properties"]
        if g["type"] == "Point":
            lon, lat = g["coordinates"]
            check(-180 <= lon <= 180 and -90 <= lat <= 90, "%s: %s out of range" % (name, g))
            points[p["callsign"]] = (lon, lat, p)
        elif g["type"] == "LineString":
            check(len(g["coordinates"]) == 2, name + ": a LineString not of two positions")
            lines.append((g["coordinates"], p))
        else:
            failures.append("%s: geometry %s" % (name, g["type"]))
    placed = {c: decode_locator(r[0]) for c, r in records.items() if decode_locator(r[0])}
    check(set(points) == set(placed), "%s: points %s, placed %s" % (name, sorted(points), sorted(placed)))
    for call, (lon, lat, p) in points.items():
        want = placed.get(call)
        if want:
            check(abs(lon - want[0]) <= 5e-7 and abs(lat - want[1]) <= 5e-7,
                  "%s: %s at %s, not %s" % (name, call, (lon, lat), want))
        check(p["locator"] == records[call][0] and p["type"] == records[call][1],
              "%s: %s properties %s" % (name, call, p))
        check(isinstance(p["line"], int) and p["line"] > 0, "%s: %s line %s" % (name, call, p))
    not_in = {tuple(re.match(r" *\d+: (\S+): not in (\S+)'s linklist", l).groups())
              for l in error_lines if "not in" in l}
    wrong = {tuple(sorted(re.match(r" *\d+: (\S+): wrong linktyp to (\S+)", l).groups()))
             for l in error_lines if "wrong linktyp" in l}
    seen = set()
    for coordinates, p in lines:
        a, b = p["from"], p["to"]
        pair = tuple(sorted((a, b)))
        check(pair not in seen, "%s: pair %s twice" % (name, pair))
        seen.add(pair)
        check(coordinates == [list(points[a][:2]), list(points[b][:2])],
              "%s: %s-%s not drawn between its stations" % (name, a, b))
        km = distance_km(points[a][:2], points[b][:2])
        check(isinstance(p.get("length_km"), int) and abs(p["length_km"] - km) <= 0.5 + 1e-6,
              "%s: %s-%s length_km %s for %.3f km" % (name, a, b, p.get("length_km"), km))
        state = p["state"]
        if state == "one-way":
            silent = b if p["to_mark"] is None else a
            talker = a if silent == b else b
            check((talker, silent) in not_in, "%s: %s one-way without its fault" % (name, pair))
        elif state == "wrong-type":
            check(pair in wrong and p["from_mark"] is not None and p["to_mark"] is not None,
                  "%s: %s wrong-type without its fault" % (name, pair))
        else:
            check(state == "ok" and p["from_mark"] == p["to_mark"] and pair not in wrong,
                  "%s: %s state %s marks %s %s" % (name, pair, state, p["from_mark"], p["to_mark"]))
    for talker, silent in not_in:
        if talker in points and silent in points:
            check(tuple(sorted((talker, silent))) in seen, "%s: one-way %s->%s not drawn" % (name, talker, silent))
    return points


def records_of(data):
    records = {}
    for line in data.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line and not line.startswith("#"):
            fields = line.split(",")
            records[fields[0].upper()] = (fields[1], int(fields[2]))
    return records


def run(name, data, file_name="NET.DAT"):
    directory, screen, status = run_zorcheck(zorcheck, data, file_name, ["--geojson", "out.geojson"])
    check(status == 0, "%s: status %d, screen %r" % (name, status, screen))
    try:
        with open(os.path.join(directory, "out.geojson"), "rb") as f:
            raw = f.read()
        error_file = os.path.join(directory, file_name.rsplit(".", 1)[0] + ".ERR")
        with open(error_file, "rb") as f:
            errors = f.read().decode("latin-1").split("\r\n")[2:-1]
    finally:
        remove(directory)
    return raw, errors


zorcheck, example = sys.argv[1], sys.argv[2]
with open(example, "rb") as f:
    example_data = f.read()
raw, errors = run("example", example_data, "ZORBELT.DAT")
check_collection("example", raw, records_of(example_data), errors)

data, _ = generated_network()
raw, errors = run("generated", data)
check(any("not in" in e for e in errors) and any("wrong linktyp" in e for e in errors)
      and any("no entry" in e for e in errors), "generated: not every kind of fault")
check_collection("generated", raw, records_of(data), errors)

# Text: code page 437 unless the whole file is valid UTF-8; every character escaped exactly.
tricky = b'<b>&amp; "q" \\ \x01\t\x7f'
texts = [
    ("cp437", b"M\x81nchen \xe1 \xb0\xdb " + tricky, b"",
     "M\u00fcnchen \u00df \u2591\u2588 " + tricky.decode("ascii")),
    ("utf8", "Z\u00fcrich \u20ac ".encode("utf-8") + tricky, b"",
     "Z\u00fcrich \u20ac " + tricky.decode("ascii")),
    # One byte that is not UTF-8, on a line of its own, makes the whole file code page 437.
    ("mixed", "Z\u00fcrich".encode("utf-8"), b"# caf\x82\r\n", "Z\u251c\u255drich"),
]
for name, comment, extra, expected in texts:
    data = (b"AAA1,JN58TD,1,438.3,60,(BBB2),a\r\n" + extra +
            b"BBB2,JN58TE,2,144.8,20,(AAA1)," + comment + b"\r\n")
    raw, _ = run(name, data)
    points = check_collection(name, raw, records_of(data), [])
    if points:
        check(points["BBB2"][2]["comment"] == expected,
              "%s: comment %r, not %r" % (name, points["BBB2"][2]["comment"], expected))
        check(points["BBB2"][2]["frequency_mhz"] == 144.8 and points["BBB2"][2]["radius"] == 20,
              "%s: %s" % (name, points["BBB2"][2]))

for f in failures[:30]:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
