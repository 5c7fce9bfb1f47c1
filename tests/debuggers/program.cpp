// A program whose locals, struct members, vector elements and arguments are the package's types,
// for the debugger tests (debuggers_test.py): they stop in `stop` and print them from `inspect`.
#include <korvane/hardware/graphics/common/1.0/gdb.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <vector>

using namespace korvane::hardware::graphics::common::V1_0;

struct Layer {
    Dataspace dataspace;
    BufferUsage usage;
    Transform transform;
    Hdr hdr;
    PixelFormat format;
};
using Space = Dataspace;

volatile int observed;
// Every type of the package in the program's debug information, for the sweep that casts to each.
volatile ColorMode mode = ColorMode::SRGB;
volatile ColorTransform colorTransform = ColorTransform::GRAYSCALE;

// Kept as written: an optimizer that may change a signature would pass the layer's used part alone.
#if defined(__clang__)
#define KGC_AS_WRITTEN [[clang::optnone]] [[gnu::noinline]]
#else
#define KGC_AS_WRITTEN [[gnu::noipa]]
#endif

// Where the debuggers stop: its caller's arguments are all set up, and live after it returns.
KGC_AS_WRITTEN void stop() {
    observed = observed + 1;
}

KGC_AS_WRITTEN void inspect(const Layer& layer, Space space, const std::vector<Dataspace>& spaces) {
    stop();
    observed = static_cast<int>(layer.dataspace) + static_cast<int>(space) + static_cast<int>(spaces.size());
}

int main(int argc, char**) {
    // From argc, so that the optimizer cannot fold them away.
    const int one = argc;
    Layer layer{static_cast<Dataspace>(0x88a0000 * one),
                static_cast<BufferUsage>(0x933ULL * static_cast<unsigned>(one)), static_cast<Transform>(one - 1),
                static_cast<Hdr>(4 * one), static_cast<PixelFormat>(one)};
    const Space named = Dataspace::V0_SRGB;
    const Dataspace unnamed = static_cast<Dataspace>(0x410000 * one);
    std::vector<Dataspace> spaces{named, unnamed, static_cast<Dataspace>(one - 1)};
    inspect(layer, unnamed, spaces);
    // A call into the shared object, so that the program loads it (and gdb its auto-load script).
    return observed == 0 || toString(Hdr::HLG).empty();
}
