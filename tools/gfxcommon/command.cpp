#include "command.h"

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "annotate.h"
#include "fields.h"
#include "io.h"
#include "json.h"
#include "types.h"
#include "values.h"

#ifndef KGC_VERSION
#error "KGC_VERSION and KGC_PACKAGE come from the build (tools/gfxcommon/CMakeLists.txt)"
#endif

namespace gfxcommon {

namespace {

// The options, as bits of the set each command accepts.
enum Option : unsigned {
    kJson = 1u << 0,
    kJsonLines = 1u << 1,
    kLineBuffered = 1u << 2,
    kField = 1u << 3,
};

struct OptionName {
    Option option;
    std::string_view name;
};
constexpr OptionName kOptionNames[] = {
    {kJson, "--json"}, {kJsonLines, "--json-lines"}, {kLineBuffered, "--line-buffered"}, {kField, "--field"}};

struct Context {
    Output& out;
    Format format = Format::Text;
    bool lineBuffered = false;
    Annotator annotator = Annotator::withDefaultKeys();
    int status = 0;

    // Reports a bad value or line; the run goes on and ends with status 2.
    void refuse(const std::string& message) {
        writeError("gfxcommon: " + message + "\n");
        status = 2;
    }
    // Flushes before a read that may wait, when someone reads the output as it comes.
    std::function<void()> flushBeforeRead() {
        return [this] {
            if (out.live() || lineBuffered) out.flush();
        };
    }
    void lineDone() {
        if (lineBuffered) {
            out.flush();
        } else {
            out.wrote();
        }
    }
};

int usageError(const std::string& message) {
    writeError("gfxcommon: " + message + "\nTry 'gfxcommon --help'.\n");
    return 2;
}

std::optional<std::size_t> typeArgument(std::string_view name) {
    const auto type = findType(name);
    if (!type) usageError("unknown type " + shown(name) + "; types: " + typeNames());
    return type;
}

// An input named on the command line: standard input for "-", else a file opened for reading.
struct OpenedInput {
    int fd;
    std::string name;
    ~OpenedInput() {
        if (fd > STDIN_FILENO) ::close(fd);
    }
};

// The file descriptor of `path`, or none with the errno of the failure in `cause`.
std::optional<int> openInput(const std::string& path, int& cause) {
    if (path == "-") return STDIN_FILENO;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        cause = errno;
        return std::nullopt;
    }
}

std::string inputName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

// The text form of a decoded value: the input, then both texts, one line each.
template <typename E>
void appendTexts(std::string& out, std::string_view input, E value) {
    // The whole record is put together on the stack and appended once; a text too long for the
    // buffer (an input of many leading zeros, say) is appended piece by piece.
    constexpr std::string_view kSingle = "\n  single: ";
    constexpr std::string_view kFlags = "\n  flags:  ";
    char record[4096];
    char* const last = record + sizeof record;
    if (input.size() + kSingle.size() < sizeof record) {
        char* at = record;
        std::memcpy(at, input.data(), input.size());
        at += input.size();
        std::memcpy(at, kSingle.data(), kSingle.size());
        at += kSingle.size();
        const auto single = gfx::toChars(at, last, value);
        if (single.ec == std::errc{} && static_cast<std::size_t>(last - single.ptr) > kFlags.size()) {
            std::memcpy(single.ptr, kFlags.data(), kFlags.size());
            const auto flags = gfx::toChars<E>(single.ptr + kFlags.size(), last, static_cast<gfx::Bits<E>>(value));
            if (flags.ec == std::errc{} && flags.ptr != last) {
                *flags.ptr = '\n';
                out.append(record, static_cast<std::size_t>(flags.ptr + 1 - record));
                return;
            }
        }
    }
    out += input;
    out += kSingle;
    gfx::appendTo(out, value);
    out += kFlags;
    gfx::appendTo<E>(out, static_cast<gfx::Bits<E>>(value));
    out += '\n';
}

// Decoding: each VALUE argument, and each line of each FILE (or of standard input for '-'), one
// result written before the next line is read.
class Decoder {
public:
    Decoder(Context& context, View view, std::size_t type) : context_(context), view_(view), type_(type) {}

    void begin() {
        if (context_.format == Format::Json) context_.out.buffer() += '[';
    }
    void end() {
        if (context_.format == Format::Json) context_.out.buffer() += count_ == 0 ? "]\n" : "\n]\n";
    }

