// What the command says of itself, made from its tables (commands.h, options.h): the names for
// messages, and the help that --help (here), the manual page (manual_page.cpp), the reference
// (reference.cpp) and the completion (completion.cpp) are written from.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_HELP_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_HELP_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace gfxcommon {

// The names of the commands (those taking any of `takingOptions`, when given), and of the options
// in `options`, for messages: "decode, fields, ...".
std::string commandNames(unsigned takingOptions = 0);
std::string optionNames(unsigned options);
// A command's name and arguments: "decode TYPE VALUE|FILE|-...".
std::string synopsis(const Command& command);
// `text` as lines of at most `width` columns, each led by `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width);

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

Help help();

// The command's one-line summary.
extern const std::string kSummary;

// The text of --help.
std::string usage();

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_HELP_H
