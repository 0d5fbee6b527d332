#!/usr/bin/env python3
"""zorcheck --map in a real browser: headless Chromium opens the map page of the example file
and of a generated network at three window sizes (two desktop screens and a phone), and of a
file with format errors. After the page's script ran:
- the page's lists hold one element per placed station (data-callsign), per linked pair of
  placed stations (data-from, data-to, its length in data-km) and per line of the error file
  (data-line); the stations not placed are listed, with their links to stations on the map,
  and a placed station's popup names its links to them;
- a screenshot shows the markers' colours where the stations are, and two stations on the
  same locator both; a click on a marker opens the station's record; with the network hidden, the land's colour at places on land and the
  sea's at sea;
- no two callsigns shown overlap (their client rectangles);
- the page asked for nothing but itself; with --tiles it asks a tile server this test starts
  on 127.0.0.1, draws its tiles and shows --attribution;
- on the phone the map takes most of the screen, and the network report wraps;
- the network report stands beside the map line for line as the page holds it, its indented
  lines as lists, each callsign in it a link that shows the station;
- a network of more stations than the map page draws one by one gets the overview: a cell per
  Maidenhead square listed (data-cell, data-stations, data-faults) and drawn in the colours of
  its scale, and a note that names the GeoJSON.
Screenshots go to --shots. With --picture, the example's at 1400x900 is written there and the
rest is left out (doc/map.png is made so, by a target of its own).

Exits 77 (skipped) when no Chromium is found: on PATH as chromium, chromium-browser,
google-chrome, or named by $ZORCHECK_CHROMIUM.

usage: browser_test.py --zorcheck BINARY --example DATA_FILE --shots DIR [--picture PNG]"""
import argparse
import base64
import html
import http.server
import os
import random
import shutil
import struct
import sys
import tempfile
import threading
import zlib

from headless_chromium import Browser, find_chromium
from netmap_support import (decode_locator, distance_km, expected_counts, generated_network, remove,
                             run_zorcheck)

SIZES = [(1400, 900), (1920, 1080), (420, 800)]
MARKER_COLOURS = {1: (0xd6, 0x27, 0x28), 2: (0x1f, 0x77, 0xb4), 3: (0x2c, 0xa0, 0x2c),
                  4: (0x94, 0x67, 0xbd)}
LAND, SEA = (0xf1, 0xee, 0xe4), (0xc6, 0xdc, 0xea)
TILE = (0xff, 0x00, 0xff)
# Places of the generated network's view, on land and at sea: (lon, lat).
ON_LAND = [(10.0, 50.5), (19.0, 52.0), (40.0, 55.0), (2.5, 47.0), (25.0, 62.5)]
AT_SEA = [(3.0, 56.0), (34.0, 43.5), (17.5, 55.5), (4.0, 68.0)]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_png(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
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
        if kind == 2:  # the filter Chromium's fast screenshots use throughout
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind != 0:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up = previous[i]
                corner = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def write_png(path, width, height, colour):
    raw = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body)))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    if path:
        with open(path, "wb") as f:
            f.write(data)
    return data


def near(pixel, colour, tolerance=12):
    return max(abs(a - b) for a, b in zip(pixel, colour)) <= tolerance


def is_marker_colour(pixel):
    return any(near(pixel, c) for c in MARKER_COLOURS.values())


def records_of(data):
    records = {}
    for line in data.decode("latin-1").replace("\r\n", "\n").split("\n"):
        if line and not line.startswith("#"):
            fields = line.split(",")
            links = line[line.index("(") + 1:line.index(")")].split(",") if "(" in line else []
            targets = [l.rstrip("!#$%&@").upper() for l in links if l]
            records[fields[0].upper()] = (fields[1], int(fields[2]), targets)
    return records


