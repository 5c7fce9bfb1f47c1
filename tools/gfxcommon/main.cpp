// gfxcommon: the library's texts from the command line, for people reading dumps and live logs.
// `gfxcommon --help` lists the commands (command.cpp has the table they come from).

#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
    // Standard input is read as it comes (a live log piped in); output is flushed by the commands
    // when it goes to a terminal or a pipe, and buffered when it goes to a file.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const int status = gfxcommon::run(argc, argv, std::cin, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "gfxcommon: could not write to standard output\n";
        return status != 0 ? status : 1;
    }
    return status;
}
