// The network report: counts of stations, links and link faults, the longest link, the
// one-way links and mismatched pairs, the islands, the single points of failure with the
// stations their loss cuts off, and the stations not placed, as CR LF lines for the screen
// (and, in the map page, the same text). Lists are in callsign order, islands largest first;
// long sets of stations and long lists of faults are cut short with "and N more".
#ifndef ZORCHECK_NETMAP_NET_REPORT_H_
#define ZORCHECK_NETMAP_NET_REPORT_H_

#include <functional>
#include <string>
#include <vector>

#include "netmap/analysis.h"
#include "netmap/network.h"
#include "netmap/text.h"
#include "parallel/worker_pool.h"

namespace zorcheck {

// Hands the report's text to put in pieces, in order, on this thread; shape: that of the
// pairs, whose tables go as soon as the report has read them. Its scans are made in parts side
// by side on the pool's workers and this thread, its long lists in pieces on the workers, a
// few ahead of the one handed over (on this thread where the pool has none).
void WriteNetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                        NetworkShape shape, TextEncoding encoding, WorkerPool& pool,
                        const std::function<void(TextView)>& put);

// The whole text in the pieces WriteNetworkReport hands over, each taking the memory of its
// size; the pieces of a long list are made all at once, side by side.
std::vector<std::string> NetworkReport(const Network& network, const std::vector<LinkPair>& pairs,
                                       NetworkShape shape, TextEncoding encoding, WorkerPool& pool);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_NET_REPORT_H_
