// A line (or lines) of `gfxcommon annotate`: the command never crashes; taking its annotations out
// gives the input back byte for byte; annotating the result again changes nothing; each label is
// the decoding of the whole value before it (its numbers joined by '|' for a bit set), after a word
// that names a key of that type, each insertion into a JSON object line a sibling member, and each
// insertion into a table a row's annotation at its end or a CSV cell after a cell; and
// line by line, read as a file in blocks of lines or line by line, or cut where a line too long to
// hold is cut, it gives the same.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Every key of the default set as keys are compared, with its type, or none for the keys it
// switches off (the phrases and other domains' paths of KeySet).
const std::vector<std::pair<std::string, std::optional<std::size_t>>>& defaultNames(const gfxcommon::KeySet& keySet) {
    static const auto names = [&] {
        std::vector<std::pair<std::string, std::optional<std::size_t>>> keys;
        for (const auto& key : keySet.keys()) keys.emplace_back(gfxcommon::normalizedName(key.name), key.type);
        for (const std::string_view before : gfxcommon::KeySet::kPhraseWordsOffBeforeUsage) {
            keys.emplace_back(std::string(before) + " usage", std::nullopt);
        }
        for (const std::string_view domain : gfxcommon::KeySet::kOtherDomains) {
            for (const auto& key : keySet.keys()) {
                keys.emplace_back(std::string(domain) + "." + gfxcommon::normalizedName(key.name), std::nullopt);
            }
        }
        return keys;
    }();
    return names;
}

// The type of the key that the word before the separator at `separator` names: the longest run of
// its last path parts that names a key, spelled with its separators or without them; then the
// longest phrase ending in the word that names one (words joined by single blanks). A switched-off
// key names no type.
std::optional<std::size_t> keyBefore(std::string_view line, std::size_t separator, const gfxcommon::KeySet& keySet) {
    const auto& names = defaultNames(keySet);
    const auto named = [&](const std::string& spelled) -> const std::optional<std::size_t>* {
        for (const auto& [name, type] : names) {
            if (name == spelled) return &type;
        }
        return nullptr;
    };
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t')) --keyEnd;
    if (keyEnd > 0 && (line[keyEnd - 1] == '"' || line[keyEnd - 1] == '\'')) --keyEnd;
    const std::string_view word = wordBefore(line, keyEnd);
    const std::optional<std::size_t>* found = nullptr;
    // Runs of parts from the end, each after a path separator within the last 128 characters, then
    // the whole word when it is no longer.
    std::vector<std::size_t> runStarts;
    for (std::size_t at = word.size(); at > 0 && word.size() - at < 128; --at) {
        const char c = word[at - 1];
        const bool pair = (c == '>' && at >= 2 && word[at - 2] == '-') || (c == ':' && at >= 2 && word[at - 2] == ':');
        if (c == '.' || pair) runStarts.push_back(at);
        // "->" and "::" are read from the word's end two characters at a time, as wordBefore reads them.
        if (pair) --at;
    }
    if (word.size() <= 128) runStarts.push_back(0);
    for (const std::size_t start : runStarts) {
        const std::string dotted = normalizedPath(word.substr(start));
        std::string joined;
        for (const char c : dotted) {
            if (c != '.') joined += c;
        }
        if (const auto* type = named(dotted)) {
            found = type;
        } else if (const auto* other = named(joined)) {
            found = other;
        }
    }
    // Phrases: the plain words before this one, each after a single blank, within 64 characters.
    const auto plain = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    };
    std::size_t start = keyEnd;
    while (start > 0 && plain(line[start - 1])) --start;
    const std::string last = gfxcommon::normalizedName(line.substr(start, keyEnd - start));
    const bool endsPhrase = std::any_of(names.begin(), names.end(), [&](const auto& entry) {
        const std::size_t blank = entry.first.rfind(' ');
        return blank != std::string::npos && entry.first.substr(blank + 1) == last;
    });
    if (found != nullptr && endsPhrase && start < keyEnd) {
        std::string phrase = last;
        while (start >= 2 && line[start - 1] == ' ' && plain(line[start - 2])) {
            std::size_t first = start - 1;
            while (first > 0 && plain(line[first - 1])) --first;
            if (keyEnd - first > 64 || (keyEnd - first == 64 && first > 0)) break;
            phrase = gfxcommon::normalizedName(line.substr(first, start - 1 - first)) + " " + phrase;
            start = first;
            if (const auto* type = named(phrase)) found = type;
        }
    }
    return found != nullptr ? *found : std::nullopt;
}