class Page:
    """A map page open in the browser at one size."""

    def __init__(self, browser, name, path, size):
        self.browser, self.name, self.size = browser, "%s %dx%d" % (name, *size), size
        self.url = "file://" + path
        browser.open(self.url, *size)
        self.map = browser.evaluate("(() => { const r = document.getElementById('map')"
                                    ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")

    def elements(self, selector, attributes):
        return self.browser.evaluate(
            "[...document.querySelectorAll(%r)].map((e) => %r.map((a) => e.getAttribute(a)))"
            % (selector, attributes))

    def points(self, places):
        """The window pixels of (lon, lat) places, as the map projects them."""
        script = ("(() => { const v = document.body.dataset.view.split(' ').map(Number);"
                  " const c = L.CRS.EPSG3857.latLngToPoint(L.latLng(v[2], v[1]), v[0]);"
                  " return %r.map(([lon, lat]) => { const p = L.CRS.EPSG3857.latLngToPoint("
                  "L.latLng(lat, lon), v[0]); return [p.x - c.x + %r, p.y - c.y + %r]; }); })()"
                  % ([list(p) for p in places], self.map[0] + self.map[2] / 2, self.map[1] + self.map[3] / 2))
        return [(round(x), round(y)) for x, y in self.browser.evaluate(script)]

    def in_map(self, x, y, border=3):
        left, top, width, height = self.map
        return left + border <= x < left + width - border and top + border <= y < top + height - border

    def screenshot(self, shot):
        data = base64.b64decode(self.browser.call("Page.captureScreenshot", format="png",
                                                  optimizeForSpeed=True)["data"])
        if shot:
            with open(shot, "wb") as f:
                f.write(data)
        width, height, rows = read_png(data)
        check((width, height) == self.size, "%s: screenshot %dx%d" % (self.name, width, height))
        return rows


def open_map(name, browser, data, file_name, size, options=()):
    """(Page, page size in bytes, error file lines) of a run with --map."""
    directory, screen, status = run_zorcheck(zorcheck, data, file_name, [*options, "--map", "map.html"])
    check(status == 0, "%s: status %d, screen %r" % (name, status, screen))
    path = os.path.join(directory, "map.html")
    with open(os.path.join(directory, file_name.rsplit(".", 1)[0] + ".ERR"), "rb") as f:
        error_lines = f.read().split(b"\r\n")[2:-1]
    page = Page(browser, name, path, size)
    page.directory = directory
    return page, os.path.getsize(path), error_lines


def check_lists(page, records, error_lines):
    name = page.name
    placed = {c for c, r in records.items() if decode_locator(r[0])}
    calls = [c for c, in page.elements("[data-callsign]", ["data-callsign"])]
    check(sorted(calls) == sorted(placed), "%s: %d stations listed for %d placed" % (name, len(calls), len(placed)))
    lines = page.elements("[data-from]", ["data-from", "data-to", "data-km"])
    for a, b, km in lines:
        d = distance_km(decode_locator(records[a][0]), decode_locator(records[b][0]))
        check(km is not None and km.isdigit() and abs(int(km) - d) <= 0.5 + 1e-6,
              "%s: %s-%s data-km %s for %.3f km" % (name, a, b, km, d))
    pairs = sorted(tuple(sorted(l[:2])) for l in lines)
    _, pair_count = expected_counts([(c, r[0], r[1], [(t, "") for t in r[2]]) for c, r in records.items()])
    check(len(pairs) == pair_count and len(set(pairs)) == len(pairs),
          "%s: %d links for %d pairs" % (name, len(pairs), pair_count))
    rows = page.elements("li[data-line]", ["data-line"])
    check(len(rows) == len(error_lines), "%s: %d fault rows, %d error lines" % (name, len(rows), len(error_lines)))
    for (row,), line in zip(rows, error_lines):
        check(int(row) == int(line.split(b":")[0]), "%s: row %s for %r" % (name, row, line))
    unplaced = page.browser.evaluate("document.querySelectorAll('#unplaced li').length")
    check(unplaced == len(records) - len(placed), "%s: %d stations listed as not placed, %d are"
          % (name, unplaced, len(records) - len(placed)))


def check_markers(page, rows, records):
    """Each station's marker colour where it stands (a little beside it for stations that share
    a spot), and none far from every station."""
    calls = [c for c, r in records.items() if decode_locator(records[c][0])]
    spots = page.points([decode_locator(records[c][0]) for c in calls])
    shared = {s for s in spots if spots.count(s) > 1}
    for call, (x, y) in zip(calls, spots):
        # A marker near another's may lie under it.
        if not page.in_map(x, y, 14) or any(0 < abs(x - sx) + abs(y - sy) < 16 for sx, sy in spots):
            continue
        reach = 13 if (x, y) in shared else 2
        around = [rows[y + dy][x + dx] for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)]
        colour = MARKER_COLOURS.get(records[call][1])
        check(any(near(p, colour) for p in around), "%s: %s at %d,%d not drawn" % (page.name, call, x, y))
    check(any(page.in_map(x, y) for x, y in spots), page.name + ": no station in view")
    rng, tried = random.Random(7), 0
    left, top, width, height = (int(v) for v in page.map)
    while tried < 300:
        x, y = left + rng.randrange(width), top + rng.randrange(height)
        if all(abs(x - sx) > 25 or abs(y - sy) > 25 for sx, sy in spots):
            tried += 1
            check(not is_marker_colour(rows[y][x]), "%s: marker colour at %d,%d" % (page.name, x, y))


