// The command's line reader on a pipe, as `cat log | gfxcommon annotate` reads it: every byte of a
// long line is searched for a cut place once, whatever the size of the reads, and the reader says
// when a read would wait, so that the command writes what it holds first.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "io.h"

namespace {

// The bytes that the cut finder was asked to search, over every call.
std::size_t searched = 0;

std::size_t countingNoCut(std::string_view text, std::size_t from) {
    searched += text.size() - from;
    return 0;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    void closeWrite() {
        ::close(write);
        write = -1;
    }
};

// Writes all of `text` to `fd` in writes of `chunk` bytes.
void writeInChunks(int fd, std::string_view text, std::size_t chunk) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), std::min(chunk, text.size()));
        if (wrote <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

TEST(LineReaderOnAPipe, SearchesEachByteOfALineWithoutCutPlacesOnce) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    const std::string line(3 * gfxcommon::LineReader::kPieceLimit, 'x');
    std::thread writer([&] {
        // Small writes, so that each read gives the reader a little more of the line.
        writeInChunks(pipe.write, line + "\nnext\n", 4096);
        pipe.closeWrite();
    });
    searched = 0;
    gfxcommon::LineReader reader(pipe.read, "pipe", nullptr, countingNoCut);
    gfxcommon::LineReader::Line read{};
    std::size_t bytes = 0;
    std::string last;
    while (reader.next(read)) {
        bytes += read.text.size();
        last = std::string(read.text);
    }
    writer.join();
    EXPECT_EQ(bytes, line.size() + 4);
    EXPECT_EQ(last, "next");
    // Searched again on every read, the line would cost some thousand times its length.
    EXPECT_LE(searched, line.size());
    EXPECT_GE(searched, line.size() - gfxcommon::LineReader::kPieceLimit);
}

TEST(LineReaderOnAPipe, SaysWhenAReadWouldWait) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    writeInChunks(pipe.write, "first\n", 64);
    std::string told;
    std::mutex lock;
    std::condition_variable ended;
    const auto end = [&] {
        if (pipe.write < 0) return;
        writeInChunks(pipe.write, "second\n", 64);
        pipe.closeWrite();
        ended.notify_all();
    };
    // Should the reader never say that it would wait, the input still ends, and the test fails
    // rather than hangs.
    std::thread fallback([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!ended.wait_for(held, std::chrono::seconds(30), [&] { return pipe.write < 0; })) end();
    });
    // The second read finds the pipe empty: the callback says so, then gives the input its end.
    gfxcommon::LineReader reader(pipe.read, "pipe", [&](bool wouldWait) {
        const std::lock_guard<std::mutex> held(lock);
        told += wouldWait ? 'W' : 'r';
        if (wouldWait) end();
    });
    gfxcommon::LineReader::Line read{};
    ASSERT_TRUE(reader.next(read));
    EXPECT_EQ(read.text, "first");
    ASSERT_TRUE(reader.next(read));
    EXPECT_EQ(read.text, "second");
    EXPECT_FALSE(reader.next(read));
    fallback.join();
    EXPECT_EQ(told.substr(0, 2), "rW");
}

}  // namespace
