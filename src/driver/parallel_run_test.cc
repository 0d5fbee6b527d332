#include "driver/parallel_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "common/output.h"
#include "common/run_state.h"
#include "common/string_sink.h"
#include "directory/directory.h"
#include "directory/directory_shards.h"
#include "driver/chunk_reader.h"
#include "driver/line_reader.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"
#include "parse/record_parser.h"
#include "platform/screen.h"
#include "report/report.h"

namespace zorcheck {
namespace {

class StringChunks : public ChunkSource {
 public:
  explicit StringChunks(const std::string& bytes) : rest_(bytes) {}
  size_t ReadAhead(char* buffer, size_t size, int&) override {
    const size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  TextView rest_;
};

// Stations with every field and a comment of its own (every 13th the empty one), with 0 to 4 links
// to stations before and after them and to ones no record names; now and then a malformed line, a
// bad type (the fields before it are stored) or an invalid callsign in a link list (the comment is
// not). Two hubs have records all through the file, whose link lists grow in place and move.
std::string StationFile(int stations) {
  std::string data;
  for (int i = 0; i < stations; ++i) {
    const std::string n = std::to_string(i);
    if (i % 37 == 5) data += "BAD/" + n + ",JN58TD,1, ,,(),malformed\r\n";
    if (i % 60 == 30) {
      const int round = i / 60;
      const std::string hub_links =
          round % 3 == 2 ? "X/" + n : "DB" + n + (round % 3 == 1 ? ",DB" + n + "!" : "");
      data += "HUB" + std::to_string(round % 2) + ",JN58TD,1, ,,(" + hub_links + "),hub\r\n";
    }
    const std::string links[] = {
        "DB" + std::to_string((i + 1) % stations) + "!", "DB" + std::to_string(i * 7 % stations),
        (i % 10 == 3 ? "X/" : "DB") + n + "#", "DB" + std::to_string(stations + i % 50) + "@"};
    std::string list;
    for (int k = 0; k < i % 5; ++k) list += (k > 0 ? "," : "") + links[k];
    data += "DB" + n + ",JN" + std::to_string(10 + i % 80) + "TD," +
            std::to_string(i % 23 == 7 ? 9 : 1 + i % 4) + ",438." + std::to_string(100 + i % 900) +
            "," + std::to_string(i % 500) + ",(" + list + ")," +
            (i % 13 == 4 ? "" : "comment " + n) + "\r\n";
  }
  return data;
}

// What a Directory filled line by line holds, read through its callsigns.
void ExpectSameStations(const Directory& one, DirectoryShards& shards) {
  uint32_t shard_stations = 0;
  for (int k = 0; k < shards.Count(); ++k) shard_stations += shards.Shard(k).StationCount() - 1;
  ASSERT_EQ(shard_stations, one.StationCount() - 1);
  auto global_id = [&](const Callsign& call) {
    const uint64_t hash = Directory::HashOf(call);
    const int k = shards.ShardOf(hash);
    // Every station is there (the counts agree), so the lookup adds none.
    return shards.GlobalId(k, shards.Shard(k).FindOrAddStation(call, hash));
  };
  for (uint32_t n = 1; n < one.StationCount(); ++n) {
    const StationId id{n};
    const Station& s = one.At(id);
    const StationId g = global_id(s.Call);
    const Station& t = shards.At(g);
    const std::string call(s.Call.View());
    ASSERT_EQ(t.Call, s.Call);
    EXPECT_EQ(t.EntryLine, s.EntryLine) << call;
    EXPECT_EQ(t.Fields.Frequency, s.Fields.Frequency) << call;
    EXPECT_EQ(t.Fields.Radius, s.Fields.Radius) << call;
    EXPECT_EQ(WrittenFrequency(t.Fields), WrittenFrequency(s.Fields)) << call;
    EXPECT_EQ(WrittenRadius(t.Fields), WrittenRadius(s.Fields)) << call;
    EXPECT_EQ(t.Fields.StationType, s.Fields.StationType) << call;
    EXPECT_EQ(t.Fields.Locator, s.Fields.Locator) << call;
    EXPECT_EQ(shards.Shard(shards.ShardOfId(g)).CommentOf(shards.LocalId(g)), one.CommentOf(id))
        << call;
    const std::span<const LinkEntry> links = one.LinksOf(s), shard_links = shards.LinksOf(g, t);
    ASSERT_EQ(shard_links.size(), links.size()) << call;
    for (size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(shard_links[i].LinkType, links[i].LinkType) << call << " " << i;
      if (links[i].Target == StationId::kNone) {
        EXPECT_EQ(shard_links[i].Target, StationId::kNone) << call << " " << i;
      } else {
        EXPECT_EQ(shard_links[i].Target, global_id(one.At(links[i].Target).Call))
            << call << " " << i;
      }
    }
  }
}

// The error lines of faults kept as data, each with its line end.
std::string ErrorLines(const ReportedFaults& faults) {
  std::string text;
  for (size_t k = 0; k < faults.Size(); ++k) text += ErrorLineText(faults[k]) + "\r\n";
  return text;
}

// The shards hold the stations, fields, comments and link lists that the one-thread run's
// Directory holds, with chunks of a few records and of many in each shard, and with the
// comments kept or not; the faults kept as data are the error lines, in their order, also a
// double entry where two chunks meet.
TEST(ParallelFirstPass, ShardsHoldWhatOneDirectoryHolds) {
  // Every 41st line twice: a double entry, which a chunk of a line or two often begins with.
  const std::string station_file = StationFile(700);
  std::string data;
  int line_count = 0;
  for (size_t at = 0, end; at < station_file.size(); at = end) {
    end = station_file.find('\n', at) + 1;
    const TextView line = TextView(station_file).substr(at, end - at);
    data.append(line);
    if (++line_count % 41 == 0) data.append(line);
  }

  for (bool keep_comments : {true, false}) {
    Directory one;
    one.InitDirectory(100, keep_comments);
    StringSink one_errors;
    Output one_out(&one_errors);
    RunState one_run;
    one_run.ErrorFile = &one_out;
    ReportedFaults one_faults;
    one_run.Faults = &one_faults;
    {
      RecordParser parser(one_run, one);
      MemorySource source(data);
      LineReader lines(source, 1 << 16);
      for (int64_t line_no = 1; !lines.AtEnd(); ++line_no) {
        bool is_comment_line = false;
        const TextView line = PrepareLine(lines.ReadLine(), is_comment_line);
        parser.ParseRecord(line, line_no, is_comment_line);
      }
      parser.Flush();
    }
    one_out.Flush();
    ASSERT_NE(one_errors.text.find("double entry"), std::string::npos);
    EXPECT_EQ(ErrorLines(one_faults), one_errors.text);
    bool any_comment = false;
    for (uint32_t id = 1; id < one.StationCount(); ++id) {
      any_comment |= !one.CommentOf(StationId{id}).empty();
    }
    EXPECT_EQ(any_comment, keep_comments);

    for (size_t read_size : {size_t{64}, size_t{8192}}) {
      for (int shard_bits : {0, 2}) {
        for (int workers : {1, 3}) {
          WorkerPool pool(workers);
          DirectoryShards shards(shard_bits, 100, keep_comments);
          StringChunks input(data);
          StringSink errors, screen_text;
          Output out(&errors);
          RunState run;
          run.ErrorFile = &out;
          ReportedFaults faults;
          run.Faults = &faults;
          Screen screen(&screen_text, false, nullptr);
          EXPECT_EQ(
              ParallelFirstPass(input, read_size, pool, run, screen, shards, nullptr, nullptr), 0);
          out.Flush();
          SCOPED_TRACE(testing::Message()
                       << "read size " << read_size << ", shard bits " << shard_bits << ", workers "
                       << workers << ", comments kept " << keep_comments);
          EXPECT_EQ(errors.text, one_errors.text);
          EXPECT_EQ(ErrorLines(faults), one_errors.text);
          EXPECT_EQ(run.ErrorCount, one_run.ErrorCount);
          ExpectSameStations(one, shards);
        }
      }
    }
  }
}

// The encoding the one-thread loop finds, told every line as read, a cut one as cut.
TextEncoding OneThreadEncoding(const std::string& data, size_t read_size) {
  TextCheck text;
  MemorySource source(data);
  LineReader lines(source, read_size);
  while (!lines.AtEnd()) {
    const TextView line = lines.ReadLine();
    text.Add(line, line.size() == kMaxTextLength);
  }
  return text.Encoding();
}

// The pass on several threads tells the check every line of every chunk, as the one-thread
// loop does, so that both take the same file for UTF-8 or for code page 437: with reads of a
// few bytes, which make chunks of a line or two, and of a few lines.
TEST(ParallelFirstPass, TellsTheTextCheckWhatTheOneThreadLoopTells) {
  // Records with the comment given for line i.
  const auto file = [](int lines, auto comment) {
    std::string data;
    for (int i = 0; i < lines; ++i) {
      data += "DB" + std::to_string(i) + ",JN58TD,1,438.1,10,(DB" + std::to_string(i + 1) + ")," +
              comment(i) + "\r\n";
    }
    return data;
  };
  const auto plain = [](int i) { return "station " + std::to_string(i); };
  const std::string padding(254 - std::string("DB150,JN58TD,1,438.1,10,(DB151),").size(), 'x');
  const struct {
    const char* name;
    std::string data;
    TextEncoding expected;
  } cases[] = {
      {"ASCII", file(300, plain), TextEncoding::kUtf8},
      {"characters of 2, 3 and 4 bytes",
       file(300,
            [](int i) {
              return std::string(i % 3 == 0   ? "caf\xC3\xA9"
                                 : i % 3 == 1 ? "\xE2\x82\xAC"
                                              : "\xF0\x9F\x93\xA1");
            }),
       TextEncoding::kUtf8},
      {"0x81 in the last line",
       file(300, [](int i) { return i == 299 ? std::string("M\x81nchen") : "station"; }),
       TextEncoding::kCodePage437},
      {"0x81 in the first line",
       file(300, [](int i) { return i == 0 ? std::string("M\x81nchen") : "station"; }),
       TextEncoding::kCodePage437},
      // Line 151 is cut after the first byte of the euro sign; what lies past the cut is not
      // read.
      {"a long line cut inside a character",
       file(300,
            [&](int i) { return i == 150 ? padding + "\xE2\x82\xAC and \x81" : "caf\xC3\xA9"; }),
       TextEncoding::kUtf8},
      {"a character cut off by a line end",
       file(300, [](int i) { return i == 150 ? std::string("\xE2\x82") : "caf\xC3\xA9"; }),
       TextEncoding::kCodePage437},
  };
  for (const auto& c : cases) {
    for (size_t read_size : {size_t{8}, size_t{64}, size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", read size " << read_size);
      ASSERT_EQ(OneThreadEncoding(c.data, read_size), c.expected);
      WorkerPool pool(3);
      DirectoryShards shards(1, 100);
      StringChunks input(c.data);
      StringSink errors, screen_text;
      Output out(&errors);
      RunState run;
      run.ErrorFile = &out;
      Screen screen(&screen_text, false, nullptr);
      TextCheck text;
      EXPECT_EQ(ParallelFirstPass(input, read_size, pool, run, screen, shards, &text, nullptr), 0);
      EXPECT_EQ(run.LineNo, 300);
      EXPECT_EQ(text.Encoding(), c.expected);
    }
  }
}

}  // namespace
}  // namespace zorcheck
