#include "command.h"

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "annotate.h"
#include "chars.h"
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
    kNoConfig = 1u << 4,
    kHex = 1u << 5,
    kFormat = 1u << 6,
};

// Each option, declared once: the parser, the refusals and --help read this table (and the commands'
// table says which command takes which).
struct OptionSpec {
    Option option;
    std::string_view name;
    std::string_view argument;  // what follows the option, if anything
    std::string_view help;
};
constexpr OptionSpec kOptions[] = {
    {kJson, "--json", "",
     "JSON; decode and fields write one array; values are JSON numbers for the 32-bit types and decimal strings "
     "for BufferUsage (exact above 2^53), and always come with a \"hex\" string"},
    {kJsonLines, "--json-lines", "", "one JSON object per line, written as it is decoded"},
    {kLineBuffered, "--line-buffered", "", "write each line's result at once, also to a file"},
    {kField, "--field", "KEY=TYPE",
     "decode values of KEY as TYPE; KEY=none switches a key off (repeatable, each KEY once); it replaces the "
     "configuration file's choice for KEY"},
    {kHex, "--hex", "",
     "read every number without 0x as hex digits, as dumps print them (00000933 is 0x933, b00 is 0xb00); a '-' "
     "sign is refused"},
    {kFormat, "--format", "FORMAT",
     "read every line as FORMAT: auto (the default: each line as what it is, a JSON object, a table's header or row "
     "with cells split by '|', ',' or a tab, or text), text (key=value text alone), table (tables split by '|' or a "
     "tab, and tables aligned with blanks, which only this reads), csv or json; it replaces the configuration "
     "file's --format"},
    {kNoConfig, "--no-config", "",
     "ignore the configuration file: $GFXCOMMON_CONFIG, else $XDG_CONFIG_HOME/gfxcommon/config (~/.config/gfxcommon/"
     "config), whose lines are --field=KEY=TYPE, --format=FORMAT and --hex arguments, # comments and blank lines"},
};

// What is written of each result: text, the elements of one JSON array, or one JSON object per
// line. Chosen once, from the options; every command writes through it.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Around the values of decode and fields.
    virtual void begin(std::string&) {}
    virtual void end(std::string&) {}
    virtual void value(std::string& out, View view, std::size_t type, std::string_view input,
                       unsigned long long bits) = 0;
    virtual void encoded(std::string& out, std::size_t type, std::string_view text, unsigned long long bits) = 0;
    virtual void members(std::string& out, std::size_t type) = 0;
    virtual void types(std::string& out) = 0;
};

std::string_view kindName(const TypeEntry& entry) {
    return entry.kind == gfx::ValueKind::Codes ? "codes" : "bit set";
}

std::string_view underlyingName(const TypeEntry& entry) {
    return entry.is64Bit ? "uint64" : "int32";
}

class TextPresenter final : public Presenter {
public:
    void value(std::string& out, View view, std::size_t type, std::string_view input,
               unsigned long long bits) override {
        appendDecoded(out, Format::Text, view, type, input, bits);
    }
    void encoded(std::string& out, std::size_t type, std::string_view, unsigned long long bits) override {
        appendHex(out, bits);
        out += ' ';
        out += decimalText(type, bits);
        out += '\n';
    }
    void members(std::string& out, std::size_t type) override {
        withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            std::size_t width = 0;
            for (const auto& member : gfx::members<E>()) width = std::max(width, member.name.size());
            for (const auto& member : gfx::members<E>()) {
                out += member.name;
                out.append(width + 2 - member.name.size(), ' ');
                appendHex(out, static_cast<UnsignedBits<E>>(member.value));
                out += '\n';
            }
        });
    }
    void types(std::string& out) override {
        std::size_t nameWidth = 0;
        std::size_t underlyingWidth = 0;
        std::size_t kindWidth = 0;
        for (std::size_t i = 0; i < kTypeCount; ++i) {
            nameWidth = std::max(nameWidth, typeAt(i).name.size());
            underlyingWidth = std::max(underlyingWidth, underlyingName(typeAt(i)).size());
            kindWidth = std::max(kindWidth, kindName(typeAt(i)).size());
        }
        for (std::size_t i = 0; i < kTypeCount; ++i) {
            const TypeEntry& entry = typeAt(i);
            out += entry.name;
            out.append(nameWidth + 2 - entry.name.size(), ' ');
            out += underlyingName(entry);
            out.append(underlyingWidth + 2 - underlyingName(entry).size(), ' ');
            out += kindName(entry);
            out.append(kindWidth + 2 - kindName(entry).size(), ' ');
            out += std::to_string(entry.memberCount) + " members\n";
        }
    }
};

class JsonPresenter final : public Presenter {
public:
    // `lines`: each value of decode and fields a document of its own, on its own line.
    explicit JsonPresenter(bool lines) : lines_(lines) {}

