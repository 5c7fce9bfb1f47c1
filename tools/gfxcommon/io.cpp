/*
 * Reads lines from file descriptors and writes bytes to them, turning failures into exceptions.
 * For input, next() searches the buffer for a line and calls fill() when it needs more bytes, and
 * take() hands the line out and moves past it; nextLines() takes whole lines in bulk and falls
 * back on next(). Lines are views into the buffer, whose bytes fill() may move, so a view holds
 * only until the next call that reads. For output, bytes collect in a block, then in a string, and
 * flush() writes them in that order.
 */
#include "io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "simd.h"

// Growing a block by moving its pages, where the system can.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define GFXCOMMON_MREMAP 1
#else
#define GFXCOMMON_MREMAP 0
#endif

namespace gfxcommon {

namespace {

bool isLive(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    return isatty(fd) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

// Writes all of `data`, retrying after signals; returns 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

namespace {

// Mapped memory is what mremap() and munmap() work on. Failure is thrown as std::bad_alloc, which
// fill() catches when the buffer grows.
char* mapBlock(std::size_t size) {
    void* const block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return static_cast<char*>(block);
}

}  // namespace

ReadBuffer::ReadBuffer(std::size_t size) : data_(mapBlock(size)), size_(size) {}

ReadBuffer::~ReadBuffer() {
    ::munmap(data_, size_);
}

// A failed allocation throws before data_ or size_ changes, so fill() can go on with the old
// block. On success the address may change, which ends every pointer into the block.
void ReadBuffer::grow() {
#if GFXCOMMON_MREMAP
    void* const moved = ::mremap(data_, size_, 2 * size_, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
#else
    char* const bigger = mapBlock(2 * size_);
    std::memcpy(bigger, data_, size_);
    ::munmap(data_, size_);
    data_ = bigger;
#endif
    size_ *= 2;
}

std::string describeError(std::string_view name, int error) {
    std::string text(name);
    text += ": ";
    text += std::strerror(error);
    return text;
}

// Without this, the next file opened could get the number 0, 1 or 2, and messages for standard
// error could land in it. Each placeholder is opened in the wrong direction, so reading standard
// input or writing to the others still fails. It must run before other files are opened.
void guardClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Lowest free number first: this is `fd`, as the lower ones are open by now.
        const int guard = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (guard >= 0 && guard != fd) ::close(guard);
    }
}

Output::Output(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), block_(new char[kBlock]), live_(isLive(fd)) {
    buffer_.reserve(2 * kBlock);
}

// Writes the block before buffer_, whose bytes came later. Both are emptied before the exception
// is thrown, so a flush after a failure does not send the same bytes again.
void Output::flush() {
    fastEnd_ = block_.get() + kFastLimit;
    if (used() == 0 && buffer_.empty()) return;
    int error = writeAll(fd_, block_.get(), used());
    at_ = block_.get();
    if (error == 0) error = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (error != 0) throw IoError(describeError(name_, error));
}

// Keeps bytes in order: a small piece joins buffer_ while that holds anything. Otherwise what is
// held is flushed first, then a small piece starts the empty block and one of kBlock or more is
// written directly.
void Output::writeSlowly(const char* data, std::size_t size) {
    if (buffer_.empty()) fastEnd_ = block_.get() + kFastLimit;
    if (!buffer_.empty() && size < kBlock) {
        buffer_.append(data, size);
        wrote();
        return;
    }
    flush();
    if (size < kBlock) {
        std::memcpy(block_.get(), data, size);
        at_ = block_.get() + size;
        return;
    }
    writeDirect(data, size);
}

// Bypasses the block and buffer_, so what they hold must be flushed first or these bytes would
// overtake it.
void Output::writeDirect(const char* data, std::size_t size) {
    const int error = writeAll(fd_, data, size);
    if (error != 0) throw IoError(describeError(name_, error));
}

LineReader::LineReader(int fd, std::string name, std::function<void(bool)> beforeRead, CutFinder cut,
                       std::size_t holdLimit)
    : fd_(fd),
      name_(std::move(name)),
      beforeRead_(std::move(beforeRead)),
      cut_(cut),
      holdLimit_(holdLimit),
      buffer_(kBlock) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        regular_ = true;
        sizeAtOpen_ = static_cast<long long>(status.st_size);
        // The descriptor may already be partly read, so counting starts from its present position.
        offset_ = static_cast<long long>(lseek(fd, 0, SEEK_CUR));
    }
}

