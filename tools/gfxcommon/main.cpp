// gfxcommon: the library's texts from the command line.
//
//   gfxcommon decode TYPE VALUE...   single-value and flag-set text of each value ('-': stdin)
//   gfxcommon encode TYPE TEXT       a member name or flag-set text back to its value
//   gfxcommon list TYPE              the members in declaration order
//   gfxcommon types                  the package's types
//
// Exit status: 0 on success, 1 when standard output could not be written, 2 for bad usage or
// input (with a message on standard error naming the input and what is accepted).

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cctype>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using korvane::hardware::details::toHexString;

constexpr std::string_view kVersion = "1.0.0";

constexpr std::string_view kUsage = R"usage(usage: gfxcommon [--json] COMMAND ...

Renders the values of korvane.hardware.graphics.common@1.0 as text, and back.

commands:
  decode TYPE VALUE...   the single-value text and the flag-set text of each VALUE;
                         VALUE '-' reads values from standard input, one per line
  encode TYPE TEXT       the value of a member name or of a flag-set text such as
                         "FLIP_H | ROT_90 (0x5)", in hex and decimal
  list TYPE              the members of TYPE in declaration order, with their values
  types                  the package's types

TYPE is one of PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform
and Hdr, in any case, with or without '-' or '_' (dataspace, buffer-usage, BUFFER_USAGE).

VALUE is a decimal number within the type's range (negative for the signed 32-bit types),
or 0x and hex digits: a bit pattern of the type's width (up to 8 digits, 16 for BufferUsage).

options:
  --json      machine-readable output (decode, encode, list, types)
  --help      this text
  --version   the version

exit status: 0 success, 1 output error, 2 bad usage or input.
)usage";

struct Options {
    bool json = false;
};

int usageError(const std::string& message) {
    std::cerr << "gfxcommon: " << message << "\nTry 'gfxcommon --help'.\n";
    return 2;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
                    constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
                    out += kHex[static_cast<unsigned char>(c) & 0xf];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Input as shown back in a message: printable, and short enough to read.
std::string quoted(std::string_view input) {
    std::string shown;
    for (const char c : input.substr(0, 80)) {
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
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

std::string typeList() {
    std::string list;
    gfx::forEachType([&](auto tag) {
        if (!list.empty()) list += ", ";
        list += gfx::typeName<typename decltype(tag)::type>();
    });
    return list;
}

// Calls f(Tag<E>{}) for the type named `name` (any case, separators ignored); false if none is.
template <typename F>
bool withType(std::string_view name, F&& f) {
    bool found = false;
    const std::string wanted = normalizedTypeName(name);
    gfx::forEachType([&](auto tag) {
        if (!found && normalizedTypeName(gfx::typeName<typename decltype(tag)::type>()) == wanted) {
            found = true;
            f(tag);
        }
    });
    return found;
}

using gfx::Bits;

template <typename E>
std::string valueRangeText() {
    using Limits = std::numeric_limits<Bits<E>>;
    return "a decimal number from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) +
           ", or 0x and up to " + std::to_string(sizeof(Bits<E>) * 2) + " hex digits";
}

// A VALUE argument: decimal within the type's range, or a hex bit pattern of the type's width.
template <typename E>
std::optional<Bits<E>> parseNumber(std::string_view text, std::string& error) {
    using B = Bits<E>;
    const std::string what =
        quoted(text) + " is not a " + std::string(gfx::typeName<E>()) + " value: expected " + valueRangeText<E>();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string_view digits = text.substr(2);
        for (const char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                error = what;
                return std::nullopt;
            }
        }
        if (const auto value = gfx::parseValue<E>(text)) return static_cast<B>(*value);
        error = quoted(text) + " is out of range for " + std::string(gfx::typeName<E>()) + ": expected " +
                valueRangeText<E>();
        return std::nullopt;
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) {
        error = what;
        return std::nullopt;
    }
    // Magnitudes up to 2^64 - 1 are exact in unsigned long long; anything longer is out of range.
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            error = what;
            return std::nullopt;
        }
        const auto digit = static_cast<unsigned long long>(c - '0');
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
    }
    const auto max = static_cast<unsigned long long>(std::numeric_limits<B>::max());
    // The magnitude of the most negative value: max + 1 for a signed type, none for an unsigned one.
    const unsigned long long maxNegative = std::is_signed_v<B> ? max + 1 : 0;
    if (overflow || (!negative && magnitude > max) || (negative && magnitude > maxNegative)) {
        error = quoted(text) + " is out of range for " + std::string(gfx::typeName<E>()) + ": expected " +
                valueRangeText<E>();
        return std::nullopt;
    }
    if (!negative) return static_cast<B>(magnitude);
    // -magnitude in the signed type, computed without overflow.
    return static_cast<B>(-static_cast<long long>(magnitude - 1) - 1);
}

std::string trimmed(const std::string& line) {
    const auto begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = line.find_last_not_of(" \t\r\n");
    return line.substr(begin, end - begin + 1);
}

template <typename E>
int decode(const Options& options, const std::vector<std::string>& inputs) {
    std::vector<std::string> values;
    for (const std::string& input : inputs) {
        if (input != "-") {
            values.push_back(input);
            continue;
        }
        for (std::string line; std::getline(std::cin, line);) {
            line = trimmed(line);
            if (!line.empty()) values.push_back(line);
        }
    }

    int status = 0;
    bool firstJson = true;
    if (options.json) std::cout << "[";
    for (const std::string& input : values) {
        std::string error;
        const auto value = parseNumber<E>(input, error);
        if (!value) {
            std::cerr << "gfxcommon: " << error << "\n";
            status = 2;
            continue;
        }
        const std::string single = gfx::toString(static_cast<E>(*value));
        const std::string flags = gfx::toString<E>(*value);
        if (options.json) {
            std::cout << (firstJson ? "\n  " : ",\n  ") << "{\"type\": " << jsonString(gfx::typeName<E>())
                      << ", \"input\": " << jsonString(input) << ", \"value\": " << *value
                      << ", \"hex\": " << jsonString(toHexString(*value, true))
                      << ", \"single\": " << jsonString(single) << ", \"flags\": " << jsonString(flags) << "}";
            firstJson = false;
        } else {
            std::cout << "single: " << single << "\nflags:  " << flags << "\n";
        }
    }
    if (options.json) std::cout << (firstJson ? "]\n" : "\n]\n");
    return status;
}