    void begin(std::string& out) override {
        if (!lines_) out += '[';
    }
    void end(std::string& out) override {
        if (!lines_) out += count_ == 0 ? "]\n" : "\n]\n";
    }
    void value(std::string& out, View view, std::size_t type, std::string_view input,
               unsigned long long bits) override {
        if (!lines_) out += count_ == 0 ? "\n  " : ",\n  ";
        appendDecoded(out, Format::Json, view, type, input, bits);
        if (lines_) out += '\n';
        ++count_;
    }
    void encoded(std::string& out, std::size_t type, std::string_view text, unsigned long long bits) override {
        JsonWriter json(out);
        json.beginObject().key("type").string(typeAt(type).name).key("text").string(text);
        json.valueAndHex(type, bits).endObject();
        out += '\n';
    }
    void members(std::string& out, std::size_t type) override {
        JsonWriter json(out);
        json.beginObject().key("type").string(typeAt(type).name).key("members").beginArray(JsonWriter::Layout::Lines);
        withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            for (const auto& member : gfx::members<E>()) {
                json.beginObject().key("name").string(member.name);
                json.valueAndHex(type, static_cast<UnsignedBits<E>>(member.value)).endObject();
            }
        });
        json.endArray().endObject();
        out += '\n';
    }
    void types(std::string& out) override {
        JsonWriter json(out);
        json.beginArray(JsonWriter::Layout::Lines);
        for (std::size_t i = 0; i < kTypeCount; ++i) {
            const TypeEntry& entry = typeAt(i);
            json.beginObject().key("name").string(entry.name).key("underlying").string(underlyingName(entry));
            json.key("kind").string(kindName(entry)).key("members");
            json.number(static_cast<long long>(entry.memberCount)).endObject();
        }
        json.endArray();
        out += '\n';
    }

private:
    bool lines_;
    std::size_t count_ = 0;
};

struct Context {
    Output& out;
    std::unique_ptr<Presenter> presenter = nullptr;
    bool lineBuffered = false;
    gfx::Digits unprefixed = gfx::Digits::Decimal;
    KeySet keys = KeySet::withDefaultKeys();
    int status = 0;

    // Reports a bad value or line; the run goes on and ends with status 2. The results before it
    // are written first, so that both streams keep the input's order where they meet.
    void refuse(const std::string& message) {
        out.flush();
        writeError("gfxcommon: " + message + "\n");
        status = 2;
    }
    // Flushes before a read when someone reads the output as it comes, and before every read that
    // would wait: a failing output is then noticed while the input is slow, not blocks later.
    std::function<void(bool)> flushBeforeRead() {
        return [this](bool wouldWait) {
            if (wouldWait || out.live() || lineBuffered) out.flush();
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
        if (fd > STDERR_FILENO) ::close(fd);
    }
    OpenedInput(int descriptor, std::string shownName) : fd(descriptor), name(std::move(shownName)) {}
    OpenedInput(const OpenedInput&) = delete;
    OpenedInput& operator=(const OpenedInput&) = delete;
};

std::string inputName(const std::string& path) {
    return path == "-" ? "standard input" : shown(path);
}

// Whether reading `fd` would read what the command is writing: the same regular file as standard
// output, with bytes left to read (a loop that would grow the file without end).
bool isTheOutput(int fd) {
    struct stat input {};
    struct stat output {};
    if (fstat(fd, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
    if (!S_ISREG(input.st_mode) || !S_ISREG(output.st_mode)) return false;
    if (input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position < input.st_size;
}

// Opens `path` ("-" is standard input), or says why it cannot be read and gives none.
std::optional<OpenedInput> openInput(Context& context, const std::string& path, const std::string& notFoundPrefix) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        for (;;) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 || errno != EINTR) break;
        }
        if (fd < 0) {
            const int cause = errno;
            const bool explained = cause == ENOENT && !notFoundPrefix.empty();
            context.refuse((explained ? notFoundPrefix : std::string()) + describeError(inputName(path), cause) +
                           (explained ? ")" : ""));
            return std::nullopt;
        }
    }
    if (isTheOutput(fd)) {
        if (fd > STDERR_FILENO) ::close(fd);
        context.refuse(inputName(path) + ": input file is output file");
        return std::nullopt;
    }
    return std::optional<OpenedInput>(std::in_place, fd, inputName(path));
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

// A UTF-8 byte-order mark, which an editor may put before a file's first line.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Decoding: each VALUE argument, and each line of each FILE (or of standard input for '-'), one
// result written before the next line is read.
class Decoder {
public:
    Decoder(Context& context, View view, std::size_t type) : context_(context), view_(view), type_(type) {}

    void begin() { context_.presenter->begin(context_.out.buffer()); }
    void end() { context_.presenter->end(context_.out.buffer()); }

    void value(std::string_view input, unsigned long long bits) {
        context_.presenter->value(context_.out.buffer(), view_, type_, gfx::stripBlanks(input), bits);
    }

