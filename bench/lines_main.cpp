// The library's own cost of the work a gfxcommon line asks for, for comparing the command with:
//   kgc_bench_lines decode TYPE FILE    both texts of each line's value
//   kgc_bench_lines annotate FILE       the name of each value after "KEY=" in each line
// Reads FILE into memory first, then times the rendering alone; prints nanoseconds per line.

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "annotate.h"
#include "types.h"
#include "values.h"

namespace gfx = korvane::hardware::graphics::common::V1_0;

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "decode" && argc == 4) || (mode == "annotate" && argc == 3))) {
        std::fprintf(stderr, "usage: %s decode TYPE FILE | annotate FILE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[argc - 1]);
    std::vector<std::pair<std::size_t, unsigned long long>> values;  // type, bits
    std::size_t lines = 0;
    const auto keys = gfxcommon::KeySet::withDefaultKeys();
    gfxcommon::Annotator annotator(keys);
    const auto decodeType = mode == "decode" ? gfxcommon::findType(argv[2]) : std::nullopt;
    for (std::string line; std::getline(file, line);) {
        ++lines;
        if (decodeType) {
            if (const auto number = gfxcommon::readNumber(*decodeType, line).bits)
                values.emplace_back(*decodeType, *number);
            continue;
        }
        annotator.forEachValue(line, [&](std::size_t, std::size_t type, unsigned long long bits, std::string_view) {
            values.emplace_back(type, bits);
        });
    }
    std::string out;
    out.reserve(1 << 16);
    std::size_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& entry : values) {
        const std::size_t type = entry.first;
        const unsigned long long bits = entry.second;
        gfxcommon::withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            const E value = gfxcommon::valueOf<E>(bits);
            out.clear();
            gfx::appendTo(out, value);
            if (decodeType) gfx::appendTo<E>(out, static_cast<gfx::Bits<E>>(value));
            total += out.size();
        });
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("lines=%zu values=%zu ns_per_line=%.2f chars=%zu\n", lines, values.size(),
                seconds * 1e9 / static_cast<double>(lines), total);
    return 0;
}
