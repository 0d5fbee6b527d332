#include "lint/lint.h"

#include <gtest/gtest.h>

namespace zorcheck {
namespace {

TEST(LintLog, Placeholder) {
  SUCCEED();
}

}  // namespace
}  // namespace zorcheck
