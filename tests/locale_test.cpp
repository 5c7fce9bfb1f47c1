// Regression: texts formatted through a stream pick up the global locale, so a program that
// installs a locale with digit grouping got texts like "0x12,345,678". The texts must not depend on
// the global locale.

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "support/every_call.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using korvane::hardware::details::toHexString;

struct GroupingPunct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(previous_); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale previous_;
};

std::vector<std::string> allTexts() {
    std::vector<std::string> texts;
    for (const kgc_test::Call& call : kgc_test::everyCall(200)) texts.push_back(call.render());
    return texts;
}

TEST(GlobalLocaleRegression, GroupingLocaleDoesNotChangeAnyText) {
    const std::vector<std::string> classic = allTexts();
    const GlobalLocale grouping(std::locale(std::locale::classic(), new GroupingPunct));

    // The installed locale really does group hex digits in a default-constructed stream.
    std::ostringstream stream;
    stream << std::showbase << std::hex << 0x12345678;
    ASSERT_EQ(stream.str(), "0x12,345,678");

    EXPECT_EQ(toHexString(0x12345678), "0x12345678");
    EXPECT_EQ(toString<Dataspace>(0x12345678 & 0x7fffffff).find(','), std::string::npos);
    EXPECT_EQ(allTexts(), classic);
}

}  // namespace
