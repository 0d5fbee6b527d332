// The network a data file describes, as the map, the GeoJSON and the network report see it:
// its stations with their fields, the links of their link lists, and the link faults the
// cross-check found. A plain copy, made once from the directory after the run, so that
// everything else here works without the checker.
#ifndef ZORCHECK_NETMAP_NETWORK_H_
#define ZORCHECK_NETMAP_NETWORK_H_

#include <cstdint>
#include <vector>

#include "common/short_text.h"
#include "directory/directory.h"
#include "linkcheck/link_check.h"

namespace zorcheck {

struct NetStation {
  int64_t EntryLine = 0;  // line of its record; 0 for a station only linked to
  TextView Comment;       // lies in the directory, which outlives the network
  int32_t Frequency = 0;  // the frequency field times 1000
  ShortText<9> Call;
  ShortText<6> Locator;  // as written
  int16_t Radius = 0;
  uint8_t StationType = 0;
};

// One element of a station's link list; From and To index Network::Stations.
struct NetLink {
  uint32_t From;
  uint32_t To;
  char Mark;  // one of LinkTypeChars, or the blank
};

enum class FaultKind : uint8_t {
  kOneWay,     // Station links to Target, which has a record but does not link back
  kWrongType,  // Target links back with another mark
  kNoRecord,   // Station is linked to but has no record; Target is Station
};

struct NetFault {
  FaultKind Kind;
  uint32_t Station;
  uint32_t Target;
};

struct Network {
  std::vector<NetStation> Stations;  // in the directory's own order, not callsign order
  std::vector<NetLink> Links;        // by station, each list in the order written
  std::vector<NetFault> Faults;      // in the order of the error file
  bool CrossChecked = false;         // false when the first pass found format errors
};

// The network of the directory: every station but the sentinel, every link entry with a
// target, and, when the cross-check ran (faults given), its faults.
Network BuildNetwork(const Directory& directory, const std::vector<LinkFault>* faults);

enum class PairState : uint8_t {
  kOk,         // answered with the same mark
  kOneWay,     // one of them does not link back
  kWrongType,  // answered with another mark
  kNoRecord,   // one of them has no record
  kUnchecked,  // the cross-check did not run
};

// Two stations that link to each other in either direction or both, A before B in
// Network::Stations; a station's link to itself makes no pair. The mark of a side is that of
// its first link to the other.
struct LinkPair {
  uint32_t A;
  uint32_t B;
  char MarkA;  // of A's link to B
  char MarkB;
  bool HasA;  // A links to B
  bool HasB;
  PairState State;
};

// Every pair of the network once, ordered by A, then B. Their states come from the faults.
std::vector<LinkPair> LinkPairs(const Network& network);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_NETWORK_H_