    // An argument: a number, '-' or a file.
    void argument(const std::string& argument) {
        if (argument != "-") {
            const Reading number = readNumber(type_, argument, context_.unprefixed);
            if (number.bits) {
                value(argument, *number.bits);
                return;
            }
            if (isMemberName(type_, argument)) {
                const std::string name(typeAt(type_).name);
                context_.refuse(shown(argument) + " is a name, not a value: " +
                                shown("gfxcommon encode " + name + " " + argument) + " gives its value");
                return;
            }
            if (looksNumeric(argument)) {
                context_.refuse(number.error);
                return;
            }
        }
        const auto input =
            openInput(context_, argument,
                      readNumber(type_, argument, context_.unprefixed).error + "; nor is it a file to read (");
        if (input) lines(*input);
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
            TextPresenter* const plainTexts =
                view_ == View::Texts ? dynamic_cast<TextPresenter*>(context_.presenter.get()) : nullptr;
            LineReader::Line line{};
            while (reader.next(line)) {
                if (line.unheld) {
                    if (line.firstUnheld) context_.refuse(reader.tooLongToHold());
                    continue;
                }
                std::string_view text = line.text;
                if (reader.lineNumber() == 1 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
                    text.remove_prefix(kByteOrderMark.size());
                }
                text = gfx::stripBlanks(text);
                if (text.empty()) continue;
                const auto number = gfx::parseNumber<E>(text, context_.unprefixed);
                if (!number) {
                    context_.refuse(input.name + ", line " + std::to_string(reader.lineNumber()) + ": " +
                                    readNumber(type_, text, context_.unprefixed).error);
                    context_.lineDone();
                    continue;
                }
                // A result too large for memory (a line of millions of leading zeros) is refused as
                // a line too long to hold: the lines after it are still decoded.
                std::string& out = context_.out.buffer();
                const std::size_t before = out.size();
                try {
                    if (plainTexts != nullptr) {
                        appendTexts(out, text, valueOf<E>(number.bits));
                    } else {
                        value(text, number.bits);
                    }
                } catch (const std::bad_alloc&) {
                    out.resize(before);
                    context_.refuse(input.name + ", line " + std::to_string(reader.lineNumber()) + ": a line of " +
                                    std::to_string(text.size()) + " bytes is too long to decode in memory");
                }
                context_.lineDone();
            }
        });
    }

    Context& context_;
    View view_;
    std::size_t type_;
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
    // Words given apart are joined back: encode transform FLIP_H '|' ROT_90.
    std::string text = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) text += " " + args[i];
    const Reading reading = readText(*type, text);
    if (!reading.bits) {
        context.refuse(reading.error);
        return context.status;
    }
    context.presenter->encoded(context.out.buffer(), *type, text, *reading.bits);
    return 0;
}

// Copies each input to standard output, each line as it comes, with the values of known keys
// decoded in place. A line too long to hold is annotated in pieces cut where no value can span, and
// one that cannot be cut is written as it is.
int annotateCommand(Context& context, const std::vector<std::string>& args) {
    std::vector<std::string> paths = args;
    if (paths.empty()) paths.emplace_back("-");
    Annotator annotator(context.keys);
    for (const std::string& path : paths) {
        const auto input = openInput(context, path, {});
        if (!input) continue;
        LineReader reader(input->fd, input->name, context.flushBeforeRead(), Annotator::safeCut);
        LineReader::Line line{};
        bool midLine = false;  // the last text ended inside a line, cut there
        // Whole blocks of lines unless each line is to be written at once.
        while (context.lineBuffered ? reader.next(line) : reader.nextLines(line)) {
            if (line.unheld) {
                if (line.firstUnheld) {
                    context.refuse(reader.tooLongToHold() + " and has no place to be cut; it is written unannotated");
                }
                context.out.write(line.text.data(), line.text.size());
            } else {
                annotator.cutLines(midLine, !line.complete);
                annotator.annotate(context.out, line.text);
            }
            if (line.unheld) annotator.inputEnded();
            midLine = !line.complete;
            if (line.ended) context.out.put('\n');
            if (line.complete) {
                context.lineDone();
            } else {
                context.out.wrote();
            }
        }
        annotator.inputEnded();
    }
    return context.status;
}

int listCommand(Context& context, const std::vector<std::string>& args) {
    const auto type = typeArgument(args[0]);
    if (!type) return 2;
    context.presenter->members(context.out.buffer(), *type);
    return 0;
}

