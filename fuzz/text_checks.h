// Properties every text must have, checked by the fuzz targets on whatever the fuzzer finds.
#ifndef KORVANE_GRAPHICS_COMMON_FUZZ_TEXT_CHECKS_H
#define KORVANE_GRAPHICS_COMMON_FUZZ_TEXT_CHECKS_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kgc_fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

inline void check(bool ok, const char* what, std::string_view text) {
    if (!ok) fail(what, text);
}

inline void checkAscii(std::string_view text) {
    for (const char c : text)
        check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f,
              "character outside printable 7-bit ASCII", text);
}

// A flag-set text: pieces joined by " | ", then " (" hex ")". The separator never begins or ends
// the pieces and never stands twice in a row.
inline void checkFlagSetShape(std::string_view text) {
    checkAscii(text);
    const std::size_t echo = text.rfind(" (");
    check(echo != std::string_view::npos && text.back() == ')', "no closing echo", text);
    const std::string_view pieces = text.substr(0, echo);
    check(pieces.substr(0, 3) != " | " && pieces.rfind("| ", 0) != 0, "separator at the start", text);
    check(pieces.size() < 3 || pieces.substr(pieces.size() - 3) != " | ", "separator at the end", text);
    check(pieces.find(" |  | ") == std::string_view::npos && pieces.find(" | | ") == std::string_view::npos,
          "doubled separator", text);
    check(pieces.find("||") == std::string_view::npos, "doubled bar", text);
}

// The number of member names among the pieces of a flag-set text (pieces other than a hex leftover).
inline std::size_t countNames(std::string_view text) {
    const std::string_view pieces = text.substr(0, text.rfind(" ("));
    std::size_t names = 0;
    for (std::size_t start = 0; !pieces.empty();) {
        const std::size_t end = pieces.find(" | ", start);
        if (pieces.substr(start, 2) != "0x") ++names;
        if (end == std::string_view::npos) break;
        start = end + 3;
    }
    return names;
}

}  // namespace kgc_fuzz

#endif  // KORVANE_GRAPHICS_COMMON_FUZZ_TEXT_CHECKS_H