// The value before `at` (its closing quote excepted), read backwards to the '=' or ':' of its key:
// the text after the separator, its blanks and its opening quote; numbers joined by '|' with blanks
// around it are one value. Returns the separator's offset.
std::size_t valueBefore(std::string_view line, std::size_t at, std::string_view& value) {
    std::size_t end = at;
    if (end > 0 && (line[end - 1] == '"' || line[end - 1] == '\'')) --end;
    const std::size_t separator = line.substr(0, end).find_last_of("=:");
    if (separator == std::string_view::npos) return separator;
    std::size_t start = separator + 1;
    while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
    if (start < end && (line[start] == '"' || line[start] == '\'')) ++start;
    value = line.substr(start, end - start);
    return separator;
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

// Annotates `line` into the command's output, on the annotator's path, and reads back what it wrote.
void checkIntoTheCommandsOutput(gfxcommon::Annotator& annotator, std::string_view line, const std::string& expected) {
    const int file = memfd_create("annotated", 0);
    check(file >= 0, "memfd", line);
    {
        gfxcommon::Output out(file, "output");
        annotator.inputEnded();
        annotator.annotate(out, line);
        out.flush();
    }
    std::string written(expected.size() + 1, '\0');
    const ssize_t read = pread(file, written.data(), written.size(), 0);
    close(file);
    check(read == static_cast<ssize_t>(expected.size()) && written.compare(0, expected.size(), expected) == 0,
          "the command's own scan annotates differently on some path", line);
}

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
        annotator.inputEnded();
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
    // Each pass reads the input afresh: a table that the last one left open ends here.
    annotator.inputEnded();
    const auto insertions = annotator.insertions(line);
    std::string out;
    annotator.inputEnded();
    const std::size_t tablesBefore = annotator.tablesOpened();
    annotator.annotate(out, line);
    // A table's rows are read by it, labelled or not: a row cut in two is no row.
    const bool readsTable = annotator.tablesOpened() != tablesBefore;

    // Every scan path this build and processor have gives what the portable one gives.
    static gfxcommon::Annotator portable(keys, gfxcommon::ScanPath::Portable);
    std::string reference;
    portable.inputEnded();
    portable.annotate(reference, line);
    check(reference == out, "the portable path annotates differently", line);
    static std::vector<std::unique_ptr<gfxcommon::Annotator>> byPath = [] {
        std::vector<std::unique_ptr<gfxcommon::Annotator>> annotators;
        for (const gfxcommon::ScanPath path : gfxcommon::kScanPaths) {
            if (path != gfxcommon::ScanPath::Portable && gfxcommon::canScanWith(path)) {
                annotators.push_back(std::make_unique<gfxcommon::Annotator>(keys, path));
            }
        }
        return annotators;
    }();
    for (const auto& other : byPath) {
        std::string annotated;
        other->inputEnded();
        other->annotate(annotated, line);
        check(annotated == reference, "a scan path annotates differently from the portable one", line);
    }
    // The command's own scan, compiled for each target, into its output.
    for (const auto& other : byPath) checkIntoTheCommandsOutput(*other, line, reference);
    checkIntoTheCommandsOutput(portable, line, reference);

    std::string restored;
    std::size_t from = 0;
    std::size_t copied = 0;
    for (const auto& insertion : insertions) {
        check(insertion.at >= copied && insertion.at <= line.size(), "insertion out of order", line);
        // A table's: a text row's annotation ("NAME=TEXT ..."), which ends its row, or a CSV cell,
        // which follows a cell.
        const bool endsRow = insertion.at == line.size() || line[insertion.at] == '\n' || line[insertion.at] == '\r';
        const bool rowLabel = insertion.text.rfind(" [gfx: ", 0) == 0 && insertion.text.find('=') != std::string::npos;
        const bool csvCell = insertion.text.rfind(",", 0) == 0 && insertion.text.rfind(", \"", 0) != 0;
        if (rowLabel || csvCell) {
            check(csvCell ? endsRow || line[insertion.at] == ',' : endsRow && insertion.text.back() == ']',
                  "a table's insertion out of its place", line);
            check(readsTable, "a table's insertion where no table opened", line);
            restored.append(out, from, insertion.at - copied);
            from += insertion.at - copied + insertion.text.size();
            copied = insertion.at;
            continue;
        }
        // A JSON object line's sibling member, or a label.
        const bool sibling = insertion.text.rfind(", \"", 0) == 0;
        check(sibling ? insertion.text.find("_gfx\": ") != std::string::npos &&
                            (insertion.text.back() == '"' || insertion.text.back() == ']')
                      : insertion.text.rfind(" [gfx: ", 0) == 0 && insertion.text.back() == ']' &&
                            insertion.text.find(']') == insertion.text.size() - 1,
              "insertion shape", insertion.text);
        restored.append(out, from, insertion.at - copied);
        from += insertion.at - copied + insertion.text.size();
        copied = insertion.at;
        if (sibling) continue;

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
    annotator.inputEnded();
    annotator.annotate(twice, out);
    check(twice == out, "annotating twice differs from annotating once", line);

    // Line by line, the lines annotate as the whole does.
    std::string byLines;
    annotator.inputEnded();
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

    // A line cut where annotate may cut a line too long to hold gives the same result in pieces, but
    // for a line that may be read as one JSON object, which its pieces are not.
    const std::size_t cut = gfxcommon::Annotator::safeCut(line);
    std::string pieces;
    const bool cutInLine = cut > 0 && cut < line.size() && line[cut - 1] != '\n';
    annotator.inputEnded();
    annotator.cutLines(false, cutInLine);
    annotator.annotate(pieces, line.substr(0, cut));
    annotator.cutLines(cutInLine, false);
    annotator.annotate(pieces, line.substr(cut));
    annotator.cutLines(false, false);
    // A line that may be one JSON object: the first byte but blanks is a brace.
    bool mayBeJson = false;
    for (std::size_t from = 0; from < line.size() && !mayBeJson;) {
        const std::size_t first = line.find_first_not_of(" \t\r", from);
        mayBeJson = first != std::string_view::npos && line[first] == '{';
        const std::size_t newline = line.find('\n', from);
        from = newline == std::string_view::npos ? line.size() : newline + 1;
    }
    // A table's row cut in two is no row, and ends its table.
    if (!mayBeJson && !readsTable) {
        check(pieces == out, "a line annotated in pieces differs from the whole", line);
    }
    return 0;
}
