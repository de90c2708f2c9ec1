// Names for the rows of parameterised tests.
//
// A table row with a `name` member names its test (CaseName, the name
// generator of INSTANTIATE_TEST_SUITE_P) and is printed as that name where
// GoogleTest shows a parameter, instead of the row's raw bytes. A test file
// makes the printer visible to GoogleTest with `using testsupport::PrintTo;`
// in the namespace of its rows.
#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testsupport {

template <typename Case>
concept NamedCase = requires(const Case& c) {
  { c.name } -> std::convertible_to<std::string_view>;
};

// The name generator: the row's name.
struct CaseName {
  template <NamedCase Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << std::string_view(c.name);
}

}  // namespace testsupport
