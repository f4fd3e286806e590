// The operating-system calls behind the readers and the programs, and the
// conventions of the system they follow: text output with its line ends,
// scene-graph files as bytes, and only regular files loaded.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/stat.h>
#endif

#include "frontend/probe.h"
#include "platform/platform.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readFile;
using fixture::writeFile;

TEST(Platform, OnlyRegularFilesOpenAndFoldersAreNeverPresent)
{
    fixture::TempDir dir;
    writeFile(dir / "file.3do", "abc");
    writeFile(dir / "empty.3do", "");
    fs::create_directory(dir / "folder");
    fixture::makeNonRegularFile(dir.path(), "fifo");
    const std::string fifo = (dir / fixture::nonRegularName("fifo")).string();

    struct Case {
        std::string path;
        bool opens;
        bool present;
    };
    const std::vector<std::string> devices = fixture::deviceNames();
    const std::vector<Case> cases {
        { (dir / "file.3do").string(), true, true },
        { (dir / "empty.3do").string(), true, true },
        { (dir / "missing.3do").string(), false, false },
        { (dir / "folder").string(), false, false },
        { dir.path().string(), false, false },
        { fifo, false, true },
        { devices[0], false, true },
        { devices[1], false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::InputFile::open(c.path) != nullptr, c.opens);
        EXPECT_EQ(platform::isPresent(c.path), c.present);
    }

    // The reserved names of Windows, which name devices in every folder there.
    for (const char* name : { "CON", "NUL", "COM1", "AUX", "PRN", "CONIN$" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::InputFile::open(name), nullptr);
    }

    auto file = platform::InputFile::open((dir / "file.3do").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 3u);
    char bytes[4] = {};
    EXPECT_EQ(file->readAt(1, bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "bc");
    EXPECT_EQ(file->readAt(3, bytes, 4), 0u);
    EXPECT_TRUE(file->unchanged());
}

TEST(Platform, SameFileUnderAnotherSpelling)
{
    fixture::TempDir dir;
    fs::create_directory(dir / "sub");
    writeFile(dir / "a.3do", "a");
    writeFile(dir / "b.3do", "a");
    const std::string a = (dir / "a.3do").string();
    EXPECT_TRUE(platform::sameFile(a, (dir / "sub" / ".." / "a.3do").string()));
    EXPECT_TRUE(platform::sameFile(a, (dir / "." / "a.3do").string()));
    EXPECT_FALSE(platform::sameFile(a, (dir / "b.3do").string()));
    EXPECT_FALSE(platform::sameFile(a, (dir / "missing.3do").string()));
}

// Bytes go out as they are, "\n" and "\r\n" alike; only a folder or a
// missing folder keeps the file from opening.
TEST(Platform, WriteFileWritesBytes)
{
    fixture::TempDir dir;
    const std::string bytes("line\nnext\r\n\0end", 15);
    EXPECT_EQ(platform::writeFile((dir / "out.bin").string(), bytes), platform::WriteStatus::Written);
    EXPECT_EQ(readFile(dir / "out.bin"), bytes);
    EXPECT_EQ(platform::writeFile((dir / "out.bin").string(), "x"), platform::WriteStatus::Written);
    EXPECT_EQ(readFile(dir / "out.bin"), "x");
    EXPECT_EQ(platform::writeFile(dir.path().string(), "x"), platform::WriteStatus::NotOpened);
    EXPECT_EQ(platform::writeFile((dir / "no-such-folder" / "out.bin").string(), "x"), platform::WriteStatus::NotOpened);
}

// Room set aside for a file's writes is given back when it is closed, or
// released unclosed after a failed write: the file takes on the disk what
// was written, whatever was expected. Meanwhile its size is what was written.
TEST(Platform, OutputFileGivesBackRoomNotWritten)
{
    fixture::TempDir dir;
    constexpr std::uint64_t kExpected = std::uint64_t { 8 } << 20;
    const std::string written(100000, 'x');
    // The disk's blocks the file takes, where the system says (0 elsewhere).
    const auto taken = [](const fs::path& path) -> std::uint64_t {
#if defined(__linux__)
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            return static_cast<std::uint64_t>(status.st_blocks) * 512;
#else
        (void)path;
#endif
        return 0;
    };
    struct Case {
        const char* name;
        std::uint64_t expected;
        std::size_t pieces; // of `written` each
        bool closed;
    };
    for (const Case& c : {
             Case { "fewer than expected", kExpected, 1, true },
             Case { "more than expected", 1000, 3, true },
             Case { "released without close", kExpected, 2, false },
         }) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "out.bin";
        {
            const std::unique_ptr<platform::OutputFile> file = platform::OutputFile::open(path.string());
            ASSERT_TRUE(file);
            file->expect(c.expected);
            for (std::size_t i = 0; i < c.pieces; ++i)
                ASSERT_TRUE(file->write(written));
            EXPECT_EQ(fs::file_size(path), c.pieces * written.size());
            if (c.closed) {
                EXPECT_TRUE(file->close());
            }
        }
        EXPECT_EQ(readFile(path), [&] {
            std::string all;
            for (std::size_t i = 0; i < c.pieces; ++i)
                all += written;
            return all;
        }());
        EXPECT_LT(taken(path), c.pieces * written.size() + (std::uint64_t { 1 } << 20));
    }

    // Where nothing can be set aside, the writes go on as ever.
    if (fs::exists("/dev/null")) {
        const std::unique_ptr<platform::OutputFile> null = platform::OutputFile::open("/dev/null");
        ASSERT_TRUE(null);
        null->expect(kExpected);
        EXPECT_TRUE(null->write(written));
        EXPECT_TRUE(null->close());
    }
}