int typesCommand(Context& context, const std::vector<std::string>&) {
    context.presenter->types(context.out.buffer());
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
     kJson | kJsonLines | kLineBuffered | kHex, decodeTexts},
    {"fields", "TYPE VALUE|FILE|-...", "each value by its fields: standard, transfer, range, CPU use, flags, name", 2,
     kAny, kJson | kJsonLines | kLineBuffered | kHex, decodeFields},
    {"encode", "TYPE TEXT", "the value of a name, a number or a flag-set text such as \"FLIP_H | ROT_90 (0x5)\"", 2,
     kAny, kJson | kJsonLines, encodeCommand},
    {"annotate", "[FILE|-...]", "copy the files (or standard input) with the values of known keys decoded in place", 0,
     kAny, kField | kNoConfig | kLineBuffered | kHex | kFormat, annotateCommand},
    {"list", "TYPE", "the members of TYPE in declaration order, with their values", 1, 1, kJson, listCommand},
    {"types", "", "the package's types", 0, 0, kJson, typesCommand},
};

std::string commandNames(unsigned takingOptions = 0) {
    std::string names;
    for (const Command& command : kCommands) {
        if (takingOptions != 0 && (command.options & takingOptions) == 0) continue;
        if (!names.empty()) names += ", ";
        names += command.name;
    }
    return names;
}

