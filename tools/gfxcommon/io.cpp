#include "io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "annotate.h"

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

std::string describeError(std::string_view name, int error) {
    std::string text(name);
    text += ": ";
    text += std::strerror(error);
    return text;
}

Output::Output(int fd, std::string name) : fd_(fd), name_(std::move(name)), live_(isLive(fd)) {
    buffer_.reserve(2 * kBlock);
}

void Output::flush() {
    if (buffer_.empty()) return;
    const int error = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (error != 0) throw IoError(describeError(name_, error));
}

void Output::writeDirect(const char* data, std::size_t size) {
    const int error = writeAll(fd_, data, size);
    if (error != 0) throw IoError(describeError(name_, error));
}

LineReader::LineReader(int fd, std::string name, std::function<void()> beforeRead)
    : fd_(fd), name_(std::move(name)), beforeRead_(std::move(beforeRead)), buffer_(kBlock) {}

bool LineReader::fill() {
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == buffer_.size()) {
        try {
            buffer_.resize(buffer_.size() * 2);
        } catch (const std::bad_alloc&) {
            // Lines given in blocks are not counted (that would cost a pass over every byte): the
            // line is then named by where it starts.
            const std::string where = countsLines_ ? "line " + std::to_string(lineNumber_ + 1)
                                                   : "the line at byte " + std::to_string(consumed_);
            throw IoError(name_ + ", " + where + ": a line of more than " + std::to_string(end_) +
                          " bytes is too long to hold in memory");
        }
    }
    if (beforeRead_) beforeRead_();
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw IoError(describeError(name_, errno));
        }
        if (got == 0) return false;
        end_ += static_cast<std::size_t>(got);
        return true;
    }
}

bool LineReader::next(Line& line, bool pieces) {
    for (;;) {
        const char* from = buffer_.data() + start_ + scanned_;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - start_ - scanned_));
        if (newline != nullptr) {
            const auto length = static_cast<std::size_t>(newline - (buffer_.data() + start_));
            line = {std::string_view(buffer_.data() + start_, length), true, true};
            start_ += length + 1;
            consumed_ += length + 1;
            scanned_ = 0;
            if (!midLine_) ++lineNumber_;
            midLine_ = false;
            return true;
        }
        scanned_ = end_ - start_;
        if (eof_) {
            if (start_ == end_) return false;
            line = {std::string_view(buffer_.data() + start_, end_ - start_), false, true};
            if (!midLine_) ++lineNumber_;
            midLine_ = false;
            consumed_ += end_ - start_;
            start_ = end_;
            scanned_ = 0;
            return true;
        }
        if (pieces && scanned_ >= kPieceLimit) {
            const std::size_t cut = Annotator::safeCut(std::string_view(buffer_.data() + start_, scanned_));
            if (cut > 0) {
                line = {std::string_view(buffer_.data() + start_, cut), false, false};
                if (!midLine_) ++lineNumber_;
                midLine_ = true;
                start_ += cut;
                consumed_ += cut;
                scanned_ -= cut;
                return true;
            }
        }
        if (!fill()) eof_ = true;
    }
}

bool LineReader::nextLines(Line& lines) {
    if (start_ == end_ && !eof_ && !fill()) eof_ = true;
    if (scanned_ == 0 && start_ < end_) {
        const char* from = buffer_.data() + start_;
        const auto* last = static_cast<const char*>(memrchr(from, '\n', end_ - start_));
        if (last != nullptr) {
            const auto length = static_cast<std::size_t>(last - from) + 1;
            lines = {std::string_view(from, length), false, true};
            start_ += length;
            consumed_ += length;
            countsLines_ = false;
            return true;
        }
    }
    // No whole line in the buffer: one line as next() reads it, with its '\n' put back.
    if (!next(lines, true)) return false;
    if (lines.ended) {
        lines.text = std::string_view(lines.text.data(), lines.text.size() + 1);
        lines.ended = false;
    }
    return true;
}

void writeError(std::string_view message) {
    static_cast<void>(writeAll(STDERR_FILENO, message.data(), message.size()));
}

}  // namespace gfxcommon
