/*
 * Pins down how argument text becomes a run request. read_count is held to atoi's result wherever
 * the value fits 32 bits and must return nothing beyond that, then parse_command_line is run on
 * whole argument lists, where the same number rules decide what is refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"

namespace quorvane {
namespace {

// Within the 32-bit range a count reads exactly as the C library's atoi.
TEST(ReadCount, AgreesWithAtoiWithinRange) {
  const std::vector<std::string> texts{
      "0",
      "7",
      "-7",
      "+7",
      "  42",
      "\t\n\v\f\r 42",
      "42abc",
      "4 2",
      "abc",
      "",
      "-",
      "+",
      "+-5",
      "--5",
      "- 5",
      "0x1F",
      "1e9",
      "-0",
      "2147483647",
      "-2147483648",
      "00000000000000000000000123",
      "-000000000000000000002147483648",
      "3.99",
      " +0012z",
  };
  for (const std::string& text : texts) {
    const std::optional<std::int32_t> count = read_count(text.c_str());
    // Stops the test here on an empty result, because the next check dereferences it.
    ASSERT_TRUE(count.has_value()) << '"' << text << '"';
    // atoi itself is the oracle here.
    EXPECT_EQ(*count, std::atoi(text.c_str())) << '"' << text << '"';  // NOLINT(cert-err34-c)
  }
}

TEST(ReadCount, RefusesValuesOutsideTheRange) {
  // 4294967296 is 2^32, which would read as 0 if merely cut to 32 bits. The last text shows that
  // blanks, a sign and trailing letters do not excuse an overflow.
  for (const char* text : {"2147483648", "-2147483649", "4294967296", "-3000000000",
                           "99999999999999999999999999", "  +2147483648xyz"}) {
    EXPECT_FALSE(read_count(text).has_value()) << '"' << text << '"';
  }
}

TEST(ParseCommandLine, TeamSizeAndItsRefusals) {
  struct parse_case {
    std::vector<const char*> arguments;
    std::optional<run_request> expected;
  };
  // A missing team size means 1 with team_size_given false, but one that is given must be at least
  // 1: "" and "four" read as 0 and are refused like "0". A point count of 0 is accepted, so "abc"
  // passes there. 4294967297 is 2^32 + 1 and would pass as a team of 1 if cut to 32 bits.
  const std::vector<parse_case> cases{
      {{"quorvane"}, std::nullopt},
      {{"quorvane", "100"}, run_request{100, 1, false}},
      {{"quorvane", "100", "6"}, run_request{100, 6, true}},
      {{"quorvane", "100", "6", "ignored"}, run_request{100, 6, true}},
      {{"quorvane", "abc", "2"}, run_request{0, 2, true}},
      {{"quorvane", "100", "0"}, std::nullopt},
      {{"quorvane", "100", "-3"}, std::nullopt},
      {{"quorvane", "100", ""}, std::nullopt},
      {{"quorvane", "100", "four"}, std::nullopt},
      {{"quorvane", "100", "2147483648"}, std::nullopt},
      {{"quorvane", "100", "4294967297"}, std::nullopt},
      {{"quorvane", "2147483648"}, std::nullopt},
      {{"quorvane", "-2147483649", "2"}, std::nullopt},
      {{"quorvane", "-3000000000", "2"}, std::nullopt},
      {{"quorvane", "99999999999999999999999"}, std::nullopt},
      {{"quorvane", ""}, run_request{0, 1, false}},
      {{"quorvane", "0000000000000000000001000"}, run_request{1000, 1, false}},
  };
  for (const parse_case& c : cases) {
    const std::optional<run_request> parsed =
        parse_command_line(static_cast<int>(c.arguments.size()), c.arguments.data());
    // Once both sides agree, a parsed request implies an expected one, so the dereferences below
    // are valid.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.arguments.size() << " arguments";
    if (parsed) {
      EXPECT_EQ(parsed->npoints, c.expected->npoints);
      EXPECT_EQ(parsed->team_size, c.expected->team_size);
      EXPECT_EQ(parsed->team_size_given, c.expected->team_size_given);
    }
  }
}

}  // namespace
}  // namespace quorvane