std::string optionNames(unsigned options) {
    std::string names;
    for (const OptionSpec& option : kOptions) {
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

// `text` as lines of at most `width` columns, each led by `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word = text.substr(at, space == std::string_view::npos ? space : space - at);
        if (column != 0 && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column != 0) {
            out += ' ';
            ++column;
        } else {
            column = indent;
        }
        out += word;
        column += word.size();
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return out;
}

// What --help, the manual page and the completion say, from the tables above: the commands, the
// paragraphs (as --help wraps them), the options and the exit status.
struct Help {
    struct Entry {
        std::string head;
        std::string text;
    };
    std::vector<Entry> commands;
    std::vector<std::string> paragraphs;
    std::string keysHead;  // "annotate keys:" and the keys
    std::string keysOff;   // what the default keys switch off
    std::string keys;      // how a key and its value are read
    std::vector<Entry> options;
    std::vector<Entry> environment;
    std::vector<Entry> files;
    std::vector<Entry> examples;
    std::string exitStatus;
};

Help help() {
    Help help;
    for (const Command& command : kCommands) help.commands.push_back({synopsis(command), std::string(command.summary)});
    help.paragraphs = {
        "TYPE is one of " + typeNames() +
            ", in any case, with or without '-' or '_' (dataspace, buffer-usage, BUFFER_USAGE).",
        "A VALUE argument is a number; '-' reads standard input and any other argument a file, one\n"
        "value per line (write a file named like a number as ./1).",
        "Numbers, everywhere (VALUEs, lines, pieces of a TEXT, annotated values): white space around\n"
        "them is ignored; 0x or 0X and hex digits are a bit pattern of the type's width (leading zeros\n"
        "allowed); decimal is an optional '-' and digits, from -2147483648 to 4294967295 for the\n"
        "32-bit types (above 2147483647: the bit pattern, as %u prints it), from 0 to\n"
        "18446744073709551615 for BufferUsage, and never starts with 0 but for 0 itself (010 and\n"
        "00000933 may be hex without 0x or C's octal: --hex reads them as hex); either may end in a C\n"
        "integer suffix (u, l, ul, ll, ull, in either case and order). Anything else is refused,\n"
        "never truncated.",
    };
    help.keysHead = "annotate keys:";
    const KeySet defaults = KeySet::withDefaultKeys();
    for (const KeySet::Key& key : defaults.keys()) {
        help.keysHead += " " + key.name + "=" + std::string(typeAt(key.type).name);
    }
    help.keysOff =
        "switched off: " + KeySet::switchedOffByDefault() + "; --field 'gpu usage=bufferusage' turns one back on";
    help.keys =
        "A key is the whole word before '=' or ':' (letters, digits, '_', '-', '.', '->', '::'), or a\n"
        "phrase of such words without '.' joined by single blanks (cpu usage), optionally quoted, with\n"
        "spaces or tabs around the separator. A word names a key when the longest run of its last\n"
        "parts after '.', '->' or '::' that names one, spelled with the separators or without them,\n"
        "equals the key ignoring case, '_' and '-' (color_mode, layer.format, buf->usage,\n"
        "color.transform as colorTransform; not my-usage); a KEY with '.' also matches its parts joined\n"
        "by '->' or '::'; a phrase that names a key wins over its last word; a word of more than 128\n"
        "characters names no key but by its last parts. Its value is the whole token after it,\n"
        "optionally quoted, ending at white space, one of , ; ) ] } | > & or a quote, or the end of the\n"
        "line; numbers joined by '|', with blanks around it or not, are one value of a bit-set type,\n"
        "and a value joined to a name or to a number that cannot be read gets no label. After each\n"
        "value that reads as a number annotate inserts \" [gfx: TEXT]\": the name of the member that\n"
        "stands for the whole value, or else the short field view. Strip them with\n"
        "sed 's/ \\[gfx: [^]]*\\]//g'; annotating again adds nothing. A line that is one JSON object\n"
        "stays JSON: a member of a known key whose value is a number, a string that holds one, or an\n"
        "array of them gains a sibling after it ({\"usage\": 307} becomes {\"usage\": 307,\n"
        "\"usage_gfx\": \"CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE\"}; an array of texts, null for an\n"
        "element that is no value).\n"
        "A table's header is a line of at least two cells split by '|', ',' or a tab, each one word\n"
        "(letters, digits, '_', '-', '.') with blanks around it, at least one a key by the rules above;\n"
        "it is tried where a '|', ',' or tab follows a blank or a word that may end a key (with --format\n"
        "table or csv, on every line). The rows under it are read by its columns until a blank line, a\n"
        "line that does not fit (another number of cells) or holds a key's value, or the input's end; a\n"
        "ruler (---|---, +----+, ====) is skipped; an empty cell or - is no value; '|' splits cells and\n"
        "joins no numbers. A text row keeps its bytes and gains one annotation at its end that names\n"
        "each column (0 | 1 | 0x3 [gfx: format=RGBA_8888 usage=CPU_READ_OFTEN|CPU_WRITE_NEVER]); a CSV\n"
        "(RFC 4180 quotes) stays CSV: a column NAME_gfx after each labelled column NAME, in the header\n"
        "and every row, unless it is there already. With --format table a line of words and blanks, two\n"
        "of them keys, is the header of a table aligned with blanks: each run of blanks between its\n"
        "words must keep a blank column in every row, and the cells lie between those columns.";
    for (const OptionSpec& option : kOptions) {
        std::string head(option.name);
        if (!option.argument.empty()) head += " " + std::string(option.argument);
        help.options.push_back({head, commandNames(option.option) + ": " + std::string(option.help)});
    }
    help.options.push_back({"--help", "this text"});
    help.options.push_back({"--version", "the version"});
    help.options.push_back({"--", "the arguments that follow are not options"});
    help.environment = {
        {"GFXCOMMON_CONFIG",
         "the configuration file that annotate reads (see --no-config), read a line at a time; one that cannot be "
         "read, or a bad line, is refused by name and line with the reason"},
        {"GFXCOMMON_SIMD",
         scanPathChoices() +
             ": annotate's scan path, to compare them or to rule one out (every path gives the same bytes; one the "
             "build or the processor lacks gives way to the best it has); any other value is refused"},
    };
    help.files = {
        {"$XDG_CONFIG_HOME/gfxcommon/config",
         "annotate's configuration file, unless GFXCOMMON_CONFIG names another (see --no-config)"},
    };
    help.examples = {
        {"gfxcommon decode dataspace 0x8810000", "the single-value and flag-set texts of a dataspace"},
        {"gfxcommon fields bufferusage 0x933", "a usage field by field"},
        {"gfxcommon encode transform 'FLIP_H, ROT_90'", "the value of a text, 0x5"},
        {"gfxcommon annotate compositor.log | less", "a log with its values decoded in place"},
        {"gfxcommon annotate --hex --field 'gpu usage=bufferusage' dump.txt",
         "a dump that prints bare hex, where 'gpu usage' is a buffer's usage"},
        {"gfxcommon annotate layers.csv > labelled.csv", "a CSV with a NAME_gfx column after each labelled column"},
        {"gfxcommon annotate --format table --field fmt=PixelFormat layers.txt",
         "a table aligned with blanks, whose fmt column holds pixel formats"},
    };
    help.exitStatus =
        "0 success; 1 a read or write failed (the run stops at once, with the cause);\n"
        "2 bad usage or input (each bad value or line is reported on standard error and skipped; the\n"
        "others are still decoded).";
    return help;
}

const std::string kSummary = "Renders the values of " + std::string(KGC_PACKAGE) + " as text, and back.";

std::string usage() {
    constexpr std::size_t kWidth = 100;
    const Help text = help();
    std::size_t width = 0;
    for (const Help::Entry& command : text.commands) width = std::max(width, command.head.size());
    std::string out = "usage: gfxcommon [OPTION...] COMMAND ...\n\n" + kSummary + "\n\ncommands:\n";
    for (const Help::Entry& command : text.commands) {
        out += "  " + command.head + std::string(width + 3 - command.head.size(), ' ') + command.text + "\n";
    }
    for (const std::string& paragraph : text.paragraphs) out += "\n" + paragraph + "\n";
    out += "\n" + text.keysHead + "\n  " + wrapped(text.keysOff, 2, kWidth) + "\n  ";
    for (const char c : text.keys) out += c == '\n' ? std::string("\n  ") : std::string(1, c);
    out += "\n\noptions:\n";
    // An entry's head, then its text wrapped in a column of its own.
    const auto entries = [&out](const std::vector<Help::Entry>& all) {
        constexpr std::size_t kHelpColumn = 22;
        for (const Help::Entry& entry : all) {
            std::string head = "  " + entry.head;
            head.append(head.size() < kHelpColumn ? kHelpColumn - head.size() : 1, ' ');
            out += head + wrapped(entry.text, kHelpColumn, kWidth) + "\n";
        }
    };
    entries(text.options);
    out += "\nenvironment:\n";
    entries(text.environment);
    out += "\nexit status: " + text.exitStatus + "\n";
    return out;
}

// `text` as roff running text: one line, backslashes and dashes escaped, no line that starts with a
// control character.
std::string roff(std::string_view text) {
    std::string out = "\\&";
    for (const char c : text) {
        if (c == '\n') {
            out += ' ';
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The lower-case, hyphenated spelling of a type name, as a person types it: "buffer-usage".
std::string typedName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            if (i != 0) out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string manualPage() {
    const Help text = help();
    // No hyphenation: the names of types, keys and members are typed as they are printed.
    std::string out = ".TH GFXCOMMON 1 \"\" \"gfxcommon " KGC_VERSION
                      "\" \"User Commands\"\n.nh\n"
                      ".SH NAME\ngfxcommon \\- " +
                      roff(kSummary) + "\n.SH SYNOPSIS\n.B gfxcommon\n[OPTION...] COMMAND ...\n.SH COMMANDS\n";
    for (const Help::Entry& command : text.commands) {
        out += ".TP\n.B " + roff(command.head) + "\n" + roff(command.text) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (const std::string& paragraph : text.paragraphs) out += ".PP\n" + roff(paragraph) + "\n";
    out += ".SH ANNOTATE KEYS\n" + roff(text.keysHead) + "\n.PP\n" + roff(text.keysOff) + "\n.PP\n" + roff(text.keys) +
           "\n.SH OPTIONS\n";
    for (const Help::Entry& option : text.options) {
        out += ".TP\n.B " + roff(option.head) + "\n" + roff(option.text) + "\n";
    }
    out += ".SH FILES\n";
    for (const Help::Entry& file : text.files) out += ".TP\n.I " + roff(file.head) + "\n" + roff(file.text) + "\n";
    out += ".SH EXAMPLES\n";
    for (const Help::Entry& example : text.examples) {
        out += ".TP\n.B " + roff(example.head) + "\n" + roff(example.text) + "\n";
    }
    out += ".SH ENVIRONMENT\n";
    for (const Help::Entry& variable : text.environment) {
        out += ".TP\n.B " + roff(variable.head) + "\n" + roff(variable.text) + "\n";
    }
    out += ".SH EXIT STATUS\n" + roff(text.exitStatus) + "\n";
    return out;
}

namespace {

// `text` as one Markdown line: its line breaks joined, and a '|' escaped when it stands in a table.
std::string markdown(std::string_view text, bool inTable) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += ' ';
        } else if (c == '|' && inTable) {
            out += "\\|";
        } else {
            out += c;
        }
    }
    return out;
}

std::string markdownTable(std::string_view what, const std::vector<Help::Entry>& entries) {
    std::string out = "| " + std::string(what) + " | what it does |\n|---|---|\n";
    for (const Help::Entry& entry : entries) {
        out += "| `" + markdown(entry.head, true) + "` | " + markdown(entry.text, true) + " |\n";
    }
    return out;
}

}  // namespace

std::string markdownReference() {
    const Help text = help();
    std::string out = "### Commands\n\n" + markdownTable("command", text.commands) + "\n### Values\n\n";
    for (const std::string& paragraph : text.paragraphs) out += markdown(paragraph, false) + "\n\n";
    out += "### Annotate keys\n\n`" + markdown(text.keysHead, false) + "`\n\n" + markdown(text.keysOff, false) +
           "\n\n" + markdown(text.keys, false) + "\n\n### Options\n\n" + markdownTable("option", text.options) +
           "\n### Environment\n\n" + markdownTable("variable", text.environment) + "\n### Files\n\n" +
           markdownTable("file", text.files) + "\n### Examples\n\n" + markdownTable("example", text.examples) +
           "\n### Exit status\n\n" + markdown(text.exitStatus, false) + "\n";
    return out;
}

std::string bashCompletion() {
    std::string types;
    for (std::size_t i = 0; i < kTypeCount; ++i) types += (i == 0 ? "" : " ") + typedName(typeAt(i).name);
    std::string allOptions;
    for (const OptionSpec& option : kOptions) allOptions += std::string(option.name) + " ";
    std::string out =
        "# bash completion for gfxcommon: its commands, each command's options, and the types.\n"
        "_gfxcommon() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" command=\"\" typed=0 i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case \"${COMP_WORDS[i]}\" in\n"
        "            --field) ((i++)) ;;\n"
        "            -*) ;;\n"
        "            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((typed++)); fi ;;\n"
        "        esac\n"
        "    done\n"
        "    local types=\"" +
        types + "\" options=\"" + allOptions +
        "--help --version\"\n"
        "    case \"$command\" in\n";
    std::string commands;
    for (const Command& command : kCommands) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
        out += "        " + std::string(command.name) + ") options=\"";
        bool first = true;
        for (const OptionSpec& option : kOptions) {
            if ((command.options & option.option) == 0) continue;
            out += (first ? "" : " ") + std::string(option.name);
            first = false;
        }
        out += "\" ;;\n";
    }
    out +=
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "    elif [[ ${COMP_WORDS[COMP_CWORD - 1]} == --field ]]; then\n"
        "        COMPREPLY=()\n"
        "    elif [[ -z $command ]]; then\n"
        "        COMPREPLY=($(compgen -W \"" +
        commands +
        "\" -- \"$cur\"))\n"
        "    elif [[ $typed -eq 0 && $command != annotate && $command != types ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$types\" -- \"$cur\"))\n"
        "    elif [[ $command == decode || $command == fields || $command == annotate ]]; then\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=()\n"
        "    fi\n"
        "}\n"
        "complete -o filenames -F _gfxcommon gfxcommon\n";
    return out;
}

std::optional<std::string> annotateConfigPath(bool& named) {
    const char* const given = std::getenv("GFXCOMMON_CONFIG");
    named = given != nullptr && *given != '\0';
    if (named) return std::string(given);
    const char* const config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') return std::string(config) + "/gfxcommon/config";
    const char* const home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.config/gfxcommon/config";
    return std::nullopt;
}

namespace {

// Sets the format that `name` names, or returns the message that refuses it ("--format" or
// "--format=" as the option was written).
std::string setFormat(KeySet& keys, std::string_view name, std::string_view option) {
    const auto format = KeySet::logFormatNamed(name);
    if (format) {
        keys.setFormat(*format);
        return {};
    }
    return shown(std::string(option) + (option.back() == '=' ? "" : " ") + std::string(name)) + ": FORMAT is " +
           KeySet::logFormatChoices();
}

}  // namespace

std::string applyAnnotateConfig(KeySet& keys) {
    bool named = false;
    const auto path = annotateConfigPath(named);
    if (!path) return {};
    const std::string file = "the configuration file " + shown(*path);
    int fd = -1;
    do {
        fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A file that the environment names must be there; the default one need not be.
        if (errno == ENOENT && !named) return {};
        return file + " cannot be read: " + std::strerror(errno);
    }
    const OpenedInput input(fd, shown(*path));
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) return file + " cannot be read: " + std::strerror(EISDIR);
    constexpr std::string_view kFieldArgument = "--field=";
    constexpr std::string_view kHexArgument = "--hex";
    constexpr std::string_view kFormatArgument = "--format=";
    // Read a line at a time, as annotate reads a log: a file of any size costs one line's memory.
    LineReader reader(fd, file, nullptr, nullptr, LineReader::kPieceLimit);
    LineReader::Line line{};
    try {
        while (reader.next(line)) {
            if (line.unheld) return reader.tooLongToHold();
            std::string_view text = line.text;
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            text = gfx::stripBlanks(text);
            if (text.empty() || text.front() == '#') continue;
            std::string refusal;
            if (text == kHexArgument) {
                keys.readUnprefixedAsHex();
            } else if (text.substr(0, kFieldArgument.size()) == kFieldArgument) {
                refusal = keys.addField(text.substr(kFieldArgument.size()), KeySet::Origin::ConfigFile);
            } else if (text.substr(0, kFormatArgument.size()) == kFormatArgument) {
                refusal = setFormat(keys, text.substr(kFormatArgument.size()), "--format=");
            } else {
                refusal =
                    shown(text) + " is not --field=KEY=TYPE, --format=FORMAT or --hex, the arguments the file takes";
            }
            if (!refusal.empty()) return shown(*path) + " line " + std::to_string(reader.lineNumber()) + ": " + refusal;
        }
    } catch (const IoError& error) {
        return std::string(error.what()).insert(file.size(), " cannot be read");
    }
    return {};
}

