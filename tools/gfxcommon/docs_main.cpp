// Writes gfxcommon's manual page, bash completion and the reference part of docs/command.md from
// the command's own tables, or checks the committed copies (which a cross build installs without
// running anything):
//
//   gfxcommon_docs man|bash-completion|markdown   the text, on standard output
//   gfxcommon_docs splice DOC                     the reference written into DOC between its markers
//   gfxcommon_docs --check MAN_PAGE COMPLETION DOC   exit 1, saying which, when a copy differs

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace {

// The lines around the generated reference in docs/command.md.
constexpr std::string_view kBegin =
    "<!-- The reference below is written by gfxcommon_docs from the command's tables (the update-docs target). -->\n";
constexpr std::string_view kEnd = "<!-- The end of the written reference. -->\n";

// Writes `text` to standard output; false when it could not be written.
bool written(const std::string& text) {
    return std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
}

std::optional<std::string> contentsOf(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) return std::nullopt;
    return contents;
}

// The document with its reference replaced by the one the tables give, or nothing when the document
// lacks the markers.
std::optional<std::string> spliced(const std::string& document) {
    const std::size_t begin = document.find(kBegin);
    const std::size_t end = document.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return std::nullopt;
    return document.substr(0, begin + kBegin.size()) + "\n" + gfxcommon::markdownReference() + "\n" +
           document.substr(end);
}

bool differs(const char* path) {
    static_cast<void>(
        std::fprintf(stderr, "%s differs from what the command's tables give: build the update-docs target\n", path));
    return false;
}

bool sameAsFile(const std::string& text, const char* path) {
    const auto committed = contentsOf(path);
    return committed && *committed == text ? true : differs(path);
}

bool docIsTheTables(const char* path) {
    const auto committed = contentsOf(path);
    const auto expected = committed ? spliced(*committed) : std::nullopt;
    return expected && *expected == *committed ? true : differs(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view verb = argc >= 2 ? std::string_view(argv[1]) : std::string_view();
    if (argc == 2 && verb == "man") return written(gfxcommon::manualPage()) ? 0 : 1;
    if (argc == 2 && verb == "bash-completion") return written(gfxcommon::bashCompletion()) ? 0 : 1;
    if (argc == 2 && verb == "markdown") return written(gfxcommon::markdownReference()) ? 0 : 1;
    if (argc == 3 && verb == "splice") {
        const auto document = contentsOf(argv[2]);
        const auto updated = document ? spliced(*document) : std::nullopt;
        if (!updated) {
            static_cast<void>(std::fprintf(stderr, "%s cannot be read, or lacks the reference's markers\n", argv[2]));
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << *updated;
        out.close();
        return out ? 0 : 1;
    }
    if (argc == 5 && verb == "--check") {
        const bool man = sameAsFile(gfxcommon::manualPage(), argv[2]);
        const bool completion = sameAsFile(gfxcommon::bashCompletion(), argv[3]);
        const bool doc = docIsTheTables(argv[4]);
        return man && completion && doc ? 0 : 1;
    }
    static_cast<void>(std::fprintf(stderr,
                                   "usage: %s man|bash-completion|markdown, %s splice DOC, or %s --check MAN_PAGE "
                                   "COMPLETION DOC\n",
                                   argv[0], argv[0], argv[0]));
    return 2;
}
