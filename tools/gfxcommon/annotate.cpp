#include "annotate.h"

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "annotate_scan.h"
#include "chars.h"
#include "fields.h"
#include "types.h"
#include "values.h"

namespace gfxcommon {

void Annotator::decidePlainSpan(SeenSpan& seen, std::uint64_t wordLow, std::uint64_t wordHigh, std::string_view value) {
    seen.type = kNoValue;
    // A plain word names the key it spells whole, compared in lower case.
    const Entry* const key = keys_->findBlock(wordLow, wordHigh);
    unsigned long long bits = 0;
    seen.text.clear();
    // The token, then the two bytes after it, which must end the value; a separator that splits a
    // table's cells (the byte before the token) is read whole, as a header may be there.
    const char separator = *(value.data() - 1);  // `value` starts just after it
    seen.mayBeAnnotated = value.substr(value.size() - 2) == kAnnotationStart.substr(0, 2);
    if (!scan::kPlainValueEnds.has(value.data() + value.size() - 2) || splitsCells(separator)) {
        seen.type = kReadWhole;
        return;
    }
    value.remove_suffix(2);
    const bool endsPhrase = key != nullptr && key->endsPhrase;
    if (key == nullptr || !key->type || !key->read(value, bits)) {
        if (endsPhrase) seen.type = kNoValueEndsPhrase;
        return;
    }
    seen.type = *key->type | (endsPhrase ? kEndsPhrase : 0);
    seen.bits = bits;
}

std::string_view Annotator::annotationOf(SeenSpan& seen, bool keep) {
    const std::string_view text = writeAnnotation(seen.type & ~kEndsPhrase, seen.bits);
    if (keep) {
        seen.text.assign(text);
        return seen.text.view();
    }
    return text;
}

bool Annotator::joinsUnreadablePiece(std::string_view line, std::size_t start, std::size_t end) {
    if (start == end) return false;
    // A key: the piece holds a separator, or one follows it past blanks.
    const std::string_view piece = line.substr(start, end - start);
    if (piece.find_first_of("=:") != std::string_view::npos) return false;
    std::size_t after = end;
    while (after < line.size() && isBlank(line[after])) ++after;
    if (after < line.size() && (line[after] == '=' || line[after] == ':')) return false;
    // A number that cannot be read, or a name of a member or flag (capitals, digits and '_').
    const char first = piece.front();
    if ((first >= '0' && first <= '9') || first == '-') return true;
    const bool word = std::all_of(piece.begin(), piece.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    const bool capitals = std::none_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return word && (capitals || piece.find('_') != std::string_view::npos);
}

std::string_view Annotator::annotation(std::size_t type, unsigned long long bits) {
    const unsigned long long mixed =
        (bits ^ (bits >> 29) ^ (static_cast<unsigned long long>(type) << 7)) * 0x9e3779b97f4a7c15ULL;
    const auto slot = static_cast<std::size_t>(mixed >> (64 - kCacheBits));
    const CachedAnnotation& seen = cache_[slot];
    if (seen.type == type && seen.bits == bits && !seen.text.view().empty()) return seen.text.view();
    CachedAnnotation& entry = cache_.kept(slot);
    entry.type = type;
    entry.bits = bits;
    entry.text.assign(writeAnnotation(type, bits));
    return entry.text.view();
}

Annotator::Annotator(const KeySet& keys, ScanPath path)
    : labelRoom_(kAnnotationStart.size() + longestShortViewRoom() + 1 + PaddedText::kReadAhead),
      keys_(&keys),
      path_(path) {}

std::string_view Annotator::writeAnnotation(std::size_t type, unsigned long long bits) {
    char* const start = labelRoom_.data();
    std::memcpy(start, kAnnotationStart.data(), kAnnotationStart.size());
    char* const end = writeShortView(start + kAnnotationStart.size(), type, bits);
    *end = ']';
    return {start, static_cast<std::size_t>(end + 1 - start)};
}

std::vector<Annotator::Insertion> Annotator::insertions(std::string_view line) {
    std::vector<Insertion> found;
    forEachValue(line, [&](std::size_t end, std::size_t, unsigned long long, std::string_view text) {
        found.push_back({end, std::string(text)});
    });
    return found;
}

std::size_t Annotator::safeCut(std::string_view text, std::size_t from) {
    for (std::size_t at = text.size(); at > from; --at) {
        const bool arrow = text[at - 1] == '>' && at >= 2 && text[at - 2] == '-';
        if (isCutAfter(text[at - 1]) && !arrow) return at;
    }
    return 0;
}

}  // namespace gfxcommon
