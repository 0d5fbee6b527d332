// The map page: one self-contained HTML file (the map library, its style and the page's script
// built in; nothing fetched unless map tiles are asked for) that draws the network over the
// land, the coasts and the borders around it and a Maidenhead grid, with the faults the
// error file lists, the stations it could not place and the network report beside it.
//
// The page's script builds the drawing from the network written into the page as JSON. The
// stations and links are drawn on a canvas; beside it, the page's lists of stations, links and
// faults have an element for each, carrying data-callsign, data-from, data-to and data-km (a
// link's length), and data-line, so that tests and scripts can find them. The layers of the world
// under the network carry data-layer (land, coast, borders, grid, tiles).
#ifndef ZORCHECK_NETMAP_MAP_PAGE_H_
#define ZORCHECK_NETMAP_MAP_PAGE_H_

#include <span>
#include <string>
#include <vector>

#include "common/output.h"
#include "netmap/network.h"
#include "netmap/text.h"
#include "report/report.h"

namespace zorcheck {

struct MapPageText {
  TextView input_name;    // the data file's name, as the screen shows it
  TextView fault_header;  // the first line of the error file as written: its list's header
  std::span<const std::string> report;  // the network report's pieces, CR LF lines
  TextView title;        // the page's title; empty: "Relay map of " and the input name
  TextView tiles;        // a {z}/{x}/{y} address of map tiles drawn under the network; empty:
                         // none, and the land and borders built in are drawn instead
  TextView attribution;  // the tiles' credit line, shown on the map
};

// faults: those the error file lists, in its order; when the network is cross-checked, fault
// k is the network's fault k.
void WriteMapPage(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  const ReportedFaults& faults, const MapPageText& text, TextEncoding encoding);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_MAP_PAGE_H_
