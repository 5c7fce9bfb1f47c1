// Block input and output on file descriptors: lines read from a file or standard input, output
// gathered and written in large blocks, and every failure reported with its cause.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gfxcommon {

// A read or write that failed, or a line that memory cannot hold; what() names the stream and
// the cause.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "NAME: strerror(error)".
std::string describeError(std::string_view name, int error);

// Output to a file descriptor, written in blocks; flush() writes what is gathered. A failed write
// throws IoError at once.
class Output {
public:
    explicit Output(int fd, std::string name);
    std::string& buffer() { return buffer_; }
    // Writes the buffer when it has grown past a block.
    void wrote() {
        if (buffer_.size() >= kBlock) flush();
    }
    void flush();
    // Writes `size` bytes at `data`, after what is gathered: a long span goes out as it is, without
    // a copy into the buffer.
    void write(const char* data, std::size_t size) {
        if (size < kBlock) {
            buffer_.append(data, size);
            wrote();
            return;
        }
        flush();
        writeDirect(data, size);
    }
    // Whether a reader sees the output as it comes: a terminal, a pipe or a socket.
    bool live() const { return live_; }

private:
    void writeDirect(const char* data, std::size_t size);

    static constexpr std::size_t kBlock = 1 << 16;
    int fd_;
    std::string name_;
    std::string buffer_;
    bool live_;
};

// Lines of one input, read in blocks. `beforeRead` runs before each read that may block, so that a
// live output has every result of the lines so far before the next line is waited for.
class LineReader {
public:
    LineReader(int fd, std::string name, std::function<void()> beforeRead);

    struct Line {
        std::string_view text;  // without its '\n'
        bool ended;             // followed by '\n'
        bool complete;          // false: a piece of a longer line, cut at Annotator::safeCut
    };
    // The next line; false at the end of the input. With `pieces`, a line longer than the block
    // limit comes in pieces where one can be cut; otherwise it is held whole. Throws IoError.
    bool next(Line& line, bool pieces = false);
    // Every whole line the buffer holds, '\n' included, at least one (or the last piece of the
    // input, or a piece of a line too long to hold, as next() gives them); false at the end.
    bool nextLines(Line& lines);
    // The number of the line last returned by next() (a piece counts as its line), while only
    // next() has been called.
    std::size_t lineNumber() const { return lineNumber_; }
    const std::string& name() const { return name_; }

private:
    bool fill();

    static constexpr std::size_t kBlock = 1 << 18;
    static constexpr std::size_t kPieceLimit = 1 << 22;
    int fd_;
    std::string name_;
    std::function<void()> beforeRead_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;    // first byte not yet returned
    std::size_t scanned_ = 0;  // bytes from start_ known to hold no '\n'
    std::size_t end_ = 0;      // end of the bytes read
    bool eof_ = false;
    bool midLine_ = false;  // the last returned piece did not end its line
    std::size_t lineNumber_ = 0;
    bool countsLines_ = true;          // false once nextLines() has given a block
    unsigned long long consumed_ = 0;  // bytes returned so far
};

// Writes a message to standard error at once.
void writeError(std::string_view message);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_IO_H
