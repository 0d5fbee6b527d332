/*
 * Builds an HTML page by appending to one string, so the calls must come in page order:
 * AppendPageHead leaves the body element open, AppendWorld adds data inside it, and AppendScripts
 * closes it and the document. Titles, names and settings pass through the HTML or JSON helpers on
 * their way in, while the style and script arguments are copied as they are.
 */
#include "netmap/page_parts.h"

#include <algorithm>
#include <cmath>

#include "netmap/generator_mark.h"
#include "netmap/geography.h"
#include "netmap/geojson.h"
#include "netmap/map_page_assets.h"

namespace zorcheck {
namespace {

// The world's detail on the page: the points of its lines are kept this many times closer
// together than the width (or height) of the box it fills.
constexpr double kWorldDetail = 1000;

// Lines as JSON arrays of their points' longitudes and latitudes, to a hundredth of a degree.
void AppendLines(std::string& out, const std::vector<GeoLine>& lines) {
  out += '[';
  for (size_t k = 0; k < lines.size(); ++k) {
    // The first line takes no comma before it, and an empty list comes out as [].
    out += k == 0 ? "\n[" : ",\n[";
    for (size_t i = 0; i < lines[k].size(); ++i) {
      if (i > 0) out += ',';
      // The degrees are rounded as whole hundredths: 12.3456 becomes 1235.
      AppendFixed(out, std::llround(lines[k][i].longitude * 100), 2);
      out += ',';
      AppendFixed(out, std::llround(lines[k][i].latitude * 100), 2);
    }
    out += ']';
  }
  out += ']';
}

}  // namespace

std::string CommandLineText(TextView text) {
  std::string out;
  AppendUtf8(out, text,
             IsValidUtf8(text, false) ? TextEncoding::kUtf8 : TextEncoding::kCodePage437);
  return out;
}

void AppendPageHead(std::string& page, TextView title, TextView input_name, TextEncoding encoding,
                    TextView style) {
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += kMapPageMark;
  page += "\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  if (title.empty()) {
    AppendHtml(page, "Relay map of ");
    std::string name;
    // The name is decoded by the encoding the caller gives, whereas a title has its encoding
    // judged from its bytes.
    AppendUtf8(name, input_name, encoding);
    AppendHtml(page, name);
  } else {
    AppendHtml(page, CommandLineText(title));
  }
  page += "</title>\n<style>\n";
  page += kLeafletStyle;
  // Coming after Leaflet's rules, the page's own win where both are equally specific.
  page += style;
  page += "</style>\n</head>\n<body>\n";
}

void AppendWorld(std::string& page, TextView tiles, TextView attribution,
                 const std::vector<Position>& places) {
  page += "<script type=\"application/json\" id=\"settings\">\n{\"tiles\":";
  AppendJsonString(page, CommandLineText(tiles));
  page += ",\"attribution\":";
  AppendJsonString(page, CommandLineText(attribution));
  page += "}\n</script>\n<script type=\"application/json\" id=\"geography\">\n";
  if (tiles.empty()) {
    const GeoBox box = PageBox(places);
    const Geography world = CutWorld(
        kWorldMap, box, std::max(box.east - box.west, box.north - box.south) / kWorldDetail);
    page += "{\"land\":";
    AppendLines(page, world.land);
    page += ",\n\"coast\":";
    AppendLines(page, world.coast);
    page += ",\n\"borders\":";
    AppendLines(page, world.borders);
    page += "}\n";
  } else {
    // The element still holds valid JSON when no world is cut.
    page += "null\n";
  }
  page += "</script>\n";
}

void AppendScripts(std::string& page, TextView script) {
  page += "<script>\n";
  page += kLeafletScript;
  page += "</script>\n<script>\n";
  // Scripts run in document order, so Leaflet's has run before this element starts.
  page += kMapWorldScript;
  page += script;
  page += "</script>\n</body>\n</html>\n";
}

}  // namespace zorcheck
