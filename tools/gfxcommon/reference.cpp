/*
 * Builds one Markdown string from the texts help() returns: lists of entries pass through
 * markdownTable, loose texts straight through markdown, so each cell or paragraph ends up on a
 * single line.
 */
#include "command.h"

#include <string>
#include <string_view>
#include <vector>

#include "help.h"

namespace gfxcommon {

namespace {

// `text` as one Markdown line: its line breaks joined, and a '|' escaped when it stands in a table.
std::string markdown(std::string_view text, bool inTable) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += ' ';
        } else if (c == '|' && inTable) {
            // A bare '|' would split the cell even inside the backticks markdownTable puts round a
            // head: "a|b" becomes "a\|b".
            out += "\\|";
        } else {
            out += c;
        }
    }
    return out;
}

// `what` goes into the heading row unescaped; with no entries, only that row and the delimiter row
// come out.
std::string markdownTable(std::string_view what, const std::vector<Help::Entry>& entries) {
    std::string out = "| " + std::string(what) + " | what it does |\n|---|---|\n";
    for (const Help::Entry& entry : entries) {
        out += "| `" + markdown(entry.head, true) + "` | " + markdown(entry.text, true) + " |\n";
    }
    return out;
}

}  // namespace

std::string markdownReference() {
    const Help text = help();
    std::string out = "### Commands\n\n" + markdownTable("command", text.commands) + "\n### Values\n\n";
    for (const std::string& paragraph : text.paragraphs) out += markdown(paragraph, false) + "\n\n";
    // A table already ends its last row with a line break, so one more makes the blank line before
    // the next heading; a paragraph needs two.
    out += "### Annotate keys\n\n`" + markdown(text.keysHead, false) + "`\n\n" + markdown(text.keysOff, false) +
           "\n\n" + markdown(text.keys, false) + "\n\n### Options\n\n" + markdownTable("option", text.options) +
           "\n### Environment\n\n" + markdownTable("variable", text.environment) + "\n### Files\n\n" +
           markdownTable("file", text.files) + "\n### Examples\n\n" + markdownTable("example", text.examples) +
           "\n### Exit status\n\n" + markdown(text.exitStatus, false) + "\n";
    return out;
}

}  // namespace gfxcommon
