// A line (or lines) of `gfxcommon annotate`: the command never crashes; taking its annotations out
// gives the input back byte for byte; annotating the result again changes nothing; each annotation
// is the decoding of the whole value before it (its numbers joined by '|' for a bit set), after a
// word that names a key of that type; and line by line, read as a file in blocks of lines or line by
// line, or cut where a line too long to hold is cut, it gives the same.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotate.h"
#include "chars.h"
#include "fields.h"
#include "io.h"
#include "text_checks.h"
#include "types.h"
#include "values.h"

namespace {

using kgc_fuzz::check;

// The word before `end`, read backwards as a log's key: letters, digits, '_', '-', '.', "->", "::".
std::string_view wordBefore(std::string_view line, std::size_t end) {
    std::size_t start = end;
    while (start > 0) {
        const char c = line[start - 1];
        const bool letter = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == '-' || c == '.') {
            --start;
        } else if ((c == '>' && start >= 2 && line[start - 2] == '-') ||
                   (c == ':' && start >= 2 && line[start - 2] == ':')) {
            start -= 2;
        } else {
            break;
        }
    }
    return line.substr(start, end - start);
}

// `word` as keys are compared: lower case, without '_' and '-', each path separator a '.'.
std::string normalizedPath(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '-' && i + 1 < word.size() && word[i + 1] == '>') {
            out += '.';
            ++i;
        } else if (c == ':') {
            out += '.';
            ++i;
        } else if (c != '_' && c != '-') {
            out += gfxcommon::lowerAscii(c);
        }
    }
    return out;
}

// The type of the key that the word before the separator at `separator` names: the whole word, or
// the part after its last path separator.
std::optional<std::size_t> keyBefore(std::string_view line, std::size_t separator, const gfxcommon::KeySet& keySet) {
    static const auto names = [&] {
        std::vector<std::pair<std::string, std::size_t>> keys;
        for (const auto& key : keySet.keys()) keys.emplace_back(gfxcommon::normalizedName(key.name), key.type);
        return keys;
    }();
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t')) --keyEnd;
    if (keyEnd > 0 && (line[keyEnd - 1] == '"' || line[keyEnd - 1] == '\'')) --keyEnd;
    const std::string whole = normalizedPath(wordBefore(line, keyEnd));
    const std::size_t dot = whole.rfind('.');
    const std::string tail = dot == std::string::npos ? whole : whole.substr(dot + 1);
    for (const std::string& word : {whole, tail}) {
        for (const auto& [name, type] : names) {
            if (name == word) return type;
        }
    }
    return std::nullopt;
}

// The value before `at` (its closing quote excepted), read backwards to the '=' or ':' of its key:
// the text after the separator, its blanks and its opening quote. Returns the separator's offset.
std::size_t valueBefore(std::string_view line, std::size_t at, std::string_view& value) {
    std::size_t end = at;
    if (end > 0 && (line[end - 1] == '"' || line[end - 1] == '\'')) --end;
    std::size_t start = end;
    while (start > 0 && line[start - 1] != '=' && line[start - 1] != ':' && line[start - 1] != ' ' &&
           line[start - 1] != '\t' && line[start - 1] != '"' && line[start - 1] != '\'') {
        --start;
    }
    value = line.substr(start, end - start);
    std::size_t sep = start;
    while (sep > 0 &&
           (line[sep - 1] == ' ' || line[sep - 1] == '\t' || line[sep - 1] == '"' || line[sep - 1] == '\'')) {
        --sep;
    }
    return sep > 0 && (line[sep - 1] == '=' || line[sep - 1] == ':') ? sep - 1 : std::string_view::npos;
}

// The bits of a value: one number, or for a bit-set type numbers joined by '|'.
std::optional<unsigned long long> bitsOf(std::size_t type, std::string_view value) {
    const bool joins = gfxcommon::typeAt(type).kind == korvane::hardware::graphics::common::V1_0::ValueKind::BitSet;
    unsigned long long bits = 0;
    for (std::size_t from = 0;;) {
        const std::size_t bar = joins ? value.find('|', from) : std::string_view::npos;
        const auto number =
            gfxcommon::readNumber(type, value.substr(from, bar == std::string_view::npos ? bar : bar - from));
        if (!number.bits) return std::nullopt;
        bits |= *number.bits;
        if (bar == std::string_view::npos) return bits;
        from = bar + 1;
    }
}

}  // namespace

