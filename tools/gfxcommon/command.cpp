#include "command.h"

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <type_traits>

#ifndef KGC_VERSION
#error "KGC_VERSION and KGC_PACKAGE come from the build (tools/gfxcommon/CMakeLists.txt)"
#endif

namespace gfxcommon {
namespace {

using korvane::hardware::details::toHexString;

// Calls f(gfx::Tag<E>{}) for the type at `index` of the package's list.
template <typename F>
void withType(std::size_t index, F&& f) {
    std::size_t i = 0;
    gfx::forEachType([&](auto tag) {
        if (i++ == index) f(tag);
    });
}

template <typename E>
using Unsigned = std::make_unsigned_t<gfx::Bits<E>>;

std::string hex(unsigned long long bits) {
    return toHexString(bits, true);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Input as shown back in a message: printable, and short enough to read.
std::string quoted(std::string_view input) {
    std::string shown;
    for (const char c : input.substr(0, 80)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (input.size() > 80) shown += "...";
    return "'" + shown + "'";
}

std::string normalizedTypeName(std::string_view name) {
    std::string normalized;
    for (const char c : name) {
        if (c == '-' || c == '_') continue;
        normalized += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normalized;
}

std::string typeNames() {
    std::string names;
    for (const TypeEntry& entry : typeTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

std::string rangeText(std::size_t type) {
    return typeTable()[type].is64Bit
               ? "a decimal number from 0 to 18446744073709551615, or 0x and hex digits (64 bits)"
               : "a decimal number from -2147483648 to 4294967295, or 0x and hex digits (32 bits)";
}

// A name of the member list of E: the member whose name is `name`, if any.
template <typename E>
std::optional<unsigned long long> memberNamed(std::string_view name) {
    for (const auto& member : gfx::members<E>()) {
        if (member.name == name) return static_cast<Unsigned<E>>(member.value);
    }
    return std::nullopt;
}

// Mask members are named X_MASK or X_MASK_Y; the members of field X are named X_... .
struct MaskName {
    std::string label;   // "standard", "vendor_hi"
    std::string prefix;  // "STANDARD_", "VENDOR_"
};

std::optional<MaskName> maskName(std::string_view name) {
    const std::size_t at = name.find("_MASK");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view after = name.substr(at + 5);
    if (!after.empty() && after.front() != '_') return std::nullopt;
    MaskName mask;
    mask.prefix = std::string(name.substr(0, at + 1));
    for (const char c : std::string(name.substr(0, at)) + std::string(after)) {
        mask.label += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return mask;
}

bool isShiftName(std::string_view name) {
    return name.size() > 6 && name.substr(name.size() - 6) == "_SHIFT";
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// How a bit set of E is read, worked out once from its member table: its fields (one per mask
// member, with the members of that field), and the single-bit members outside every field.
template <typename E>
struct Layout {
    using U = Unsigned<E>;
    struct FieldLayout {
        std::string label;
        U mask;
        std::vector<std::pair<U, std::string_view>> codes;  // in declaration order
    };
    std::vector<FieldLayout> fields;
    U masked = 0;
    std::vector<std::pair<U, std::string_view>> flags;

    Layout() {
        const auto& members = gfx::members<E>();
        std::vector<std::string> prefixes;
        for (const auto& maskMember : members) {
            const auto mask = static_cast<U>(maskMember.value);
            const auto name = maskName(maskMember.name);
            if (!name || mask == 0) continue;
            FieldLayout field{name->label, mask, {}};
            for (const auto& member : members) {
                const auto value = static_cast<U>(member.value);
                if (startsWith(member.name, name->prefix) && !maskName(member.name) && !isShiftName(member.name) &&
                    (value & ~mask) == 0) {
                    field.codes.emplace_back(value, member.name);
                }
            }
            masked = static_cast<U>(masked | mask);
            prefixes.push_back(name->prefix);
            fields.push_back(std::move(field));
        }
        U flagged = 0;
        for (const auto& member : members) {
            const auto value = static_cast<U>(member.value);
            const bool inAField = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                return startsWith(member.name, prefix);
            });
            if (value == 0 || (value & (value - 1)) != 0 || (value & masked) != 0 || isShiftName(member.name) ||
                inAField || (flagged & value) != 0) {
                continue;
            }
            flagged = static_cast<U>(flagged | value);
            flags.emplace_back(value, member.name);
        }
    }

    static const Layout& of() {
        static const Layout layout;
        return layout;
    }
};

template <typename E>
std::optional<std::string_view> nameOf(Unsigned<E> bits) {
    for (const auto& member : gfx::members<E>()) {
        if (static_cast<Unsigned<E>>(member.value) == bits) return member.name;
    }
    return std::nullopt;
}

template <typename E>
std::vector<Field> fieldsOfType(unsigned long long raw) {
    using U = Unsigned<E>;
    const auto bits = static_cast<U>(raw);
    const std::optional<std::string_view> wholeName = nameOf<E>(bits);
    std::vector<Field> fields;
    fields.reserve(8);
    if (gfx::valueKind<E>() == gfx::ValueKind::Codes) {
        fields.push_back({"name", wholeName ? std::string(*wholeName) : "unknown", raw});
        return fields;
    }
    const Layout<E>& layout = Layout<E>::of();
    for (const auto& fieldLayout : layout.fields) {
        const auto field = static_cast<U>(bits & fieldLayout.mask);
        if (fieldLayout.codes.empty()) {
            // A field without codes of its own (vendor bits): shown when it holds any.
            if (field != 0) fields.push_back({fieldLayout.label, hex(field), field});
            continue;
        }
        const auto code = std::find_if(fieldLayout.codes.begin(), fieldLayout.codes.end(),
                                       [&](const auto& c) { return c.first == field; });
        fields.push_back({fieldLayout.label,
                          code != fieldLayout.codes.end() ? std::string(code->second) : "unknown " + hex(field),
                          field});
    }
    // Outside the fields: the single-bit members that are set, then whatever else is.
    const auto outside = static_cast<U>(bits & ~layout.masked);
    U flagged = 0;
    for (const auto& [value, name] : layout.flags) {
        if ((outside & value) == 0) continue;
        flagged = static_cast<U>(flagged | value);
        fields.push_back({"flag", std::string(name), value});
    }
    const auto other = static_cast<U>(outside & ~flagged);
    if (other != 0) fields.push_back({"other", hex(other), other});
    if (wholeName) {
        const bool shown =
            std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return f.text == *wholeName; });
        if (!shown) fields.push_back({"name", std::string(*wholeName), raw});
    }
    return fields;
}

// The value of E whose bit pattern is `bits` (widened to 64 bits).
template <typename E>
gfx::Bits<E> bitsOf(unsigned long long bits) {
    return static_cast<gfx::Bits<E>>(static_cast<Unsigned<E>>(bits));
}

// JSON numbers are exact only up to 2^53 in many readers: 32-bit values are numbers, BufferUsage
// values (which go up to 2^64 - 1) decimal strings; every value also comes as a "hex" string.
std::string jsonValue(std::size_t type, unsigned long long bits) {
    if (typeTable()[type].is64Bit) return "\"" + std::to_string(bits) + "\"";
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
}

std::string signedDecimal(std::size_t type, unsigned long long bits) {
    if (typeTable()[type].is64Bit) return std::to_string(bits);
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
}

// Does standard output go to something a person or another program reads as it comes?
bool outputIsLive() {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) return true;
    return isatty(STDOUT_FILENO) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

struct Context {
    Output output;
    Annotator annotator = Annotator::withDefaultKeys();
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool live = false;
};

int usageError(Context& context, const std::string& message) {
    context.err << "gfxcommon: " << message << "\nTry 'gfxcommon --help'.\n";
    return 2;
}

// Reads VALUEs (arguments, or lines of standard input for '-'), one result written (and, for a
// live output, flushed) before the next line is read.
int decodeValues(Context& context, View view, std::size_t type, const std::vector<std::string>& values) {
    int status = 0;
    bool first = true;
    if (context.output.json) context.out << "[";
    auto decodeOne = [&](std::string_view input, const std::string& where) {
        const Number number = readNumber(type, input);
        if (!number.bits) {
            context.err << "gfxcommon: " << where << number.error << "\n";
            status = 2;
            return;
        }
        if (context.output.json) context.out << (first ? "\n  " : ",\n  ");
        first = false;
        writeDecoded(context.out, context.output, view, type, trim(input), *number.bits);
    };
    for (const std::string& value : values) {
        if (value != "-") {
            decodeOne(value, "");
            continue;
        }
        std::size_t lineNumber = 0;
        for (std::string line; std::getline(context.in, line);) {
            ++lineNumber;
            if (trim(line).empty()) continue;
            decodeOne(line, "standard input, line " + std::to_string(lineNumber) + ": ");
            if (context.live) context.out.flush();
        }
    }
    if (context.output.json) context.out << (first ? "]\n" : "\n]\n");
    return status;
}

int decodeCommand(Context& context, View view, const std::vector<std::string>& args) {
    const auto type = findType(args[0]);
    if (!type) return usageError(context, "unknown type " + quoted(args[0]) + "; types: " + typeNames());
    return decodeValues(context, view, *type, std::vector<std::string>(args.begin() + 1, args.end()));
}

int encodeCommand(Context& context, const std::vector<std::string>& args) {
    const auto type = findType(args[0]);
    if (!type) return usageError(context, "unknown type " + quoted(args[0]) + "; types: " + typeNames());
    // Unquoted words are joined back: encode hdr DOLBY_VISION '|' HDR10.
    std::string text = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) text += " " + args[i];
    const Number number = readText(*type, text);
    if (!number.bits) {
        context.err << "gfxcommon: " << number.error << "\n";
        return 2;
    }
    const std::string hexText = hex(*number.bits);
    if (context.output.json) {
        context.out << "{\"type\": " << jsonString(typeTable()[*type].name) << ", \"text\": " << jsonString(text)
                    << ", \"value\": " << jsonValue(*type, *number.bits) << ", \"hex\": " << jsonString(hexText)
                    << "}\n";
    } else {
        context.out << hexText << " " << signedDecimal(*type, *number.bits) << "\n";
    }
    return 0;
}

int listCommand(Context& context, const std::vector<std::string>& args) {
    const auto type = findType(args[0]);
    if (!type) return usageError(context, "unknown type " + quoted(args[0]) + "; types: " + typeNames());
    withType(*type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        const auto& members = gfx::members<E>();
        if (context.output.json) {
            context.out << "{\"type\": " << jsonString(gfx::typeName<E>()) << ", \"members\": [";
            bool first = true;
            for (const auto& member : members) {
                const auto bits = static_cast<unsigned long long>(static_cast<Unsigned<E>>(member.value));
                context.out << (first ? "\n  " : ",\n  ") << "{\"name\": " << jsonString(member.name)
                            << ", \"value\": " << jsonValue(*type, bits) << ", \"hex\": " << jsonString(hex(bits))
                            << "}";
                first = false;
            }
            context.out << "\n]}\n";
            return;
        }
        std::size_t width = 0;
        for (const auto& member : members) width = std::max(width, member.name.size());
        for (const auto& member : members) {
            context.out << member.name << std::string(width + 2 - member.name.size(), ' ')
                        << hex(static_cast<Unsigned<E>>(member.value)) << "\n";
        }
    });
    return 0;
}

int typesCommand(Context& context, const std::vector<std::string>&) {
    const auto underlyingOf = [](const TypeEntry& entry) -> std::string_view {
        return entry.is64Bit ? "uint64" : "int32";
    };
    const auto kindOf = [](const TypeEntry& entry) -> std::string_view {
        return entry.kind == gfx::ValueKind::Codes ? "codes" : "bit set";
    };
    std::size_t nameWidth = 0;
    std::size_t underlyingWidth = 0;
    std::size_t kindWidth = 0;
    for (const TypeEntry& entry : typeTable()) {
        nameWidth = std::max(nameWidth, entry.name.size());
        underlyingWidth = std::max(underlyingWidth, underlyingOf(entry).size());
        kindWidth = std::max(kindWidth, kindOf(entry).size());
    }
    if (context.output.json) context.out << "[";
    bool first = true;
    for (const TypeEntry& entry : typeTable()) {
        const std::string_view underlying = underlyingOf(entry);
        const std::string_view kind = kindOf(entry);
        if (context.output.json) {
            context.out << (first ? "\n  " : ",\n  ") << "{\"name\": " << jsonString(entry.name)
                        << ", \"underlying\": " << jsonString(underlying) << ", \"kind\": " << jsonString(kind)
                        << ", \"members\": " << entry.memberCount << "}";
        } else {
            context.out << entry.name << std::string(nameWidth + 2 - entry.name.size(), ' ') << underlying
                        << std::string(underlyingWidth + 2 - underlying.size(), ' ') << kind
                        << std::string(kindWidth + 2 - kind.size(), ' ') << entry.memberCount << " members\n";
        }
        first = false;
    }
    if (context.output.json) context.out << "\n]\n";
    return 0;
}

// Copies standard input to standard output, each line as it comes, with the decoded text of every
// value of a known key inserted after it. Lines without one pass through byte for byte.
int annotateCommand(Context& context, const std::vector<std::string>&) {
    std::string line;
    while (std::getline(context.in, line)) {
        const bool ended = !context.in.eof();
        const auto insertions = context.annotator.annotate(line);
        if (insertions.empty()) {
            context.out << line;
        } else {
            context.out << applyInsertions(line, insertions);
        }
        if (ended) context.out << '\n';
        if (context.live) context.out.flush();
    }
    return 0;
}

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    std::size_t minArguments;
    std::size_t maxArguments;
    std::function<int(Context&, const std::vector<std::string>&)> run;
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"decode", "TYPE VALUE...", "the single-value and flag-set texts of each VALUE ('-': standard input)", 2, kAny,
         [](Context& c, const std::vector<std::string>& a) { return decodeCommand(c, View::Texts, a); }},
        {"fields", "TYPE VALUE...", "each VALUE by its fields: standard, transfer, range, CPU use, flags, name", 2,
         kAny, [](Context& c, const std::vector<std::string>& a) { return decodeCommand(c, View::Fields, a); }},
        {"encode", "TYPE TEXT", "the value of a name, a number or a flag-set text such as \"FLIP_H | ROT_90 (0x5)\"", 2,
         kAny, encodeCommand},
        {"annotate", "", "copy standard input to standard output, decoding values of known keys in place", 0, 0,
         annotateCommand},
        {"list", "TYPE", "the members of TYPE in declaration order, with their values", 1, 1, listCommand},
        {"types", "", "the package's types", 0, 0, typesCommand},
    };
    return table;
}

