// gfxcommon: the library's texts from the command line, for people reading dumps and live logs.
// `gfxcommon --help` lists the commands (commands.h has the table they come from).

#include "command.h"

int main(int argc, char** argv) {
    return gfxcommon::run(argc, argv);
}
