// The command's output: what is written goes out in the order it was written, whichever of its
// ways took it (a record put together in buffer(), or a run copied in fixed moves).

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "io.h"

namespace {

// What a pipe holds once its writing end is closed.
std::string drained(int fd) {
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

TEST(OutputRegression, AShortRunAfterARecordInAnEmptyBlockComesAfterIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        gfxcommon::Output out(ends[1], "the pipe");
        out.buffer() += "record ";
        // A run with bytes readable after it, as annotate writes its spans: the fixed moves
        // once took it into the empty block, which goes out before the buffer.
        const std::string run = "run" + std::string(64, '.');
        out.write(run.data(), 3, run.size());
        out.flush();
    }
    ::close(ends[1]);
    EXPECT_EQ(drained(ends[0]), "record run");
    ::close(ends[0]);
}

}  // namespace
