// The check that the engine's registry values were written, shared by the in-process and the
// end-to-end tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/expected.h"
#include "tests/support/registry_helpers.h"

namespace testing_support {

// Every value for which written(value) holds is there as REG_SZ with its data for the program
// folder folder (and its one NUL); every other value is absent.
template <class Written>
void ExpectValuesWritten(Written written, const std::string& folder) {
  for (const ExpectedValue& value : kExpectedValues) {
    SCOPED_TRACE(value.key + " : " + value.name);
    const auto stored = ReadRegistryValue(value.key, value.name);
    if (!written(value)) {
      EXPECT_FALSE(stored.has_value());
      continue;
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->bytes, DataFor(value, folder) + '\0');
  }
}

inline void ExpectAllValuesWritten(const std::string& folder) {
  ExpectValuesWritten([](const ExpectedValue&) { return true; }, folder);
}

}  // namespace testing_support
