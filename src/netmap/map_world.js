"use strict";
// What the map page and the overview page share: the world under what they draw, and the side
// panel that a phone shows as a bar below the map.

// Text as markup, for character data and attribute values.
function quote(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

// The layer, its element marked with data-layer.
function markLayer(layer, name) {
  layer.getElement().setAttribute("data-layer", name);
  return layer;
}

// Under everything on the map: the tiles settings ask for, or the land, coasts and borders of
// world (lines as flat lists of longitudes and latitudes; null where tiles are given).
function addWorld(map, settings, world) {
  map.createPane("world").style.zIndex = "250";
  const latLngs = (flat) => {
    const out = [];
    for (let k = 0; k + 1 < flat.length; k += 2) out.push([flat[k + 1], flat[k]]);
    return out;
  };
  if (settings.tiles) {
    const tiles = L.tileLayer(settings.tiles, { attribution: quote(settings.attribution),
                                                maxZoom: 19 }).addTo(map);
    tiles.getContainer().setAttribute("data-layer", "tiles");
  }
  if (world) {
    const renderer = L.svg({ pane: "world", padding: 0.5 });
    const style = { renderer, interactive: false, smoothFactor: 0.5 };
    markLayer(L.polygon(world.land.map(latLngs), { ...style, stroke: false, fillColor: "#f1eee4",
                                                    fillOpacity: 1 }).addTo(map), "land");
    markLayer(L.polyline(world.coast.map(latLngs), { ...style, color: "#6f93ab", weight: 1 })
      .addTo(map), "coast");
    markLayer(L.polyline(world.borders.map(latLngs), { ...style, color: "#9a7f94", weight: 1.2,
                                                        dashArray: "5 3" }).addTo(map), "borders");
    map.attributionControl.addAttribution("Land and borders: Natural Earth");
  }
}

// On a phone the panel is a bar below the map that its button opens and closes.
function addPanelToggle(map) {
  const side = document.getElementById("side");
  const toggle = document.getElementById("side-toggle");
  toggle.addEventListener("click", () => {
    const open = side.classList.toggle("closed") === false;
    toggle.setAttribute("aria-expanded", String(open));
    map.invalidateSize();
  });
}