std::string commandNames() {
    std::string names;
    for (const Command& command : commands()) names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

std::string usage() {
    std::size_t width = 0;
    for (const Command& command : commands())
        width = std::max(width, command.name.size() + 1 + command.arguments.size());
    std::string text = "usage: gfxcommon [OPTION...] COMMAND ...\n\nRenders the values of " + std::string(KGC_PACKAGE) +
                       " as text, and back.\n\ncommands:\n";
    for (const Command& command : commands()) {
        const std::string head = std::string(command.name) + " " + std::string(command.arguments);
        text += "  " + head + std::string(width + 3 - head.size(), ' ') + std::string(command.summary) + "\n";
    }
    text += "\nTYPE is one of " + typeNames() +
            ", in any case, with or without '-' or '_' (dataspace, buffer-usage, BUFFER_USAGE).\n"
            "\nVALUE, and every number in a TEXT or after an annotated key: white space around it is\n"
            "ignored; 0x or 0X and hex digits are a bit pattern of the type's width (leading zeros\n"
            "allowed); decimal is an optional '-' and digits, from -2147483648 to 4294967295 for the\n"
            "32-bit types (above 2147483647: the bit pattern, as %u prints it), from 0 to\n"
            "18446744073709551615 for BufferUsage. Anything else is refused, never truncated.\n"
            "\nannotate keys (KEY=VALUE or KEY: VALUE):";
    for (const auto& [key, type] : Annotator::withDefaultKeys().keys) {
        text += " " + key + "=" + std::string(typeTable()[type].name);
    }
    text +=
        "\n"
        "  annotate inserts \" [gfx: TEXT]\" after each such value: the member's name, or the short\n"
        "  field view; strip them with sed 's/ \\[gfx: [^]]*\\]//g'.\n"
        "\noptions:\n"
        "  --json              machine-readable output (decode, fields, encode, list, types);\n"
        "                      values are JSON numbers for the 32-bit types and decimal strings for\n"
        "                      BufferUsage (exact above 2^53), and always come with a \"hex\" string\n"
        "  --field KEY=TYPE    annotate: decode values of KEY as TYPE (repeatable)\n"
        "  --help              this text\n"
        "  --version           the version\n"
        "  --                  the arguments that follow are not options\n"
        "\nexit status: 0 success, 1 output error, 2 bad usage or input (each bad value or line is\n"
        "reported on standard error and skipped; the others are still decoded).\n";
    return text;
}

// An argument that is an option rather than a value: "-x", "--json"; "-" alone is standard input,
// and "-5" or "- 1" a (bad) number.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' && (std::isalpha(static_cast<unsigned char>(arg[1])) || arg[1] == '-');
}

}  // namespace

