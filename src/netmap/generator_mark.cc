/*
 * Cuts the text to the reach before searching, so a mark crossing it is missed.
 */
#include "netmap/generator_mark.h"

namespace zorcheck {

bool CarriesGeneratorMark(TextView start) {
  const TextView head = start.substr(0, kGeneratorMarkReach);
  return head.find(kMapPageMark) != TextView::npos || head.find(kGeoJsonMark) != TextView::npos;
}

}  // namespace zorcheck