// A stored name reaches the system as the bytes it was stored as, whatever
// folder it is looked for from.
TEST(Platform, NamesKeepTheirBytes)
{
    const std::string name = "caf\xE9 \x81\xFF.mip";
    EXPECT_EQ(meshprobe::resolve({}, name), name);
    EXPECT_EQ(meshprobe::resolve("track", name), "track/" + name);
    EXPECT_EQ(meshprobe::resolve("track/", "../shared/" + name), "track/../shared/" + name);
}

// Standard output and the report file are text, with the line ends of the
// system, and the report file holds exactly what standard output shows.
TEST(Platform, ReportIsTextWithTheLineEndsOfTheSystem)
{
    fixture::TempDir dir;
    Bytes file;
    fixture::groupStart(file, 2);
    fixture::shape(file, "gone.mip");
    fixture::shape(file, "lost.mip");
    writeFile(dir / "model.3do", file);
    const fixture::RunResult run = fixture::runProgram(MESHPROBE_EXE, { "model.3do", "report.txt" }, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.outBytes, fixture::withSystemLineEnds("MIP File gone.mip not found.\nMIP File lost.mip not found.\n"));
    EXPECT_EQ(readFile(dir / "report.txt"), run.outBytes);
}

// A program started from Explorer waits for a key before its window closes;
// from a console, a script or a pipe it never waits.
TEST(Platform, KeepsTheConsoleOpenOnlyWhenItOwnsIt)
{
    struct Case {
        unsigned long processes;
        bool input;
        bool output;
        bool keep;
    };
    for (const Case& c : std::vector<Case> {
             { 1, true, true, true }, // a double-click or a drop
             { 2, true, true, false }, // run from cmd.exe or PowerShell
             { 1, false, true, false }, // input redirected
             { 1, true, false, false }, // output piped or redirected
             { 0, false, false, false }, // no console at all
         }) {
        SCOPED_TRACE(c.processes);
        EXPECT_EQ(platform::keepConsoleOpen(c.processes, c.input, c.output), c.keep);
    }
}

} // namespace
