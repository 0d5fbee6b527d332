#!/usr/bin/env python3
"""Derives world-50m.txt from the TopoJSON file countries-50m.json of the npm package
world-atlas (Natural Earth 1:50m).

usage: derive.py countries-50m.json > world-50m.txt

The output: comment lines beginning with "#", then one feature a line, "L" for a ring of a land
polygon, "B" for a stretch of border between two countries, followed by its points in hundredths
of a degree: the first as longitude and latitude, each further one as the difference to the one
before. A line that crosses the antimeridian goes on past 180 (or -180) degrees rather than
jumping across the plane. Points that fall together after rounding are kept once; rings of fewer than three points
and lines of fewer than two are left out."""
import json
import sys


def main(path):
    with open(path) as f:
        topology = json.load(f)
    scale, translate = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x, y = x + dx, y + dy
            points.append((round((x * scale[0] + translate[0]) * 100),
                           round((y * scale[1] + translate[1]) * 100)))
        arcs.append(points)

    def arc_points(index):
        return arcs[index] if index >= 0 else arcs[~index][::-1]

    def line(kind, points):
        # A step across the antimeridian is taken the short way: the points after it go on
        # past 180 degrees (or -180) instead of jumping to the other side of the plane.
        kept, shift = [points[0]], 0
        for x, y in points[1:]:
            while x + shift - kept[-1][0] > 18000:
                shift -= 36000
            while x + shift - kept[-1][0] < -18000:
                shift += 36000
            if (x + shift, y) != kept[-1]:
                kept.append((x + shift, y))
        if kind == "L" and len(kept) > 1 and kept[0] == kept[-1]:
            kept.pop()
        if len(kept) < (3 if kind == "L" else 2):
            return None
        out = [kind, str(kept[0][0]), str(kept[0][1])]
        for a, b in zip(kept, kept[1:]):
            out += [str(b[0] - a[0]), str(b[1] - a[1])]
        return " ".join(out)

    lines = ["# Land and country borders of Natural Earth 1:50m (public domain), version 4.1.0,",
             "# as shipped by the npm package world-atlas 2.0.2 (countries-50m.json); made by",
             "# derive.py beside this file. L: a land ring, B: a border; hundredths of a degree,",
             "# the first point whole, the others as differences."]
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for polygon in polygons:
            for ring in polygon:
                points = []
                for index in ring:
                    p = arc_points(index)
                    points += p if not points else p[1:]
                text = line("L", points)
                if text:
                    lines.append(text)
    # A border is an arc that two different countries share.
    users = {}
    for n, geometry in enumerate(topology["objects"]["countries"]["geometries"]):
        polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for polygon in polygons:
            for ring in polygon:
                for index in ring:
                    users.setdefault(index if index >= 0 else ~index, set()).add(n)
    for index in sorted(users):
        if len(users[index]) > 1:
            text = line("B", arcs[index])
            if text:
                lines.append(text)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
