#include "netmap/cut_off.h"

#include <gtest/gtest.h>

namespace zorcheck {
namespace {

}  // namespace
}  // namespace zorcheck
