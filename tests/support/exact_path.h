// A test's ANSI-spelt path as the run holds one: proven, or the test fails where it is made.
#pragma once

#include <stdexcept>
#include <string>

#include "rtl/exact_path.h"
#include "tests/support/text.h"

namespace testing_support {

inline rtl::ExactPath Exact(const std::string& ansi) {
  std::optional<rtl::ExactPath> path = rtl::ExactPathOf(FromAnsi(ansi));
  if (!path || path->Ansi() != ansi) throw std::invalid_argument("not an exact full path: " + ansi);
  return std::move(*path);
}

}  // namespace testing_support
