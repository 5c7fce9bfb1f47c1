/*
 * Turns the command line into one run of a command, and decoded values into text or JSON. run()
 * owns the output and the exit status; it hands a Context to dispatch(), which gathers the
 * options, checks them against the command named, prepares the keys and the presenter in that
 * Context, and only then runs the command. Failures to read or write come back to run() as
 * exceptions, while mistakes in usage are returned as a status. appendDecoded() does the
 * decoding's output, choosing between a plain layout and the JSON object of writeDecoded().
 */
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
#include "commands.h"
#include "fields.h"
#include "help.h"
#include "io.h"
#include "json.h"
#include "types.h"
#include "values.h"

#ifndef KGC_VERSION
#error "KGC_VERSION and KGC_PACKAGE come from the build (tools/gfxcommon/CMakeLists.txt)"
#endif

namespace gfxcommon {

namespace {

// An argument that is an option rather than a value: "-x", "--json"; "-" alone is standard input,
// and "-5" or "- 1" a (bad) number.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z') || arg[1] == '-');
}

// Options may stand before or after the command's name, so they are only gathered in the loop, and
// judged once the name is known.
int dispatch(int argc, char** argv, Context& context) {
    std::vector<std::string> args;
    std::vector<std::string> fields;         // --field choices, applied after the configuration file's
    std::optional<std::string_view> format;  // --format, applied after the configuration file's too
    // One bit for each option seen. Repeating an option changes nothing here, but each --field is
    // kept, while the last --format replaces those before it.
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
        // Answered as soon as it is reached: a bad option after it goes unnoticed, one before it
        // has already ended the run.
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
        // Kept apart from the text, since "--field=" attaches an empty argument, which must not
        // make the next one be taken instead.
        bool hasAttached = false;
        // The '=' must follow the name directly, and only that one is cut off: "--field=KEY=none"
        // leaves "KEY=none". An option that takes no argument matches only when spelled exactly,
        // so with "=..." after it, it is unknown.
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
            // The next argument is taken whatever it looks like, even "--" or another option's
            // name, and the loop then skips it.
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
    // What is left are the bits the command lacks: 0b101 given to a command with 0b001 leaves
    // 0b100, and just that option is named.
    if ((given & ~command->options) != 0) {
        return usageError(std::string(command->name) + " does not take " + optionNames(given & ~command->options) +
                          "; it takes: " + optionNames(command->options));
    }
    if ((given & kHex) != 0) {
        context.unprefixed = gfx::Digits::Hex;
        context.keys.readUnprefixedAsHex();
    }
    // A command without --field never reads the configuration file, so a mistake in that file
    // cannot stop it.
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
    context.presenter = makePresenter((given & (kJson | kJsonLines)) != 0, (given & kJsonLines) != 0);
    context.lineBuffered = (given & kLineBuffered) != 0;
    // The command's own name is dropped before counting, so the limits are on what follows it;
    // args is known not to be empty here.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() < command->minArguments || rest.size() > command->maxArguments) {
        return usageError("usage: gfxcommon " + synopsis(*command));
    }
    return command->run(context, rest);
}

}  // namespace

// Both views start with the same members; the view decides only what follows them, and each path
// closes the object itself.
void writeDecoded(JsonWriter& json, View view, std::size_t type, std::string_view input, unsigned long long bits) {
    json.beginObject().key("type").string(typeAt(type).name).key("input").string(input).valueAndHex(type, bits);
    if (view == View::Texts) {
        // Turns the type's run-time index into a compile-time type: the lambda is instantiated for
        // each type it may be called with.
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
    // Bits without a name of their own still get the member, as null, so that every object of this
    // view has the same members.
    if (name.empty()) {
        json.null();
    } else {
        json.string(name);
    }
    json.key("fields").beginArray();
    std::string text;
    for (const FieldEntry& entry : fieldsOf(type, bits)) {
        // The buffer is shared by the entries, and appendEntryText() adds to what is there.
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
    // The longest label sets the column. With labels of 5 and 9 characters the width is 9, so 5
    // blanks follow the shorter one's colon and 1 the longer one's, and both texts start together.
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
    // Must come before any file is opened: a new descriptor takes the lowest free number, so with
    // standard output closed a file could become descriptor 1.
    guardClosedStandardStreams();
    Output out(STDOUT_FILENO, "standard output");
    try {
        // The outer try is for an ErrorStreamFailed thrown while a handler below reports an error,
        // which the handlers beside it would not catch.
        try {
            Context context{out};
            const int status = dispatch(argc, argv, context);
            // Flushed inside the try, so that output that cannot be written ends in status 1 and
            // not in the command's own status.
            out.flush();
            return status;
        } catch (const IoError& error) {
            // Whatever was made before the failure is written before the command stops (unless
            // writing is what failed).
            try {
                // A second failure is dropped here, so that the first error is the one reported.
                out.flush();
            } catch (const IoError&) {
            }
            writeError(std::string("gfxcommon: ") + error.what() + "\n");
        } catch (const std::bad_alloc&) {
            writeError("gfxcommon: out of memory\n");
        }
    } catch (const ErrorStreamFailed&) {
    }
    // Reached only after an exception was caught.
    return 1;
}

}  // namespace gfxcommon
