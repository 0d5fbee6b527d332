// The mark that names zorcheck near the start of the map page and of the GeoJSON, so that a
// later run knows a file at an output's name as one it wrote, which it may replace.
#ifndef ZORCHECK_NETMAP_GENERATOR_MARK_H_
#define ZORCHECK_NETMAP_GENERATOR_MARK_H_

#include <cstddef>

#include "common/short_text.h"

namespace zorcheck {

// The page's mark, an element of its head, and the GeoJSON's, a member of the
// FeatureCollection (RFC 7946 allows members of its own).
inline constexpr TextView kMapPageMark = "<meta name=\"generator\" content=\"zorcheck\">";
inline constexpr TextView kGeoJsonMark = "\"generator\":\"zorcheck\"";

// How far into a file its mark must lie.
inline constexpr size_t kGeneratorMarkReach = 256;

// True if either mark lies whole within the first kGeneratorMarkReach bytes of start (a
// file's first bytes).
bool CarriesGeneratorMark(TextView start);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_GENERATOR_MARK_H_
