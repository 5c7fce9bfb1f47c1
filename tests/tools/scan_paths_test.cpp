// The scan paths a build holds, the one a run takes, and what each writes: every path the build
// and the processor have annotates as the portable one does, through the scan of forEachValue and
// through the command's own scan into its output, which is compiled for each target.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "annotate.h"
#include "io.h"
#include "keyset.h"
#include "simd.h"

namespace {

using gfxcommon::ScanPath;

// The paths the build must hold, as the build names them for its processor (KGC_BUILT_SCAN_PATHS:
// "sse2,portable" on x86-64, "neon,portable" on aarch64, "portable" elsewhere); AVX2 depends on
// the processor as well.
std::vector<std::string> builtPaths() {
    std::vector<std::string> paths;
    const std::string names = KGC_BUILT_SCAN_PATHS;
    for (std::size_t at = 0; at <= names.size();) {
        const std::size_t comma = std::min(names.find(',', at), names.size());
        paths.push_back(names.substr(at, comma - at));
        at = comma + 1;
    }
    return paths;
}

TEST(ScanPaths, TheBuildHoldsTheTargetsOfItsProcessor) {
    const std::vector<std::string> built = builtPaths();
    for (const ScanPath path : gfxcommon::kScanPaths) {
        const std::string name(gfxcommon::scanPathName(path));
        const bool expected = std::find(built.begin(), built.end(), name) != built.end();
        if (path == ScanPath::Avx2) {
            // Only where SSE2 is built, and then as the processor says.
            if (gfxcommon::canScanWith(path)) {
                EXPECT_TRUE(gfxcommon::canScanWith(ScanPath::Sse2));
            }
            continue;
        }
        EXPECT_EQ(gfxcommon::canScanWith(path), expected) << name;
    }
}

TEST(ScanPaths, ARunTakesTheForcedPathOrTheBestThereIs) {
    ScanPath best = ScanPath::Portable;
    for (const ScanPath path : gfxcommon::kScanPaths) {
        if (gfxcommon::canScanWith(path)) {
            best = path;
            break;
        }
    }
    ScanPath expected = best;
    if (const char* const forced = std::getenv("GFXCOMMON_SIMD")) {
        for (const ScanPath path : gfxcommon::kScanPaths) {
            if (gfxcommon::scanPathName(path) == forced && gfxcommon::canScanWith(path)) expected = path;
        }
    }
    EXPECT_EQ(gfxcommon::scanPathName(gfxcommon::scanPath()), gfxcommon::scanPathName(expected));
}

// Line ends are counted and a JSON string's run is ended a vector or a word at a time, with byte
// lanes that must be summed before they wrap: every path gives what a byte at a time gives, at every
// length and offset, in text of no line end and of nothing else.
TEST(ScanPaths, EveryPathCountsLineEndsAndEndsStringsAsBytesDo) {
    std::string text;
    for (std::size_t i = 0; i < 3000; ++i) text += "ab\"\ncd\x01\x80\\efgh"[i * 7 % 13];
    const std::string lineEnds(20000, '\n');
    const std::string none(20000, 'x');
    for (const ScanPath path : gfxcommon::kScanPaths) {
        if (!gfxcommon::canScanWith(path)) continue;
        const gfxcommon::JsonStringStop stringStop = gfxcommon::jsonStringStopOn(path);
        for (const std::string* sample : std::initializer_list<const std::string*>{&text, &lineEnds, &none}) {
            for (std::size_t from = 0; from < 40; ++from) {
                for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                                               std::size_t{17}, std::size_t{63}, std::size_t{64}, std::size_t{129},
                                               std::size_t{255}, std::size_t{2048}, sample->size() - from}) {
                    const char* const data = sample->data() + from;
                    const auto expected = static_cast<std::size_t>(std::count(data, data + size, '\n'));
                    EXPECT_EQ(gfxcommon::countNewlines(path, data, size), expected)
                        << gfxcommon::scanPathName(path) << " " << from << " " << size;
                    std::size_t stop = 0;
                    while (stop < size && data[stop] != '"' && data[stop] != '\\' &&
                           static_cast<unsigned char>(data[stop]) >= 0x20) {
                        ++stop;
                    }
                    EXPECT_EQ(stringStop(data, size), stop)
                        << gfxcommon::scanPathName(path) << " " << from << " " << size;
                }
            }
        }
    }
}

// What the command writes for `text` on `path`, read back from the file it wrote.
std::string intoTheCommandsOutput(const gfxcommon::KeySet& keys, ScanPath path, std::string_view text) {
    const int file = memfd_create("annotated", 0);
    EXPECT_GE(file, 0);
    {
        gfxcommon::Annotator annotator(keys, path);
        gfxcommon::Output out(file, "output");
        annotator.annotate(out, text);
        annotator.inputEnded();
        out.flush();
    }
    std::string written(text.size() * 8 + 4096, '\0');
    const ssize_t read = pread(file, written.data(), written.size(), 0);
    close(file);
    written.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return written;
}

TEST(ScanPaths, EveryPathAnnotatesAsThePortableOne) {
    std::string log;
    // Spans of every length around the vector widths, the two bytes after a token, phrases, paths,
    // bit sets joined by '|', a JSON line, a table, annotations already there, and a line longer
    // than a group of blocks.
    for (std::size_t pad = 0; pad < 40; ++pad) {
        log += std::string(pad, '.') + " format=1 usage=0x" + std::string(pad % 17, '0') + "b00, dataspace=0x8810000";
        log += pad % 2 == 0 ? ");" : "  (more)";
        log += " cpu usage=3 layer.format=2 transform=FLIP_H|4 hdr='2' colorMode: 9\n";
    }
    log += R"({"format": 1, "usage": "0x300", "nested": {"dataspace": 142671872}})"
           "\n";
    log += "name | format | usage\nlayer | 1 | 0x300\n\n";
    log += "format=1 [gfx: RGBA_8888] usage=0x300 [gfx: GPU_RENDER_TARGET|GPU_TEXTURE]\n";
    log += std::string(70000, 'x') + " format=2\n";
    const gfxcommon::KeySet& keys = gfxcommon::KeySet::defaultKeys();
    gfxcommon::Annotator portable(keys, ScanPath::Portable);
    std::string expected;
    portable.annotate(expected, log);
    ASSERT_NE(expected.find("format=1 [gfx: RGBA_8888]"), std::string::npos);
    for (const ScanPath path : gfxcommon::kScanPaths) {
        if (!gfxcommon::canScanWith(path)) continue;
        gfxcommon::Annotator annotator(keys, path);
        std::string annotated;
        annotator.annotate(annotated, log);
        EXPECT_EQ(annotated, expected) << gfxcommon::scanPathName(path);
        EXPECT_EQ(intoTheCommandsOutput(keys, path, log), expected) << gfxcommon::scanPathName(path);
    }
}

}  // namespace