const std::vector<TypeEntry>& typeTable() {
    static const std::vector<TypeEntry> table = [] {
        std::vector<TypeEntry> entries;
        gfx::forEachType([&](auto tag) {
            using E = typename decltype(tag)::type;
            entries.push_back(
                {gfx::typeName<E>(), sizeof(gfx::Bits<E>) == 8, gfx::valueKind<E>(), gfx::members<E>().size()});
        });
        return entries;
    }();
    return table;
}

std::optional<std::size_t> findType(std::string_view name) {
    const std::string wanted = normalizedTypeName(name);
    for (std::size_t i = 0; i < typeTable().size(); ++i) {
        if (normalizedTypeName(typeTable()[i].name) == wanted) return i;
    }
    return std::nullopt;
}

Number readNumber(std::size_t type, std::string_view raw) {
    const std::string_view text = trim(raw);
    const bool wide = typeTable()[type].is64Bit;
    const std::string typeName(typeTable()[type].name);
    const auto notANumber = [&] {
        return Number{std::nullopt, quoted(raw) + " is not a " + typeName + " value: expected " + rangeText(type)};
    };
    const auto outOfRange = [&] {
        return Number{std::nullopt, quoted(raw) + " is out of range for " + typeName + ": expected " + rangeText(type)};
    };
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
            return notANumber();
        }
        unsigned long long bits = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        if (error == std::errc::result_out_of_range || (!wide && bits > 0xffffffffULL)) return outOfRange();
        if (error != std::errc{} || end != digits.data() + digits.size()) return notANumber();
        return Number{bits, {}};
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return notANumber();
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 10);
    if (error == std::errc::result_out_of_range) return outOfRange();
    if (error != std::errc{} || end != digits.data() + digits.size()) return notANumber();
    if (wide) {
        if (negative && magnitude != 0) return outOfRange();
        return Number{magnitude, {}};
    }
    if (negative) {
        if (magnitude > 0x80000000ULL) return outOfRange();
        return Number{(0x100000000ULL - magnitude) & 0xffffffffULL, {}};
    }
    if (magnitude > 0xffffffffULL) return outOfRange();
    return Number{magnitude, {}};
}