namespace {

// An argument that is an option rather than a value: "-x", "--json"; "-" alone is standard input,
// and "-5" or "- 1" a (bad) number.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z') || arg[1] == '-');
}

int dispatch(int argc, char** argv, Context& context) {
    std::vector<std::string> args;
    std::vector<std::string> fields;         // --field choices, applied after the configuration file's
    std::optional<std::string_view> format;  // --format, applied after the configuration file's too
    unsigned given = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            args.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            context.out.buffer() += usage();
            return 0;
        }
        if (arg == "--version") {
            context.out.buffer() += "gfxcommon " KGC_VERSION " (" KGC_PACKAGE ")\n";
            return 0;
        }
        const OptionSpec* matched = nullptr;
        std::string_view attached;
        bool hasAttached = false;
        for (const OptionSpec& option : kOptions) {
            if (arg == option.name) {
                matched = &option;
            } else if (!option.argument.empty() && arg.size() > option.name.size() &&
                       arg.substr(0, option.name.size()) == option.name && arg[option.name.size()] == '=') {
                matched = &option;
                attached = arg.substr(option.name.size() + 1);
                hasAttached = true;
            }
        }
        if (matched == nullptr) {
            return usageError("unknown option " + shown(arg) + "; options: " + optionNames(~0U) +
                              ", --help, --version");
        }
        given |= matched->option;
        if (matched->argument.empty()) continue;
        if (!hasAttached) {
            if (i + 1 >= argc) return usageError(shown(matched->name) + " needs " + std::string(matched->argument));
            attached = argv[++i];
        }
        if (matched->option == kField) fields.emplace_back(attached);
        if (matched->option == kFormat) format = attached;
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
    if ((given & kHex) != 0) {
        context.unprefixed = gfx::Digits::Hex;
        context.keys.readUnprefixedAsHex();
    }
    if ((command->options & kField) != 0) {
        if (const std::string refusal = scanPathRefusal(); !refusal.empty()) return usageError(refusal);
        if ((given & kNoConfig) == 0) {
            const std::string refusal = applyAnnotateConfig(context.keys);
            if (!refusal.empty()) return usageError(refusal);
        }
        for (const std::string& field : fields) {
            const std::string refusal = context.keys.addField(field);
            if (!refusal.empty()) return usageError(refusal);
        }
        if (format) {
            const std::string refusal = setFormat(context.keys, *format, "--format");
            if (!refusal.empty()) return usageError(refusal);
        }
    }
    if ((given & kJson) != 0 && (given & kJsonLines) != 0) {
        return usageError("--json and --json-lines exclude each other");
    }
    if ((given & (kJson | kJsonLines)) != 0) {
        context.presenter = std::make_unique<JsonPresenter>((given & kJsonLines) != 0);
    } else {
        context.presenter = std::make_unique<TextPresenter>();
    }
    context.lineBuffered = (given & kLineBuffered) != 0;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() < command->minArguments || rest.size() > command->maxArguments) {
        return usageError("usage: gfxcommon " + synopsis(*command));
    }
    return command->run(context, rest);
}

}  // namespace

