// The annotate configuration file: where it is, and its lines applied to a KeySet.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include "commands.h"
#include "io.h"
#include "keyset.h"
#include "values.h"

namespace gfxcommon {

// `named` is set on every call, also when no path is returned. A variable set to an empty string
// counts as unset: with GFXCOMMON_CONFIG empty and XDG_CONFIG_HOME=/x, the path is
// /x/gfxcommon/config and `named` is false.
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

std::string setFormat(KeySet& keys, std::string_view name, std::string_view option) {
    const auto format = KeySet::logFormatNamed(name);
    if (format) {
        keys.setFormat(*format);
        return {};
    }
    // Repeats the option as it was written: "--format=" is followed directly by the name,
    // "--format" by a blank first. `option` must not be empty, as its last character is read.
    return shown(std::string(option) + (option.back() == '=' ? "" : " ") + std::string(name)) + ": FORMAT is " +
           KeySet::logFormatChoices();
}

// Lines take effect as they are read, and a refusal stops at its line without undoing earlier
// ones, so `keys` should not be used after a message is returned.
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
    // Owns the descriptor from here on, so each return below closes it.
    const OpenedInput input(fd, shown(*path));
    struct stat status {};
    // Opening a directory for reading succeeds on Linux and only the read fails, so it is caught
    // here with the same wording as a failed open.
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
            // Lets a file with CRLF line ends work. It goes before the blanks are stripped, so
            // "--hex", a blank and a CR still become "--hex".
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            text = gfx::stripBlanks(text);
            // A # starts a comment only as the first character that is not blank; further along it
            // belongs to the argument.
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
        // Relies on the error's text beginning with the name given to the reader: the words are
        // inserted right after that name.
        return std::string(error.what()).insert(file.size(), " cannot be read");
    }
    return {};
}

}  // namespace gfxcommon
