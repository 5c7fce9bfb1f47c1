/*
 * Builds the manual page as one string of roff source: manualPage lays out the texts of help()
 * section by section, each escaped by roff so that only the macros written here act as requests.
 */
#include "command.h"

#include <string>
#include <string_view>

#include "help.h"

namespace gfxcommon {

namespace {

// `text` as roff running text: one line, backslashes and dashes escaped, no line that starts with a
// control character.
std::string roff(std::string_view text) {
    // The zero-width \& makes a text such as ".config" print its dot instead of being read as a
    // request.
    std::string out = "\\&";
    for (const char c : text) {
        if (c == '\n') {
            // A line break kept here would start a line without the \& guard.
            out += ' ';
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare '-' may print as a typographic hyphen, which breaks copying an option such as
            // --hex.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string manualPage() {
    const Help text = help();
    // No hyphenation: the names of types, keys and members are typed as they are printed.
    std::string out = ".TH GFXCOMMON 1 \"\" \"gfxcommon " KGC_VERSION
                      "\" \"User Commands\"\n.nh\n"
                      ".SH NAME\ngfxcommon \\- " +
                      roff(kSummary) + "\n.SH SYNOPSIS\n.B gfxcommon\n[OPTION...] COMMAND ...\n.SH COMMANDS\n";
    // .TP takes the next line as the tag and what follows as its indented body, so the head must
    // stay on one line.
    for (const Help::Entry& command : text.commands) {
        out += ".TP\n.B " + roff(command.head) + "\n" + roff(command.text) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (const std::string& paragraph : text.paragraphs) out += ".PP\n" + roff(paragraph) + "\n";
    // Without .PP between them, the three key texts would be filled into one paragraph.
    out += ".SH ANNOTATE KEYS\n" + roff(text.keysHead) + "\n.PP\n" + roff(text.keysOff) + "\n.PP\n" + roff(text.keys) +
           "\n.SH OPTIONS\n";
    for (const Help::Entry& option : text.options) {
        out += ".TP\n.B " + roff(option.head) + "\n" + roff(option.text) + "\n";
    }
    out += ".SH FILES\n";
    for (const Help::Entry& file : text.files) out += ".TP\n.I " + roff(file.head) + "\n" + roff(file.text) + "\n";
    out += ".SH EXAMPLES\n";
    for (const Help::Entry& example : text.examples) {
        out += ".TP\n.B " + roff(example.head) + "\n" + roff(example.text) + "\n";
    }
    out += ".SH ENVIRONMENT\n";
    for (const Help::Entry& variable : text.environment) {
        out += ".TP\n.B " + roff(variable.head) + "\n" + roff(variable.text) + "\n";
    }
    out += ".SH EXIT STATUS\n" + roff(text.exitStatus) + "\n";
    return out;
}

}  // namespace gfxcommon
