// Damaged and unusual inputs end in a report or one message line, quickly and
// in bounded memory: files cut anywhere, counts and lengths at their limits,
// names that are not regular files, and files too large for the memory the
// program may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <span>
#include <thread>

#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/seeds.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"


namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using namespace NR2003;

constexpr const char* kEnd = "Unexpected end of file.";

// What loading gives: "(loaded)" or the message of the one FormatError.
// Any other exception escapes and fails the test.
std::string outcome(std::span<const std::uint8_t> bytes)
{
    try {
        SceneGraph::fromMemory(bytes);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "(loaded)";
}

// Loads every prefix of `bytes` at the cuts given, in increasing order. The
// reader reads a prefix exactly as it reads the whole file until the bytes run
// out, so a prefix ends the file early, or (once it holds everything the whole
// file's load reads) ends as the whole file does.
void sweepCuts(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& cuts)
{
    const std::string whole = outcome(bytes);
    bool complete = false;
    for (const std::size_t cut : cuts) {
        const std::string got = outcome(bytes.first(cut));
        if (got != whole) {
            ASSERT_FALSE(complete) << "cut at " << cut << " after a shorter cut ended as the whole file";
            ASSERT_EQ(got, kEnd) << "cut at " << cut;
        }
        complete = got == whole;
    }
}

std::vector<std::size_t> everyCut(std::size_t size)
{
    std::vector<std::size_t> cuts(size);
    for (std::size_t i = 0; i < size; ++i)
        cuts[i] = i;
    return cuts;
}

// Every cut of a small file. A large one gets as many cuts as about 32 MiB
// of loading allows (never fewer than 256): a quarter of them at each end,
// where the container and the last body are, and the rest spread between.
std::vector<std::size_t> cutsOf(std::size_t size)
{
    constexpr std::size_t budget = std::size_t { 32 } << 20;
    if (size <= 8192)
        return everyCut(size);
    const std::size_t count = std::min(size, std::max<std::size_t>(256, budget / size));
    const std::size_t atEnds = count / 4;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < atEnds; ++i)
        cuts.push_back(i);
    const std::size_t spread = count - 2 * atEnds;
    for (std::size_t i = 0; i < spread; ++i)
        cuts.push_back(atEnds + (size - 2 * atEnds) * i / spread);
    for (std::size_t i = size - atEnds; i < size; ++i)
        cuts.push_back(i);
    return cuts;
}

// The seeds cover every node type and every optional field; each is read to
// its last byte, so every proper prefix ends inside a field.
TEST(Reliability, EveryCutOfEverySeedEndsWithTheFile)
{
    for (const fixture::Seed& seed : fixture::seedFiles()) {
        SCOPED_TRACE(seed.name);
        ASSERT_EQ(outcome(seed.file.span()), "(loaded)");
        for (std::size_t cut = 0; cut < seed.file.size(); ++cut)
            ASSERT_EQ(outcome(seed.file.span().first(cut)), kEnd) << "cut at " << cut;
    }
}

TEST(Reliability, CutsOfTheBundledExamples)
{
    const fs::path examples = fs::path(__FILE__).parent_path().parent_path() / "examples";
    std::vector<fs::path> files;
    if (fs::is_directory(examples)) {
        for (const auto& entry : fs::recursive_directory_iterator(examples)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".3do" || extension == ".ptf"))
                files.push_back(entry.path());
        }
    }
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string text = fixture::readFile(path);
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        sweepCuts(bytes, cutsOf(bytes.size()));
    }
}

// Threads that load files of their own at once, from files and from memory,
// and release each graph on a thread other than the one that loaded it, get
// exactly what one thread alone gets. The sanitizer runs see any race.
TEST(Reliability, ThreadsLoadTheirOwnFilesAtOnce)
{
    const std::vector<fixture::Seed> seeds = fixture::seedFiles();
    fixture::TempDir folder;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        fixture::writeFile(folder / std::to_string(i), seeds[i].file);
        expected.push_back(SceneGraph::fromMemory(seeds[i].file.span()).serialize());
    }

    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kRounds = 8;
    std::mutex handOver;
    SceneGraph passed;
    std::vector<std::string> mismatches;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < seeds.size(); ++k) {
                    const std::size_t i = (k + t * seeds.size() / kThreads) % seeds.size();
                    SceneGraph graph = (round + t) % 2 == 0 ? SceneGraph((folder / std::to_string(i)).string())
                                                            : SceneGraph::fromMemory(seeds[i].file.span());
                    const bool same = graph.serialize() == expected[i];
                    // Another thread will release this graph; this one
                    // releases the graph left by the thread before it.
                    std::lock_guard lock(handOver);
                    if (!same)
                        mismatches.push_back(seeds[i].name);
                    std::swap(passed, graph);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<std::string> {});
}

