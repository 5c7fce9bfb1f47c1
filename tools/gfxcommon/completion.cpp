/*
 * Builds the bash completion script as one string from the same command, option and type tables
 * the program uses, so an entry added there is completed without a change here. The script first
 * scans the words before the cursor for the command and counts the arguments after it, then a case
 * picks that command's options, and a chain of tests decides what to offer.
 */
#include "command.h"

#include <string>
#include <string_view>

#include "help.h"
#include "types.h"

namespace gfxcommon {

namespace {

// The lower-case, hyphenated spelling of a type name, as a person types it: "buffer-usage".
std::string typedName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A hyphen goes before each capital except a leading one, so "BufferUsage" becomes
        // "buffer-usage".
        if (c >= 'A' && c <= 'Z') {
            if (i != 0) out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string bashCompletion() {
    std::string types;
    for (std::size_t i = 0; i < kTypeCount; ++i) types += (i == 0 ? "" : " ") + typedName(typeAt(i).name);
    std::string allOptions;
    // Each name leaves a blank behind it, which separates the last one from the --help that
    // follows in the script.
    for (const OptionSpec& option : kOptions) allOptions += std::string(option.name) + " ";
    std::string out =
        "# bash completion for gfxcommon: its commands, each command's options, and the types.\n"
        "_gfxcommon() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" command=\"\" typed=0 i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case \"${COMP_WORDS[i]}\" in\n"
        "            --field) ((i++)) ;;\n"
        "            -*) ;;\n"
        "            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((typed++)); fi ;;\n"
        "        esac\n"
        "    done\n"
        "    local types=\"" +
        types + "\" options=\"" + allOptions +
        "--help --version\"\n"
        "    case \"$command\" in\n";
    std::string commands;
    for (const Command& command : kCommands) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
        // A command's branch replaces the full option list, so --help and --version are offered
        // only until a command has been typed.
        out += "        " + std::string(command.name) + ") options=\"";
        bool first = true;
        for (const OptionSpec& option : kOptions) {
            // The command's options are a bit mask; only names whose bit is set are offered after
            // it.
            if ((command.options & option.option) == 0) continue;
            out += (first ? "" : " ") + std::string(option.name);
            first = false;
        }
        out += "\" ;;\n";
    }
    // The order of the tests matters: a word starting with a hyphen gets options first, and the
    // word after --field gets nothing, since a KEY=TYPE cannot be listed. A first argument is then
    // completed as a type, except for annotate and types, and later ones as files where the
    // command reads files.
    out +=
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "    elif [[ ${COMP_WORDS[COMP_CWORD - 1]} == --field ]]; then\n"
        "        COMPREPLY=()\n"
        "    elif [[ -z $command ]]; then\n"
        "        COMPREPLY=($(compgen -W \"" +
        commands +
        "\" -- \"$cur\"))\n"
        "    elif [[ $typed -eq 0 && $command != annotate && $command != types ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$types\" -- \"$cur\"))\n"
        "    elif [[ $command == decode || $command == fields || $command == annotate ]]; then\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=()\n"
        "    fi\n"
        "}\n"
        "complete -o filenames -F _gfxcommon gfxcommon\n";
    return out;
}

}  // namespace gfxcommon
