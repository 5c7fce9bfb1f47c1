// The table of byte lanes that simd/sse2.h loads its constants from, in a file of its own so that
// the scan, compiled elsewhere, cannot see into it.

#include "blocks.h"

#if GFXCOMMON_HAS_X86_TARGETS

#include "sse2.h"

namespace gfxcommon::simd::sse2 {

namespace {

constexpr Splats madeSplats() {
    Splats splats{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (auto& lane : splats.of[byte].lanes) lane = static_cast<unsigned char>(byte);
    }
    return splats;
}

}  // namespace

extern const Splats kSplats = madeSplats();

}  // namespace gfxcommon::simd::sse2

#endif
