// A line of `gfxcommon annotate`: the command never crashes, never alters the line's own bytes
// (taking the insertions out gives the line back), inserts only after a value of a known key that
// reads as a number of its type, and inserts exactly that value's decoded text.

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command.h"
#include "text_checks.h"

namespace {

using kgc_fuzz::check;
namespace gfx = korvane::hardware::graphics::common::V1_0;

bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const gfxcommon::Annotator annotator = gfxcommon::Annotator::withDefaultKeys();
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto insertions = annotator.annotate(line);
    const std::string out = gfxcommon::applyInsertions(line, insertions);

    std::string restored;
    std::size_t from = 0;
    std::size_t copied = 0;
    for (const auto& insertion : insertions) {
        check(insertion.at >= copied && insertion.at <= line.size(), "insertion out of order", line);
        check(insertion.text.rfind(" [gfx: ", 0) == 0 && insertion.text.back() == ']', "insertion shape",
              insertion.text);
        restored.append(out, from, insertion.at - copied);
        from += insertion.at - copied + insertion.text.size();
        copied = insertion.at;

        // The token before the insertion is a value of a known key, and the text is its decoding.
        std::size_t start = insertion.at;
        while (start > 0 && isWordChar(line[start - 1])) --start;
        if (start > 0 && line[start - 1] == '-') --start;
        const std::string_view token = line.substr(start, insertion.at - start);
        bool explained = false;
        for (const auto& [key, type] : annotator.keys) {
            const auto number = gfxcommon::readNumber(type, token);
            if (number.bits && insertion.text == " [gfx: " + gfxcommon::shortView(type, *number.bits) + "]") {
                explained = true;
            }
        }
        check(explained, "an insertion that is not the decoding of the value before it", line);
    }
    restored.append(out, from, std::string::npos);
    check(restored == line, "annotate altered the line", line);
    if (insertions.empty()) check(out == line, "a line without values was altered", line);
    return 0;
}
