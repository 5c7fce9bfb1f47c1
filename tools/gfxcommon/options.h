// The command's options, each declared once: the parser (command.cpp), the refusals, --help, the
// manual page, the reference and the completion read this table, and the commands' table
// (commands.h) says which command takes which.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_OPTIONS_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_OPTIONS_H

#include <string_view>

namespace gfxcommon {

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
inline constexpr OptionSpec kOptions[] = {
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

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_OPTIONS_H