using fixture::RunResult;

RunResult meshprobe(const std::vector<std::string>& args, const fs::path& cwd, const fixture::RunLimits& limits)
{
    return fixture::runProgram(MESHPROBE_EXE, args, cwd, limits);
}

// Several times what a run on a small file needs, far below what one
// allocation sized by a count at its limit would take.
constexpr std::uint64_t kSmallMemory = std::uint64_t { 32 } << 20;

// Each count and length field at the largest value the reader lets pass, in
// a file that ends right after it, and at the first value it refuses.
TEST(Reliability, CountsAtTheirLimitsEndAtOnceInLittleMemory)
{
    const auto region = [] {
        Bytes f;
        f.object("RegionMorphVertexListDescriptor").u32(1).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0);
        f.u32(0).u32(0).u32(0).u32(0).u32(3);
        for (int array = 0; array < 24; ++array)
            f.u32(0);
        return f;
    };
    const auto regionVertices = [&] { return region().u32(1).text("r").u32(8).u32(0); };
    const auto animated = [] {
        Bytes f;
        f.object("AnimatedTransformDescriptor").box(1, 1).fill(48, 0).object("EmptyDescriptor");
        return f;
    };
    const auto use = [] {
        Bytes f;
        fixture::tsoReferenceStart(f);
        fixture::tso(f, "object.3do");
        return f.u32(0).u8(1);
    };
    const auto track = [](std::uint32_t segments) {
        Bytes f;
        return fixture::trackStart(f, segments);
    };
    const auto segment = [] {
        Bytes f;
        return f.object("SegmentDescriptor").u32(2);
    };
    const auto withX = [&] {
        Bytes f = segment().u32(2).u32(8);
        fixture::xSection(f, 0, 0);
        return fixture::xSection(f, 1, 1);
    };
    const auto withBlocks = [&] { return withX().u32(0).u32(0).u32(0).zeros(50); };
    const auto portal = [] {
        Bytes f;
        f.object("PortalDescriptor").u32(1).u32(1);
        return fixture::plainVertexList(f, 1);
    };
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const std::vector<Case> cases {
        { "descriptor name length 32", Bytes {}.u32(1).u32(2).u32(32), kEnd },
        { "descriptor name length 33", Bytes {}.u32(1).u32(2).u32(33), "Descriptor string length is invalid." },
        { "object name length", Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(1).u32(0xFFFFFFFF), kEnd },
        { "group children", Bytes {}.object("GroupDescriptor").box(1, 1).u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "group children, one too many", Bytes {}.object("GroupDescriptor").box(1, 1).u32(0x40000000), "Too many children." },
        { "app node name", Bytes {}.object("AppNodeDescriptor").box(1, 1).u32(1).u32(0xFFFFFFFF), kEnd },
        { "animation name", animated().u32(1).u32(0xFFFFFFFF), kEnd },
        { "frames", animated().u32(1).text("a").u32(0x7FFFFFF).u32(0xFFFFFFFF), kEnd },
        { "frames, one too many", animated().u32(1).text("a").u32(0x8000000), "Too many frames." },
        { "level-of-detail children", Bytes {}.object("LodSwitchDescriptor").box(1, 2).u32(0x1FFFFFFF).zeros(25).u32(0xFFFFFFF8), kEnd },
        { "level-of-detail children, one too many", Bytes {}.object("LodSwitchDescriptor").box(1, 2).u32(0x20000000), "Too many children." },
        { "state variable name", Bytes {}.object("StateSwitchDescriptor").box(1, 2).u32(0xFFFFFFFF), kEnd },
        { "state children", Bytes {}.object("StateSwitchDescriptor").box(1, 2).text("v").u8(0).u32(0x1FFFFFFE).f64(0).u32(0xFFFFFFF8), kEnd },
        { "state children, one too many", Bytes {}.object("StateSwitchDescriptor").box(1, 2).text("v").u8(0).u32(0x20000000), "Too many children." },
        { "vertices", Bytes {}.object("PlainVertexListDescriptor").u32(1).u32(1).u32(0x1FFFFFFF).u32(0xFFFFFFF8), kEnd },
        { "vertices, one too many", Bytes {}.object("PlainVertexListDescriptor").u32(1).u32(1).u32(0x20000000), "Too many vertices." },
        { "regions", region().u32(0xFFFFFFFF), kEnd },
        { "region name", region().u32(1).u32(0xFFFFFFFF), kEnd },
        { "region vertices", regionVertices().u32(0x1FFFFFFF).u32(0xFFFFFFF8), kEnd },
        { "region vertices, one too many", regionVertices().u32(0x20000000), "Too many vertices." },
        { "region indices", regionVertices().u32(0).zeros(32).u32(0xFFFFFFFC), kEnd },
        { "tri list indices", Bytes {}.object("TriListDescriptor").u32(1).u32(0).u32(1).u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "tri list indices, one too many", Bytes {}.object("TriListDescriptor").u32(1).u32(0).u32(1).u32(0x40000000), "Too many indices." },
        { "tri strip indices", Bytes {}.object("TriStripDescriptor").u32(1).null().u32(1).u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "portal indices", portal().u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "texture name", Bytes {}.object("TextureDescriptor").u32(2).u32(0xFFFFFFFF), kEnd },
        { "track object path", Bytes {}.object("TSODescriptor").u32(3).u32(0xFFFFFFFF), kEnd },
        { "track object description", Bytes {}.object("TSODescriptor").u32(3).text("a").u32(0xFFFFFFFF), kEnd },
        { "track object use entries", use().u32(0xFFFFFFFF), kEnd },
        { "track object use audio name", use().u32(0).u32(0xFFFFFFFF), kEnd },
        { "track segments", track(0x3FFFFFFE).u32(0).u32(0).u32(0xFFFFFFF8), kEnd },
        { "track segments, one too many", track(0x3FFFFFFF), "Too many segments." },
        { "bumpmaps", Bytes {}.object("TrackDescriptor").u32(8).u32(1).zeros(29).u32(89478485).u32(0xFFFFFFF0), kEnd },
        { "decals", track(1).u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "decals, one too many", track(1).u32(0x40000000), "Too many decals." },
        { "track objects", track(1).u32(0).u32(0x3FFFFFFF).u32(0xFFFFFFFC), kEnd },
        { "track objects, one too many", track(1).u32(0).u32(0x40000000), "Too many objects." },
        { "X sections", segment().u32(0x3FFFFFFE).u32(0xFFFFFFF8), kEnd },
        { "X sections, one too many", segment().u32(0x3FFFFFFF), "Too many X Sections" },
        { "F sections", withX().u32(0x3FFFFFFE).u32(0xFFFFFFF8), kEnd },
        { "F sections, one too many", withX().u32(0x3FFFFFFF), "Too many F Sections" },
        { "W sections", withX().u32(0).u32(0x3FFFFFFE).u32(0xFFFFFFF8), kEnd },
        { "W sections, one too many", withX().u32(0).u32(0x3FFFFFFF), "Too many W Sections" },
        { "BM sections", withBlocks().u32(0x15555554).u32(0xFFFFFFF0), kEnd },
        { "BM sections, one too many", withBlocks().u32(0x15555555), "Too many BM Sections" },
        { "BS sections", withBlocks().u32(0).u32(0x0FFFFFFE).u32(0xFFFFFFE0), kEnd },
        { "BS sections, one too many", withBlocks().u32(0).u32(0x0FFFFFFF), "Too many BS Sections" },
        { "texture segments", [] { Bytes f; return fixture::wSectionStart(f, 0, 0, 0xFFFFFFFF); }(), kEnd },
    };
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::writeFile(dir / "limit.3do", c.file);
        const RunResult run = meshprobe({ "limit.3do" }, dir.path(), { .addressSpace = kSmallMemory });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, std::string(c.message) + "\n");
        EXPECT_EQ(run.err, "");
    }
}