    void value(std::string_view input, unsigned long long bits) {
        std::string& out = context_.out.buffer();
        if (context_.format == Format::Json) out += count_ == 0 ? "\n  " : ",\n  ";
        appendDecoded(out, context_.format, view_, type_, gfx::detail::trim(input), bits);
        if (context_.format == Format::JsonLines) out += '\n';
        ++count_;
    }

    // An argument: a number, '-' or a file.
    void argument(const std::string& argument) {
        if (argument != "-") {
            const Reading number = readNumber(type_, argument);
            if (number.bits) {
                value(argument, *number.bits);
                return;
            }
            if (isMemberName(type_, argument)) {
                const std::string name(typeAt(type_).name);
                context_.refuse(shown(argument) + " is a name, not a value: 'gfxcommon encode " + name + " " +
                                argument + "' gives its value");
                return;
            }
            if (looksNumeric(argument)) {
                context_.refuse(number.error);
                return;
            }
        }
        int cause = 0;
        const auto fd = openInput(argument, cause);
        if (!fd) {
            if (cause == ENOENT) {
                context_.refuse(readNumber(type_, argument).error + "; nor is it a file to read (" +
                                describeError(shown(argument), cause) + ")");
            } else {
                context_.refuse(describeError(shown(argument), cause));
            }
            return;
        }
        const OpenedInput input{*fd, inputName(argument)};
        lines(input);
    }

private:
    static bool looksNumeric(std::string_view text) {
        if (text.empty()) return true;
        const char first = text.front();
        return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == ' ' || first == '\t';
    }

    // The type is resolved once for the whole input, and the message of a refused line made only
    // when there is one: per line, the command does little beyond the library's rendering.
    void lines(const OpenedInput& input) {
        LineReader reader(input.fd, input.name, context_.flushBeforeRead());
        withTypeAt(type_, [&](auto tag) {
            using E = typename decltype(tag)::type;
            const bool plainTexts = context_.format == Format::Text && view_ == View::Texts;
            LineReader::Line line{};
            while (reader.next(line)) {
                const std::string_view text = gfx::detail::trim(line.text);
                if (text.empty()) continue;
                const auto number = gfx::parseNumber<E>(text);
                if (!number) {
                    context_.refuse(input.name + ", line " + std::to_string(reader.lineNumber()) + ": " +
                                    readNumber(type_, text).error);
                } else if (plainTexts) {
                    appendTexts(context_.out.buffer(), text, valueOf<E>(number.bits));
                    ++count_;
                } else {
                    value(text, number.bits);
                }
                context_.lineDone();
            }
        });
    }

    Context& context_;
    View view_;
    std::size_t type_;
    std::size_t count_ = 0;
};

int decodeCommand(Context& context, View view, const std::vector<std::string>& args) {
    const auto type = typeArgument(args[0]);
    if (!type) return 2;
    Decoder decoder(context, view, *type);
    decoder.begin();
    for (std::size_t i = 1; i < args.size(); ++i) decoder.argument(args[i]);
    decoder.end();
    return context.status;
}

int encodeCommand(Context& context, const std::vector<std::string>& args) {
    const auto type = typeArgument(args[0]);
    if (!type) return 2;
    // Words given apart are joined back: encode hdr DOLBY_VISION '|' HDR10.
    std::string text = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) text += " " + args[i];
    const Reading reading = readText(*type, text);
    if (!reading.bits) {
        context.refuse(reading.error);
        return context.status;
    }
    std::string& out = context.out.buffer();
    if (context.format == Format::Text) {
        appendHex(out, *reading.bits);
        out += ' ';
        out += decimalText(*type, *reading.bits);
    } else {
        out += "{\"type\": ";
        appendJsonString(out, typeAt(*type).name);
        out += ", \"text\": ";
        appendJsonString(out, text);
        appendJsonValueAndHex(out, *type, *reading.bits);
        out += '}';
    }
    out += '\n';
    return 0;
}

// Copies each input to standard output, each line as it comes, with the values of known keys
// decoded in place. A line too long to hold is annotated in pieces cut where no value can span.
int annotateCommand(Context& context, const std::vector<std::string>& args) {
    std::vector<std::string> paths = args;
    if (paths.empty()) paths.emplace_back("-");
    for (const std::string& path : paths) {
        int cause = 0;
        const auto fd = openInput(path, cause);
        if (!fd) {
            context.refuse(describeError(shown(path), cause));
            continue;
        }
        const OpenedInput input{*fd, inputName(path)};
        LineReader reader(input.fd, input.name, context.flushBeforeRead());
        LineReader::Line line{};
        // Whole blocks of lines unless each line is to be written at once.
        while (context.lineBuffered ? reader.next(line, true) : reader.nextLines(line)) {
            struct Writing {
                Output& out;
                void copy(const char* from, std::size_t size) { out.write(from, size); }
                void insert(std::string_view annotation) { out.write(annotation.data(), annotation.size()); }
            } writing{context.out};
            context.annotator.annotate(writing, line.text);
            std::string& out = context.out.buffer();
            if (line.ended) out += '\n';
            if (line.complete) {
                context.lineDone();
            } else {
                context.out.wrote();
            }
        }
    }
    return context.status;
}