void writeDecoded(JsonWriter& json, View view, std::size_t type, std::string_view input, unsigned long long bits) {
    json.beginObject().key("type").string(typeAt(type).name).key("input").string(input).valueAndHex(type, bits);
    if (view == View::Texts) {
        withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            const E value = valueOf<E>(bits);
            std::string single;
            std::string flags;
            gfx::appendTo(single, value);
            gfx::appendTo<E>(flags, static_cast<gfx::Bits<E>>(value));
            json.key("single").string(single).key("flags").string(flags);
        });
        json.endObject();
        return;
    }
    std::string_view name;
    withTypeAt(type, [&](auto tag) { name = gfx::nameOf(valueOf<typename decltype(tag)::type>(bits)); });
    json.key("name");
    if (name.empty()) {
        json.null();
    } else {
        json.string(name);
    }
    json.key("fields").beginArray();
    std::string text;
    for (const FieldEntry& entry : fieldsOf(type, bits)) {
        text.clear();
        appendEntryText(text, entry);
        json.beginObject().key("field").string(entry.label).key("text").string(text).key("hex").hex(entry.bits);
        json.endObject();
    }
    json.endArray().endObject();
}

namespace {

void appendTextDecoded(std::string& out, View view, std::size_t type, std::string_view input, unsigned long long bits) {
    if (view == View::Texts) {
        withTypeAt(type, [&](auto tag) { appendTexts(out, input, valueOf<typename decltype(tag)::type>(bits)); });
        return;
    }
    const FieldView fields = fieldsOf(type, bits);
    out += input;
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

}  // namespace

void appendDecoded(std::string& out, Format format, View view, std::size_t type, std::string_view input,
                   unsigned long long bits) {
    if (format == Format::Text) {
        appendTextDecoded(out, view, type, input, bits);
    } else {
        JsonWriter json(out);
        writeDecoded(json, view, type, input, bits);
    }
}

int run(int argc, char** argv) {
    guardClosedStandardStreams();
    Output out(STDOUT_FILENO, "standard output");
    try {
        try {
            Context context{out};
            const int status = dispatch(argc, argv, context);
            out.flush();
            return status;
        } catch (const IoError& error) {
            // Whatever was made before the failure is written before the command stops (unless
            // writing is what failed).
            try {
                out.flush();
            } catch (const IoError&) {
            }
            writeError(std::string("gfxcommon: ") + error.what() + "\n");
        } catch (const std::bad_alloc&) {
            writeError("gfxcommon: out of memory\n");
        }
    } catch (const ErrorStreamFailed&) {
    }
    return 1;
}

}  // namespace gfxcommon
