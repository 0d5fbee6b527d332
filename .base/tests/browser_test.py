#!/usr/bin/env python3
"""zorcheck --map in a real browser: headless Chromium opens the map page of the example file,
of a generated network and of a file with format errors. After the page's script ran, the
document holds one marker per placed station (data-callsign), one line per linked pair of
placed stations (data-from, data-to) and one row per line of the error file (data-line); a
screenshot shows the markers' colours where the stations are, and nothing of them elsewhere.
The example's screenshot is written to --picture.

Exits 77 (skipped) when no Chromium is found: on PATH as chromium, chromium-browser,
google-chrome, or named by $ZORCHECK_CHROMIUM.

usage: browser_test.py --zorcheck BINARY --example DATA_FILE [--picture PNG]"""
import argparse
import html.parser
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from netmap_support import decode_locator, expected_counts, generated_network, remove, run_zorcheck

WIDTH, HEIGHT = 1280, 800
MARKER_COLOURS = {1: (0xd6, 0x27, 0x28), 2: (0x1f, 0x77, 0xb4), 3: (0x2c, 0xa0, 0x2c),
                  4: (0x94, 0x67, 0xbd)}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def find_chromium():
    named = os.environ.get("ZORCHECK_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def chromium(browser, page, *mode):
    profile = tempfile.mkdtemp(prefix="zorcheck-chromium-")
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--hide-scrollbars", "--force-device-scale-factor=1",
               "--window-size=%d,%d" % (WIDTH, HEIGHT), *mode, "file://" + page]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium does not start as root without it
    try:
        start = time.monotonic()
        result = subprocess.run(command, capture_output=True, timeout=180)
        return result.stdout, time.monotonic() - start
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Document(html.parser.HTMLParser):
    """The parts of the dumped document the test looks at."""

    def __init__(self):
        super().__init__()
        self.markers, self.lines, self.fault_rows = [], [], []
        self.body = {}
        self.notice = ""
        self.in_notice = False

    def handle_starttag(self, tag, attributes):
        a = dict(attributes)
        if tag == "body":
            self.body = a
        if "data-callsign" in a and "st" in a.get("class", "").split():
            self.markers.append(a)
        if "data-from" in a and tag == "line":
            self.lines.append(a)
        if "data-line" in a and tag == "li":
            self.fault_rows.append(a)
        self.in_notice = a.get("id") == "notice"

    def handle_data(self, data):
        if self.in_notice:
            self.notice += data

    def handle_endtag(self, tag):
        self.in_notice = False


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "PNG of depth %d colour %d" % (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def is_marker_colour(pixel):
    return any(max(abs(a - b) for a, b in zip(pixel, c)) <= 12 for c in MARKER_COLOURS.values())


def records_of(data):
    records = {}
    for line in data.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line and not line.startswith("#"):
            fields = line.split(",")
            links = line[line.index("(") + 1:line.index(")")].split(",") if "(" in line else []
            targets = [l.rstrip("!#$%&@").upper() for l in links if l]
            records[fields[0].upper()] = (fields[1], int(fields[2]), targets)
    return records


def open_map(name, browser, data, file_name="NET.DAT", screenshot=None):
    directory, screen, status = run_zorcheck(zorcheck, data, file_name, ["--map", "map.html"])
    try:
        check(status == 0, "%s: status %d, screen %r" % (name, status, screen))
        page = os.path.join(directory, "map.html")
        with open(os.path.join(directory, file_name.rsplit(".", 1)[0] + ".ERR"), "rb") as f:
            error_lines = f.read().split(b"\r\n")[2:-1]
        dom, seconds = chromium(browser, page, "--dump-dom")
        document = Document()
        document.feed(dom.decode("utf-8"))
        print("%s: page %d bytes, dump-dom run %.2f s, script done at %s ms" % (
            name, os.path.getsize(page), seconds, document.body.get("data-rendered")))
        check(len(document.fault_rows) == len(error_lines),
              "%s: %d fault rows, %d error lines" % (name, len(document.fault_rows), len(error_lines)))
        for row, line in zip(document.fault_rows, error_lines):
            check(int(row["data-line"]) == int(line.split(b":")[0]), "%s: row %s for %r" % (name, row, line))
        if screenshot:
            png = os.path.join(directory, "map.png")
            chromium(browser, page, "--screenshot=" + png)
            shutil.copyfile(png, screenshot)
        return document
    finally:
        remove(directory)


def check_drawing(name, document, records):
    placed = {c for c, r in records.items() if decode_locator(r[0])}
    calls = [m["data-callsign"] for m in document.markers]
    check(sorted(calls) == sorted(placed), "%s: %d markers for %d placed stations" % (name, len(calls), len(placed)))
    pairs = sorted(tuple(sorted((l["data-from"], l["data-to"]))) for l in document.lines)
    _, pair_count = expected_counts([(c, r[0], r[1], [(t, "") for t in r[2]]) for c, r in records.items()])
    check(len(pairs) == pair_count and len(set(pairs)) == len(pairs),
          "%s: %d lines for %d pairs" % (name, len(pairs), pair_count))


def check_pixels(name, png, document, records):
    k, tx, ty = (float(v) for v in document.body["data-view"].split())
    width, height, rows = read_png(png)
    check((width, height) == (WIDTH, HEIGHT), "%s: screenshot %dx%d" % (name, width, height))
    spots = []
    for call, (locator, kind, _) in records.items():
        p = decode_locator(locator)
        if p:
            x, y = round(k * p[0] + tx), round(k * -p[1] + ty)
            spots.append((x, y))
            if 2 <= x < width - 2 and 2 <= y < height - 2:
                # Near stations overlap: the white rim of one may cross the other's centre.
                near = [rows[y + dy][x + dx] for dx in range(-2, 3) for dy in range(-2, 3)]
                check(any(is_marker_colour(p) for p in near),
                      "%s: %s at %d,%d shows %s" % (name, call, x, y, rows[y][x]))
    check(len(spots) > 0, name + ": no station placed")
    # Away from every station, no marker's colour.
    rng, tried = random.Random(7), 0
    while tried < 300:
        x, y = rng.randrange(width - 360), rng.randrange(height)
        if all(abs(x - sx) > 12 or abs(y - sy) > 12 for sx, sy in spots):
            tried += 1
            check(not is_marker_colour(rows[y][x]), "%s: marker colour at %d,%d" % (name, x, y))


parser = argparse.ArgumentParser()
parser.add_argument("--zorcheck", required=True)
parser.add_argument("--example", required=True)
parser.add_argument("--picture")
arguments = parser.parse_args()
zorcheck = arguments.zorcheck
browser = find_chromium()
if browser is None:
    print("no Chromium found: skipped")
    sys.exit(77)

work = tempfile.mkdtemp(prefix="zorcheck-browser-")
try:
    with open(arguments.example, "rb") as f:
        example = f.read()
    shot = os.path.join(work, "example.png")
    document = open_map("example", browser, example, "ZORBELT.DAT", shot)
    check_drawing("example", document, records_of(example))
    check_pixels("example", shot, document, records_of(example))
    if arguments.picture and not failures:
        shutil.copyfile(shot, arguments.picture)

    data, _ = generated_network()
    shot = os.path.join(work, "generated.png")
    document = open_map("generated", browser, data, "NET.DAT", shot)
    check_drawing("generated", document, records_of(data))
    check_pixels("generated", shot, document, records_of(data))

    broken = example.replace(b"DB0ROS,JN67AU,2,144.950", b"DB0ROS,JN67AU,7,144.950")
    document = open_map("format errors", browser, broken, "ZORBELT.DAT")
    check("cross-check" in document.notice and "did not run" in document.notice,
          "format errors: notice %r" % document.notice)
    check(len(document.markers) > 0, "format errors: nothing drawn")
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures[:30]:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
