// The map page: one self-contained HTML file (inline SVG, CSS and script; nothing fetched)
// that draws the network on a Maidenhead grid, with the faults of the error file, the
// stations it could not place and the network report beside it.
//
// The page's script builds the drawing from the network written into the page as JSON. Each
// station marker carries data-callsign, each link line data-from and data-to, each fault row
// data-line, so that tests and scripts can find them.
#ifndef ZORCHECK_NETMAP_MAP_PAGE_H_
#define ZORCHECK_NETMAP_MAP_PAGE_H_

#include <string>
#include <vector>

#include "common/output.h"
#include "netmap/network.h"
#include "netmap/text.h"

namespace zorcheck {

struct MapPageText {
  TextView InputName;  // the data file's name, as the screen shows it
  TextView ErrorFile;  // the error file as written: its header, a blank line, a line per fault
  TextView Report;     // the network report, CR LF lines
};

void WriteMapPage(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  const MapPageText& text, TextEncoding encoding);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_MAP_PAGE_H_
