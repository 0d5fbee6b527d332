"use strict";
(function () {
  const net = JSON.parse(document.getElementById("network").textContent);
  const settings = JSON.parse(document.getElementById("settings").textContent);
  const world = JSON.parse(document.getElementById("geography").textContent);
  const TYPE_NAMES = ["", "type 1", "type 2", "type 3", "type 4"];
  const TYPE_COLOURS = ["#555555", "#d62728", "#1f77b4", "#2ca02c", "#9467bd"];
  const MARK_COLOURS = { " ": "#777777", "!": "#17becf", "#": "#8c564b", "$": "#bcbd22",
                         "%": "#e377c2", "&": "#4b4b00", "@": "#000080" };
  const FAULT_COLOUR = "#e00000";
  const WRONG_TYPE_COLOUR = "#ff7f0e";
  const MAX_LABELS = 400;      // stations in view from which no callsigns are shown
  const LABEL_HEIGHT = 14;     // pixels, as the style sets it
  const LABEL_FONT = "11px system-ui, sans-serif";
  const SQUARE_ZOOM = 5.5;     // from which the squares of the grid are drawn
  const HIT = 10;              // pixels around a marker that a click or a tap finds it in
  const MANY = 3000;           // links or markers in view from which they are drawn plainer

  // Stations: [call, line, locator, type, frequency in kHz, radius, comment, lon, lat]; a
  // frequency or radius the record left blank is null.
  const stations = net.stations.map((s, i) => ({
    index: i, call: s[0], line: s[1], locator: s[2], type: s[3], frequency: s[4],
    radius: s[5], comment: s[6], placed: s.length > 7, lon: s[7], lat: s[8], pairs: [],
    fault: false, ox: 0, oy: 0,
  }));
  // Pairs: [a, b, mark of a's link or null, mark of b's link or null, state, length in km or
  // null where an end is not placed].
  const pairs = net.pairs.map((p) => ({ a: p[0], b: p[1], markA: p[2], markB: p[3], state: p[4],
                                        km: p[5] }));
  const kmText = (p) => (p.km === null ? "" : `, ${p.km} km`);
  pairs.forEach((p, i) => { stations[p.a].pairs.push(i); stations[p.b].pairs.push(i); });
  const byCall = new Map(stations.map((s) => [s.call.toUpperCase(), s]));
  const placed = stations.filter((s) => s.placed);
  // Faults: [line, text, the stations it is about].
  for (const fault of net.faults) for (const i of fault[2]) stations[i].fault = true;

  // Stations on the same spot are set around it, some pixels apart, so that each is seen.
  const spots = new Map();
  for (const s of placed) {
    const key = s.lon + " " + s.lat;
    if (!spots.has(key)) spots.set(key, []);
    spots.get(key).push(s);
  }
  for (const group of spots.values()) {
    if (group.length < 2) continue;
    const r = Math.max(9, 2.6 * group.length);
    group.forEach((s, j) => {
      const angle = Math.PI + 2 * Math.PI * j / group.length;
      s.ox = Math.round(r * Math.cos(angle));
      s.oy = Math.round(r * Math.sin(angle));
    });
  }

  function html(name, text, parent) {
    const e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }

  // The map: Web Mercator, the world under the network, the network on a canvas above it.
  const map = L.map("map", { zoomSnap: 0.25, zoomDelta: 0.5, wheelPxPerZoomLevel: 90,
                             minZoom: 1, maxZoom: 18 });
  L.control.scale({ imperial: false }).addTo(map);
  // The stations' extent, or the world.
  if (placed.length > 0) {
    map.fitBounds(placed.map((s) => [s.lat, s.lon]), { padding: [30, 30], maxZoom: 11, animate: false });
  } else {
    map.setView([30, 0], 2, { animate: false });
  }
  for (const [name, z] of [["grid", 300], ["gridLabels", 310], ["net", 450],
                           ["labels", 460]]) {
    map.createPane(name).style.zIndex = String(z);
  }
  addWorld(map, settings, world);

  // The Maidenhead grid in view: fields always, squares when zoomed in, with their names.
  // Returns the boxes of the names, which callsigns then keep clear of.
  const LETTERS = "ABCDEFGHIJKLMNOPQR";
  const gridRenderer = L.svg({ pane: "grid", padding: 0.5 });
  const gridStyle = { renderer: gridRenderer, interactive: false, color: "#a89f8c" };
  const fieldLines = markLayer(L.polyline([], { ...gridStyle, weight: 1, opacity: 0.8 }).addTo(map), "grid");
  const squareLines = markLayer(L.polyline([], { ...gridStyle, weight: 0.6, opacity: 0.6 }).addTo(map), "grid");
  const gridLabels = map.getPane("gridLabels");
  function drawGrid() {
    const b = map.getBounds().pad(0.5);
    const lon0 = Math.max(-180, b.getWest()), lon1 = Math.min(180, b.getEast());
    const lat0 = Math.max(-85, b.getSouth()), lat1 = Math.min(85, b.getNorth());
    const squares = map.getZoom() >= SQUARE_ZOOM;
    const lines = (dlon, dlat) => {
      const out = [];
      for (let lon = Math.ceil(lon0 / dlon) * dlon; lon <= lon1; lon += dlon) out.push([[lat0, lon], [lat1, lon]]);
      for (let lat = Math.ceil(lat0 / dlat) * dlat; lat <= lat1; lat += dlat) out.push([[lat, lon0], [lat, lon1]]);
      return out;
    };
    fieldLines.setLatLngs(lines(20, 10));
    squareLines.setLatLngs(squares ? lines(2, 1) : []);
    // Names at the north-west corner of the cells in view.
    const [dlon, dlat] = squares ? [2, 1] : [20, 10];
    const v = map.getBounds();
    const markup = [];
    const boxes = [];  // the names' boxes, in layer pixels
    for (let lon = Math.floor(Math.max(-180, v.getWest()) / dlon) * dlon; lon < Math.min(180, v.getEast()); lon += dlon) {
      for (let lat = Math.ceil(Math.max(-85, v.getSouth()) / dlat) * dlat; lat <= Math.min(90, v.getNorth() + dlat); lat += dlat) {
        const fx = Math.floor((lon + 180) / 20), fy = Math.floor((lat - dlat + 90) / 10);
        if (fx < 0 || fx > 17 || fy < 0 || fy > 17) continue;
        let name = LETTERS[fx] + LETTERS[fy];
        if (squares) name += Math.floor((lon + 180) % 20 / 2) + "" + Math.floor((lat - 1 + 90) % 10);
        const p = map.latLngToLayerPoint([Math.min(lat, 85), lon]);
        markup.push(`<div class="grid-label" style="left:${p.x}px;top:${p.y}px">${name}</div>`);
        boxes.push([p.x + 3, p.y + 2, measure.measureText(name).width + 2, 13]);
      }
    }
    const shown = markup.length <= 300;
    gridLabels.innerHTML = shown ? markup.join("") : "";
    return shown ? boxes : [];
  }

  // The network on a canvas: links, one-way arrows, fault rings, markers by station type. The
  // canvas is placed and scaled with the map as the library's own renderers are.
  for (const s of placed) {
    const p = map.project([s.lat, s.lon], 0);
    s.px = p.x;
    s.py = p.y;
  }
  const drawable = [];
  pairs.forEach((p, i) => {
    if (stations[p.a].placed && stations[p.b].placed) drawable.push(i);
  });
  let chosen = new Set();      // stations chosen
  let chosenPairs = new Set();  // pairs drawn as chosen
  function drawNetwork(ctx, b) {
    const k = map.getZoomScale(map.getZoom(), 0), o = map.getPixelOrigin();
    for (const s of placed) {
      s.sx = s.px * k - o.x + s.ox;
      s.sy = s.py * k - o.y + s.oy;
    }
    const x0 = b.min.x - 10, y0 = b.min.y - 10, x1 = b.max.x + 10, y1 = b.max.y + 10;
    const seen = (s) => s.sx >= x0 && s.sx <= x1 && s.sy >= y0 && s.sy <= y1;
    // Links, one path a style.
    const styles = new Map();
    const arrows = [];
    for (const i of drawable) {
      const p = pairs[i];
      const a = stations[p.a], c = stations[p.b];
      if (Math.max(a.sx, c.sx) < x0 || Math.min(a.sx, c.sx) > x1 ||
          Math.max(a.sy, c.sy) < y0 || Math.min(a.sy, c.sy) > y1) continue;
      const linkMark = p.markA !== null ? p.markA : p.markB;
      let key = (MARK_COLOURS[linkMark] || MARK_COLOURS[" "]) + " 1.6";
      if (p.state === "wrong-type") key = WRONG_TYPE_COLOUR + " 3";
      if (p.state === "one-way") {
        key = FAULT_COLOUR + " 2.5 dash";
        arrows.push(p.markA !== null ? [a, c] : [c, a]);
      }
      if (chosenPairs.has(i)) key = "#000000 3.5";
      if (!styles.has(key)) styles.set(key, []);
      styles.get(key).push(a, c);
    }
    // Many lines are drawn one pixel wide, which the canvas draws several times faster.
    let count = 0;
    for (const ends of styles.values()) count += ends.length / 2;
    const many = count > MANY;
    ctx.lineCap = "round";
    for (const [key, ends] of styles) {
      const [colour, wide, dash] = key.split(" ");
      const width = many && wide === "1.6" ? 1 : Number(wide);
      ctx.beginPath();
      for (let j = 0; j < ends.length; j += 2) {
        ctx.moveTo(ends[j].sx, ends[j].sy);
        ctx.lineTo(ends[j + 1].sx, ends[j + 1].sy);
      }
      ctx.strokeStyle = colour;
      ctx.lineWidth = width;
      ctx.setLineDash(dash ? [7, 4] : []);
      ctx.stroke();
    }
    ctx.setLineDash([]);
    // One-way: an arrow toward the station that does not link back, near it.
    ctx.beginPath();
    for (const [from, to] of arrows) {
      const dx = to.sx - from.sx, dy = to.sy - from.sy, length = Math.hypot(dx, dy);
      if (length < 40) continue;
      const ux = dx / length, uy = dy / length;
      const tipX = to.sx - ux * 16, tipY = to.sy - uy * 16;  // outside a fault ring
      ctx.moveTo(tipX, tipY);
      ctx.lineTo(tipX - ux * 13 - uy * 6, tipY - uy * 13 + ux * 6);
      ctx.lineTo(tipX - ux * 13 + uy * 6, tipY - uy * 13 - ux * 6);
      ctx.closePath();
    }
    ctx.fillStyle = FAULT_COLOUR;
    ctx.fill();
    // A ring around each station with a fault.
    ctx.beginPath();
    for (const s of placed) {
      if (!s.fault || !seen(s)) continue;
      ctx.moveTo(s.sx + 10, s.sy);
      ctx.arc(s.sx, s.sy, 10, 0, 2 * Math.PI);
    }
    ctx.strokeStyle = FAULT_COLOUR;
    ctx.lineWidth = 2.5;
    ctx.stroke();
    // Markers: circle, square, triangle, diamond, with a white rim.
    const shapes = [[], [], [], [], []];
    count = 0;
    for (const s of placed) {
      if (seen(s)) {
        shapes[s.type >= 1 && s.type <= 4 ? s.type : 0].push(s);
        ++count;
      }
    }
    ctx.lineWidth = 1.2;
    ctx.strokeStyle = "#ffffff";
    shapes.forEach((list, type) => {
      ctx.fillStyle = TYPE_COLOURS[type];
      if (count > MANY) {
        // Crowded: small squares, which the canvas fills many times faster than shapes.
        for (const s of list) ctx.fillRect(s.sx - 3, s.sy - 3, 6, 6);
        return;
      }
      ctx.beginPath();
      for (const s of list) {
        const x = s.sx, y = s.sy;
        if (type === 1) { ctx.moveTo(x + 6, y); ctx.arc(x, y, 6, 0, 2 * Math.PI); }
        else if (type === 2) ctx.rect(x - 5.5, y - 5.5, 11, 11);
        else if (type === 3) { ctx.moveTo(x, y - 6.5); ctx.lineTo(x + 7.5, y + 6.5); ctx.lineTo(x - 7.5, y + 6.5); ctx.closePath(); }
        else if (type === 4) { ctx.moveTo(x, y - 7); ctx.lineTo(x + 7, y); ctx.lineTo(x, y + 7); ctx.lineTo(x - 7, y); ctx.closePath(); }
        else { ctx.moveTo(x + 4, y); ctx.arc(x, y, 4, 0, 2 * Math.PI); }
      }
      ctx.fill();
      ctx.stroke();
    });
    ctx.beginPath();
    for (const i of chosen) {
      const s = stations[i];
      if (!s.placed) continue;
      ctx.moveTo(s.sx + 8, s.sy);
      ctx.arc(s.sx, s.sy, 8, 0, 2 * Math.PI);
    }
    ctx.strokeStyle = "#000000";
    ctx.lineWidth = 3;
    ctx.stroke();
  }

  // Callsigns beside the markers in view, each where it covers no marker, no name of the grid
  // and no other callsign: the first free place of eight around its marker, in callsign order; none where
  // all eight are taken, nor while more than MAX_LABELS stations are in view.
  const labelPane = map.getPane("labels");
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = LABEL_FONT;
  const widths = new Map();
  function placeLabels(taken) {
    const size = map.getSize();
    const v0 = map.containerPointToLayerPoint([0, 0]), v1 = map.containerPointToLayerPoint(size);
    const inView = placed.filter((s) => s.sx >= v0.x && s.sx <= v1.x && s.sy >= v0.y && s.sy <= v1.y);
    if (inView.length > MAX_LABELS) {
      labelPane.replaceChildren();
      return;
    }
    const CELL = 64;
    const cells = new Map();
    const boxes = (x, y, w, h, visit) => {
      for (let cx = Math.floor(x / CELL); cx <= Math.floor((x + w) / CELL); cx++) {
        for (let cy = Math.floor(y / CELL); cy <= Math.floor((y + h) / CELL); cy++) {
          if (visit(cx + " " + cy) === false) return false;
        }
      }
      return true;
    };
    const add = (box) => boxes(box[0], box[1], box[2], box[3], (key) => {
      if (!cells.has(key)) cells.set(key, []);
      cells.get(key).push(box);
    });
    const free = (x, y, w, h) => boxes(x, y, w, h, (key) => {
      for (const b of cells.get(key) || []) {
        if (x < b[0] + b[2] && b[0] < x + w && y < b[1] + b[3] && b[1] < y + h) return false;
      }
    });
    for (const s of inView) add([s.sx - 7, s.sy - 7, 14, 14]);
    for (const box of taken) add(box);
    const markup = [];
    const H = LABEL_HEIGHT;
    for (const s of inView) {
      if (!widths.has(s.call)) widths.set(s.call, Math.ceil(measure.measureText(s.call).width) + 2);
      const w = widths.get(s.call);
      const candidates = [[9, -H / 2], [-9 - w, -H / 2], [-w / 2, -9 - H], [-w / 2, 9],
                          [6, -6 - H], [6, 6], [-6 - w, -6 - H], [-6 - w, 6]];
      for (const [dx, dy] of candidates) {
        const x = Math.round(s.sx + dx), y = Math.round(s.sy + dy);
        if (!free(x - 1, y, w + 2, H)) continue;
        add([x - 1, y, w + 2, H]);
        markup.push(`<div class="label" data-label="${quote(s.call)}" style="left:${x}px;top:${y}px;width:${w}px">${quote(s.call)}</div>`);
        break;
      }
    }
    labelPane.innerHTML = markup.join("");
  }

  const NetCanvas = L.Renderer.extend({
    options: { padding: 0.3, pane: "net" },
    _initContainer() {
      this._container = document.createElement("canvas");
      this._ctx = this._container.getContext("2d");
    },
    _destroyContainer() {
      L.DomUtil.remove(this._container);
    },
    _updatePaths() {},
    _update() {
      if (this._map._animatingZoom && this._bounds) return;
      L.Renderer.prototype._update.call(this);
      const b = this._bounds, size = b.getSize(), canvas = this._container;
      const m = window.devicePixelRatio || 1;
      L.DomUtil.setPosition(canvas, b.min);
      canvas.width = Math.round(m * size.x);
      canvas.height = Math.round(m * size.y);
      canvas.style.width = size.x + "px";
      canvas.style.height = size.y + "px";
      this._ctx.setTransform(m, 0, 0, m, -m * b.min.x, -m * b.min.y);
      drawNetwork(this._ctx, b);
      placeLabels(drawGrid());
    },
  });
  const network = new NetCanvas();

  // A station under the pointer, or null.
  function stationAt(point) {
    let best = null, distance = HIT;
    for (const s of placed) {
      const d = Math.hypot(s.sx - point.x, s.sy - point.y);
      if (d < distance) {
        best = s;
        distance = d;
      }
    }
    return best;
  }
  map.on("click", (e) => {
    const s = stationAt(e.layerPoint);
    if (!s) return;
    choose([s.index], false);
    const record = details.cloneNode(true);
    record.removeAttribute("id");
    L.popup().setLatLng([s.lat, s.lon]).setContent(record).openOn(map);
  });
  map.on("mousemove", (e) => {
    const s = stationAt(e.layerPoint);
    map.getContainer().style.cursor = s ? "pointer" : "";
    if (s && chosen.size === 0) showStation(s);
  });

  // The record of a station, with its links and their marks and state.
  const details = document.getElementById("details");
  function frequencyText(f) { return f === null ? "" : (f / 1000).toFixed(3) + " MHz"; }
  function showStation(s) {
    details.replaceChildren();
    html("strong", s.call, details);
    const table = html("table", undefined, details);
    const row = (name, value) => {
      const tr = html("tr", undefined, table);
      html("td", name, tr);
      html("td", value, tr);
    };
    if (s.line === 0) {
      row("Record", "none: only linked to");
    } else {
      row("Line", String(s.line));
      row("Locator", s.locator + (s.placed ? "" : " (not placed)"));
      row("Type", TYPE_NAMES[s.type] || String(s.type));
      row("Frequency", frequencyText(s.frequency));
      row("Radius", s.radius === null ? "" : String(s.radius));
      row("Comment", s.comment);
    }
    html("div", "Links:", details);
    const list = html("ul", undefined, details);
    for (const i of s.pairs) {
      const p = pairs[i];
      const own = p.a === s.index ? p.markA : p.markB;
      const other = p.a === s.index ? p.markB : p.markA;
      const partner = stations[p.a === s.index ? p.b : p.a];
      const linkMark = (m) => (m === null ? "no link" : m === " " ? "no mark" : "mark " + m);
      // A partner off the map is named as such: its link is drawn nowhere.
      const where = partner.placed ? "" : partner.line === 0 ? " (no record)" : " (not placed)";
      const li = html("li", `${partner.call}${where}: ${linkMark(own)}, back: ${linkMark(other)}, ${p.state}${kmText(p)}`, list);
      li.className = "row state-" + p.state;
      li.addEventListener("click", () => choose([partner.index], true));
    }
  }

  function choose(indexes, move) {
    chosen = new Set(indexes);
    chosenPairs = new Set();
    if (indexes.length === 2) {
      for (const i of stations[indexes[0]].pairs) {
        if (chosen.has(pairs[i].a) && chosen.has(pairs[i].b)) chosenPairs.add(i);
      }
    }
    if (indexes.length > 0) showStation(stations[indexes[0]]);
    const list = indexes.map((i) => stations[i]).filter((s) => s.placed);
    if (move && list.length === 1) {
      map.setView([list[0].lat, list[0].lon], Math.max(map.getZoom(), 10));
    } else if (move && list.length > 1) {
      map.fitBounds(list.map((s) => [s.lat, s.lon]), { padding: [40, 40], maxZoom: 12 });
    }
    if (network._map) network._update();
  }

  document.getElementById("search").addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    const s = byCall.get(e.target.value.trim().toUpperCase());
    if (s) choose([s.index], true);
    else details.textContent = "No station " + e.target.value.trim();
  });

  // The panels: faults, stations not placed, stations without a record, the stations and the
  // links on the map.
  document.getElementById("title").textContent = document.title;
  document.getElementById("faults-title").textContent =
    `Faults: ${net.faults.length}` + (net.faultHeader ? ` (${net.faultHeader})` : "");
  if (!net.checked) {
    document.getElementById("notice").textContent =
      "The file has format errors: the map shows what could be read, and the cross-check " +
      "of the links did not run.";
  }
  const faultList = document.getElementById("faults");
  const faultFragment = document.createDocumentFragment();
  for (const [line, text, about] of net.faults) {
    const li = html("li", text, faultFragment);
    li.className = "row";
    li.setAttribute("data-line", line);
    li.addEventListener("click", () => {
      for (const r of faultList.querySelectorAll(".chosen")) r.classList.remove("chosen");
      li.classList.add("chosen");
      choose(about, true);
    });
  }
  faultList.appendChild(faultFragment);
  const byCallsign = (a, b) => (a.call < b.call ? -1 : a.call > b.call ? 1 : 0);
  const notPlaced = stations.filter((s) => s.line !== 0 && !s.placed).sort(byCallsign);
  document.getElementById("unplaced-title").textContent = `Stations not placed: ${notPlaced.length}`;
  const unplaced = document.getElementById("unplaced");
  for (const s of notPlaced) {
    // Its links to stations on the map, which draws none of them.
    const partners = s.pairs.map((i) => stations[pairs[i].a === s.index ? pairs[i].b : pairs[i].a])
      .filter((t) => t.placed).map((t) => t.call);
    const li = html("li", `${s.call} (line ${s.line}): ` + (s.locator === "" ? "no locator" : "locator " + s.locator) +
                    (partners.length > 0 ? "; links with " + partners.join(", ") : ""), unplaced);
    li.className = "row";
    li.addEventListener("click", () => choose([s.index], false));
  }
  const unrecorded = document.getElementById("unrecorded");
  for (const s of stations.filter((s) => s.line === 0).sort(byCallsign)) {
    const li = html("li", s.call, unrecorded);
    li.className = "row";
    li.addEventListener("click", () => choose([s.index], false));
  }
  document.getElementById("stations-title").textContent = `Stations on the map: ${placed.length}`;
  const stationList = document.getElementById("stations");
  stationList.innerHTML = placed.map((s) =>
    `<li class="row" data-callsign="${quote(s.call)}" data-index="${s.index}">${quote(s.call)} ${quote(s.locator)}</li>`).join("");
  stationList.addEventListener("click", (e) => {
    const i = e.target.getAttribute("data-index");
    if (i !== null) choose([Number(i)], true);
  });
  document.getElementById("links-title").textContent = `Links on the map: ${drawable.length}`;
  const linkList = document.getElementById("links");
  linkList.innerHTML = drawable.map((i) => {
    const p = pairs[i], a = stations[p.a].call, b = stations[p.b].call;
    return `<li class="row state-${p.state}" data-from="${quote(a)}" data-to="${quote(b)}" data-state="${p.state}" data-km="${p.km}" data-pair="${i}">${quote(a)} – ${quote(b)}: ${p.state}${kmText(p)}</li>`;
  }).join("");
  linkList.addEventListener("click", (e) => {
    const i = e.target.getAttribute("data-pair");
    if (i !== null) choose([pairs[Number(i)].a, pairs[Number(i)].b], true);
  });

  // The network report, written into the page as the screen shows it, as lines and lists: a
  // line that is not indented stands alone, the indented ones after it are the items of a
  // list, and each callsign in them is a link to its station.
  const reportText = document.getElementById("report");
  const report = html("div");
  report.id = "report";
  let items = null;
  for (const line of reportText.textContent.split("\n")) {
    if (line === "") continue;
    const indented = line.startsWith("  ");
    if (!indented) items = null;
    else if (!items) items = html("ul", undefined, report);
    const row = html(indented ? "li" : "div", undefined, indented ? items : report);
    for (const part of line.trim().split(/([\s,:;()]+)/)) {
      const s = part === "" ? undefined : byCall.get(part.toUpperCase());
      if (!s) {
        row.appendChild(document.createTextNode(part));
        continue;
      }
      const a = html("a", part, row);
      a.href = "#";
      a.setAttribute("data-call", s.call);
      a.addEventListener("click", (e) => {
        e.preventDefault();
        choose([s.index], true);
      });
    }
  }
  reportText.replaceWith(report);

  addPanelToggle(map);

  network.addTo(map);
  const centre = map.getCenter();
  document.body.setAttribute("data-view", `${map.getZoom()} ${centre.lng} ${centre.lat}`);
  document.body.setAttribute("data-rendered", String(Math.round(performance.now())));
})();
