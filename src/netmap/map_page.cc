#include "netmap/map_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "netmap/generator_mark.h"
#include "netmap/geography.h"
#include "netmap/geojson.h"
#include "netmap/locator.h"
#include "netmap/map_page_assets.h"

namespace zorcheck {
namespace {

// The world's detail on the page: the points of its lines are kept this many times closer
// together than the width (or height) of the box it fills.
constexpr double kWorldDetail = 1000;

// The error file's lines after its header and the blank line that follows it.
std::vector<TextView> FaultLines(TextView file, TextView& header) {
  std::vector<TextView> lines;
  size_t at = 0;
  int index = 0;
  while (at < file.size()) {
    size_t end = file.find("\r\n", at);
    if (end == TextView::npos) end = file.size();
    const TextView line = file.substr(at, end - at);
    if (index == 0) {
      header = line;
    } else if (index > 1) {
      lines.push_back(line);
    }
    ++index;
    at = end + 2;
  }
  return lines;
}

// The line number a fault line begins with, after the blanks that align it.
int64_t LineNumberOf(TextView fault) {
  int64_t n = 0;
  size_t k = 0;
  while (k < fault.size() && fault[k] == ' ') ++k;
  for (; k < fault.size() && fault[k] >= '0' && fault[k] <= '9'; ++k) n = n * 10 + (fault[k] - '0');
  return n;
}

// A side's mark of a pair, as the page's script reads it: the mark (a blank for none, which
// the script shows as "no mark"), or null where that side does not link to the other. The
// GeoJSON writes its marks otherwise, for other readers.
void AppendScriptMark(std::string& out, bool has, char mark) {
  if (has) {
    AppendJsonString(out, TextView(&mark, 1));
  } else {
    out += "null";
  }
}

// A text of the command line as UTF-8: as it is when it is valid UTF-8, else its bytes as code
// page 437 characters.
std::string CommandLineText(TextView text) {
  std::string out;
  AppendUtf8(out, text,
             IsValidUtf8(text, false) ? TextEncoding::kUtf8 : TextEncoding::kCodePage437);
  return out;
}

// Lines as JSON arrays of their points' longitudes and latitudes, to a hundredth of a degree.
void AppendLines(std::string& out, const std::vector<GeoLine>& lines) {
  out += '[';
  for (size_t k = 0; k < lines.size(); ++k) {
    out += k == 0 ? "\n[" : ",\n[";
    for (size_t i = 0; i < lines[k].size(); ++i) {
      if (i > 0) out += ',';
      AppendFixed(out, std::llround(lines[k][i].Longitude * 100), 2);
      out += ',';
      AppendFixed(out, std::llround(lines[k][i].Latitude * 100), 2);
    }
    out += ']';
  }
  out += ']';
}

}  // namespace

void WriteMapPage(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  const MapPageText& text, TextEncoding encoding) {
  std::string page;
  std::string converted;
  const auto utf8 = [&](TextView s) -> const std::string& {
    converted.clear();
    AppendUtf8(converted, s, encoding);
    return converted;
  };
  const auto flush = [&] {
    out.Put(page);
    page.clear();
  };
  // The page is handed on in parts of some 64 KB, so that its text is not held whole.
  const auto flush_when_full = [&] {
    if (page.size() > (1 << 16)) flush();
  };

  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += kMapPageMark;
  page += "\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  if (text.Title.empty()) {
    AppendHtml(page, "Relay map of ");
    AppendHtml(page, utf8(text.InputName));
  } else {
    AppendHtml(page, CommandLineText(text.Title));
  }
  page += "</title>\n<style>\n";
  page += kLeafletStyle;
  page += kMapPageStyle;
  page += "</style>\n</head>\n<body>\n";
  page += kMapPageBody;
  page += "<pre id=\"report\">";
  std::string report;
  for (char c : text.Report) {
    if (c != '\r') report += c;
  }
  AppendHtml(page, utf8(report));
  page += "</pre>\n</section>\n</aside>\n</div>\n";