int listCommand(Context& context, const std::vector<std::string>& args) {
    const auto type = typeArgument(args[0]);
    if (!type) return 2;
    std::string& out = context.out.buffer();
    withTypeAt(*type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        const auto& members = gfx::members<E>();
        if (context.format == Format::Json) {
            out += "{\"type\": ";
            appendJsonString(out, gfx::typeName<E>());
            out += ", \"members\": [";
            bool first = true;
            for (const auto& member : members) {
                const auto bits = static_cast<UnsignedBits<E>>(member.value);
                out += first ? "\n  " : ",\n  ";
                out += "{\"name\": ";
                appendJsonString(out, member.name);
                appendJsonValueAndHex(out, *type, bits);
                out += '}';
                first = false;
            }
            out += "\n]}\n";
            return;
        }
        std::size_t width = 0;
        for (const auto& member : members) width = std::max(width, member.name.size());
        for (const auto& member : members) {
            out += member.name;
            out.append(width + 2 - member.name.size(), ' ');
            appendHex(out, static_cast<UnsignedBits<E>>(member.value));
            out += '\n';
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
    for (std::size_t i = 0; i < kTypeCount; ++i) {
        nameWidth = std::max(nameWidth, typeAt(i).name.size());
        underlyingWidth = std::max(underlyingWidth, underlyingOf(typeAt(i)).size());
        kindWidth = std::max(kindWidth, kindOf(typeAt(i)).size());
    }
    std::string& out = context.out.buffer();
    const bool json = context.format == Format::Json;
    if (json) out += '[';
    for (std::size_t i = 0; i < kTypeCount; ++i) {
        const TypeEntry& entry = typeAt(i);
        const std::string_view underlying = underlyingOf(entry);
        const std::string_view kind = kindOf(entry);
        if (json) {
            out += i == 0 ? "\n  " : ",\n  ";
            out += "{\"name\": ";
            appendJsonString(out, entry.name);
            out += ", \"underlying\": ";
            appendJsonString(out, underlying);
            out += ", \"kind\": ";
            appendJsonString(out, kind);
            out += ", \"members\": " + std::to_string(entry.memberCount) + "}";
        } else {
            out += entry.name;
            out.append(nameWidth + 2 - entry.name.size(), ' ');
            out += underlying;
            out.append(underlyingWidth + 2 - underlying.size(), ' ');
            out += kind;
            out.append(kindWidth + 2 - kind.size(), ' ');
            out += std::to_string(entry.memberCount) + " members\n";
        }
    }
    if (json) out += "\n]\n";
    return 0;
}

constexpr std::size_t kAny = ~std::size_t{0};

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    std::size_t minArguments;
    std::size_t maxArguments;
    unsigned options;
    int (*run)(Context&, const std::vector<std::string>&);
};

int decodeTexts(Context& context, const std::vector<std::string>& args) {
    return decodeCommand(context, View::Texts, args);
}

int decodeFields(Context& context, const std::vector<std::string>& args) {
    return decodeCommand(context, View::Fields, args);
}

constexpr Command kCommands[] = {
    {"decode", "TYPE VALUE|FILE|-...", "the single-value and flag-set texts of each value", 2, kAny,
     kJson | kJsonLines | kLineBuffered, decodeTexts},
    {"fields", "TYPE VALUE|FILE|-...", "each value by its fields: standard, transfer, range, CPU use, flags, name", 2,
     kAny, kJson | kJsonLines | kLineBuffered, decodeFields},
    {"encode", "TYPE TEXT", "the value of a name, a number or a flag-set text such as \"FLIP_H | ROT_90 (0x5)\"", 2,
     kAny, kJson | kJsonLines, encodeCommand},
    {"annotate", "[FILE|-...]", "copy the files (or standard input) with the values of known keys decoded in place", 0,
     kAny, kField | kLineBuffered, annotateCommand},
    {"list", "TYPE", "the members of TYPE in declaration order, with their values", 1, 1, kJson, listCommand},
    {"types", "", "the package's types", 0, 0, kJson, typesCommand},
};

std::string commandNames() {
    std::string names;
    for (const Command& command : kCommands) {
        if (!names.empty()) names += ", ";
        names += command.name;
    }
    return names;
}

std::string optionNames(unsigned options) {
    std::string names;
    for (const OptionName& option : kOptionNames) {
        if ((options & option.option) == 0) continue;
        if (!names.empty()) names += ", ";
        names += option.name;
    }
    return names.empty() ? "none" : names;
}

std::string synopsis(const Command& command) {
    std::string text(command.name);
    if (!command.arguments.empty()) text += " " + std::string(command.arguments);
    return text;
}

std::string usage() {
    std::size_t width = 0;
    for (const Command& command : kCommands) width = std::max(width, synopsis(command).size());
    std::string text = "usage: gfxcommon [OPTION...] COMMAND ...\n\nRenders the values of " + std::string(KGC_PACKAGE) +
                       " as text, and back.\n\ncommands:\n";
    for (const Command& command : kCommands) {
        const std::string head = synopsis(command);
        text += "  " + head + std::string(width + 3 - head.size(), ' ') + std::string(command.summary) + "\n";
    }
    text += "\nTYPE is one of " + typeNames() +
            ", in any case, with or without '-' or '_' (dataspace, buffer-usage, BUFFER_USAGE).\n"
            "\nA VALUE argument is a number; '-' reads standard input and any other argument a file, one\n"
            "value per line (write a file named like a number as ./1).\n"
            "\nNumbers, everywhere (VALUEs, lines, pieces of a TEXT, annotated values): white space around\n"
            "them is ignored; 0x or 0X and hex digits are a bit pattern of the type's width (leading zeros\n"
            "allowed); decimal is an optional '-' and digits, from -2147483648 to 4294967295 for the\n"
            "32-bit types (above 2147483647: the bit pattern, as %u prints it), from 0 to\n"
            "18446744073709551615 for BufferUsage. Anything else is refused, never truncated.\n"
            "\nannotate keys, in any case:";
    const Annotator defaults = Annotator::withDefaultKeys();
    for (const Annotator::Key& key : defaults.keys()) {
        text += " " + key.name + "=" + std::string(typeAt(key.type).name);
    }
    text +=
        "\n"
        "  A key is a whole word, optionally quoted, then '=' or ':' with spaces or tabs around it;\n"
        "  its value is the whole token after it, optionally quoted, ending at white space, one of\n"
        "  , ; ) ] } | > or a quote, or the end of the line. After each value that reads as a number\n"
        "  annotate inserts \" [gfx: TEXT]\": the member's name, or the short field view. Strip them\n"
        "  with sed 's/ \\[gfx: [^]]*\\]//g'; annotating again adds nothing.\n"
        "\noptions:\n"
        "  --json              decode, fields, encode, list, types: JSON; decode and fields write one\n"
        "                      array; values are JSON numbers for the 32-bit types and decimal strings\n"
        "                      for BufferUsage (exact above 2^53), and always come with a \"hex\" string\n"
        "  --json-lines        decode, fields, encode: one JSON object per line, written as it is decoded\n"
        "  --line-buffered     decode, fields, annotate: write each line's result at once, also to a file\n"
        "  --field KEY=TYPE    annotate: decode values of KEY as TYPE (repeatable)\n"
        "  --help              this text\n"
        "  --version           the version\n"
        "  --                  the arguments that follow are not options\n"
        "\nexit status: 0 success; 1 a read or write failed (the run stops at once, with the cause);\n"
        "2 bad usage or input (each bad value or line is reported on standard error and skipped; the\n"
        "others are still decoded).\n";
    return text;
}

// An argument that is an option rather than a value: "-x", "--json"; "-" alone is standard input,
// and "-5" or "- 1" a (bad) number.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z') || arg[1] == '-');
}

