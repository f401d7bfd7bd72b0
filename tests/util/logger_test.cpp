// The log file: exact bytes of narrow and wide lines, stamps, opening rules, names beside the
// library, failures, copies and writes from several threads.
#include "util/logger.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/temp_dir.h"

// Pins down the log file byte by byte: a logger writes narrow or wide lines to a path in a scratch
// directory, and the file is read back and compared. Stamps depend on the clock, so the exact
// checks read the time before and after the write and accept any second between, in a time zone
// set by the test. The last test starts a copy of this program, passing on these environment
// variables plus one that sends the copy down the writing branch.
extern char** environ;

namespace {

using vk::test::ReadBytes;
using vk::test::TempDir;
using vk::test::WriteBytes;

// POSIX counts the offset westward, hence the minus sign for a zone to the east: 12:00 UTC is
// stamped 15:00.
constexpr const char* kTimeZone = "XST-3";  // three hours east of UTC, no daylight saving

// Must run before Stamp is used. tzset is needed because localtime_r is not required to read TZ
// again by itself.
void UseTimeZone() {
    setenv("TZ", kTimeZone, 1);
    tzset();
}

std::string Stamp(time_t when, const char* format) {
    struct tm local;
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

TEST(Logger, NarrowLinesHaveExactBytes) {
    UseTimeZone();
    const TempDir dir;
    const std::string path = dir.File("narrow.log");
    vKLogger logger;
    ASSERT_TRUE(logger.Open(path.c_str(), false, true));
    ASSERT_TRUE(logger.IsOpened());
    EXPECT_TRUE(logger.WriteLine("x", false, false));
    EXPECT_TRUE(logger.WriteLine("x", false, false));
    EXPECT_TRUE(logger.WriteLine(static_cast<const char*>(nullptr), false, true));
    EXPECT_TRUE(logger.WriteLine("two\nlines", false, true));
    const time_t before = std::time(nullptr);
    EXPECT_TRUE(logger.WriteLine("stamped", true, true));
    const time_t after = std::time(nullptr);
    // Written and flushed at once: the bytes are on disk while the logger is open.
    const std::string bytes = ReadBytes(path);
    // The two writes without a break run together as xx, a null text is written as words, and the
    // line feed inside "two\nlines" gains a carriage return just as the added break does.
    const std::string head = "xx\"null\" string\r\ntwo\r\nlines\r\n";
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    const std::string stamped = bytes.substr(head.size());
    bool matched = false;
    // The write happened between the two clock readings, so its stamp must be one of these
    // seconds, even when the second changes in between.
    for (time_t t = before; t <= after; ++t) {
        matched |= stamped == Stamp(t, "%Y-%m-%d %H:%M:%S") + " : stamped\r\n";
    }
    EXPECT_TRUE(matched) << stamped;
}

TEST(Logger, WideLinesAreUtf16LittleEndianAfterANarrowStamp) {
    UseTimeZone();
    const TempDir dir;
    const std::string path = dir.File("wide.log");
    vKLogger logger(path.c_str(), false, true);
    ASSERT_TRUE(logger.IsOpened());
    EXPECT_TRUE(logger.WriteLine(L"A\u4E2D\U0001F600", false, true));
    EXPECT_TRUE(logger.WriteLine(L"b", false, false));
    EXPECT_TRUE(logger.WriteLine(static_cast<const wchar_t*>(nullptr), false, false));
    const time_t before = std::time(nullptr);
    EXPECT_TRUE(logger.WriteLine(L"z", true, true));
    const time_t after = std::time(nullptr);
    logger.Close();
    std::string nullText;
    // Widens the ASCII text to UTF-16 little endian by putting a zero byte after each character.
    for (const char c : std::string("\"null\" string")) {
        nullText += c;
        nullText += '\0';
    }
    // U+4E2D is stored as 2D 4E, and U+1F600 as the surrogate pair D83D DE00, giving 3D D8 00 DE.
    // The explicit length of 14 is needed because the text contains zero bytes, at which a plain
    // literal would end.
    const std::string head = std::string("A\0\x2D\x4E\x3D\xD8\x00\xDE\r\0\n\0b\0", 14) + nullText;
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    bool matched = false;
    for (time_t t = before; t <= after; ++t) {
        matched |= bytes.substr(head.size()) ==
                   Stamp(t, "%Y-%m-%d %H:%M:%S") + " : " + std::string("z\0\r\0\n\0", 6);
    }
    EXPECT_TRUE(matched);
}

TEST(Logger, AppendKeepsTheOldTextAndTruncateDropsIt) {
    const TempDir dir;
    const std::string path = dir.File("old.log");
    WriteBytes(path, "old\r\n");
    {
        // The block ends the logger's life before the file is read and opened again. The second
        // argument selects appending (true) or truncating (false).
        vKLogger logger(path.c_str(), true, true);
        EXPECT_TRUE(logger.WriteLine("new", false, true));
    }
    EXPECT_EQ(ReadBytes(path), "old\r\nnew\r\n");
    {
        vKLogger logger(path.c_str(), false, true);
        EXPECT_TRUE(logger.WriteLine("fresh", false, false));
    }
    EXPECT_EQ(ReadBytes(path), "fresh");
}

TEST(Logger, OpeningAnOpenLoggerKeepsItsFile) {
    const TempDir dir;
    const std::string first = dir.File("first.log");
    const std::string second = dir.File("second.log");
    vKLogger logger(first.c_str(), false, true);
    EXPECT_TRUE(logger.Open(second.c_str(), false, true));
    EXPECT_TRUE(logger.WriteLine("one", false, false));
    EXPECT_EQ(ReadBytes(first), "one");
    // The second path must not even be created, although Open returned true.
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(Logger, FailuresAreReportedAndAFailedOpenCanBeRetried) {
    const TempDir dir;
    const std::string missing = dir.File("no/such/dir.log");
    vKLogger logger;
    EXPECT_FALSE(logger.WriteLine("closed", false, true));
    EXPECT_FALSE(logger.WriteLine(L"closed", false, true));
    EXPECT_TRUE(logger.Close());  // never opened
    // The parent directories do not exist and Open does not create them. The failure leaves the
    // logger closed but usable for the next Open.
    EXPECT_FALSE(logger.Open(missing.c_str(), false, true));
    EXPECT_FALSE(logger.IsOpened());
    EXPECT_FALSE(logger.WriteLine("lost", true, true));
    const std::string path = dir.File("retry.log");
    EXPECT_TRUE(logger.Open(path.c_str(), false, true));
    EXPECT_TRUE(logger.WriteLine("kept", false, false));
    EXPECT_TRUE(logger.Close());
    EXPECT_FALSE(logger.IsOpened());
    EXPECT_FALSE(logger.WriteLine("after close", false, false));
    EXPECT_TRUE(logger.Close());
    EXPECT_EQ(ReadBytes(path), "kept");
    vKLogger constructed(missing.c_str(), true, true);
    EXPECT_FALSE(constructed.IsOpened());
}

TEST(Logger, WritesThatDoNotReachTheFileReportFalse) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The device opens normally but fails each write for lack of space. A buffered write would
    // notice this only when flushed, so false here shows that WriteLine waits for the flush.
    vKLogger logger("/dev/full", true, true);
    ASSERT_TRUE(logger.IsOpened());
    EXPECT_FALSE(logger.WriteLine("disk full", true, true));
    EXPECT_FALSE(logger.WriteLine(L"disk full", false, true));
    EXPECT_TRUE(logger.Close());
}

TEST(Logger, CopiesNeverShareTheFile) {
    const TempDir dir;
    const std::string path = dir.File("copy.log");
    vKLogger original(path.c_str(), false, true);
    const vKLogger copy(original);
    EXPECT_FALSE(copy.IsOpened());
    vKLogger assigned;
    assigned = original;
    EXPECT_FALSE(assigned.IsOpened());
    // Assigning from a closed logger must not close the target or drop its file.
    original = assigned;
    EXPECT_TRUE(original.IsOpened());
    EXPECT_TRUE(original.WriteLine("still mine", false, false));
    EXPECT_EQ(ReadBytes(path), "still mine");
}

TEST(Logger, LinesFromSeveralThreadsNeitherInterleaveNorGetLost) {
    UseTimeZone();
    const TempDir dir;
    const std::string path = dir.File("threads.log");
    vKLogger logger(path.c_str(), false, true);
    ASSERT_TRUE(logger.IsOpened());
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&logger, t] {
            // Length and letter both depend on the thread, so a foreign or missing piece is
            // noticed: thread 2 writes 59 times 'c'.
            const std::string filler(37 + 11 * t, static_cast<char>('a' + t));
            for (int i = 0; i < linesPerThread; ++i) {
                const std::string text = std::to_string(t) + " " + std::to_string(i) + " " + filler;
                logger.WriteLine(text.c_str(), i % 2 == 0, true);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    logger.Close();
    const std::string bytes = ReadBytes(path);
    // The first group is the optional stamp, and whether it matched tells if the line was stamped,
    // which holds for even indices. The others are thread, index and filler.
    const std::regex line(
        "(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} : )?(\\d+) (\\d+) ([a-z]+)\r\n");
    // A thread's entry starts at 0 on first use, so its first line must carry index 0 and each
    // later one the next number.
    std::map<int, int> nextIndex;
    size_t position = 0;
    int lines = 0;
    while (position < bytes.size()) {
        const size_t end = bytes.find("\r\n", position);
        ASSERT_NE(end, std::string::npos);
        const std::string one = bytes.substr(position, end + 2 - position);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(one, parts, line)) << one;
        const int t = std::stoi(parts[2]);
        const int i = std::stoi(parts[3]);
        EXPECT_EQ(parts[1].matched, i % 2 == 0);
        EXPECT_EQ(parts[4].str(), std::string(37 + 11 * t, static_cast<char>('a' + t)));
        EXPECT_EQ(i, nextIndex[t]) << "thread " << t;  // each thread's lines in its order
        nextIndex[t] = i + 1;
        position = end + 2;
        ++lines;
    }
    // The order check cannot see lines missing at a thread's end; the total of 8 * 400 = 3200
    // does.
    EXPECT_EQ(lines, threadCount * linesPerThread);
}

// Files beside the library: the tests link the library into the executable, so a copy of this
// program in a scratch directory makes that directory the library's. The copy runs this same
// test with VK_LOGGER_CHILD set and only opens and writes; the original checks the files.
constexpr const char* kChildVariable = "VK_LOGGER_CHILD";

// Runs only in the spawned copy. With the last argument of Open false, a name is taken relative to
// the library's directory and gets .log added, and a null name becomes the local time.
void WriteBesideTheLibrary() {
    vKLogger stamped;
    EXPECT_TRUE(stamped.Open(nullptr, false, false));
    EXPECT_TRUE(stamped.WriteLine("stamped", false, true));
    vKLogger named("caller.txt", false, false);
    EXPECT_TRUE(named.IsOpened());
    EXPECT_TRUE(named.WriteLine("named", false, true));
    vKLogger unreachable;
    EXPECT_FALSE(unreachable.Open("missing/dir/name", true, false));
}

TEST(LoggerBesideTheLibrary, NamesFromTheCallerGetLogAndDefaultNamesTheLocalTime) {
    // The copy has to leave here, or it would go on to copy and start itself again.
    if (std::getenv(kChildVariable) != nullptr) {
        WriteBesideTheLibrary();
        return;
    }
    // Set before the environment is copied below, so the child names its file in the same zone
    // that Stamp uses here.
    UseTimeZone();
    const TempDir dir;
    std::string program = dir.File("logger_child");
    std::filesystem::copy_file("/proc/self/exe", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        // Pointers are taken only after the vector is complete, since growing it could move the
        // strings. Both envp and argv must end with a null pointer.
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // Limits the copy to this one test, so its exit status speaks for WriteBesideTheLibrary alone.
    std::string filter =
        "--gtest_filter=LoggerBesideTheLibrary."
        "NamesFromTheCallerGetLogAndDefaultNamesTheLocalTime";
    char* argv[] = {program.data(), filter.data(), nullptr};

    const time_t before = std::time(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const time_t after = std::time(nullptr);
    ASSERT_TRUE(WIFEXITED(status));
    // Failed expectations in the child reach this process only through a nonzero exit status.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(dir.File("caller.txt.log")), "named\r\n");
    int stampedFiles = 0;
    // The child picked its file name at some second between the two readings, so each candidate is
    // tried and exactly one may exist.
    for (time_t t = before; t <= after; ++t) {
        const std::string name = dir.File(Stamp(t, "%Y-%m-%d %H-%M-%S") + ".log");
        if (std::filesystem::exists(name)) {
            EXPECT_EQ(ReadBytes(name), "stamped\r\n");
            ++stampedFiles;
        }
    }
    EXPECT_EQ(stampedFiles, 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3);  // the program and the two logs, nothing else
}

}  // namespace
