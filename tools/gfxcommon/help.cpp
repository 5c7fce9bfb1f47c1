/*
 * Describes the command in text built from the kCommands and kOptions tables, so a command or
 * option added there shows up here too. help() gathers the text in named sections, and usage()
 * lays out all of them but the files and examples as one string. Some sections carry their own
 * line breaks, while others are single lines that usage() passes through wrapped(); new text must
 * keep to its section's kind. Nothing is cached, so each call builds its strings again.
 */
#include "help.h"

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

#ifndef KGC_PACKAGE
#error "KGC_PACKAGE comes from the build (tools/gfxcommon/CMakeLists.txt)"
#endif

namespace gfxcommon {

// Puts the separator before every name but the first, so no comma trails. When no command takes
// any of the given options the result is empty, not "none" as in optionNames().
std::string commandNames(unsigned takingOptions) {
    std::string names;
    for (const Command& command : kCommands) {
        // Zero is tested first because it shares no bit with any command and would filter out
        // everything. Otherwise one common bit is enough: a mask of 6 keeps a command whose
        // options are 2 and drops one whose options are 1.
        if (takingOptions != 0 && (command.options & takingOptions) == 0) continue;
        if (!names.empty()) names += ", ";
        names += command.name;
    }
    return names;
}

// Zero has the opposite meaning from commandNames(): it selects no option, and the empty list is
// then spelled "none".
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

// Fills lines greedily, word by word. The first line gets no indent in the output but is counted
// as starting at `indent`, so the caller must have written that many columns already. Only ' '
// separates words: a '\n' in the text would be counted as part of a word. A word too long for a
// line is kept whole and runs past the width.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word = text.substr(at, space == std::string_view::npos ? space : space - at);
        // Column 0 stands for nothing placed yet. The 1 is the blank before the word: with a width
        // of 100 and 92 columns used, a word of 7 ends at exactly 100 and stays, while one of 8
        // starts a new line.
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
        // Must come before the step below: npos is the largest std::size_t, so npos + 1 is 0 and
        // the loop would start over at the first word.
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return out;
}

Help help() {
    Help help;
    for (const Command& command : kCommands) help.commands.push_back({synopsis(command), std::string(command.summary)});
    // Broken by hand, as are keys and exitStatus, because usage() does not pass them through
    // wrapped().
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
    // usage() puts two blanks after each '\n' here, so the lines carry no indent of their own.
    // Backslashes are escaped for C++: the "\\[" of the sed command reaches the reader as "\[".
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
        // The option's own bit serves as the mask that finds the commands taking it. It must not
        // be 0, or commandNames() would read it as no filter and list every command.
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
    // usage() prints neither this section nor the examples, so a change to them does not show in
    // --help.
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

// Initialised at run time, so no other file's static initialiser may rely on it: the order between
// files is not fixed. The extern declaration in help.h gives this const external linkage; without
// it the name would be private to this file.
const std::string kSummary = "Renders the values of " + std::string(KGC_PACKAGE) + " as text, and back.";

std::string usage() {
    constexpr std::size_t kWidth = 100;
    const Help text = help();
    std::size_t width = 0;
    // The longest head is found first, since every summary must start in the same column. With a
    // longest head of 30, a head of 10 gets 23 blanks and both summaries begin after 35 columns.
    // The padding is at least 3, so the unsigned subtraction cannot wrap.
    for (const Help::Entry& command : text.commands) width = std::max(width, command.head.size());
    std::string out = "usage: gfxcommon [OPTION...] COMMAND ...\n\n" + kSummary + "\n\ncommands:\n";
    for (const Help::Entry& command : text.commands) {
        out += "  " + command.head + std::string(width + 3 - command.head.size(), ' ') + command.text + "\n";
    }
    for (const std::string& paragraph : text.paragraphs) out += "\n" + paragraph + "\n";
    // The two blanks written before keysOff are the indent of 2 that wrapped() counts as already
    // there.
    out += "\n" + text.keysHead + "\n  " + wrapped(text.keysOff, 2, kWidth) + "\n  ";
    for (const char c : text.keys) out += c == '\n' ? std::string("\n  ") : std::string(1, c);
    out += "\n\noptions:\n";
    // An entry's head, then its text wrapped in a column of its own.
    const auto entries = [&out](const std::vector<Help::Entry>& all) {
        // Both the padding of the head and the indent given to wrapped(); the two must agree for
        // continuation lines to start in this column.
        constexpr std::size_t kHelpColumn = 22;
        for (const Help::Entry& entry : all) {
            std::string head = "  " + entry.head;
            // A head of 15 columns gets 7 blanks to reach 22. One that already fills the column
            // gets a single blank, which keeps it apart from the text and keeps the unsigned
            // subtraction from wrapping below zero.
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

}  // namespace gfxcommon