// Returns false only at the end of input. True does not promise new bytes: when the buffer cannot
// grow, nothing is read, and next() hands out what is held to make room.
bool LineReader::fill() {
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == buffer_.size()) {
        try {
            // Reaching the limit takes the same path as running out of memory. The test precedes
            // the doubling: with 64 KiB held and a limit of 100 KiB, the buffer still grows to 128
            // KiB.
            if (buffer_.size() >= holdLimit_) throw std::bad_alloc();
            buffer_.grow();
        } catch (const std::bad_alloc&) {
            // What is held goes on as it is; the rest of the line follows it block by block.
            unheld_ = true;
            return true;
        }
    }
    if (beforeRead_) beforeRead_(wouldWait());
    for (;;) {
        // There is room here, as a full buffer has grown or returned above; asking for 0 bytes
        // would return 0 and look like the end.
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw IoError(describeError(name_, errno));
        }
        if (got == 0) {
            struct stat status {};
            // The first size test catches a file opened at 1000 bytes and cut to 400. The second
            // catches one that grew, was read to 1500 and was then cut to 1200.
            if (regular_ && fstat(fd_, &status) == 0 && (status.st_size < sizeAtOpen_ || status.st_size < offset_)) {
                throw IoError(name_ + ": the file shrank from " + std::to_string(sizeAtOpen_) + " to " +
                              std::to_string(status.st_size) + " bytes while it was read; what was read of its " +
                              "last line is not used");
            }
            return false;
        }
        offset_ += got;
        end_ += static_cast<std::size_t>(got);
        return true;
    }
}

bool LineReader::wouldWait() const {
    // A regular file never makes a read wait; anything else may, when nothing has come yet.
    if (regular_) return false;
    pollfd input{fd_, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&input, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
}

void LineReader::take(std::size_t length, std::size_t skipped, Line& line, bool ended, bool complete) {
    line.text = std::string_view(buffer_.data() + start_, length);
    line.ended = ended;
    line.complete = complete;
    line.unheld = unheld_;
    line.firstUnheld = unheld_ && !unheldStarted_;
    // Set only at a line's first piece: after 4 newlines, every piece of the next line has number
    // 5.
    if (!midLine_) lineNumber_ = newlines_ + 1;
    midLine_ = !ended && !complete;
    if (ended) ++newlines_;
    if (unheld_) unheldStarted_ = true;
    if (ended || complete) unheld_ = unheldStarted_ = false;
    start_ += length + skipped;
    scanned_ = 0;
    cutless_ = 0;
}

bool LineReader::next(Line& line) {
    for (;;) {
        // Skips bytes already searched, so a long line that arrives in small reads is not scanned
        // again from its start.
        const char* from = buffer_.data() + start_ + scanned_;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - start_ - scanned_));
        if (newline != nullptr) {
            take(static_cast<std::size_t>(newline - (buffer_.data() + start_)), 1, line, true, true);
            return true;
        }
        scanned_ = end_ - start_;
        // Input that ends without '\n' still yields its last line, with ended false; the call
        // after that returns false.
        if (eof_) {
            if (start_ == end_) return false;
            take(end_ - start_, 0, line, false, true);
            return true;
        }
        if (unheld_ && scanned_ > 0) {
            take(scanned_, 0, line, false, false);
            return true;
        }
        if (cut_ != nullptr && scanned_ >= kPieceLimit) {
            // Only the bytes read since the last search: a line with no cut place costs time in
            // proportion to its length however small the reads are (a pipe gives 64 KiB at most).
            const std::size_t cut = cut_(std::string_view(buffer_.data() + start_, scanned_), cutless_);
            cutless_ = scanned_;
            if (cut > 0) {
                take(cut, 0, line, false, false);
                return true;
            }
        }
        if (!fill()) eof_ = true;
    }
}

bool LineReader::nextLines(Line& lines) {
    if (start_ == end_ && !eof_ && !fill()) eof_ = true;
    if (scanned_ == 0 && start_ < end_ && !unheld_) {
        const char* from = buffer_.data() + start_;
        const auto* last = static_cast<const char*>(memrchr(from, '\n', end_ - start_));
        if (last != nullptr) {
            const auto length = static_cast<std::size_t>(last - from) + 1;
            lines = {std::string_view(from, length), false, true, false, false};
            // The number is that of the run's first line: after 10 newlines, a run of 3 lines has
            // number 11 and newlines_ becomes 13.
            lineNumber_ = newlines_ + 1;
            newlines_ += countNewlines(scanPath(), from, length);
            start_ += length;
            return true;
        }
    }
    // No whole line in the buffer: one line as next() reads it, with its '\n' put back.
    if (!next(lines)) return false;
    if (lines.ended) {
        // take() stepped over the '\n' but left it in the buffer right after the text, so the view
        // can grow by one byte.
        lines.text = std::string_view(lines.text.data(), lines.text.size() + 1);
        lines.ended = false;
    }
    return true;
}

std::string LineReader::tooLongToHold() const {
    return name_ + ", line " + std::to_string(lineNumber_) + ": a line of more than " + std::to_string(buffer_.size()) +
           " bytes is too long to hold in memory";
}

// Goes straight to the descriptor without Output's buffering, and reports failure with an
// exception type of its own.
void writeError(std::string_view message) {
    if (writeAll(STDERR_FILENO, message.data(), message.size()) != 0) throw ErrorStreamFailed();
}

}  // namespace gfxcommon
