// Block input and output on file descriptors: lines read from a file or standard input, output
// gathered and written in large blocks, and every failure reported with its cause.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "padding.h"

namespace gfxcommon {

// A read or write that failed; what() names the stream and the cause.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A message that could not be written to standard error: the run stops, with nothing more to say.
class ErrorStreamFailed : public std::exception {};

// "NAME: strerror(error)".
std::string describeError(std::string_view name, int error);

// Makes each of the standard descriptors that is closed refer to /dev/null opened the wrong way
// round, so that no file the command opens takes its number and every use of it fails with EBADF,
// as it would have had it stayed closed. Called once, first.
void guardClosedStandardStreams();

// Output to a file descriptor, written in blocks; flush() writes what is gathered. A failed write
// throws IoError at once. Records are put together in buffer(); write() and put() copy bytes as
// they are (annotate's spans and annotations) into a block of their own without a call into the
// string. Both go out in the order they were made.
class Output {
    // Two moves take any text with kReadablePast readable bytes after it, and four any annotation
    // (padding.h), which so stays on the fast path.
    static constexpr std::size_t kMove = kReadablePast / 2;
    static_assert(2 * kMove == kReadablePast, "a short run goes out in two moves");

public:
    explicit Output(int fd, std::string name);
    // The text gathered after the block's bytes; while it may hold any, write() takes its slower way.
    std::string& buffer() {
        fastEnd_ = block_.get();
        return buffer_;
    }
    // Writes what is gathered when it has grown past a block.
    void wrote() {
        if (used() + buffer_.size() >= kBlock) flush();
    }
    void flush();
    // Writes `size` bytes at `data`, after what is gathered: a long span goes out as it is, without
    // a copy.
    void write(const char* data, std::size_t size) {
        if (size <= kBlock - used() && buffer_.empty()) {
            std::memcpy(at_, data, size);
            at_ += size;
            return;
        }
        writeSlowly(data, size);
    }
    // write(), for bytes that have at least `readable` bytes readable from `data`: a short run is
    // copied in fixed moves of kMove bytes, without a call. Where a register holds less than a move
    // (`widest` bytes), a run of one move is told apart first: that costs a test of its size, and
    // saves the second move's loads and stores.
    template <std::size_t widest = kMove>
    [[gnu::always_inline]] void write(const char* data, std::size_t size, std::size_t readable) {
        if (at_ < fastEnd_) {
            char* const to = at_;
            if constexpr (widest < kMove) {
                if (size <= kMove && readable >= 2 * kMove) {
                    move<1>(to, data);
                    at_ = to + size;
                    return;
                }
            }
            if (size <= 2 * kMove && readable >= 2 * kMove) {
                move<2>(to, data);
                at_ = to + size;
                return;
            }
            if (size <= kLongestMove && readable >= kLongestMove) {
                move<kLongestMove / kMove>(to, data);
                at_ = to + size;
                return;
            }
        }
        write(data, size);
    }
    // write(), for a text with kAnnotationReadablePast readable bytes after it, as every annotation
    // has (padding.h): up to kLabelMoves moves' worth goes in that many fixed moves, whatever its
    // count, which most labels take (bench/README.md); a longer one takes write()'s ways.
    template <std::size_t widest = kMove>
    [[gnu::always_inline]] void writePadded(const char* data, std::size_t size) {
        if constexpr (widest < kMove) {
            if (at_ < fastEnd_ && size <= kMove) {
                move<1>(at_, data);
                at_ += size;
                return;
            }
        }
        if (at_ < fastEnd_ && size <= kLabelMoves * kMove) {
            move<kLabelMoves>(at_, data);
            at_ += size;
            return;
        }
        if constexpr (widest >= kMove) {
            // A long label (a usage's dozen pieces) past the four moves write() makes, and short
            // enough for twice that many: with more than kAnnotationReadablePast bytes, it has as
            // many readable after its start.
            if (at_ < fastEnd_ && size > kLongestMove && size <= kLongLabelMove) {
                move<kLongLabelMove / kMove>(at_, data);
                at_ += size;
                return;
            }
        }
        write<widest>(data, size, size + kAnnotationReadablePast);
    }
    void put(char c) { write(&c, 1); }
    // Whether a reader sees the output as it comes: a terminal, a pipe or a socket.
    bool live() const { return live_; }

private:
    void writeSlowly(const char* data, std::size_t size);
    void writeDirect(const char* data, std::size_t size);

