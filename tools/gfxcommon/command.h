// The gfxcommon command: its table of commands and options, and the decoded forms it writes. The
// sources it is built from are types.h (the package's types by index), values.h (what a user typed),
// fields.h (the field view), annotate.h (values in a log line), json.h and io.h.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gfxcommon {

// How a decoded value is written: as text or as one JSON object.
enum class Format { Text, Json };

// What is written of a value: its single-value and flag-set texts, or its field view.
enum class View { Texts, Fields };

class JsonWriter;
class KeySet;

// Appends the decoded form of a value of the type at `type`: as text (the input echoed first, then
// one line per text or field) or as one JSON object (no separator, no line end).
void appendDecoded(std::string& out, Format format, View view, std::size_t type, std::string_view input,
                   unsigned long long bits);
// Writes the decoded form as one JSON object, as the next value of `json`.
void writeDecoded(JsonWriter& json, View view, std::size_t type, std::string_view input, unsigned long long bits);

// The manual page (roff, man section 1) and the bash completion script, written from the same
// tables as --help.
std::string manualPage();
std::string bashCompletion();
// The command's reference in Markdown (commands, values, annotate keys, options, exit status), from
// the same tables, for docs/command.md.
std::string markdownReference();

// The annotate configuration file: $GFXCOMMON_CONFIG (named: it must exist), else
// $XDG_CONFIG_HOME/gfxcommon/config, else ~/.config/gfxcommon/config; nothing without a home.
std::optional<std::string> annotateConfigPath(bool& named);
// Applies the configuration file's --field=KEY=TYPE lines (# comments and blank lines aside) to
// `keys`; returns "" or the message that refuses the file, by its name and line number.
std::string applyAnnotateConfig(KeySet& keys);

// Runs the command on the process's standard streams; returns its exit status: 0, 1 for a failed
// read or write (which stops it at once), 2 for bad usage or input (each bad value is reported and
// the others still decoded).
int run(int argc, char** argv);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H