def check_world(page, shot, on_land, at_sea):
    """With the network, its callsigns and the grid hidden: the land's colour on land, the
    sea's at sea."""
    page.browser.evaluate("for (const p of ['net', 'labels', 'grid', 'gridLabels'])"
                          " document.querySelector('.leaflet-' + p + '-pane').style.display = 'none'")
    rows = page.screenshot(shot)
    for places, colour, what in ((on_land, LAND, "land"), (at_sea, SEA, "sea")):
        for (x, y), place in zip(page.points(places), places):
            if not page.in_map(x, y):
                continue
            around = [rows[y + dy][x + dx] for dx in range(-2, 3) for dy in range(-2, 3)]
            check(sum(near(p, colour, 6) for p in around) >= 13,
                  "%s: %s at %s shows %s" % (page.name, what, place, rows[y][x]))


def check_labels(page, least):
    boxes = page.browser.evaluate(
        "[...document.querySelectorAll('.label')].map((e) => { const r = e.getBoundingClientRect();"
        " return [r.left, r.top, r.right, r.bottom, e.textContent]; })")
    shown = [b for b in boxes if page.in_map((b[0] + b[2]) / 2, (b[1] + b[3]) / 2, 0)]
    check(len(shown) >= least, "%s: %d callsigns shown" % (page.name, len(shown)))
    for i, a in enumerate(shown):
        for b in shown[i + 1:]:
            overlap = min(a[2], b[2]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[1], b[1])
            check(overlap[0] <= 0.5 or overlap[1] <= 0.5, "%s: %s and %s overlap" % (page.name, a[4], b[4]))


def check_fetches(page, allowed=()):
    asked = [u for u in page.browser.requests() if u != page.url and not u.startswith("data:")]
    check(all(u.startswith(allowed) for u in asked) if allowed else not asked,
          "%s: asked for %s" % (page.name, asked[:5]))


def check_layout(page):
    left, top, width, height = page.map
    share = width * height / (page.size[0] * page.size[1])
    least = 0.8 if page.size[0] < 700 else 0.6
    check(share >= least, "%s: the map takes %.0f%% of the window" % (page.name, 100 * share))
    if page.size[0] < 700:
        page.browser.evaluate("document.getElementById('side-toggle').click()")
    wraps = page.browser.evaluate("(() => { const r = document.getElementById('report');"
                                  " return r.scrollWidth <= r.clientWidth && r.getBoundingClientRect().right <= innerWidth; })()")
    check(wraps, "%s: the report is cut off" % page.name)
    layers = page.browser.evaluate("[...new Set([...document.querySelectorAll('[data-layer]')].map((e) => e.dataset.layer))]")
    return layers


