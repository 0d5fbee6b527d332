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

// The page, written part by part into a text that is handed on in pieces of some 64 KB, so
// that it is not held whole.
class PageWriter {
 public:
  PageWriter(Output& out, TextEncoding encoding) : out_(out), encoding_(encoding) {}

  void PutHead(const MapPageText& text) {
    page_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page_ += kMapPageMark;
    page_ += "\n";
    page_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    if (text.Title.empty()) {
      AppendHtml(page_, "Relay map of ");
      AppendHtml(page_, Utf8(text.InputName));
    } else {
      AppendHtml(page_, CommandLineText(text.Title));
    }
    page_ += "</title>\n<style>\n";
    page_ += kLeafletStyle;
    page_ += kMapPageStyle;
    page_ += "</style>\n</head>\n<body>\n";
    page_ += kMapPageBody;
  }

  // The network report, its lines ended with line feeds.
  void PutReport(TextView report) {
    page_ += "<pre id=\"report\">";
    std::string lines;
    for (char c : report) {
      if (c != '\r') lines += c;
    }
    AppendHtml(page_, Utf8(lines));
    page_ += "</pre>\n</section>\n</aside>\n</div>\n";
  }

  // The network as JSON, for the script, begun: its stations, then its pairs. Returns the
  // positions of the placed stations.
  std::vector<Position> PutStations(const Network& network, TextView input_name) {
    page_ += "<script type=\"application/json\" id=\"network\">\n{\"file\":";
    AppendJsonString(page_, Utf8(input_name));
    page_ += ",\"checked\":";
    page_ += network.CrossChecked() ? "true" : "false";
    page_ += ",\n\"stations\":[";
    std::vector<Position> placed;
    for (uint32_t k = 0; k < network.StationCount(); ++k) {
      const Station& s = network.At(k);
      page_ += k == 0 ? "\n[" : ",\n[";
      AppendJsonString(page_, Utf8(s.Call));
      page_ += ',';
      page_ += std::to_string(s.EntryLine);
      page_ += ',';
      AppendJsonString(page_, Utf8(s.Fields.Locator));
      page_ += ',';
      page_ += std::to_string(s.Fields.StationType);
      page_ += ',';
      const std::optional<int64_t> frequency = WrittenFrequency(s.Fields);
      page_ += frequency ? std::to_string(*frequency) : "null";
      page_ += ',';
      const std::optional<int32_t> radius = WrittenRadius(s.Fields);
      page_ += radius ? std::to_string(*radius) : "null";
      page_ += ',';
      AppendJsonString(page_, Utf8(network.CommentOf(k)));
      if (const std::optional<Position> p = PlaceOf(s)) {
        placed.push_back(*p);
        page_ += ',';
        AppendCoordinates(page_, *p);
      }
      page_ += ']';
      FlushWhenFull();
    }
    return placed;
  }

  void PutPairs(const std::vector<LinkPair>& pairs) {
    page_ += "],\n\"pairs\":[";
    for (size_t k = 0; k < pairs.size(); ++k) {
      const LinkPair& p = pairs[k];
      page_ += k == 0 ? "\n[" : ",\n[";
      page_ += std::to_string(p.A);
      page_ += ',';
      page_ += std::to_string(p.B);
      page_ += ',';
      AppendScriptMark(page_, p.HasA, p.MarkA);
      page_ += ',';
      AppendScriptMark(page_, p.HasB, p.MarkB);
      page_ += ",\"";
      page_ += PairStateName(p.State);
      page_ += "\"]";
      FlushWhenFull();
    }
  }

  // The faults, which end the network's JSON: the line, the text and the stations it is about.
  void PutFaults(const Network& network, TextView error_file) {
    TextView header;
    const std::vector<TextView> faults = FaultLines(error_file, header);
    // Without the cross-check, a fault is about the station whose record is on its line.
    std::unordered_map<int64_t, uint32_t> by_line;
    if (!network.CrossChecked()) {
      for (uint32_t k = 0; k < network.StationCount(); ++k) {
        if (network.At(k).EntryLine != 0) by_line.emplace(network.At(k).EntryLine, k);
      }
    }
    page_ += "],\n\"faultHeader\":";
    AppendJsonString(page_, Utf8(header));
    page_ += ",\n\"faults\":[";
    for (size_t k = 0; k < faults.size(); ++k) {
      page_ += k == 0 ? "\n[" : ",\n[";
      const int64_t line = LineNumberOf(faults[k]);
      page_ += std::to_string(line);
      page_ += ',';
      AppendJsonString(page_, Utf8(faults[k]));
      page_ += ",[";
      if (network.CrossChecked() && k < network.Faults().size()) {
        const NetFault& f = network.Faults()[k];
        page_ += std::to_string(f.Station);
        if (f.Target != f.Station) {
          page_ += ',';
          page_ += std::to_string(f.Target);
        }
      } else if (auto s = by_line.find(line); s != by_line.end()) {
        page_ += std::to_string(s->second);
      }
      page_ += "]]";
      FlushWhenFull();
    }
    page_ += "]}\n</script>\n";
  }

  // The tiles asked for, or the land and borders around the placed stations, at a detail that
  // fits the box they fill.
  void PutWorld(const MapPageText& text, const std::vector<Position>& placed) {
    page_ += "<script type=\"application/json\" id=\"settings\">\n{\"tiles\":";
    AppendJsonString(page_, CommandLineText(text.Tiles));
    page_ += ",\"attribution\":";
    AppendJsonString(page_, CommandLineText(text.Attribution));
    page_ += "}\n</script>\n<script type=\"application/json\" id=\"geography\">\n";
    if (!text.Tiles.empty()) {
      page_ += "null\n";
      return;
    }
    const GeoBox box = PageBox(placed);
    const Geography world = CutWorld(
        kWorldMap, box, std::max(box.East - box.West, box.North - box.South) / kWorldDetail);
    page_ += "{\"land\":";
    AppendLines(page_, world.Land);
    FlushWhenFull();
    page_ += ",\n\"coast\":";
    AppendLines(page_, world.Coast);
    FlushWhenFull();
    page_ += ",\n\"borders\":";
    AppendLines(page_, world.Borders);
    page_ += "}\n";
  }

  // The scripts, which end the page.
  void PutScripts() {
    page_ += "</script>\n<script>\n";
    page_ += kLeafletScript;
    page_ += "</script>\n<script>\n";
    page_ += kMapPageScript;
    page_ += "</script>\n</body>\n</html>\n";
    Flush();
  }

 private:
  // Text of the data file as UTF-8, valid until the next call.
  const std::string& Utf8(TextView s) {
    converted_.clear();
    AppendUtf8(converted_, s, encoding_);
    return converted_;
  }
  void Flush() {
    out_.Put(page_);
    page_.clear();
  }
  void FlushWhenFull() {
    if (page_.size() > (1 << 16)) Flush();
  }

  Output& out_;
  TextEncoding encoding_;
  std::string page_;
  std::string converted_;
};

}  // namespace

void WriteMapPage(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  const MapPageText& text, TextEncoding encoding) {
  PageWriter page(out, encoding);
  page.PutHead(text);
  page.PutReport(text.Report);
  const std::vector<Position> placed = page.PutStations(network, text.InputName);
  page.PutPairs(pairs);
  page.PutFaults(network, text.ErrorFile);
  page.PutWorld(text, placed);
  page.PutScripts();
}

}  // namespace zorcheck
