// Writes gfxcommon's manual page and bash completion from the command's own tables, or checks the
// committed copies (which a cross build installs without running anything):
//
//   gfxcommon_docs man|bash-completion            the text, on standard output
//   gfxcommon_docs --check MAN_PAGE COMPLETION    exit 1, saying which, when a copy differs

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "command.h"

namespace {

// Writes `text` to standard output; false when it could not be written.
bool written(const std::string& text) {
    return std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
}

bool sameAsFile(const std::string& text, const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad() || committed != text) {
        static_cast<void>(std::fprintf(
            stderr, "%s differs from what the command's tables give: build the update-docs target\n", path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "man") {
        return written(gfxcommon::manualPage()) ? 0 : 1;
    }
    if (argc == 2 && std::string_view(argv[1]) == "bash-completion") {
        return written(gfxcommon::bashCompletion()) ? 0 : 1;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--check") {
        const bool man = sameAsFile(gfxcommon::manualPage(), argv[2]);
        const bool completion = sameAsFile(gfxcommon::bashCompletion(), argv[3]);
        return man && completion ? 0 : 1;
    }
    static_cast<void>(
        std::fprintf(stderr, "usage: %s man|bash-completion, or %s --check MAN_PAGE COMPLETION\n", argv[0], argv[0]));
    return 2;
}