def check_network(name, browser, data, file_name, on_land, at_sea, least_labels):
    records = records_of(data)
    for size in SIZES:
        page, page_bytes, error_lines = open_map(name, browser, data, file_name, size)
        try:
            tag = "%s-%dx%d" % (name, *size)
            print("%s: page %d bytes, script done at %s ms" % (
                page.name, page_bytes, browser.evaluate("document.body.dataset.rendered")))
            check(page_bytes < 1500000, "%s: page of %d bytes" % (page.name, page_bytes))
            check(not browser.errors(), "%s: script errors %s" % (page.name, browser.errors()))
            check_lists(page, records, error_lines)
            rows = page.screenshot(os.path.join(shots, tag + ".png"))
            check_markers(page, rows, records)
            check_labels(page, least_labels)
            check_fetches(page)
            layers = check_layout(page)
            check(sorted(layers) == ["borders", "coast", "grid", "land"], "%s: layers %s" % (page.name, layers))
            if size[0] < 700:
                page.browser.evaluate("document.getElementById('side-toggle').click()")
            check_world(page, os.path.join(shots, tag + "-world.png"), on_land(records), at_sea)
        finally:
            remove(page.directory)


def check_co_located_and_popup(browser, example):
    """DB0MHN and DB0TUM share a locator: each one's colour beside the spot. A click on
    DB0BRK's marker opens its record in a popup."""
    page, _, _ = open_map("co-located", browser, example, "ZORBELT.DAT", SIZES[0])
    try:
        rows = page.screenshot(None)
        (x, y), = page.points([decode_locator("JN58SD")])
        around = [rows[y + dy][x + dx] for dx in range(-14, 15) for dy in range(-14, 15)]
        for colour in (MARKER_COLOURS[3], MARKER_COLOURS[4]):
            check(sum(near(p, colour) for p in around) >= 20, "co-located: %s not seen" % (colour,))
        popup = click_popup(page, "JN57WV")
        check(popup and popup.startswith("DB0BRK") and "JN57WV" in popup, "popup: %r" % popup)
        # DB0BRK - DB0ABG: JN57WV to JN58TD.
        check(popup and "DB0ABG: mark !, back: mark !, ok, 33 km" in popup, "popup: %r" % popup)
    finally:
        remove(page.directory)


def click_popup(page, locator):
    """The text of the popup a click on the marker at locator opens."""
    (x, y), = page.points([decode_locator(locator)])
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        page.browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
    return page.browser.evaluate("(document.querySelector('.leaflet-popup-content') || {}).textContent")


def check_report(browser, example):
    page, _, _ = open_map("report", browser, example, "ZORBELT.DAT", SIZES[0])
    try:
        with open(os.path.join(page.directory, "map.html"), encoding="utf-8") as f:
            text = f.read()
        start = text.index('<pre id="report">') + len('<pre id="report">')
        lines = [l for l in html.unescape(text[start:text.index("</pre>", start)]).split("\n") if l]
        rows = browser.evaluate("[...document.querySelectorAll('#report > div, #report li')]"
                                ".map((e) => [e.tagName, e.textContent])")
        check([r[1] for r in rows] == [l.strip() for l in lines], "report: rows %r" % rows[:3])
        check([r[0] == "LI" for r in rows] == [l.startswith("  ") for l in lines],
              "report: lists %r" % rows[:3])
        calls = browser.evaluate("[...document.querySelectorAll('#report a[data-call]')].map((e) => e.dataset.call)")
        check("DB0BRK" in calls, "report: callsigns %r" % calls)
        browser.evaluate("document.querySelector('#report a[data-call=\"DB0BRK\"]').click()")
        shown = browser.evaluate("document.getElementById('details').textContent")
        check(shown.startswith("DB0BRK"), "report: a click shows %r" % shown[:40])
    finally:
        remove(page.directory)


