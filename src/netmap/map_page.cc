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

// The page, written part by part into a text that is handed on in pieces of some 64 KB, so
// that it is not held whole.
class PageWriter {
 public:
  PageWriter(Output& out, TextEncoding encoding) : out_(out), encoding_(encoding) {}

  void PutHead(const MapPageText& text) {
    AppendPageHead(page_, text.title, text.input_name, encoding_, kMapPageStyle);
    page_ += kMapPageBody;
  }

  // The network report, its lines ended with line feeds.
  void PutReport(std::span<const std::string> report) {
    page_ += "<pre id=\"report\">";
    std::string lines;
    for (const std::string& piece : report) {
      for (char c : piece) {
        if (c != '\r') lines += c;
      }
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

  // The pairs, each with its length where both ends are placed.
  void PutPairs(const Network& network, const std::vector<LinkPair>& pairs) {
    page_ += "],\n\"pairs\":[";
    for (size_t k = 0; k < pairs.size(); ++k) {
      const LinkPair& p = pairs[k];
      page_ += k == 0 ? "\n[" : ",\n[";
      page_ += std::to_string(p.a);
      page_ += ',';
      page_ += std::to_string(p.b);
      page_ += ',';
      AppendScriptMark(page_, p.has_a, p.mark_a);
      page_ += ',';
      AppendScriptMark(page_, p.has_b, p.mark_b);
      page_ += ",\"";
      page_ += PairStateName(p.state);
      page_ += "\",";
      const std::optional<uint64_t> km = PairLengthKm(network, p);
      page_ += km ? std::to_string(*km) : "null";
      page_ += ']';
      FlushWhenFull();
    }
  }

  // The faults, which end the network's JSON: the line, the text and the stations it is about.
  // header: the error file's header line.
  void PutFaults(const Network& network, const ReportedFaults& faults, TextView header) {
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
    for (size_t k = 0; k < faults.Size(); ++k) {
      page_ += k == 0 ? "\n[" : ",\n[";
      const ReportedFault fault = faults[k];
      page_ += std::to_string(fault.line);
      page_ += ',';
      AppendJsonString(page_, Utf8(ErrorLineText(fault)));
      page_ += ",[";
      if (network.CrossChecked() && k < network.Faults().size()) {
        const NetFault& f = network.Faults()[k];
        page_ += std::to_string(f.station);
        if (f.target != f.station) {
          page_ += ',';
          page_ += std::to_string(f.target);
        }
      } else if (auto s = by_line.find(fault.line); s != by_line.end()) {
        page_ += std::to_string(s->second);
      }
      page_ += "]]";
      FlushWhenFull();
    }
    page_ += "]}\n</script>\n";
  }

  // The tiles asked for, or the land and borders around the placed stations.
  void PutWorld(const MapPageText& text, const std::vector<Position>& placed) {
    Flush();
    AppendWorld(page_, text.tiles, text.attribution, placed);
  }

  // The scripts, which end the page.
  void PutScripts() {
    AppendScripts(page_, kMapPageScript);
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
                  const ReportedFaults& faults, const MapPageText& text, TextEncoding encoding) {
  PageWriter page(out, encoding);
  page.PutHead(text);
  page.PutReport(text.report);
  const std::vector<Position> placed = page.PutStations(network, text.input_name);
  page.PutPairs(network, pairs);
  page.PutFaults(network, faults, text.fault_header);
  page.PutWorld(text, placed);
  page.PutScripts();
}

}  // namespace zorcheck
