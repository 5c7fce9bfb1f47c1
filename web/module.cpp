// The page's module: the gfxcommon command and the library, compiled to WebAssembly, behind a few
// C functions that the page's script calls. Every text the page shows comes from here; the script
// only draws.
//
//   kgc_catalog()             the types, their members and their field layouts
//   kgc_find_type(name, size) the index of a type named in any spelling the command accepts, or -1
//   kgc_decode(type, v, size) a value typed or pasted: what it is called (the command's label),
//                             its texts, its field view and the members its flag-set text lists,
//                             or the message that refuses it
//   kgc_encode(type, t, size) an encode TEXT ("CPU_READ_OFTEN|GPU_TEXTURE"): its value, or the
//                             message that refuses it
//   kgc_field_bits(type, f, t, size)  a number typed for a field of plain bits (BufferUsage's vendor
//                             bits): its hex, or the message that refuses it, bits outside the
//                             field's mask among them
//   kgc_annotate(log, size)   the log annotated as `gfxcommon annotate` writes it: kgc_text() and
//                             kgc_text_size(), and kgc_spans() the [start, end) byte offsets of each
//                             annotation in it
//
// All but the annotator return JSON; a type is an index into the catalog, and every text
// comes with its size, so that a NUL in pasted input is read as the byte it is.

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotate.h"
#include "command.h"
#include "fields.h"
#include "json.h"
#include "types.h"
#include "values.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define KGC_WEB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define KGC_WEB_EXPORT extern "C"
#endif

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;

std::string result;  // the last JSON result
std::string annotated;
std::vector<std::uint32_t> spans;

// The members listed for `bits` of E, by index: the names among the flag-set text's pieces for a bit
// set, the members with the value itself for a code type.
template <typename E>
void writeListed(gfxcommon::JsonWriter& json, unsigned long long raw) {
    const auto bits = static_cast<gfxcommon::UnsignedBits<E>>(raw);
    std::string text;
    gfx::appendTo<E>(text, bits);
    // The pieces before the echo: listed members' names, then any leftover bits.
    const std::string_view listed = std::string_view(text).substr(0, text.rfind(" ("));
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        const std::size_t end = listed.find(" | ", at);
        pieces.push_back(listed.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) break;
        at = end + 3;
    }
    json.beginArray();
    long long index = 0;
    for (const auto& member : gfx::members<E>()) {
        bool isListed = false;
        if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
            for (const std::string_view piece : pieces) isListed = isListed || piece == member.name;
        } else {
            isListed = static_cast<gfxcommon::UnsignedBits<E>>(member.value) == bits;
        }
        if (isListed) json.number(index);
        ++index;
    }
    json.endArray();
}

bool knownType(int type) {
    return type >= 0 && static_cast<std::size_t>(type) < gfxcommon::kTypeCount;
}

const char* refusal(const std::string& message) {
    result.clear();
    gfxcommon::JsonWriter(result).beginObject().key("error").string(message).endObject();
    return result.c_str();
}

std::string catalog() {
    std::string out;
    gfxcommon::JsonWriter json(out);
    json.beginArray(gfxcommon::JsonWriter::Layout::Lines);
    for (std::size_t type = 0; type < gfxcommon::kTypeCount; ++type) {
        const gfxcommon::TypeEntry& entry = gfxcommon::typeAt(type);
        json.beginObject().key("name").string(entry.name);
        json.key("kind").string(entry.kind == gfx::ValueKind::BitSet ? "bit set" : "codes");
        json.key("bits").number(entry.is64Bit ? 64 : 32).key("members").beginArray();
        gfxcommon::withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            for (const auto& member : gfx::members<E>()) {
                json.beginObject().key("name").string(member.name);
                json.key("hex").hex(static_cast<gfxcommon::UnsignedBits<E>>(member.value)).endObject();
            }
        });
        json.endArray();
        const gfxcommon::LayoutView layout = gfxcommon::layoutOf(type);
        json.key("fields").beginArray();
        for (const gfxcommon::LayoutField& field : layout.fields) {
            json.beginObject().key("label").string(field.label).key("mask").hex(field.mask).key("codes").beginArray();
            for (const std::string_view code : field.codes) json.string(code);
            json.endArray().endObject();
        }
        json.endArray().key("flags").beginArray();
        for (const std::string_view flag : layout.flags) json.string(flag);
        json.endArray().endObject();
    }
    json.endArray();
    return out + "\n";
}

}  // namespace

KGC_WEB_EXPORT const char* kgc_catalog() {
    static const std::string text = catalog();
    return text.c_str();
}

// The members that the field view names for `bits` (each field's code, each flag set, the whole
// value's name), by index and with the entry's label: what a value is, as against the members whose
// bits it merely holds.
template <typename E>
void writeNamed(gfxcommon::JsonWriter& json, std::size_t type, unsigned long long bits) {
    json.beginArray();
    for (const gfxcommon::FieldEntry& entry : gfxcommon::fieldsOf(type, bits)) {
        if (entry.kind != gfxcommon::EntryKind::Member) continue;
        long long index = 0;
        for (const auto& member : gfx::members<E>()) {
            if (member.name == entry.name) break;
            ++index;
        }
        json.beginObject().key("index").number(index).key("label").string(entry.label).endObject();
    }
    json.endArray();
}