std::vector<Field> fieldsOf(std::size_t type, unsigned long long bits) {
    std::vector<Field> fields;
    withType(type, [&](auto tag) { fields = fieldsOfType<typename decltype(tag)::type>(bits); });
    return fields;
}

std::string shortView(std::size_t type, unsigned long long bits) {
    std::string text;
    withType(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if (const auto name = nameOf<E>(static_cast<Unsigned<E>>(bits))) {
            text = *name;
            return;
        }
        for (const Field& field : fieldsOfType<E>(bits)) {
            if (!text.empty()) text += '|';
            text += field.text;
        }
    });
    return text;
}

void writeDecoded(std::ostream& out, const Output& output, View view, std::size_t type, std::string_view input,
                  unsigned long long bits) {
    const std::string typeName(typeTable()[type].name);
    if (view == View::Texts) {
        // Buffers that keep their capacity from line to line: one write per value.
        static thread_local std::string single;
        static thread_local std::string flags;
        single.clear();
        flags.clear();
        withType(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            const auto value = bitsOf<E>(bits);
            gfx::appendTo(single, static_cast<E>(value));
            gfx::appendTo<E>(flags, value);
        });
        if (output.json) {
            out << "{\"type\": " << jsonString(typeName) << ", \"input\": " << jsonString(input)
                << ", \"value\": " << jsonValue(type, bits) << ", \"hex\": " << jsonString(hex(bits))
                << ", \"single\": " << jsonString(single) << ", \"flags\": " << jsonString(flags) << "}";
            return;
        }
        static thread_local std::string text;
        text.assign(input);
        text += "\n  single: ";
        text += single;
        text += "\n  flags:  ";
        text += flags;
        text += '\n';
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    const std::vector<Field> fields = fieldsOf(type, bits);
    if (output.json) {
        out << "{\"type\": " << jsonString(typeName) << ", \"input\": " << jsonString(input)
            << ", \"value\": " << jsonValue(type, bits) << ", \"hex\": " << jsonString(hex(bits)) << ", \"fields\": [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out << (i == 0 ? "" : ", ") << "{\"field\": " << jsonString(fields[i].label)
                << ", \"text\": " << jsonString(fields[i].text) << ", \"hex\": " << jsonString(hex(fields[i].bits))
                << "}";
        }
        out << "]}";
        return;
    }
    std::size_t width = 0;
    for (const Field& field : fields) width = std::max(width, field.label.size());
    out << input << "\n";
    for (const Field& field : fields) {
        out << "  " << field.label << ":" << std::string(width + 1 - field.label.size(), ' ') << field.text << "\n";
    }
}