  // The network as JSON, for the script.
  page += "<script type=\"application/json\" id=\"network\">\n{\"file\":";
  AppendJsonString(page, utf8(text.InputName));
  page += ",\"checked\":";
  page += network.CrossChecked() ? "true" : "false";
  page += ",\n\"stations\":[";
  std::vector<Position> placed;
  for (uint32_t k = 0; k < network.StationCount(); ++k) {
    const Station& s = network.At(k);
    page += k == 0 ? "\n[" : ",\n[";
    AppendJsonString(page, utf8(s.Call));
    page += ',';
    page += std::to_string(s.EntryLine);
    page += ',';
    AppendJsonString(page, utf8(s.Fields.Locator));
    page += ',';
    page += std::to_string(s.Fields.StationType);
    page += ',';
    const std::optional<int64_t> frequency = WrittenFrequency(s.Fields);
    page += frequency ? std::to_string(*frequency) : "null";
    page += ',';
    const std::optional<int32_t> radius = WrittenRadius(s.Fields);
    page += radius ? std::to_string(*radius) : "null";
    page += ',';
    AppendJsonString(page, utf8(network.CommentOf(k)));
    if (const std::optional<Position> p = PlaceOf(s)) {
      placed.push_back(*p);
      page += ',';
      AppendCoordinates(page, *p);
    }
    page += ']';
    flush_when_full();
  }
  page += "],\n\"pairs\":[";
  for (size_t k = 0; k < pairs.size(); ++k) {
    const LinkPair& p = pairs[k];
    page += k == 0 ? "\n[" : ",\n[";
    page += std::to_string(p.A);
    page += ',';
    page += std::to_string(p.B);
    page += ',';
    AppendScriptMark(page, p.HasA, p.MarkA);
    page += ',';
    AppendScriptMark(page, p.HasB, p.MarkB);
    page += ",\"";
    page += PairStateName(p.State);
    page += "\"]";
    flush_when_full();
  }

  // The faults: the line, the text and the stations it is about.
  TextView header;
  const std::vector<TextView> faults = FaultLines(text.ErrorFile, header);
  // Without the cross-check, a fault is about the station whose record is on its line.
  std::unordered_map<int64_t, uint32_t> by_line;
  if (!network.CrossChecked()) {
    for (uint32_t k = 0; k < network.StationCount(); ++k) {
      if (network.At(k).EntryLine != 0) by_line.emplace(network.At(k).EntryLine, k);
    }
  }
  page += "],\n\"faultHeader\":";
  AppendJsonString(page, utf8(header));
  page += ",\n\"faults\":[";
  for (size_t k = 0; k < faults.size(); ++k) {
    page += k == 0 ? "\n[" : ",\n[";
    const int64_t line = LineNumberOf(faults[k]);
    page += std::to_string(line);
    page += ',';
    AppendJsonString(page, utf8(faults[k]));
    page += ",[";
    if (network.CrossChecked() && k < network.Faults().size()) {
      const NetFault& f = network.Faults()[k];
      page += std::to_string(f.Station);
      if (f.Target != f.Station) {
        page += ',';
        page += std::to_string(f.Target);
      }
    } else if (auto s = by_line.find(line); s != by_line.end()) {
      page += std::to_string(s->second);
    }
    page += "]]";
    flush_when_full();
  }
  page += "]}\n</script>\n";

  // The tiles asked for, or the land and borders around the stations, at a detail that fits
  // the box they fill.
  page += "<script type=\"application/json\" id=\"settings\">\n{\"tiles\":";
  AppendJsonString(page, CommandLineText(text.Tiles));
  page += ",\"attribution\":";
  AppendJsonString(page, CommandLineText(text.Attribution));
  page += "}\n</script>\n<script type=\"application/json\" id=\"geography\">\n";
  if (text.Tiles.empty()) {
    const GeoBox box = PageBox(placed);
    const Geography world = CutWorld(
        kWorldMap, box, std::max(box.East - box.West, box.North - box.South) / kWorldDetail);
    page += "{\"land\":";
    AppendLines(page, world.Land);
    flush_when_full();
    page += ",\n\"coast\":";
    AppendLines(page, world.Coast);
    flush_when_full();
    page += ",\n\"borders\":";
    AppendLines(page, world.Borders);
    page += "}\n";
  } else {
    page += "null\n";
  }
  page += "</script>\n<script>\n";
  page += kLeafletScript;
  page += "</script>\n<script>\n";
  page += kMapPageScript;
  page += "</script>\n</body>\n</html>\n";
  flush();
}

}  // namespace zorcheck