// Devices, FIFOs and folders named where a file is expected: the inspected
// file loads only when it is a regular file; a referenced file counts as
// present when it opens for reading and is not a folder, and a track object
// that is present but no regular file fails its load in the sub-report.
TEST(Reliability, NamesThatAreNoRegularFiles)
{
    fixture::TempDir dir;
    fixture::makeNonRegularFile(dir.path(), "fifo");
    fs::create_directory(dir / "folder");
    const std::string fifo = fixture::nonRegularName("fifo");
    const std::vector<std::string> devices = fixture::deviceNames();
    const std::string& null = devices[0];
    const std::string& zero = devices[1];

    Bytes object;
    fixture::shape(object, null, zero);
    fixture::writeFile(dir / "devices.3do", object);

    fixture::TrackLayout layout;
    layout.decals = { null, zero, fifo };
    layout.objects = {
        [&](Bytes& f) { fixture::tsoReference(f, null, zero, null); },
        [&](Bytes& f) { fixture::tsoReference(f, zero, fifo, fifo); },
    };
    Bytes track;
    fixture::track(track, layout);
    fixture::writeFile(dir / "devices.ptf", track);

    const std::string openFailure = "Failed to open scene graph file.\n";
    struct Case {
        std::string inspected;
        int status;
        std::string out;
    };
    const std::vector<Case> cases {
        { null, 255, openFailure },
        { zero, 255, openFailure },
        { "devices.3do", 0, "No problems found.\n" },
        { "devices.ptf", 0, "TSO (" + null + ") Report:\n" + openFailure + "TSO (" + zero + ") Report:\n" + openFailure },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inspected);
        const RunResult run = meshprobe({ c.inspected }, dir.path(), { .addressSpace = kSmallMemory, .timeout = std::chrono::seconds(30) });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
}