template <typename E>
int encode(const Options& options, const std::string& text) {
    const auto value = gfx::parseFlagSet<E>(text);
    if (!value) {
        std::cerr << "gfxcommon: " << quoted(text) << " is not a " << gfx::typeName<E>()
                  << " text: expected a member name (see 'gfxcommon list " << gfx::typeName<E>()
                  << "'), a number 0x..., or such pieces joined by '|' with an optional matching echo, as in "
                     "'NAME | NAME (0x...)'\n";
        return 2;
    }
    const std::string hex = toHexString(*value, true);
    if (options.json) {
        std::cout << "{\"type\": " << jsonString(gfx::typeName<E>()) << ", \"text\": " << jsonString(text)
                  << ", \"value\": " << *value << ", \"hex\": " << jsonString(hex) << "}\n";
    } else {
        std::cout << hex << " " << *value << "\n";
    }
    return 0;
}

template <typename E>
int list(const Options& options) {
    if (options.json) {
        std::cout << "{\"type\": " << jsonString(gfx::typeName<E>()) << ", \"members\": [";
        bool first = true;
        for (const auto& member : gfx::members<E>()) {
            const auto value = static_cast<Bits<E>>(member.value);
            std::cout << (first ? "\n  " : ",\n  ") << "{\"name\": " << jsonString(member.name)
                      << ", \"value\": " << value << ", \"hex\": " << jsonString(toHexString(value, true)) << "}";
            first = false;
        }
        std::cout << "\n]}\n";
        return 0;
    }
    std::size_t width = 0;
    for (const auto& member : gfx::members<E>()) width = std::max(width, member.name.size());
    for (const auto& member : gfx::members<E>()) {
        std::cout << member.name << std::string(width + 2 - member.name.size(), ' ')
                  << toHexString(static_cast<Bits<E>>(member.value), true) << "\n";
    }
    return 0;
}

int types(const Options& options) {
    bool first = true;
    if (options.json) std::cout << "[";
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        const std::string_view underlying = std::is_signed_v<Bits<E>> ? "int32" : "uint64";
        if (options.json) {
            std::cout << (first ? "\n  " : ",\n  ") << "{\"name\": " << jsonString(gfx::typeName<E>())
                      << ", \"underlying\": " << jsonString(underlying) << ", \"members\": " << gfx::members<E>().size()
                      << "}";
        } else {
            std::cout << gfx::typeName<E>() << std::string(16 - gfx::typeName<E>().size(), ' ') << underlying
                      << std::string(8 - underlying.size(), ' ') << gfx::members<E>().size() << " members\n";
        }
        first = false;
    });
    if (options.json) std::cout << "\n]\n";
    return 0;
}

int unknownType(std::string_view name) {
    std::cerr << "gfxcommon: unknown type " << quoted(name) << "; types: " << typeList()
              << " (any case, '-' and '_' ignored)\n";
    return 2;
}

int run(int argc, char** argv) {
    Options options;
    std::vector<std::string> args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--json") {
            options.json = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::cout << kUsage;
            return 0;
        } else if (!optionsEnded && arg == "--version") {
            std::cout << "gfxcommon " << kVersion << " (korvane.hardware.graphics.common@1.0)\n";
            return 0;
        } else if (!optionsEnded && arg.size() > 2 && arg.substr(0, 2) == "--") {
            return usageError("unknown option " + quoted(arg) + "; options: --json, --help, --version");
        } else {
            args.emplace_back(arg);
        }
    }
    if (args.empty()) return usageError("no command given; commands: decode, encode, list, types");

    const std::string& command = args[0];
    if (command == "types") {
        if (args.size() != 1) return usageError("'types' takes no arguments");
        return types(options);
    }
    if (command != "decode" && command != "encode" && command != "list") {
        return usageError("unknown command " + quoted(command) + "; commands: decode, encode, list, types");
    }
    if (args.size() < 2) return usageError("'" + command + "' needs a TYPE; types: " + typeList());

    int status = 0;
    const bool known = withType(args[1], [&](auto tag) {
        using E = typename decltype(tag)::type;
        if (command == "decode") {
            if (args.size() < 3) {
                status = usageError("'decode' needs at least one VALUE (or '-' for standard input)");
                return;
            }
            status = decode<E>(options, std::vector<std::string>(args.begin() + 2, args.end()));
        } else if (command == "encode") {
            if (args.size() < 3) {
                status = usageError("'encode' needs a TEXT: a member name or a flag-set text");
                return;
            }
            // Unquoted words are joined back: encode hdr DOLBY_VISION '|' HDR10.
            std::string text = args[2];
            for (std::size_t i = 3; i < args.size(); ++i) text += " " + args[i];
            status = encode<E>(options, text);
        } else {
            if (args.size() != 2) {
                status = usageError("'list' takes only a TYPE");
                return;
            }
            status = list<E>(options);
        }
    });
    if (!known) return unknownType(args[1]);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "gfxcommon: could not write to standard output\n";
        return status != 0 ? status : 1;
    }
    return status;
}
