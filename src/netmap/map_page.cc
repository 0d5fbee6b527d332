#include "netmap/map_page.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "netmap/geojson.h"
#include "netmap/locator.h"
#include "netmap/map_page_assets.h"
#include "netmap/page_parts.h"

namespace zorcheck {
namespace {

// A side's mark of a pair, as the script reads it: the mark, or null where that side does
// not link to the other.
void AppendMark(std::string& out, bool has, char mark) {
  if (has) {
    AppendJsonString(out, TextView(&mark, 1));
  } else {
    out += "null";
  }
}

}  // namespace

void WriteMapPage(Output& out, const Network& network, const std::vector<LinkPair>& pairs,
                  const ReportedFaults& faults, const MapPageText& text, TextEncoding encoding) {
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

  AppendPageHead(page, text.Title, text.InputName, encoding, kMapPageStyle);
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
    const std::optional<Position> p = PlaceOf(s);
    if (p) {
      placed.push_back(*p);
      page += ',';
      AppendFixed(page, std::llround(p->Longitude * 1e6), 6);
      page += ',';
      AppendFixed(page, std::llround(p->Latitude * 1e6), 6);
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
    AppendMark(page, p.HasA, p.MarkA);
    page += ',';
    AppendMark(page, p.HasB, p.MarkB);
    page += ",\"";
    page += PairStateName(p.State);
    page += "\",";
    const std::optional<Position> a = PlaceOf(network.At(p.A)), b = PlaceOf(network.At(p.B));
    page += a && b ? std::to_string(RoundedKm(DistanceKm(*a, *b))) : "null";
    page += ']';
    flush_when_full();
  }

  // The faults: the line, the text and the stations it is about.
  // Without the cross-check, a fault is about the station whose record is on its line.
  std::unordered_map<int64_t, uint32_t> by_line;
  if (!network.CrossChecked()) {
    for (uint32_t k = 0; k < network.StationCount(); ++k) {
      if (network.At(k).EntryLine != 0) by_line.emplace(network.At(k).EntryLine, k);
    }
  }
  page += "],\n\"faultHeader\":";
  AppendJsonString(page, utf8(text.FaultHeader));
  page += ",\n\"faults\":[";
  for (size_t k = 0; k < faults.Size(); ++k) {
    page += k == 0 ? "\n[" : ",\n[";
    const ReportedFault fault = faults[k];
    const int64_t line = fault.line;
    page += std::to_string(line);
    page += ',';
    AppendJsonString(page, utf8(ErrorLineText(fault)));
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

  flush();
  AppendWorld(page, text.Tiles, text.Attribution, placed);
  page += "<script>\n";
  page += kLeafletScript;
  page += "</script>\n<script>\n";
  page += kMapWorldScript;
  page += kMapPageScript;
  page += "</script>\n</body>\n</html>\n";
  flush();
}

}  // namespace zorcheck
