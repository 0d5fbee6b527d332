// What the map page and the overview page share: their head and the world drawn under them.
#ifndef ZORCHECK_NETMAP_PAGE_PARTS_H_
#define ZORCHECK_NETMAP_PAGE_PARTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/short_text.h"
#include "directory/directory.h"
#include "netmap/locator.h"
#include "netmap/text.h"

namespace zorcheck {

// A text of the command line as UTF-8: as it is when it is valid UTF-8, else its bytes as code
// page 437 characters.
std::string CommandLineText(TextView text);

// Appends the page's beginning up to and with <body>: the generator mark, the title (title;
// empty: "Relay map of " and input_name, a text of the data file) and the style given.
void AppendPageHead(std::string& page, TextView title, TextView input_name, TextEncoding encoding,
                    TextView style);

// Appends the scripts' data of the world under the network: the settings (tiles, an address
// of map tiles drawn instead of the world built in, empty for none, and their attribution),
// then the land, coasts and borders of the world built in around the places, at a detail that
// fits the box they fill (null where tiles are given).
void AppendWorld(std::string& page, TextView tiles, TextView attribution,
                 const std::vector<Position>& places);

// Appends the scripts that end a page, the map library's and the world's first, then script,
// the page's own, and closes the page.
void AppendScripts(std::string& page, TextView script);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_PAGE_PARTS_H_
