// The one padding rule of the command's copies: a short text it copies (a span of the input, a
// name, an annotation) goes in fixed moves rather than a call, which read past the text's end, so
// a text it copies so must have the bytes after it readable: names are held with kReadablePast
// bytes of room after them (fields.cpp), annotations are kept in PaddedText with as many, a span of
// the input has the rest of the text after it, and the output (io.h) moves kReadablePast / 2 bytes
// at a time, so that any annotation goes out in two moves, on its fast path. (The library's own
// kScratchSize is another rule: the bytes its renderer may write past a text, not read.)

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H

#include <cstddef>

namespace gfxcommon {

inline constexpr std::size_t kReadablePast = 64;

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H