#ifndef MESHPROBE_ASAN
// A file whose content needs more memory than the run may have ends the run
// in order: one line and status -1, also when the file is a track object's.
// The sanitizer's allocator reports and aborts instead of throwing, so this
// only runs uninstrumented.
TEST(Reliability, MemoryExhaustionEndsTheRunInOrder)
{
    if (!fixture::limitsMemory())
        GTEST_SKIP() << "the test runner cannot limit a program's memory on this system";
    constexpr std::uint64_t limit = std::uint64_t { 32 } << 20;
    // Arrays this small are read in full by a load, large ones left in the
    // file: 150 regions of 6 arrays of 7000 vertices take 50 MB.
    constexpr std::uint32_t regions = 150;
    constexpr std::uint32_t vertices = 7000;
    fixture::TempDir dir;
    {
        Bytes list;
        list.object("RegionMorphVertexListDescriptor").u32(1).u32(1);
        fixture::vertexBlock(list, 1).u32(0).u32(3);
        for (int array = 0; array < 24; ++array)
            list.u32(0);
        list.u32(regions);
        for (std::uint32_t i = 0; i < regions; ++i) {
            list.text("region").u32(8).u32(0);
            fixture::vertexBlock(list, vertices).u32(0);
            list.u32(4).u32(0);
        }
        fixture::writeFile(dir / "large.3do", list);
    }
    fixture::TrackLayout layout;
    layout.objects = { [](Bytes& f) { fixture::tsoReference(f, "large.3do"); } };
    Bytes track;
    fixture::writeFile(dir / "track.ptf", fixture::track(track, layout));

    for (const char* inspected : { "large.3do", "track.ptf" }) {
        SCOPED_TRACE(inspected);
        const RunResult run = meshprobe({ inspected, "report.txt" }, dir.path(), { .addressSpace = limit });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "Not enough memory to load the file.\n");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(dir / "report.txt"));
    }
    // With room enough, the same file loads.
    const RunResult run = meshprobe({ "large.3do" }, dir.path(), { .addressSpace = std::uint64_t { 512 } << 20 });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "RegionMorphVertexListDescriptor is not a valid 3DO root node.\n");
}
#endif

} // namespace