Number readText(std::size_t type, std::string_view raw) {
    const std::string typeName(typeTable()[type].name);
    std::string_view text = trim(raw);
    std::optional<unsigned long long> echo;
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos) {
            return {std::nullopt, quoted(raw) + " is not a " + typeName + " text: a ')' without its '('"};
        }
        const std::string_view echoText = text.substr(open + 1, text.size() - open - 2);
        const Number number = readNumber(type, echoText);
        if (!number.bits) return {std::nullopt, "the echo of " + quoted(raw) + ": " + number.error};
        echo = number.bits;
        text = trim(text.substr(0, open));
        if (text.empty()) return {echo, {}};
    }
    if (text.empty()) {
        return {std::nullopt, quoted(raw) + " is not a " + typeName +
                                  " text: expected a member name, a number, or such pieces joined by '|' "
                                  "with an optional matching echo, as in 'NAME | NAME (0x...)'"};
    }
    unsigned long long bits = 0;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        const std::string_view piece = trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (piece.empty()) {
            return {std::nullopt, quoted(raw) + " is not a " + typeName + " text: an empty piece between '|'"};
        }
        std::optional<unsigned long long> value;
        withType(type, [&](auto tag) { value = memberNamed<typename decltype(tag)::type>(piece); });
        if (!value) {
            const bool numeric = std::isdigit(static_cast<unsigned char>(piece[0])) || piece[0] == '-';
            if (numeric) {
                const Number number = readNumber(type, piece);
                if (!number.bits) return {std::nullopt, "in " + quoted(raw) + ": " + number.error};
                value = number.bits;
            } else {
                std::string elsewhere;
                for (std::size_t other = 0; other < typeTable().size(); ++other) {
                    if (other == type) continue;
                    withType(other, [&](auto tag) {
                        if (memberNamed<typename decltype(tag)::type>(piece)) {
                            elsewhere += (elsewhere.empty() ? "" : ", ") + std::string(typeTable()[other].name);
                        }
                    });
                }
                std::string error = "in " + quoted(raw) + ": " + quoted(piece) + " is not a member of " + typeName;
                error += elsewhere.empty() ? " (see 'gfxcommon list " + typeName + "')"
                                           : " (it is a member of " + elsewhere + ")";
                return {std::nullopt, error};
            }
        }
        bits |= *value;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (echo && *echo != bits) {
        return {std::nullopt, "in " + quoted(raw) + ": the echo (" + hex(*echo) +
                                  ") disagrees with the pieces, which make " + hex(bits)};
    }
    return {bits, {}};
}