int dispatch(int argc, char** argv, Context& context) {
    std::vector<std::string> args;
    unsigned given = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            args.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            given |= kJson;
        } else if (arg == "--json-lines") {
            given |= kJsonLines;
        } else if (arg == "--line-buffered") {
            given |= kLineBuffered;
        } else if (arg == "--help" || arg == "-h") {
            context.out.buffer() += usage();
            return 0;
        } else if (arg == "--version") {
            context.out.buffer() += "gfxcommon " KGC_VERSION " (" KGC_PACKAGE ")\n";
            return 0;
        } else if (arg == "--field" || arg.substr(0, 8) == "--field=") {
            std::string keyAndType;
            if (arg == "--field") {
                if (i + 1 >= argc) return usageError("'--field' needs KEY=TYPE");
                keyAndType = argv[++i];
            } else {
                keyAndType = std::string(arg.substr(8));
            }
            given |= kField;
            if (!context.annotator.addKey(keyAndType)) {
                return usageError("'--field " + keyAndType +
                                  "' is not KEY=TYPE with a KEY of letters, digits, '_', '.' and '-' and a known "
                                  "TYPE; types: " +
                                  typeNames());
            }
        } else {
            return usageError("unknown option " + shown(arg) + "; options: " +
                              optionNames(kJson | kJsonLines | kLineBuffered | kField) + ", --help, --version");
        }
    }
    if (args.empty()) return usageError("no command given; commands: " + commandNames());
    const auto* const command =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return c.name == args[0]; });
    if (command == std::end(kCommands)) {
        return usageError("unknown command " + shown(args[0]) + "; commands: " + commandNames());
    }
    if ((given & ~command->options) != 0) {
        return usageError(std::string(command->name) + " does not take " + optionNames(given & ~command->options) +
                          "; it takes: " + optionNames(command->options));
    }
    if ((given & kJson) != 0 && (given & kJsonLines) != 0) {
        return usageError("--json and --json-lines exclude each other");
    }
    context.format = (given & kJson) != 0 ? Format::Json : (given & kJsonLines) != 0 ? Format::JsonLines : Format::Text;
    context.lineBuffered = (given & kLineBuffered) != 0;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() < command->minArguments || rest.size() > command->maxArguments) {
        return usageError("usage: gfxcommon " + synopsis(*command));
    }
    return command->run(context, rest);
}

}  // namespace

