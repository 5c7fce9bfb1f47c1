/*
 * Carries out the commands of the table and words their results as text or JSON. A command first
 * resolves its type name where it takes one, then appends its results to the output's buffer
 * through the Presenter held in Context, while bad input goes to Context::refuse, which flushes
 * earlier results and leaves status 2. decode and fields share Decoder, which tries an argument as
 * a number before opening it as a file. Its begin() must come before the first value and end()
 * after the last, since the JSON presenter writes its array brackets there.
 */
#include "commands.h"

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

namespace gfxcommon {

namespace {

// The text table and the JSON listing both print these words, so a new wording also changes what a
// reader of the JSON has to match.
std::string_view kindName(const TypeEntry& entry) {
    return entry.kind == gfx::ValueKind::Codes ? "codes" : "bit set";
}

std::string_view underlyingName(const TypeEntry& entry) {
    return entry.is64Bit ? "uint64" : "int32";
}

// begin() and end() stay the empty ones of Presenter, as text needs nothing around its values.
// Decoder::lines looks for this very class and then calls appendTexts itself, so a change made
// only in value() would not reach values read from files.
class TextPresenter final : public Presenter {
public:
    void value(std::string& out, View view, std::size_t type, std::string_view input,
               unsigned long long bits) override {
        appendDecoded(out, Format::Text, view, type, input, bits);
    }
    // The typed text is left unnamed because only the value is written here: hexadecimal, a blank,
    // then decimal.
    void encoded(std::string& out, std::size_t type, std::string_view, unsigned long long bits) override {
        appendHex(out, bits);
        out += ' ';
        out += decimalText(type, bits);
        out += '\n';
    }
    void members(std::string& out, std::size_t type) override {
        withTypeAt(type, [&](auto tag) {
            using E = typename decltype(tag)::type;
            // A first pass finds the longest name, a second pads to it. With a longest name of 6
            // characters, a name of 4 gets 6 + 2 - 4 = 4 blanks. The unsigned subtraction cannot
            // wrap, since no name is longer than the width.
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
        // Each column is measured over the whole table before a row is written, so the rows line
        // up with at least two blanks between columns. The padding below must use the same texts
        // as this pass, or its subtraction could wrap.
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

// Holds the state of one array: whether there is one at all, and how many values it has so far.
// One presenter therefore serves one begin() to end() run.
class JsonPresenter final : public Presenter {
public:
    // `lines`: each value of decode and fields a document of its own, on its own line.
    explicit JsonPresenter(bool lines) : lines_(lines) {}

    void begin(std::string& out) override {
        if (!lines_) out += '[';
    }
    void end(std::string& out) override {
        // An array without values closes on the line it opened, as "[]"; otherwise the closing
        // bracket gets a line of its own.
        if (!lines_) out += count_ == 0 ? "]\n" : "\n]\n";
    }
    void value(std::string& out, View view, std::size_t type, std::string_view input,
               unsigned long long bits) override {
        // The separator goes before a value, because whether another follows is not known while
        // input is still being read. Two values give "[", newline and the first, a comma, newline
        // and the second, then newline and "]". A refused value never gets here, so it leaves no
        // stray comma.
        if (!lines_) out += count_ == 0 ? "\n  " : ",\n  ";
        appendDecoded(out, Format::Json, view, type, input, bits);
        if (lines_) out += '\n';
        // Counted only after the value is complete. If appending throws std::bad_alloc,
        // Decoder::lines cuts the buffer back to before the separator, and the unchanged count
        // gives the next value the right one.
        ++count_;
    }
    void encoded(std::string& out, std::size_t type, std::string_view text, unsigned long long bits) override {
        JsonWriter json(out);
        json.beginObject().key("type").string(typeAt(type).name).key("text").string(text);
        json.valueAndHex(type, bits).endObject();
        out += '\n';
    }
    // One object per run, outside any array that begin() would open: the type's name, then its
    // members in the order gfx::members gives them.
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

// Reports an unknown name itself, with the list of types, so a caller that gets nothing only has
// to return 2.
std::optional<std::size_t> typeArgument(std::string_view name) {
    const auto type = findType(name);
    if (!type) usageError("unknown type " + shown(name) + "; types: " + typeNames());
    return type;
}

// Only the exact argument "-" means standard input; a file of that name has to be given as "./-".
std::string inputName(const std::string& path) {
    return path == "-" ? "standard input" : shown(path);
}

// Whether reading `fd` would read what the command is writing: the same regular file as standard
// output, with bytes left to read (a loop that would grow the file without end).
bool isTheOutput(int fd) {
    struct stat input {};
    struct stat output {};
    // A failed fstat answers no, which leaves the input to be read as usual.
    if (fstat(fd, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
    if (!S_ISREG(input.st_mode) || !S_ISREG(output.st_mode)) return false;
    // Device and inode together identify a file, so the same file reached through another path or
    // a link is still recognized.
    if (input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
    // With "gfxcommon annotate log >> log" and 100 bytes in log, position 0 is below 100 and the
    // input is refused. An empty file, or one already read to its end, has nothing left to feed
    // the loop and is let through.
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position < input.st_size;
}

// Opens `path` ("-" is standard input), or says why it cannot be read and gives none.
std::optional<OpenedInput> openInput(Context& context, const std::string& path, const std::string& notFoundPrefix) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        for (;;) {
            // A signal can interrupt the open before it completes; EINTR is then tried again
            // instead of being reported as an unreadable file.
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 || errno != EINTR) break;
        }
        if (fd < 0) {
            // Saved at once, because the calls that build the message may change errno.
            const int cause = errno;
            // The prefix tells what else the argument failed to be, and ends in an open
            // parenthesis that is closed below. It is used only when no such file exists; for a
            // file that exists but may not be read, the file's own error is the useful one.
            const bool explained = cause == ENOENT && !notFoundPrefix.empty();
            context.refuse((explained ? notFoundPrefix : std::string()) + describeError(inputName(path), cause) +
                           (explained ? ")" : ""));
            return std::nullopt;
        }
    }
    if (isTheOutput(fd)) {
        // No OpenedInput owns the descriptor yet, so it is closed by hand. The standard streams
        // are left open, as in that type's destructor.
        if (fd > STDERR_FILENO) ::close(fd);
        context.refuse(inputName(path) + ": input file is output file");
        return std::nullopt;
    }
    // Built in place since OpenedInput can be neither copied nor moved; that keeps one owner,
    // which closes the descriptor once.
    return std::optional<OpenedInput>(std::in_place, fd, inputName(path));
}

// A UTF-8 byte-order mark, which an editor may put before a file's first line.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Decoding: each VALUE argument, and each line of each FILE (or of standard input for '-'), one
// result written before the next line is read.
class Decoder {
public:
    Decoder(Context& context, View view, std::size_t type) : context_(context), view_(view), type_(type) {}

    // Called once per command, not per input, so the values of all arguments and files share one
    // JSON array.
    void begin() { context_.presenter->begin(context_.out.buffer()); }
    void end() { context_.presenter->end(context_.out.buffer()); }

    void value(std::string_view input, unsigned long long bits) {
        // The echoed input loses the blanks around it, which matters for arguments; lines() passes
        // text already stripped.
        context_.presenter->value(context_.out.buffer(), view_, type_, gfx::stripBlanks(input), bits);
    }

    // An argument: a number, '-' or a file.
    void argument(const std::string& argument) {
        // The order decides what an argument means: a number first, then a member name, then a
        // malformed number, and only then a file. A file named 5 is thus reached as "./5", and "-"
        // skips straight to reading standard input.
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
            // Something like "12x" is reported as a bad number, not as a missing file.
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
        // An empty argument counts as a number, so it is refused with the number's message and
        // never opened as a path.
        if (text.empty()) return true;
        const char first = text.front();
        return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == ' ' || first == '\t';
    }

    // The type is resolved once for the whole input, and the message of a refused line made only
    // when there is one: per line, the command does little beyond the library's rendering.
    void lines(const OpenedInput& input) {
        // The reader calls the flush callback before it reads, so results already decoded are not
        // held back while the input waits.
        LineReader reader(input.fd, input.name, context_.flushBeforeRead());
        withTypeAt(type_, [&](auto tag) {
            using E = typename decltype(tag)::type;
            // Set only for text output of the texts view: those lines go straight to appendTexts
            // with the type already known. It is null for JSON and for fields, which go through
            // value() and the presenter.
            TextPresenter* const plainTexts =
                view_ == View::Texts ? dynamic_cast<TextPresenter*>(context_.presenter.get()) : nullptr;
            LineReader::Line line{};
            while (reader.next(line)) {
                if (line.unheld) {
                    // A line too long to hold arrives in pieces; only the first reports it, and
                    // the rest are passed over.
                    if (line.firstUnheld) context_.refuse(reader.tooLongToHold());
                    continue;
                }
                std::string_view text = line.text;
                if (reader.lineNumber() == 1 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
                    text.remove_prefix(kByteOrderMark.size());
                }
                text = gfx::stripBlanks(text);
                // Blank lines are skipped without a message and do not affect the exit status.
                if (text.empty()) continue;
                const auto number = gfx::parseNumber<E>(text, context_.unprefixed);
                if (!number) {
                    // The line is read a second time only to word the refusal, so good lines do
                    // not pay for building messages.
                    context_.refuse(input.name + ", line " + std::to_string(reader.lineNumber()) + ": " +
                                    readNumber(type_, text, context_.unprefixed).error);
                    context_.lineDone();
                    continue;
                }
                // A result too large for memory (a line of millions of leading zeros) is refused as
                // a line too long to hold: the lines after it are still decoded.
                std::string& out = context_.out.buffer();
                // Remembered so that a record that fails halfway can be taken out again.
                const std::size_t before = out.size();
                try {
                    if (plainTexts != nullptr) {
                        appendTexts(out, text, valueOf<E>(number.bits));
                    } else {
                        value(text, number.bits);
                    }
                } catch (const std::bad_alloc&) {
                    // Must come before refuse(), which flushes the buffer: otherwise half a record
                    // would reach the output. Shrinking a string needs no new memory.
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

// The command table demands at least two arguments, so args[0] exists. An unknown type returns
// before begin(), leaving the output empty; once begun, end() runs even if values were refused, so
// the JSON array is closed.
int decodeCommand(Context& context, View view, const std::vector<std::string>& args) {
    const auto type = typeArgument(args[0]);
    if (!type) return 2;
    Decoder decoder(context, view, *type);
    decoder.begin();
    for (std::size_t i = 1; i < args.size(); ++i) decoder.argument(args[i]);
    decoder.end();
    return context.status;
}

}  // namespace

// Unlike Context::refuse, this neither flushes the output nor sets a status, so the caller has to
// pass on the 2.
int usageError(const std::string& message) {
    writeError("gfxcommon: " + message + "\nTry 'gfxcommon --help'.\n");
    return 2;
}

// The second choice matters only with the first: without JSON, `lines` is ignored and text is
// written.
std::unique_ptr<Presenter> makePresenter(bool json, bool lines) {
    if (json) return std::make_unique<JsonPresenter>(lines);
    return std::make_unique<TextPresenter>();
}

// The command table holds plain function pointers without a view, so each view gets its own small
// entry point.
int decodeTexts(Context& context, const std::vector<std::string>& args) {
    return decodeCommand(context, View::Texts, args);
}

int decodeFields(Context& context, const std::vector<std::string>& args) {
    return decodeCommand(context, View::Fields, args);
}

// Writes a single result, so the presenter's begin() and end() are not called and the JSON form is
// a bare object, not an array of one. A refused text writes no result.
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
        // An input that cannot be opened has set status 2 already; the remaining ones are still
        // copied.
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
                // The pieces pass through byte for byte, so the copy stays complete even where
                // nothing is decoded.
                context.out.write(line.text.data(), line.text.size());
            } else {
                // Tells the annotator whether this text starts and ends inside a line. A line cut
                // into three pieces gives (false, true), (true, true) and (true, false).
                annotator.cutLines(midLine, !line.complete);
                annotator.annotate(context.out, line.text);
            }
            // The annotator has not seen these bytes, so text after them must not be taken as
            // following what it saw before.
            if (line.unheld) annotator.inputEnded();
            midLine = !line.complete;
            // Written only where the reader reports a line end, so the copy does not gain one the
            // input lacked.
            if (line.ended) context.out.put('\n');
            if (line.complete) {
                context.lineDone();
            } else {
                // A piece of a line is not flushed for line buffering; that waits for lineDone()
                // at the line's end.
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

// The table allows no arguments here; the unnamed parameter is there to fit the function pointer
// in Command.
int typesCommand(Context& context, const std::vector<std::string>&) {
    context.presenter->types(context.out.buffer());
    return 0;
}

}  // namespace gfxcommon
