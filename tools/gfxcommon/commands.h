// The commands of gfxcommon: the table of them (names, arguments, options), what each run is given
// (Context), and how results are presented. command.cpp reads the arguments and runs one.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMANDS_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMANDS_H

#include <korvane/hardware/graphics/common/1.0/text.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "command.h"
#include "io.h"
#include "keyset.h"
#include "options.h"
#include "types.h"
#include "values.h"

namespace gfxcommon {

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

// The presenter that the options choose: JSON (one array, or with `lines` one object a line), or text.
std::unique_ptr<Presenter> makePresenter(bool json, bool lines);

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

// Sets the format that `name` names, or returns the message that refuses it ("--format" or
// "--format=" as the option was written, on the command line or in the configuration file).
std::string setFormat(KeySet& keys, std::string_view name, std::string_view option);

// Reports bad usage with a pointer to --help; returns the exit status 2.
int usageError(const std::string& message);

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

// The text form of a decoded value: the input, then both texts, one line each.
template <typename E>
inline void appendTexts(std::string& out, std::string_view input, E value) {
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

// The commands, each given the arguments after its name.
int decodeTexts(Context& context, const std::vector<std::string>& args);
int decodeFields(Context& context, const std::vector<std::string>& args);
int encodeCommand(Context& context, const std::vector<std::string>& args);
int annotateCommand(Context& context, const std::vector<std::string>& args);
int listCommand(Context& context, const std::vector<std::string>& args);
int typesCommand(Context& context, const std::vector<std::string>& args);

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

inline constexpr Command kCommands[] = {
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

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMANDS_H