void appendDecoded(std::string& out, Format format, View view, std::size_t type, std::string_view input,
                   unsigned long long bits) {
    const bool json = format != Format::Text;
    if (json) {
        out += "{\"type\": ";
        appendJsonString(out, typeAt(type).name);
        out += ", \"input\": ";
        appendJsonString(out, input);
        appendJsonValueAndHex(out, type, bits);
    }
    if (view == View::Texts) {
        withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            const E value = valueOf<E>(bits);
            if (!json) {
                appendTexts(out, input, value);
                return;
            }
            std::string single;
            std::string flags;
            gfx::appendTo(single, value);
            gfx::appendTo<E>(flags, static_cast<gfx::Bits<E>>(value));
            out += ", \"single\": ";
            appendJsonString(out, single);
            out += ", \"flags\": ";
            appendJsonString(out, flags);
            out += '}';
        });
        return;
    }
    const FieldView fields = fieldsOf(type, bits);
    if (!json) out += input;
    if (json) {
        std::string_view name;
        withTypeAt(type, [&](auto tag) { name = gfx::nameOf(valueOf<typename decltype(tag)::type>(bits)); });
        out += ", \"name\": ";
        if (name.empty()) {
            out += "null";
        } else {
            appendJsonString(out, name);
        }
        out += ", \"fields\": [";
        bool first = true;
        std::string text;
        for (const FieldEntry& entry : fields) {
            text.clear();
            appendEntryText(text, entry);
            out += first ? "{\"field\": " : ", {\"field\": ";
            appendJsonString(out, entry.label);
            out += ", \"text\": ";
            appendJsonString(out, text);
            out += ", \"hex\": ";
            appendJsonHex(out, entry.bits);
            out += '}';
            first = false;
        }
        out += "]}";
        return;
    }
    std::size_t width = 0;
    for (const FieldEntry& entry : fields) width = std::max(width, entry.label.size());
    out += '\n';
    for (const FieldEntry& entry : fields) {
        out += "  ";
        out += entry.label;
        out += ':';
        out.append(width + 1 - entry.label.size(), ' ');
        appendEntryText(out, entry);
        out += '\n';
    }
}

int run(int argc, char** argv) {
    Output out(STDOUT_FILENO, "standard output");
    try {
        Context context{out};
        const int status = dispatch(argc, argv, context);
        out.flush();
        return status;
    } catch (const IoError& error) {
        writeError(std::string("gfxcommon: ") + error.what() + "\n");
    } catch (const std::bad_alloc&) {
        writeError("gfxcommon: out of memory\n");
    }
    return 1;
}

}  // namespace gfxcommon
