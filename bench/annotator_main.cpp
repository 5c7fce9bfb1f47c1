// What making an annotator costs, for bench/annotator.py: both modes make the default keys and one
// annotator, and annotate one short line with it (so that everything made once per process is made
// in both); then
//   kgc_bench_annotator fresh   makes another annotator and annotates the line again with it
//   kgc_bench_annotator kept    annotates the line again with the annotator it has
// so that the instructions of `fresh` less those of `kept` are what a new annotator costs.

#include <cstdio>
#include <string>
#include <string_view>

#include "annotate.h"

int main(int argc, char** argv) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode != "fresh" && mode != "kept") {
        std::fprintf(stderr, "usage: %s fresh | kept\n", argv[0]);
        return 2;
    }
    constexpr std::string_view kLine = "12:00:00.016 layer=1 format=1\n";
    const gfxcommon::KeySet& keys = gfxcommon::KeySet::defaultKeys();
    std::string out;
    gfxcommon::Annotator first(keys);
    first.annotate(out, kLine);
    if (mode == "fresh") {
        gfxcommon::Annotator another(keys);
        another.annotate(out, kLine);
    } else {
        first.annotate(out, kLine);
    }
    // The texts are used, so that nothing is left out.
    return out.size() == 2 * (kLine.size() + std::string_view(" [gfx: RGBA_8888]").size()) ? 0 : 1;
}
