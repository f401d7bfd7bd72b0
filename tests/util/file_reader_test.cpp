// The line reader: text and binary lines, ends of file, read errors and threads sharing a reader.
#include "util/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;
using vk::test::TempDir;

// Checks the line reader on files whose bytes each test writes into a scratch directory. ReadAll
// drains a reader and hands the lines back for comparison, and on the way it holds the reader to
// its rule for the end: the call that finds no line returns false and empties the string, and so
// does not leave the last line in it. The remaining tests cover readers that never opened, a
// failing read, copying, and several threads drawing from one reader.
Lines ReadAll(vKFileReader& reader) {
    Lines lines;
    std::string line = "stale";
    while (reader.ReadLine(line)) {
        lines.push_back(line);
    }
    EXPECT_EQ(line, "");
    EXPECT_FALSE(reader.ReadLine(line));  // stays at the end
    return lines;
}

TEST(FileReader, LinesInTextAndBinaryMode) {
    struct Case {
        std::string bytes;
        Lines text;
        Lines binary;
    };
    // Text mode drops one carriage return, and only directly before a line feed: "double\r\r\n"
    // reads as "double\r", and the closing "end\r" keeps its own. Binary mode drops the line feed
    // alone. A break at the end of the file starts no further line.
    const Case cases[] = {
        {"", {}, {}},
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"last without break", {"last without break"}, {"last without break"}},
        {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"\n", {""}, {""}},
        {"one\r\ntwo\r\n", {"one", "two"}, {"one\r", "two\r"}},
        {"cr\rinside\r\n\r\n", {"cr\rinside", ""}, {"cr\rinside\r", "\r"}},
        {"double\r\r\nend\r", {"double\r", "end\r"}, {"double\r\r", "end\r"}},
        {std::string("nul\0byte\n", 9),
         {std::string("nul\0byte", 8)},
         {std::string("nul\0byte", 8)}},
    };
    const TempDir dir;
    const std::string path = dir.File("lines.txt");
    for (const Case& c : cases) {
        vk::test::WriteBytes(path, c.bytes);
        vKFileReader text(path.c_str(), false, 256);
        ASSERT_TRUE(text.IsOpened());
        EXPECT_EQ(ReadAll(text), c.text) << c.bytes;
        vKFileReader binary(path.c_str(), true, 0);
        ASSERT_TRUE(binary.IsOpened());
        EXPECT_EQ(ReadAll(binary), c.binary) << c.bytes;
    }
}

TEST(FileReader, ReadersThatCannotReadReportNoLines) {
    const TempDir dir;
    const std::string path = dir.File("present.txt");
    vk::test::WriteBytes(path, "x\n");
    vKFileReader missing(dir.File("missing.txt").c_str(), false, 16);
    vKFileReader noPath(nullptr, false, 16);
    vKFileReader negativeBuffer(path.c_str(), false, -1);
    for (vKFileReader* reader : {&missing, &noPath, &negativeBuffer}) {
        EXPECT_FALSE(reader->IsOpened());
        // Starts non-empty so that the check below proves a failed read clears it.
        std::string line = "stale";
        EXPECT_FALSE(reader->ReadLine(line));
        EXPECT_EQ(line, "");
    }
}

TEST(FileReader, ReadErrorEndsTheReadingLoop) {
    // A directory opens but every read fails without reaching an end of file.
    const TempDir dir;
    vKFileReader reader(dir.Path().c_str(), false, 16);
    ASSERT_TRUE(reader.IsOpened());
    std::string line;
    int calls = 0;
    // The limit of three makes the test fail instead of hanging if failed reads were reported as
    // lines.
    while (reader.ReadLine(line) && calls < 3) {
        ++calls;
    }
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(FileReader, CopiesAreNotOpenAndAssignmentKeepsTheFile) {
    const TempDir dir;
    const std::string path = dir.File("copy.txt");
    vk::test::WriteBytes(path, "first\nsecond\n");
    vKFileReader reader(path.c_str(), false, 8);
    const vKFileReader copy(reader);
    EXPECT_FALSE(copy.IsOpened());
    vKFileReader other(dir.File("missing").c_str(), false, 8);
    // Assigns in both directions between an open and an unopened reader: neither loses its own
    // state, and reading still starts at the first line.
    reader = other;
    other = reader;
    EXPECT_FALSE(other.IsOpened());
    EXPECT_TRUE(reader.IsOpened());
    EXPECT_EQ(ReadAll(reader), (Lines{"first", "second"}));
}

TEST(FileReader, ThreadsSharingAReaderGetEveryLineWhole) {
    const TempDir dir;
    const std::string path = dir.File("many.txt");
    constexpr int lineCount = 4000;
    std::string bytes;
    Lines expected;
    for (int i = 0; i < lineCount; ++i) {
        // The number makes each line unique and the tail varies its length from 0 to 96, so a cut
        // or joined line shows up in the comparison.
        expected.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 97), '#'));
        bytes += expected.back() + "\r\n";
    }
    vk::test::WriteBytes(path, bytes);
    vKFileReader reader(path.c_str(), false, 1024);
    std::mutex collected;
    Lines lines;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            std::string line;
            while (reader.ReadLine(line)) {
                // Guards only the shared vector. ReadLine runs outside this lock, so the reader
                // has to do its own locking.
                const std::lock_guard<std::mutex> lock(collected);
                lines.push_back(line);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The threads collect in no fixed order, so both sides are sorted. Lost or repeated lines
    // still make them differ.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

}  // namespace
