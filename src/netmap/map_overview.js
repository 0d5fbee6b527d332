(function () {
  const data = JSON.parse(document.getElementById("overview").textContent);
  const settings = JSON.parse(document.getElementById("settings").textContent);
  const world = JSON.parse(document.getElementById("geography").textContent);
  const fields = data.cell === "field";
  const unit = fields ? "field" : "square";
  const FAULT_COLOUR = "#e00000";
  // Cells: [name, stations, faults], with their boxes in degrees.
  const A = "A".charCodeAt(0);
  const cells = data.cells.map(([name, stations, faults]) => {
    let west = -180 + (name.charCodeAt(0) - A) * 20, south = -90 + (name.charCodeAt(1) - A) * 10;
    if (!fields) {
      west += Number(name[2]) * 2;
      south += Number(name[3]);
    }
    return { name, stations, faults, west, south, east: west + (fields ? 20 : 2),
             north: south + (fields ? 10 : 1) };
  });
  const byName = new Map(cells.map((c) => [c.name.toUpperCase(), c]));

  const map = L.map("map", { zoomSnap: 0.25, zoomDelta: 0.5, wheelPxPerZoomLevel: 90,
                             minZoom: 1, maxZoom: 12 });
  L.control.scale({ imperial: false }).addTo(map);
  if (cells.length > 0) {
    map.fitBounds([[Math.min(...cells.map((c) => c.south)), Math.min(...cells.map((c) => c.west))],
                   [Math.max(...cells.map((c) => c.north)), Math.max(...cells.map((c) => c.east))]],
                  { padding: [20, 20], animate: false });
  } else {
    map.setView([30, 0], 2, { animate: false });
  }
  addWorld(map, settings, world);

  // A cell's colour by its stations, on a scale of their logarithm up to the fullest cell.
  const most = Math.max(1, ...cells.map((c) => c.stations));
  const SCALE = ["#fff5b0", "#fed976", "#feb24c", "#fd8d3c", "#f03b20", "#bd0026", "#67000d"];
  const colour = (n) => (n === 0 ? "#ffffff" :
    SCALE[Math.min(SCALE.length - 1, Math.floor(Math.log(n) / Math.log(most + 1) * SCALE.length))]);
  const renderer = L.canvas({ padding: 0.3 });
  const details = document.getElementById("details");
  const describe = (c) => `${c.name}: ${c.stations} station${c.stations === 1 ? "" : "s"}, ` +
    `${c.faults} fault${c.faults === 1 ? "" : "s"}`;
  let chosen = null;
  function choose(c, move) {
    if (chosen) chosen.layer.setStyle({ weight: chosen.faults > 0 ? 2 : 0.5 });
    chosen = c;
    c.layer.setStyle({ weight: 4 });
    details.textContent = describe(c);
    if (move) map.fitBounds([[c.south, c.west], [c.north, c.east]], { maxZoom: 8 });
  }
  for (const c of cells) {
    c.layer = L.rectangle([[c.south, c.west], [c.north, c.east]], {
      renderer, color: c.faults > 0 ? FAULT_COLOUR : "#6b6b6b", weight: c.faults > 0 ? 2 : 0.5,
      fillColor: colour(c.stations), fillOpacity: 0.7 }).addTo(map);
    c.layer.on("click", () => {
      choose(c, false);
      L.popup().setLatLng([(c.south + c.north) / 2, (c.west + c.east) / 2])
        .setContent(quote(describe(c))).openOn(map);
    });
  }

  document.getElementById("title").textContent = document.title;
  const total = data.placed + data.unplaced;
  document.getElementById("note").textContent =
    `${total} stations with a record are more than the ${data.most} the map draws one by one: ` +
    `they are counted by Maidenhead ${unit}. ` +
    (data.geojson ? `The GeoJSON file ${data.geojson} holds every station and link.`
                  : "The GeoJSON (zorcheck --geojson FILE) holds every station and link.");
  if (!data.checked) {
    document.getElementById("notice").textContent =
      "The file has format errors: the map shows what could be read, and the cross-check " +
      "of the links did not run.";
  }
  const legend = document.getElementById("legend");
  legend.innerHTML = SCALE.map((c, k) => {
    const from = Math.ceil(Math.pow(most + 1, k / SCALE.length));
    return `<div><span class="key" style="background:${c}"></span>${from} or more stations in a ${unit}</div>`;
  }).join("");
  document.getElementById("totals").innerHTML = [
    `Stations on the map: ${data.placed}`, `Stations not placed: ${data.unplaced}`,
    `Linked to, without a record: ${data.unrecorded}`,
    `Faults: ${data.faults}` + (data.faultHeader ? ` (${data.faultHeader})` : ""),
    `Faults about no station on the map: ${data.faultsOffMap}`,
  ].map((t) => `<li>${quote(t)}</li>`).join("");
  document.getElementById("cells-title").textContent =
    `${fields ? "Fields" : "Squares"} with stations: ${cells.length}`;
  const list = document.getElementById("cells");
  list.innerHTML = cells.map((c, k) =>
    `<li class="row" data-cell="${c.name}" data-stations="${c.stations}" data-faults="${c.faults}" data-index="${k}">${quote(describe(c))}</li>`).join("");
  list.addEventListener("click", (e) => {
    const k = e.target.getAttribute("data-index");
    if (k !== null) choose(cells[Number(k)], true);
  });
  document.getElementById("search").addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    const c = byName.get(e.target.value.trim().toUpperCase().slice(0, fields ? 2 : 4));
    if (c) choose(c, true);
    else details.textContent = `No ${unit} ${e.target.value.trim()} with stations`;
  });

  addPanelToggle(map);
  const centre = map.getCenter();
  document.body.setAttribute("data-view", `${map.getZoom()} ${centre.lng} ${centre.lat}`);
  document.body.setAttribute("data-rendered", String(Math.round(performance.now())));
})();
