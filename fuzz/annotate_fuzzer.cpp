// A line (or lines) of `gfxcommon annotate`: the command never crashes; taking its annotations out
// gives the input back byte for byte; annotating the result again changes nothing; each annotation
// is the decoding of the whole token before it, which follows a known key; and read as a file, in
// blocks of lines or line by line, or cut where a line too long to hold is cut, it gives the same.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "annotate.h"
#include "fields.h"
#include "io.h"
#include "text_checks.h"
#include "values.h"

namespace {

using kgc_fuzz::check;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithKey(std::string_view before, std::string_view key) {
    if (before.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (lower(before[before.size() - key.size() + i]) != lower(key[i])) return false;
    }
    return true;
}

// The token before `at`, read backwards to the '=' or ':' of its key (a number has neither), and
// whether a known key of `type` stands before that separator.
std::string_view tokenBefore(std::string_view line, std::size_t at, char& separator) {
    std::size_t end = at;
    if (end > 0 && (line[end - 1] == '"' || line[end - 1] == '\'')) --end;
    std::size_t start = end;
    while (start > 0 && line[start - 1] != '=' && line[start - 1] != ':' && line[start - 1] != ' ' &&
           line[start - 1] != '\t' && line[start - 1] != '"' && line[start - 1] != '\'') {
        --start;
    }
    std::size_t sep = start;
    while (sep > 0 &&
           (line[sep - 1] == ' ' || line[sep - 1] == '\t' || line[sep - 1] == '"' || line[sep - 1] == '\'')) {
        --sep;
    }
    separator = sep > 0 ? line[sep - 1] : '\0';
    return line.substr(start, end - start);
}

bool keyBefore(std::string_view line, std::size_t at, const gfxcommon::Annotator& annotator, std::size_t type) {
    std::size_t sep = at;
    while (sep > 0 && line[sep - 1] != '=' && line[sep - 1] != ':') --sep;
    if (sep == 0) return false;
    std::size_t keyEnd = sep - 1;
    while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t')) --keyEnd;
    if (keyEnd > 0 && (line[keyEnd - 1] == '"' || line[keyEnd - 1] == '\'')) --keyEnd;
    for (const auto& key : annotator.keys()) {
        if (key.type == type && endsWithKey(line.substr(0, keyEnd), key.name)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const gfxcommon::Annotator annotator = gfxcommon::Annotator::withDefaultKeys();
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto insertions = annotator.insertions(line);
    std::string out;
    annotator.annotate(out, line);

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

        char separator = '\0';
        const std::string_view token = tokenBefore(line, insertion.at, separator);
        check(separator == '=' || separator == ':', "an annotation without a key before its value", line);
        bool explained = false;
        for (const auto& key : annotator.keys()) {
            const auto number = gfxcommon::readNumber(key.type, token);
            if (number.bits && insertion.text == " [gfx: " + gfxcommon::shortView(key.type, *number.bits) + "]" &&
                keyBefore(line, insertion.at, annotator, key.type)) {
                explained = true;
            }
        }
        check(explained, "an annotation that is not the decoding of the token before it", line);
    }
    restored.append(out, from, std::string::npos);
    check(restored == line, "annotate altered the line", line);
    if (insertions.empty()) check(out == line, "a line without values was altered", line);

    std::string twice;
    annotator.annotate(twice, out);
    check(twice == out, "annotating twice differs from annotating once", line);

    // Read as a file, in blocks of lines and line by line, the input comes back whole, and the
    // blocks annotate as the lines do.
    const int file = memfd_create("annotate", 0);
    check(file >= 0 && write(file, data, size) == static_cast<ssize_t>(size), "memfd", line);
    std::string byBlocks;
    std::string blocksAnnotated;
    std::string byLines;
    std::string linesAnnotated;
    for (const bool blocks : {true, false}) {
        check(lseek(file, 0, SEEK_SET) == 0, "lseek", line);
        gfxcommon::LineReader reader(file, "input", nullptr);
        gfxcommon::LineReader::Line read{};
        while (blocks ? reader.nextLines(read) : reader.next(read, true)) {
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
    check(blocksAnnotated == linesAnnotated, "blocks of lines annotate differently from the lines", line);

    // A line cut where annotate may cut a line too long to hold gives the same result in pieces.
    const std::size_t cut = gfxcommon::Annotator::safeCut(line);
    std::string pieces;
    annotator.annotate(pieces, line.substr(0, cut));
    annotator.annotate(pieces, line.substr(cut));
    check(pieces == out, "a line annotated in pieces differs from the whole", line);
    return 0;
}