Annotator Annotator::withDefaultKeys() {
    Annotator annotator;
    for (const auto& [key, type] :
         std::initializer_list<std::pair<std::string_view, std::string_view>>{{"format", "PixelFormat"},
                                                                              {"pixelFormat", "PixelFormat"},
                                                                              {"usage", "BufferUsage"},
                                                                              {"bufferUsage", "BufferUsage"},
                                                                              {"dataspace", "Dataspace"},
                                                                              {"dataSpace", "Dataspace"},
                                                                              {"transform", "Transform"},
                                                                              {"hdr", "Hdr"},
                                                                              {"colorMode", "ColorMode"},
                                                                              {"colorTransform", "ColorTransform"}}) {
        annotator.keys.emplace_back(std::string(key), *findType(type));
    }
    return annotator;
}

bool Annotator::addKey(std::string_view keyEqualsType) {
    const std::size_t equals = keyEqualsType.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::string key(keyEqualsType.substr(0, equals));
    const auto type = findType(keyEqualsType.substr(equals + 1));
    const bool wordKey = std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
    });
    if (!type || !wordKey) return false;
    for (auto& entry : keys) {
        if (entry.first == key) {
            entry.second = *type;
            return true;
        }
    }
    keys.emplace_back(key, *type);
    return true;
}