namespace {

void checkReadAsAFile(gfxcommon::Annotator& annotator, const std::uint8_t* data, std::size_t size,
                      const std::string& out) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const int file = memfd_create("annotate", 0);
    check(file >= 0 && write(file, data, size) == static_cast<ssize_t>(size), "memfd", line);
    std::string byBlocks;
    std::string blocksAnnotated;
    std::string byLines;
    std::string linesAnnotated;
    for (const bool blocks : {true, false}) {
        check(lseek(file, 0, SEEK_SET) == 0, "lseek", line);
        gfxcommon::LineReader reader(file, "input", nullptr, gfxcommon::Annotator::safeCut);
        gfxcommon::LineReader::Line read{};
        while (blocks ? reader.nextLines(read) : reader.next(read)) {
            std::string& copy = blocks ? byBlocks : byLines;
            std::string& annotated = blocks ? blocksAnnotated : linesAnnotated;
            copy.append(read.text);
            annotator.annotate(annotated, read.text);
            if (read.ended) {
                copy += '\n';
                annotated += '\n';
            }
        }
    }
    close(file);
    check(byBlocks == line && byLines == line, "reading the input as a file lost or changed bytes", line);
    check(blocksAnnotated == out && linesAnnotated == out, "a file annotates differently from its text", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const gfxcommon::KeySet keys = gfxcommon::KeySet::withDefaultKeys();
    static gfxcommon::Annotator annotator(keys);
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto insertions = annotator.insertions(line);
    std::string out;
    annotator.annotate(out, line);

    // Every scan path this processor has gives the same result.
    static gfxcommon::Annotator byPath[] = {gfxcommon::Annotator(keys, gfxcommon::ScanPath::Portable),
                                            gfxcommon::Annotator(keys, gfxcommon::ScanPath::Sse2),
                                            gfxcommon::Annotator(keys, gfxcommon::ScanPath::Avx2)};
    for (gfxcommon::Annotator& other : byPath) {
        if (!gfxcommon::canScanWith(other.path())) continue;
        std::string annotated;
        other.annotate(annotated, line);
        check(annotated == out, "the scan paths annotate differently", line);
    }

    std::string restored;
    std::size_t from = 0;
    std::size_t copied = 0;
    for (const auto& insertion : insertions) {
        check(insertion.at >= copied && insertion.at <= line.size(), "insertion out of order", line);
        check(insertion.text.rfind(" [gfx: ", 0) == 0 && insertion.text.back() == ']' &&
                  insertion.text.find(']') == insertion.text.size() - 1,
              "insertion shape", insertion.text);
        restored.append(out, from, insertion.at - copied);
        from += insertion.at - copied + insertion.text.size();
        copied = insertion.at;

        std::string_view value;
        const std::size_t separator = valueBefore(line, insertion.at, value);
        check(separator != std::string_view::npos, "an annotation without a key before its value", line);
        const auto type = keyBefore(line, separator, keys);
        const auto bits = type ? bitsOf(*type, value) : std::nullopt;
        const bool explained = bits && insertion.text == " [gfx: " + gfxcommon::shortView(*type, *bits) + "]";
        check(explained, "an annotation that is not the decoding of the token before it", line);
    }
    restored.append(out, from, std::string::npos);
    check(restored == line, "annotate altered the line", line);
    if (insertions.empty()) check(out == line, "a line without values was altered", line);

    std::string twice;
    annotator.annotate(twice, out);
    check(twice == out, "annotating twice differs from annotating once", line);

    // Line by line, the lines annotate as the whole does.
    std::string byLines;
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t newline = line.find('\n', from);
        const std::size_t end = newline == std::string_view::npos ? line.size() : newline;
        annotator.annotate(byLines, line.substr(from, end - from));
        if (newline == std::string_view::npos) break;
        byLines += '\n';
        from = newline + 1;
    }
    check(byLines == out, "lines annotate differently from the whole", line);

    // Read as a file, in blocks of lines and line by line, the input comes back whole, and the blocks
    // annotate as the lines do. A file costs far more than a line, so only a small share of the inputs
    // take this path.
    if (size % 32 == 0) checkReadAsAFile(annotator, data, size, out);

    // A line cut where annotate may cut a line too long to hold gives the same result in pieces.
    const std::size_t cut = gfxcommon::Annotator::safeCut(line);
    std::string pieces;
    annotator.annotate(pieces, line.substr(0, cut));
    annotator.annotate(pieces, line.substr(cut));
    check(pieces == out, "a line annotated in pieces differs from the whole", line);
    return 0;
}