KGC_WEB_EXPORT int kgc_find_type(const char* name, std::size_t size) {
    const auto type = gfxcommon::findType(std::string_view(name, size));
    return type ? static_cast<int>(*type) : -1;
}

KGC_WEB_EXPORT const char* kgc_decode(int type, const char* text, std::size_t size) {
    if (!knownType(type)) return refusal("unknown type");
    const auto index = static_cast<std::size_t>(type);
    const std::string_view value(text, size);
    // Every text that encode reads: numbers, names in any case, flag-set texts and short views, with
    // encode's messages.
    if (gfx::stripBlanks(value).empty()) {
        return refusal("Type a value: " + gfxcommon::acceptedNumbers(index) +
                       ", a name, or names joined by '|' or ','.");
    }
    const gfxcommon::Reading reading = gfxcommon::readText(index, value);
    if (!reading.bits) return refusal(reading.error);
    std::string fields;
    gfxcommon::appendDecoded(fields, gfxcommon::Format::Text, gfxcommon::View::Fields, index, value, *reading.bits);
    result.clear();
    gfxcommon::JsonWriter json(result);
    json.beginObject().key("texts");
    gfxcommon::writeDecoded(json, gfxcommon::View::Texts, index, value, *reading.bits);
    json.key("called").string(gfxcommon::shortView(index, *reading.bits));
    json.key("fields").string(fields).key("decimal").string(gfxcommon::decimalText(index, *reading.bits));
    json.key("listed");
    gfxcommon::withTypeAt(index, [&](auto tag) { writeListed<typename decltype(tag)::type>(json, *reading.bits); });
    json.key("named");
    gfxcommon::withTypeAt(index,
                          [&](auto tag) { writeNamed<typename decltype(tag)::type>(json, index, *reading.bits); });
    json.endObject();
    return result.c_str();
}

KGC_WEB_EXPORT const char* kgc_encode(int type, const char* text, std::size_t size) {
    if (!knownType(type)) return refusal("unknown type");
    const auto index = static_cast<std::size_t>(type);
    const gfxcommon::Reading reading = gfxcommon::readText(index, std::string_view(text, size));
    if (!reading.bits) return refusal(reading.error);
    result.clear();
    gfxcommon::JsonWriter(result)
        .beginObject()
        .key("hex")
        .hex(*reading.bits)
        .key("decimal")
        .string(gfxcommon::decimalText(index, *reading.bits))
        .endObject();
    return result.c_str();
}

KGC_WEB_EXPORT const char* kgc_field_bits(int type, int field, const char* text, std::size_t size) {
    if (!knownType(type)) return refusal("unknown type");
    const auto index = static_cast<std::size_t>(type);
    const gfxcommon::LayoutView layout = gfxcommon::layoutOf(index);
    if (field < 0 || static_cast<std::size_t>(field) >= layout.fields.size()) return refusal("unknown field");
    const gfxcommon::LayoutField& entry = layout.fields[static_cast<std::size_t>(field)];
    const std::string_view value(text, size);
    const gfxcommon::Reading reading = gfxcommon::readNumber(index, value);
    if (!reading.bits) return refusal(reading.error);
    if ((*reading.bits & ~entry.mask) != 0) {
        std::string mask;
        gfxcommon::appendHex(mask, entry.mask);
        return refusal(gfxcommon::shown(value) + " has bits outside the " + std::string(entry.label) + " field (" +
                       mask + ")");
    }
    result.clear();
    gfxcommon::JsonWriter(result).beginObject().key("hex").hex(*reading.bits).endObject();
    return result.c_str();
}

KGC_WEB_EXPORT void kgc_annotate(const char* log, std::size_t size, int hex) {
    // The page runs on one thread: a key set, read only, for numbers as the rules read them and one
    // for bare hex (the page's switch, as --hex), each with one annotator whose caches serve every
    // log pasted in.
    static const gfxcommon::KeySet decimalKeys = gfxcommon::KeySet::withDefaultKeys();
    static const gfxcommon::KeySet hexKeys = [] {
        gfxcommon::KeySet keys = gfxcommon::KeySet::withDefaultKeys();
        keys.readUnprefixedAsHex();
        return keys;
    }();
    static gfxcommon::Annotator decimalAnnotator(decimalKeys);
    static gfxcommon::Annotator hexAnnotator(hexKeys);
    gfxcommon::Annotator& annotator = hex != 0 ? hexAnnotator : decimalAnnotator;
    struct Recording {
        std::string& text;
        std::vector<std::uint32_t>& spans;
        void copy(const char* from, std::size_t length) { text.append(from, length); }
        void insert(std::string_view annotation) {
            spans.push_back(static_cast<std::uint32_t>(text.size()));
            text += annotation;
            spans.push_back(static_cast<std::uint32_t>(text.size()));
        }
    };
    annotated.clear();
    spans.clear();
    Recording recording{annotated, spans};
    annotator.annotate(recording, std::string_view(log, size));
}

KGC_WEB_EXPORT const char* kgc_text() {
    return annotated.data();
}

KGC_WEB_EXPORT std::size_t kgc_text_size() {
    return annotated.size();
}

KGC_WEB_EXPORT const std::uint32_t* kgc_spans() {
    return spans.data();
}

KGC_WEB_EXPORT std::size_t kgc_span_count() {
    return spans.size();
}