namespace {
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
}  // namespace

std::vector<Annotator::Insertion> Annotator::annotate(std::string_view line) const {
    std::vector<Insertion> insertions;
    for (const auto& [key, type] : keys) {
        for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
            if (at > 0 && isWordChar(line[at - 1])) continue;
            std::size_t value = at + key.size();
            if (value >= line.size() || (line[value] != '=' && line[value] != ':')) continue;
            const bool colon = line[value] == ':';
            ++value;
            if (colon) {
                while (value < line.size() && line[value] == ' ') ++value;
            }
            std::size_t end = value;
            if (end < line.size() && line[end] == '-') ++end;
            while (end < line.size() && isWordChar(line[end])) ++end;
            if (end == value) continue;
            // The value is the whole token: in "12abc" or "0x1fz" there is no number of ours.
            const Number number = readNumber(type, line.substr(value, end - value));
            if (!number.bits) continue;
            insertions.push_back({end, " [gfx: " + shortView(type, *number.bits) + "]"});
        }
    }
    std::sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) { return a.at < b.at; });
    return insertions;
}

std::string applyInsertions(std::string_view line, const std::vector<Annotator::Insertion>& insertions) {
    std::string out;
    std::size_t size = line.size();
    for (const auto& insertion : insertions) size += insertion.text.size();
    out.reserve(size);
    std::size_t copied = 0;
    for (const auto& insertion : insertions) {
        out.append(line.substr(copied, insertion.at - copied));
        out += insertion.text;
        copied = insertion.at;
    }
    out.append(line.substr(copied));
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7f) {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    Context context{Output{}, Annotator::withDefaultKeys(), in, out, err, outputIsLive()};
    std::vector<std::string> args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            args.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            context.output.json = true;
        } else if (arg == "--help" || arg == "-h") {
            out << usage();
            return 0;
        } else if (arg == "--version") {
            out << "gfxcommon " << KGC_VERSION << " (" << KGC_PACKAGE << ")\n";
            return 0;
        } else if (arg == "--field" || arg.substr(0, 8) == "--field=") {
            std::string keyAndType;
            if (arg == "--field") {
                if (i + 1 >= argc) return usageError(context, "'--field' needs KEY=TYPE");
                keyAndType = argv[++i];
            } else {
                keyAndType = std::string(arg.substr(8));
            }
            if (!context.annotator.addKey(keyAndType)) {
                return usageError(
                    context, "'--field " + keyAndType + "' is not KEY=TYPE with a known TYPE; types: " + typeNames());
            }
        } else {
            return usageError(context,
                              "unknown option " + quoted(arg) + "; options: --json, --field, --help, --version");
        }
    }
    if (args.empty()) return usageError(context, "no command given; commands: " + commandNames());
    for (const Command& command : commands()) {
        if (command.name != args[0]) continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (rest.size() < command.minArguments || rest.size() > command.maxArguments) {
            return usageError(
                context,
                "usage: gfxcommon " + std::string(command.name) + " " + std::string(command.arguments) +
                    (command.arguments.find("VALUE") != std::string_view::npos ? " (VALUE '-' reads standard input)"
                                                                               : ""));
        }
        return command.run(context, rest);
    }
    return usageError(context, "unknown command " + quoted(args[0]) + "; commands: " + commandNames());
}

}  // namespace gfxcommon