def check_unplaced(browser, example):
    """DB0GAP not placed: its entry in the list names its links to stations on the map, and
    DB0BRK's popup names DB0GAP as not placed."""
    data = example.replace(b"DB0GAP,JN57LL,", b"DB0GAP,XX99,")
    page, _, _ = open_map("unplaced", browser, data, "ZORBELT.DAT", SIZES[0])
    try:
        entries = browser.evaluate("[...document.querySelectorAll('#unplaced li')].map((e) => e.textContent)")
        check(entries == ["DB0GAP (line 4): locator XX99; links with DB0BRK, DB0ZUG, OE7XGR"],
              "unplaced: %r" % entries)
        popup = click_popup(page, "JN57WV")
        check(popup and "DB0GAP (not placed): no mark, back: no mark, ok" in popup and
              "DB0GAP (not placed): no mark, back: no mark, ok," not in popup, "unplaced: popup %r" % popup)
    finally:
        remove(page.directory)


OVERVIEW_SCALE = [(0xff, 0xf5, 0xb0), (0xfe, 0xd9, 0x76), (0xfe, 0xb2, 0x4c), (0xfd, 0x8d, 0x3c),
                  (0xf0, 0x3b, 0x20), (0xbd, 0x00, 0x26), (0x67, 0x00, 0x0d)]


