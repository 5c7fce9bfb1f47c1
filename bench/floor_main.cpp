// The floor of a log filter: what any program that copies a log unchanged, and looks at every byte
// for a key's separator, must cost. It reads standard input in blocks of 256 KiB, finds each '=' and
// ':' sixteen bytes at a time, and writes each block back unchanged. bench/command.py measures
// `gfxcommon annotate` on a log without known keys against it.
//
//   kgc_bench_floor < FILE > /dev/null      prints the number of separators to standard error

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::size_t separators(const char* data, std::size_t size) {
    std::size_t found = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i colon = _mm_set1_epi8(':');
    for (; at + 16 <= size; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, equals), _mm_cmpeq_epi8(chunk, colon))));
        while (hits != 0) {
            ++found;
            hits &= hits - 1;
        }
    }
#endif
    for (; at < size; ++at) found += data[at] == '=' || data[at] == ':' ? 1 : 0;
    return found;
}

bool writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

namespace {
// Page-aligned, as annotate's own read buffer is: a read into memory that starts just past a page
// boundary costs measurably more.
alignas(4096) char block[std::size_t{1} << 18];
}  // namespace

int main() {
    std::size_t found = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::perror("kgc_bench_floor: standard input");
            return 1;
        }
        if (got == 0) break;
        const auto size = static_cast<std::size_t>(got);
        found += separators(block, size);
        if (!writeAll(block, size)) {
            std::perror("kgc_bench_floor: standard output");
            return 1;
        }
    }
    std::fprintf(stderr, "%zu separators\n", found);
    return 0;
}