    static constexpr std::size_t kBlock = 1 << 16;
    static constexpr std::size_t kLongestMove = 4 * kMove;
    static_assert(kLongestMove == kAnnotationReadablePast, "an annotation goes out in four moves");
    static constexpr std::size_t kLabelMoves = 3;
    // A long label's moves, where registers are as wide as a move (see writePadded).
    static constexpr std::size_t kLongLabelMove = 2 * kLongestMove;
    static_assert(kLongLabelMove <= kLongestMove + kAnnotationReadablePast,
                  "a label longer than four moves has eight moves' bytes readable");
    // `moves` fixed moves from `from` to `to`: no call and no loop, whatever the text's size.
    template <std::size_t moves>
    [[gnu::always_inline]] static void move(char* to, const char* from) {
        moveEach(to, from, std::make_index_sequence<moves>{});
    }
    template <std::size_t... each>
    [[gnu::always_inline]] static void moveEach(char* to, const char* from, std::index_sequence<each...>) {
        (std::memcpy(to + each * kMove, from + each * kMove, kMove), ...);
    }
    // Fewer bytes than this in the block, and any fixed move still fits.
    static constexpr std::size_t kFastLimit = kBlock - kLongLabelMove;
    std::size_t used() const { return static_cast<std::size_t>(at_ - block_.get()); }
    int fd_;
    std::string name_;
    std::unique_ptr<char[]> block_;
    // The block's next free byte, and where fixed moves stop: kFastLimit bytes in, or the block's
    // start while buffer_ may hold text, which goes out after the block (no fixed move then, not
    // even into an empty block). Pointers rather than counts, so that a move is made with no
    // address to work out.
    char* at_ = block_.get();
    char* fastEnd_ = block_.get() + kFastLimit;
    std::string buffer_;  // after the block's bytes
    bool live_;
};

// Bytes read from an input: the block starts on a page boundary, as a plain program's static
// buffer does (a read into memory that starts just past one costs more), and grows without
// zero-filling the new room and without holding the old block and a full copy of it at once (on
// Linux the pages are moved, not copied).
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t size);
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Doubles the size, keeping the bytes; throws std::bad_alloc, and keeps the block as it was,
    // when memory cannot hold it.
    void grow();

private:
    char* data_;
    std::size_t size_;
};

// Lines of one input, read in blocks. `beforeRead` runs before each read, told whether the read
// would wait for input that has not come yet, so that an output has every result of the lines so
// far before the next line is waited for. `cut`, when given, says where a line longer than the
// piece limit may be cut into pieces: just after the last cut place in its text at or after `from`
// (0: none there); each byte is searched once. Without it a line is held whole, up to `holdLimit`
// bytes. A line that memory (or the limit) cannot hold, and that cannot be cut, comes as pieces
// marked `unheld`, in the order of its bytes, so that nothing is lost and the next lines are read.
class LineReader {
public:
    using CutFinder = std::size_t (*)(std::string_view text, std::size_t from);
    // Lines longer than this are cut into pieces where `cut` allows.
    static constexpr std::size_t kPieceLimit = 1 << 22;
    LineReader(int fd, std::string name, std::function<void(bool wouldWait)> beforeRead, CutFinder cut = nullptr,
               std::size_t holdLimit = ~std::size_t{0});

    struct Line {
        std::string_view text;  // without its '\n'
        bool ended;             // followed by '\n'
        bool complete;          // false: a piece of a longer line, its last piece excepted
        bool unheld;            // a piece of a line too long to hold, not cut where `cut` says
        bool firstUnheld;       // the first such piece of its line
    };
    // The next line or piece; false at the end of the input. Throws IoError.
    bool next(Line& line);
    // Every whole line the buffer holds, '\n' included, at least one (or the last piece of the
    // input, or a piece of a line too long to hold, as next() gives them); false at the end.
    bool nextLines(Line& lines);
    // The number of the line that the text last returned starts in.
    std::size_t lineNumber() const { return lineNumber_; }
    // "NAME, line N: a line of more than B bytes is too long to hold in memory", for the line of
    // the unheld piece last returned.
    std::string tooLongToHold() const;

private:
    bool fill();
    void take(std::size_t length, std::size_t skipped, Line& line, bool ended, bool complete);

    bool wouldWait() const;

    static constexpr std::size_t kBlock = 1 << 18;
    int fd_;
    std::string name_;
    std::function<void(bool)> beforeRead_;
    CutFinder cut_;
    std::size_t holdLimit_;
    ReadBuffer buffer_;
    std::size_t start_ = 0;    // first byte not yet returned
    std::size_t scanned_ = 0;  // bytes from start_ known to hold no '\n'
    std::size_t cutless_ = 0;  // bytes from start_ known to hold no cut place
    std::size_t end_ = 0;      // end of the bytes read
    bool eof_ = false;
    bool midLine_ = false;        // the last text returned did not end its line
    bool unheld_ = false;         // passing on a line too long to hold
    bool unheldStarted_ = false;  // a piece of it has been returned
    std::size_t lineNumber_ = 0;
    std::size_t newlines_ = 0;  // line ends returned so far
    // A regular file's size when it was opened, and how far into it has been read: a file that
    // shrinks while it is read has lost what a line was cut from.
    bool regular_ = false;
    long long sizeAtOpen_ = 0;
    long long offset_ = 0;
};

// Writes a message to standard error at once; throws ErrorStreamFailed if it cannot.
void writeError(std::string_view message);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H