def check_overview(browser):
    """100001 stations on the 200 squares of JN and JO, the first 1000 each with a link one way
    to the next: the overview lists every square with its counts and draws it."""
    lines = []
    for k in range(100001):
        square = k % 200
        locator = "J%s%d%d" % ("NO"[square // 100], square // 10 % 10, square % 10)
        link = "S%d" % (k + 1) if k < 1000 else ""
        lines.append("S%d,%s,1, ,,(%s),x\r\n" % (k, locator, link))
    data = "".join(lines).encode("ascii")
    page, page_bytes, _ = open_map("overview", browser, data, "NET.DAT", SIZES[0],
                                   ["--geojson", "all.geojson"])
    try:
        check(page_bytes < 1500000, "overview: page of %d bytes" % page_bytes)
        check(not browser.errors(), "overview: script errors %s" % browser.errors())
        cells = page.elements("li[data-cell]", ["data-cell", "data-stations", "data-faults"])
        want = sorted("J%s%d%d" % ("NO"[s // 100], s // 10 % 10, s % 10) for s in range(200))
        check([c[0] for c in cells] == want, "overview: cells %s" % [c[0] for c in cells][:5])
        check(sum(int(c[1]) for c in cells) == 100001, "overview: stations %s" % cells[:3])
        check(sum(int(c[2]) for c in cells) == 1000, "overview: faults %s" % cells[:3])
        note = browser.evaluate("document.getElementById('note').textContent")
        check("all.geojson" in note and "square" in note, "overview: note %r" % note)
        rows = page.screenshot(os.path.join(shots, "overview-1400x900.png"))
        centres = page.points([decode_locator(c[0]) for c in cells])
        # Filled at 0.7 over the land or the sea.
        blends = [tuple(round(0.7 * a + 0.3 * b) for a, b in zip(c, under))
                  for c in OVERVIEW_SCALE for under in (LAND, SEA)]
        drawn = sum(any(near(rows[y][x], c) for c in blends)
                    for x, y in centres if page.in_map(x, y))
        check(drawn >= 0.9 * len(centres), "overview: %d of %d squares drawn" % (drawn, len(centres)))
    finally:
        remove(page.directory)


class Tiles(http.server.BaseHTTPRequestHandler):
    asked = []
    body = write_png(None, 256, 256, TILE)

    def do_GET(self):
        Tiles.asked.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *arguments):
        pass


def check_tiles(browser, example):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Tiles)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        page, _, _ = open_map("tiles", browser, example, "ZORBELT.DAT", SIZES[0],
                              ["--tiles", base + "{z}/{x}/{y}.png", "--attribution", "Test tiles (c) nobody",
                               "--title", "Alpine relays"])
        try:
            for _ in range(200):
                if browser.evaluate("document.querySelectorAll('.leaflet-tile-loaded').length > 0 &&"
                                    " !document.querySelector('.leaflet-tile:not(.leaflet-tile-loaded)')"):
                    break
                browser.evaluate("new Promise((r) => setTimeout(r, 50))")
            browser.evaluate("new Promise((r) => setTimeout(r, 500))")  # the tiles fade in
            check(any(p.count("/") == 3 and p.endswith(".png") for p in Tiles.asked),
                  "tiles: the server was asked for %s" % Tiles.asked[:5])
            check_fetches(page, (base,))
            rows = page.screenshot(os.path.join(shots, "tiles-1400x900.png"))
            left, top, width, height = (int(v) for v in page.map)
            corner = [rows[y][x] for x in range(left + 60, left + 80) for y in range(top + height - 60, top + height - 40)]
            check(sum(near(p, TILE) for p in corner) > 300, "tiles: no tile drawn, %s" % (corner[0],))
            text = browser.evaluate("document.querySelector('.leaflet-control-attribution').textContent")
            check("Test tiles (c) nobody" in text, "tiles: attribution %r" % text)
            layers = browser.evaluate("[...document.querySelectorAll('[data-layer]')].map((e) => e.dataset.layer)")
            check("tiles" in layers and "land" not in layers, "tiles: layers %s" % layers)
            check(browser.evaluate("document.title") == "Alpine relays" and
                  browser.evaluate("document.getElementById('title').textContent") == "Alpine relays",
                  "tiles: title %r" % browser.evaluate("document.title"))
        finally:
            remove(page.directory)
    finally:
        server.shutdown()


parser = argparse.ArgumentParser()
parser.add_argument("--zorcheck", required=True)
parser.add_argument("--example", required=True)
parser.add_argument("--shots")
parser.add_argument("--picture")
arguments = parser.parse_args()
zorcheck = arguments.zorcheck
path = find_chromium()
if path is None:
    print("no Chromium found: skipped")
    sys.exit(77)

work = tempfile.mkdtemp(prefix="zorcheck-browser-")
shots = arguments.shots or work
os.makedirs(shots, exist_ok=True)
browser = Browser(path)
try:
    with open(arguments.example, "rb") as f:
        example = f.read()
    if arguments.picture:
        page, _, _ = open_map("example", browser, example, "ZORBELT.DAT", SIZES[0])
        page.screenshot(arguments.picture)
        remove(page.directory)
    else:
        check_network("example", browser, example, "ZORBELT.DAT",
                      lambda records: [decode_locator(r[0]) for r in records.values()], [], 12)
        data, _ = generated_network(300)
        check_network("generated", browser, data, "NET.DAT", lambda records: ON_LAND, AT_SEA, 20)
        check_co_located_and_popup(browser, example)
        check_unplaced(browser, example)
        check_report(browser, example)
        check_overview(browser)
        check_tiles(browser, example)
        broken = example.replace(b"DB0ROS,JN67AU,2,144.950", b"DB0ROS,JN67AU,7,144.950")
        page, _, _ = open_map("format errors", browser, broken, "ZORBELT.DAT", SIZES[0])
        notice = browser.evaluate("document.getElementById('notice').textContent")
        check("cross-check" in notice and "did not run" in notice, "format errors: notice %r" % notice)
        check(len(page.elements("[data-callsign]", ["data-callsign"])) > 0, "format errors: nothing drawn")
        remove(page.directory)
finally:
    browser.close()
    shutil.rmtree(work, ignore_errors=True)

for f in failures[:30]:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
