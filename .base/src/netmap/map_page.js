"use strict";
(function () {
  const net = JSON.parse(document.getElementById("network").textContent);
  const SVG = "http://www.w3.org/2000/svg";
  const svg = document.getElementById("map");
  const view = document.getElementById("view");
  const gridLayer = document.getElementById("grid");
  const labelLayer = document.getElementById("labels");
  const TYPE_NAMES = ["", "type 1", "type 2", "type 3", "type 4"];
  const LABEL_ZOOM = 40;    // pixels per degree from which callsigns are shown
  const SQUARE_ZOOM = 12;   // from which the squares of the grid are drawn
  const MAX_LABELS = 1500;  // labels drawn at most, those in view

  // Stations: [call, line, locator, type, frequency * 1000, radius, comment, lon, lat].
  const stations = net.stations.map((s, i) => ({
    index: i, call: s[0], line: s[1], locator: s[2], type: s[3], frequency: s[4],
    radius: s[5], comment: s[6], placed: s.length > 7, x: s[7], y: -s[8], pairs: [],
  }));
  // Pairs: [a, b, mark of a's link or null, mark of b's link or null, state].
  const pairs = net.pairs.map((p) => ({ a: p[0], b: p[1], markA: p[2], markB: p[3], state: p[4] }));
  pairs.forEach((p, i) => { stations[p.a].pairs.push(i); stations[p.b].pairs.push(i); });
  const byCall = new Map(stations.map((s) => [s.call.toUpperCase(), s]));

  function el(name, attributes, parent) {
    const e = document.createElementNS(SVG, name);
    for (const k in attributes) e.setAttribute(k, attributes[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function html(name, text, parent) {
    const e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }

  // Attribute values as markup.
  function quote(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
  }

  // Markers, by station type: circle, square, triangle, diamond. Sizes are screen pixels; the
  // style scales them back by the zoom. Each shape's box is centred on the station, as the
  // style scales it about that centre. Built as one piece of markup: on large networks that
  // is several times faster than an element at a time.
  const markers = document.getElementById("markers");
  const markerStations = [];
  const markup = [];
  for (const s of stations) {
    if (!s.placed) continue;
    const x = s.x, y = s.y;
    const type = s.type >= 1 && s.type <= 4 ? s.type : 0;
    const common = `class="st t${type}" data-callsign="${quote(s.call)}" data-index="${s.index}"`;
    if (type === 1) markup.push(`<circle cx="${x}" cy="${y}" r="6" ${common}/>`);
    else if (type === 2) markup.push(`<rect x="${x - 5.5}" y="${y - 5.5}" width="11" height="11" ${common}/>`);
    else if (type === 3) markup.push(`<path d="M${x} ${y - 6.5}L${x + 7.5} ${y + 6.5}L${x - 7.5} ${y + 6.5}Z" ${common}/>`);
    else if (type === 4) markup.push(`<path d="M${x} ${y - 7}L${x + 7} ${y}L${x} ${y + 7}L${x - 7} ${y}Z" ${common}/>`);
    else markup.push(`<circle cx="${x}" cy="${y}" r="4" ${common}/>`);
    markerStations.push(s.index);
  }
  markers.innerHTML = markup.join("");
  const markerOf = new Map();
  markerStations.forEach((index, i) => markerOf.set(index, markers.children[i]));

  // Links, one line per pair of placed stations, styled by mark and by fault. Up to
  // MAX_LINKS of them are drawn all at once; a larger network's links are drawn when the view
  // is zoomed in far enough to hold at most MAX_LINKS, those in view.
  const MAX_LINKS = 50000;
  const links = document.getElementById("links");
  const arrows = document.getElementById("arrows");
  const drawable = [];
  pairs.forEach((p, i) => {
    if (stations[p.a].placed && stations[p.b].placed) drawable.push(i);
  });
  const allLinks = drawable.length <= MAX_LINKS;
  let lineOf = new Map();
  function drawLinks(list) {
    const lineMarkup = [];
    const arrowMarkup = [];
    for (const i of list) {
      const p = pairs[i];
      const a = stations[p.a], b = stations[p.b];
      const mark = p.markA !== null ? p.markA : p.markB;
      let cls = "ln";
      if (mark !== null && mark !== " ") cls += " m-x" + mark.charCodeAt(0).toString(16);
      if (p.state === "one-way" || p.state === "wrong-type") cls += " " + p.state;
      lineMarkup.push(`<line x1="${a.x}" y1="${a.y}" x2="${b.x}" y2="${b.y}" class="${cls}" ` +
                      `data-from="${quote(a.call)}" data-to="${quote(b.call)}" data-state="${p.state}"/>`);
      if (p.state === "one-way") {
        // Toward the station that does not link back, three quarters of the way.
        const [from, to] = p.markA !== null ? [a, b] : [b, a];
        const ax = from.x + 0.75 * (to.x - from.x), ay = from.y + 0.75 * (to.y - from.y);
        const angle = Math.atan2(to.y - from.y, to.x - from.x) * 180 / Math.PI;
        arrowMarkup.push(`<g transform="translate(${ax} ${ay}) rotate(${angle})">` +
                         `<path d="M-5 -4.5L6 0L-5 4.5Z" class="arrow"/></g>`);
      }
    }
    links.innerHTML = lineMarkup.join("");
    arrows.innerHTML = arrowMarkup.join("");
    lineOf = new Map();
    list.forEach((pair, i) => lineOf.set(pair, links.children[i]));
  }
  if (allLinks) drawLinks(drawable);
  // Past MAX_LINKS: the links that cross the view, or none while they are too many.
  let linksShown = allLinks ? drawable.length : 0;
  function drawLinksInView() {
    if (allLinks) return;
    const [w, h] = size();
    const x0 = -tx / k, x1 = (w - tx) / k, y0 = -ty / k, y1 = (h - ty) / k;
    const list = [];
    for (const i of drawable) {
      const a = stations[pairs[i].a], b = stations[pairs[i].b];
      if (Math.max(a.x, b.x) < x0 || Math.min(a.x, b.x) > x1 ||
          Math.max(a.y, b.y) < y0 || Math.min(a.y, b.y) > y1) continue;
      list.push(i);
      if (list.length > MAX_LINKS) break;
    }
    drawLinks(list.length > MAX_LINKS ? [] : list);
    linksShown = list.length > MAX_LINKS ? 0 : list.length;
    linkNotice.textContent = linksShown === 0 && list.length > 0
      ? `${drawable.length} links: zoom in to see those in view.`
      : `${drawable.length} links: those in view are shown.`;
  }

  // The view: screen x = k * lon + tx, screen y = k * (-lat) + ty.
  let k = 1, tx = 0, ty = 0;
  let shown = { k, tx, ty };  // the view last drawn
  function size() {
    const r = document.getElementById("mapbox").getBoundingClientRect();
    return [r.width || 800, r.height || 600];
  }
  function fit(list) {
    const [w, h] = size();
    let x0 = -180, x1 = 180, y0 = -90, y1 = 90;
    if (list.length > 0) {
      x0 = y0 = Infinity;
      x1 = y1 = -Infinity;
      for (const s of list) {
        x0 = Math.min(x0, s.x); x1 = Math.max(x1, s.x);
        y0 = Math.min(y0, s.y); y1 = Math.max(y1, s.y);
      }
    }
    const dx = Math.max(x1 - x0, 0.5), dy = Math.max(y1 - y0, 0.25);
    k = Math.min(4000, 0.85 * Math.min(w / dx, h / dy));
    tx = w / 2 - k * (x0 + x1) / 2;
    ty = h / 2 - k * (y0 + y1) / 2;
    draw();
  }

  let pending = false;
  function draw() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; render(); });
  }
  function render() {
    view.setAttribute("transform", `translate(${tx} ${ty}) scale(${k})`);
    shown = { k, tx, ty };
    drawn = null;
    clearTimeout(rest);
    svg.style.transform = "";
    svg.style.setProperty("--inv", String(1 / k));
    drawGrid();
    drawLabels();
    drawLinksInView();
  }

  // The Maidenhead grid in view: fields always, squares when zoomed in, in screen coordinates.
  const LETTERS = "ABCDEFGHIJKLMNOPQR";
  function drawGrid() {
    const [w, h] = size();
    const lon0 = Math.max(-180, -tx / k), lon1 = Math.min(180, (w - tx) / k);
    const lat1 = Math.min(90, ty / k), lat0 = Math.max(-90, -(h - ty) / k);
    const g = document.createDocumentFragment();
    const levels = [[20, 10, "grid-field"]];
    if (k >= SQUARE_ZOOM) levels.push([2, 1, "grid-square"]);
    for (const [dlon, dlat, cls] of levels.reverse()) {
      for (let lon = Math.ceil(lon0 / dlon) * dlon; lon <= lon1; lon += dlon) {
        const x = k * lon + tx;
        el("line", { x1: x, y1: k * -lat1 + ty, x2: x, y2: k * -lat0 + ty, class: cls }, g);
      }
      for (let lat = Math.ceil(lat0 / dlat) * dlat; lat <= lat1; lat += dlat) {
        const y = k * -lat + ty;
        el("line", { x1: k * lon0 + tx, y1: y, x2: k * lon1 + tx, y2: y, class: cls }, g);
      }
    }
    const square = k >= 2 * LABEL_ZOOM / 3;
    for (let fx = Math.max(0, Math.floor((lon0 + 180) / 20)); fx < 18 && fx * 20 - 180 < lon1; fx++) {
      for (let fy = Math.max(0, Math.floor((lat0 + 90) / 10)); fy < 18 && fy * 10 - 90 < lat1; fy++) {
        const field = LETTERS[fx] + LETTERS[fy];
        if (!square) {
          const t = el("text", { x: k * (fx * 20 - 170) + tx, y: k * -(fy * 10 - 85) + ty, class: "grid-label" }, g);
          t.textContent = field;
          continue;
        }
        for (let sx = 0; sx < 10; sx++) {
          for (let sy = 0; sy < 10; sy++) {
            const lon = fx * 20 - 180 + sx * 2 + 1, lat = fy * 10 - 90 + sy + 0.5;
            if (lon < lon0 - 1 || lon > lon1 + 1 || lat < lat0 - 1 || lat > lat1 + 1) continue;
            const t = el("text", { x: k * lon + tx, y: k * -lat + ty, class: "grid-label square" }, g);
            t.textContent = field + sx + sy;
          }
        }
      }
    }
    gridLayer.replaceChildren(g);
  }

  function drawLabels() {
    const g = document.createDocumentFragment();
    if (k >= LABEL_ZOOM) {
      const [w, h] = size();
      let count = 0;
      for (const s of stations) {
        if (!s.placed) continue;
        const x = k * s.x + tx, y = k * s.y + ty;
        if (x < -50 || y < -20 || x > w + 50 || y > h + 20) continue;
        if (++count > MAX_LABELS) break;
        const t = el("text", { x: x + 9, y: y + 4, class: "label" }, g);
        t.textContent = s.call;
      }
    }
    labelLayer.replaceChildren(g);
  }

  // Pan with the mouse, zoom with the wheel around the pointer. A large drawing is not drawn
  // again at every step of a movement: the picture drawn last is moved and scaled as a whole,
  // and drawn anew once the movement rests.
  const LARGE = 3000;  // stations from which movements are previewed so
  let drawn = null;     // the view the picture was drawn for, while a movement is previewed
  let rest = 0;
  function move() {
    if (stations.length < LARGE) {
      draw();
      return;
    }
    if (!drawn) drawn = shown;
    const s = k / drawn.k;
    svg.style.transform = `translate(${tx - s * drawn.tx}px, ${ty - s * drawn.ty}px) scale(${s})`;
    clearTimeout(rest);
    rest = setTimeout(settle, 250);
  }
  function settle() {
    if (drawn) render();
  }
  let drag = null;
  svg.addEventListener("mousedown", (e) => {
    drag = { x: e.clientX, y: e.clientY, tx, ty, moved: false };
    svg.classList.add("dragging");
  });
  window.addEventListener("mousemove", (e) => {
    if (!drag) return;
    if (Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 3) drag.moved = true;
    tx = drag.tx + e.clientX - drag.x;
    ty = drag.ty + e.clientY - drag.y;
    move();
  });
  window.addEventListener("mouseup", () => {
    if (!drag) return;
    svg.classList.remove("dragging");
    settle();
    setTimeout(() => { drag = null; });
  });
  svg.addEventListener("wheel", (e) => {
    e.preventDefault();
    const r = document.getElementById("mapbox").getBoundingClientRect();
    const px = e.clientX - r.left, py = e.clientY - r.top;
    const f = Math.exp(-e.deltaY * 0.0015);
    const nk = Math.min(20000, Math.max(1, k * f));
    tx = px - (px - tx) * nk / k;
    ty = py - (py - ty) * nk / k;
    k = nk;
    move();
  }, { passive: false });

  // The record of a station, with its links and their marks and state.
  const details = document.getElementById("details");
  function frequencyText(f) { return f === 0 ? "" : (f / 1000).toFixed(3) + " MHz"; }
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
      row("Radius", String(s.radius));
      row("Comment", s.comment);
    }
    html("div", "Links:", details);
    const list = html("ul", undefined, details);
    for (const i of s.pairs) {
      const p = pairs[i];
      const own = p.a === s.index ? p.markA : p.markB;
      const other = p.a === s.index ? p.markB : p.markA;
      const partner = stations[p.a === s.index ? p.b : p.a];
      const mark = (m) => (m === null ? "no link" : m === " " ? "no mark" : "mark " + m);
      const li = html("li", `${partner.call}: ${mark(own)}, back: ${mark(other)}, ${p.state}`, list);
      li.className = "row state-" + p.state;
      li.addEventListener("click", () => choose([partner.index], true));
    }
  }

  let chosen = [];
  function choose(indexes, move) {
    for (const e of chosen) e.classList.remove("chosen");
    chosen = [];
    const set = new Set(indexes);
    for (const i of indexes) {
      const m = markerOf.get(i);
      if (m) chosen.push(m);
    }
    pairs.forEach((p, i) => {
      if (indexes.length === 2 && set.has(p.a) && set.has(p.b) && lineOf.has(i)) chosen.push(lineOf.get(i));
    });
    for (const e of chosen) e.classList.add("chosen");
    if (indexes.length > 0) showStation(stations[indexes[0]]);
    const placed = indexes.map((i) => stations[i]).filter((s) => s.placed);
    if (move && placed.length > 0) {
      const [w, h] = size();
      if (placed.length === 1) {
        k = Math.max(k, 150);
        tx = w / 2 - k * placed[0].x;
        ty = h / 2 - k * placed[0].y;
        draw();
      } else {
        fit(placed);
      }
    }
  }
  markers.addEventListener("click", (e) => {
    if (drag && drag.moved) return;
    const i = e.target.getAttribute("data-index");
    if (i !== null) choose([Number(i)], false);
  });
  markers.addEventListener("mouseover", (e) => {
    const i = e.target.getAttribute("data-index");
    if (i !== null && chosen.length === 0) showStation(stations[Number(i)]);
  });

  document.getElementById("search").addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    const s = byCall.get(e.target.value.trim().toUpperCase());
    if (s) choose([s.index], true);
    else details.textContent = "No station " + e.target.value.trim();
  });

  // The panels: faults, stations not placed, stations without a record.
  const linkNotice = document.getElementById("link-notice");
  document.getElementById("title").textContent = "Relay map of " + net.file;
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
  const unplaced = document.getElementById("unplaced");
  for (const s of stations.filter((s) => s.line !== 0 && !s.placed).sort(byCallsign)) {
    const li = html("li", `${s.call} (line ${s.line}): ` + (s.locator === "" ? "no locator" : "locator " + s.locator), unplaced);
    li.className = "row";
    li.addEventListener("click", () => choose([s.index], false));
  }
  const unrecorded = document.getElementById("unrecorded");
  for (const s of stations.filter((s) => s.line === 0).sort(byCallsign)) {
    const li = html("li", s.call, unrecorded);
    li.className = "row";
    li.addEventListener("click", () => choose([s.index], false));
  }

  window.addEventListener("resize", draw);
  fit(stations.filter((s) => s.placed));
  render();
  document.body.setAttribute("data-view", `${k} ${tx} ${ty}`);
  document.body.setAttribute("data-rendered", String(Math.round(performance.now())));
})();
