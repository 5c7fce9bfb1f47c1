// The one padding rule of the command's copies: a short text it copies (a span of the input, a
// name, an annotation) goes in fixed moves rather than a call, which read past the text's end, so
// a text it copies so must have the bytes after it readable: names are held with kReadablePast
// bytes of room after them (fields.cpp), a span of the input has the rest of the text after it,
// and the output (io.h) moves kReadablePast / 2 bytes at a time. Annotations are kept in
// PaddedText with kAnnotationReadablePast, twice as many: the output moves most of them in a fixed
// number of moves, with no test of their size, which changes from one value's label to the next.
// (The library's own kScratchSize is another rule: the bytes its renderer may write past a text,
// not read.)

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H

#include <cstddef>

namespace gfxcommon {

inline constexpr std::size_t kReadablePast = 64;
inline constexpr std::size_t kAnnotationReadablePast = 2 * kReadablePast;

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_PADDING_H
