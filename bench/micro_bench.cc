// Micro-benchmarks of the hot paths: number reading, record parsing, directory lookups and
// the cross-check.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "linkcheck/link_check.h"
#include "parse/field_checks.h"
#include "parse/record_parser.h"
#include "testing/memory_report.h"

namespace zorcheck {
namespace {

// Builds a distinct callsign for each index: one decimal digit, then the rest in base 26 with the
// lowest letter first. 7919 gives 9, then 791 = 11 + 4*26 + 1*676, so "DB9LEB"; 0 gives "DB0".
std::string CallOf(uint64_t i) {
  std::string call = "DB";
  call += static_cast<char>('0' + i % 10);
  for (i /= 10; i > 0; i /= 26) call += static_cast<char>('A' + i % 26);
  // Six letters fit, so indices that differ by a multiple of 10 * 26^6 can share a callsign.
  return call.substr(0, 9);
}

void BM_ReadNumber(benchmark::State& state) {
  const char* texts[] = {"144.800", "25", "438.1", "2.5E-1", "-3"};
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadNumber(texts[k++ % 5]));
  }
}
BENCHMARK(BM_ReadNumber);

void BM_ParseRecord(benchmark::State& state) {
  const std::string lines[] = {
      "DB0ABG,JN58TD,1,438.300,60,(DB0BRK!,DB0ZUG!,OE7XKR@),Augsburg university tower, 9k6",
      "OE5XLL,JN78DG,4, ,10,(OE5XBL),Linz technical university, user mailbox",
      "HB9AK-2,JN47RE,2,144.800,,(HB9OK,HB9AK,DB0ZUG%,OE7XIR),Chur second port",
  };
  MemoryReport report;
  Directory directory;
  directory.InitDirectory(0);
  RecordParser parser(report.run, directory);
  size_t k = 0;
  for (auto _ : state) {
    parser.ParseRecord(lines[k % 3], static_cast<int64_t>(k + 1), false);
    ++k;
  }
  // 75 approximates the mean record length, (83 + 69 + 71) / 3 = 74.3; adjust it when the records
  // change.
  state.SetBytesProcessed(state.iterations() * 75);
}
BENCHMARK(BM_ParseRecord);

// Lookups of existing stations in a directory of state.range(0) stations, in random order.
void BM_FindOrAddStation(benchmark::State& state) {
  const uint64_t n = state.range(0);
  Directory directory;
  directory.InitDirectory(0);
  std::vector<std::string> calls;
  for (uint64_t i = 0; i < n; ++i) {
    // The multiplier shares no factor with n * 7 for the sizes run here, so the n products leave n
    // different remainders and no station is added twice.
    calls.push_back(CallOf(i * 2654435761u % (n * 7)));
    directory.FindOrAddStation(calls.back());
  }
  uint64_t k = 0;
  for (auto _ : state) {
    // The odd step wraps modulo 2^64 and scatters k % n, so successive lookups do not follow
    // insertion order.
    k = (k + 0x9E3779B97F4A7C15ull);
    benchmark::DoNotOptimize(directory.FindOrAddStation(calls[k % n]));
  }
}
BENCHMARK(BM_FindOrAddStation)->Arg(1000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kNanosecond);

// The whole cross-check over stations linked in a ring of three links each; time per link.
void BM_CheckLinks(benchmark::State& state) {
  const uint64_t n = state.range(0);
  Directory directory;
  directory.InitDirectory(0);
  std::vector<StationId> ids;
  // All stations must exist before linking, since station 0 already links to the last one.
  for (uint64_t i = 0; i < n; ++i) ids.push_back(directory.FindOrAddStation(CallOf(i * 7919)));
  for (uint64_t i = 0; i < n; ++i) {
    directory.At(ids[i]).EntryLine = static_cast<int64_t>(i + 1);
    // Adding n - 1 modulo n reaches the predecessor without going below zero. Both neighbours link
    // to each other, so every link has its counterpart.
    for (uint64_t d : {n - 1, uint64_t{1}}) {
      directory.Link(directory.AppendLinks(ids[i], 1)).Target = ids[(i + d) % n];
    }
  }
  MemoryReport report;
  for (auto _ : state) {
    state.PauseTiming();  // the check notes answers in the entries: start each round afresh
    directory.ClearAnswerNotes();
    state.ResumeTiming();
    ReportLinkFaults(FindLinkFaults(directory), directory, report.run);
  }
  // Two links per station, matching the two distances above.
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_CheckLinks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorcheck

BENCHMARK_MAIN();
