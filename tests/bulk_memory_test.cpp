// Large reads and the memory of nodes: arrays filled straight from the file
// at any alignment and across block boundaries, large arrays left in the file
// until used, and node objects that outlive the thread that made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "model/byte_stream.h"
#include "model/values.h"
#include "model/graph.h"
#include "model/vertex_lists.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"

namespace {

using NR2003::ByteReader;
using NR2003::FormatError;

// Hands out at most `chunk` bytes per call, and only the first `available`
// bytes of the file: a file that shrank after it was opened.
class ChunkSource : public NR2003::ByteSource {
public:
    ChunkSource(std::span<const std::uint8_t> bytes, std::size_t chunk, std::size_t available)
        : bytes_(bytes.first(std::min(available, bytes.size())))
        , chunk_(chunk)
    {
    }
    std::size_t readSome(std::uint8_t* into, std::size_t size) override
    {
        const std::size_t n = std::min({ size, chunk_, bytes_.size() - at_ });
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into);
        at_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

struct Record {
    float position;
    std::array<std::uint8_t, 4> word;
    std::uint32_t index;
};

// One odd byte, so that every array starts off its alignment, then the three
// arrays, a block of fields read at once, a run of zero words (empty arrays'
// sizes) and a closing word.
constexpr std::size_t kZeroWords = 30;

struct Sample {
    std::vector<double> doubles;
    std::vector<std::uint32_t> words;
    std::vector<Record> records;
    fixture::Bytes bytes;
};

Sample sample(std::size_t count)
{
    Sample s;
    s.doubles.resize(count);
    s.words.resize(count);
    s.records.resize(count / 2);
    for (std::size_t i = 0; i < count; ++i) {
        s.doubles[i] = 0.5 * static_cast<double>(i) - 3.0;
        s.words[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    for (std::size_t i = 0; i < s.records.size(); ++i)
        s.records[i] = { static_cast<float>(i), { 1, 2, 3, static_cast<std::uint8_t>(i) }, static_cast<std::uint32_t>(i + 7) };
    s.bytes.u8(0xEE);
    for (double value : s.doubles)
        s.bytes.f64(value);
    for (std::uint32_t value : s.words)
        s.bytes.u32(value);
    for (const Record& r : s.records)
        s.bytes.f32(r.position).raw(r.word).u32(r.index);
    for (std::uint8_t i = 1; i <= 13; ++i)
        s.bytes.u8(i);
    s.bytes.zeros(4 * kZeroWords).u32(0xC0FFEE);
    return s;
}

template <class T>
std::vector<T> plain(const NR2003::List<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

void readSample(ByteReader& in, const Sample& s)
{
    EXPECT_EQ(in.u8(), 0xEE);
    EXPECT_EQ(plain(in.readVector<double>(s.doubles.size())), s.doubles);
    EXPECT_EQ(plain(in.readVector<std::uint32_t>(s.words.size())), s.words);
    const std::vector<Record> records = plain(in.readVector<Record>(s.records.size()));
    ASSERT_EQ(records.size(), s.records.size());
    EXPECT_TRUE(std::equal(records.begin(), records.end(), s.records.begin(), [](const Record& a, const Record& b) {
        return a.position == b.position && a.word == b.word && a.index == b.index;
    }));
    std::vector<std::uint8_t> fields;
    in.readBlock<13>([&fields](const std::uint8_t* at) { fields.assign(at, at + 13); });
    EXPECT_EQ(fields, (std::vector<std::uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    // Skips what is at hand; a word past it is read as a field.
    for (std::size_t zeros = 0; zeros < kZeroWords;) {
        const std::size_t skipped = in.skipZeroWords(kZeroWords - zeros);
        zeros += skipped;
        if (skipped == 0) {
            EXPECT_EQ(in.u32(), 0u);
            ++zeros;
        }
    }
    EXPECT_EQ(in.skipZeroWords(kZeroWords), 0u);
    EXPECT_EQ(in.u32(), 0xC0FFEEu);
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(BulkReading, ArraysReadTheSameFromMemoryAndStreams)
{
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t block;
        std::size_t chunk;
    };
    // The large case makes arrays big enough for the huge-page hints; the
    // small blocks and chunks split every array at odd places, and a block
    // smaller than an array sends the read straight into it.
    const Case cases[] = {
        { "small arrays, tiny blocks", 37, 8, 3 },
        { "small arrays, odd blocks", 37, 13, 5 },
        { "arrays larger than a block", 1000, 64, 64 },
        { "arrays larger than a block, short reads", 1000, 256, 7 },
        { "large arrays", 600000, std::size_t { 1 } << 20, std::size_t { 1 } << 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sample s = sample(c.count);
        {
            ByteReader in(s.bytes.span());
            readSample(in, s);
        }
        ChunkSource source(s.bytes.span(), c.chunk, s.bytes.size());
        ByteReader in(source, s.bytes.size(), c.block);
        readSample(in, s);
    }
}

// A scan sees every value once, in order, also where a value straddles two
// blocks, and leaves a later check pointing at the array's start.
TEST(BulkReading, ScanSeesEveryValueAcrossBlocks)
{
    const Sample s = sample(1000);
    for (std::size_t block : { std::size_t { 8 }, std::size_t { 13 }, std::size_t { 64 }, std::size_t { 1 } << 20 }) {
        SCOPED_TRACE(block);
        ChunkSource source(s.bytes.span(), 7, s.bytes.size());
        ByteReader in(source, s.bytes.size(), block);
        in.u8();
        in.readVector<double>(s.doubles.size());
        const std::uint64_t start = in.offset();
        std::vector<std::uint32_t> seen;
        in.scan(s.words.size(), 4, [&seen](const std::uint8_t* bytes, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t value;
                std::memcpy(&value, bytes + 4 * i, 4);
                seen.push_back(value);
            }
        });
        EXPECT_EQ(seen, s.words);
        EXPECT_EQ(in.fieldStart(), start);
        EXPECT_EQ(in.offset(), start + 4 * s.words.size());
    }
}

// The largest of whole numbers at any alignment, wherever in the lanes or the
// tail it lies, negative ones included.
TEST(BulkReading, LargestIsFoundWhereverItLies)
{
    for (std::size_t count = 1; count <= 40; ++count) {
        for (std::size_t at = 0; at < count; ++at) {
            std::vector<std::uint8_t> bytes(1 + 8 * count);
            std::vector<std::uint32_t> words(count, 7);
            std::vector<std::int64_t> longs(count, -9);
            words[at] = 0xFFFFFFF0u;
            longs[at] = -2;
            std::memcpy(bytes.data() + 1, words.data(), 4 * count);
            EXPECT_EQ(NR2003::largestIn<std::uint32_t>(bytes.data() + 1, count), 0xFFFFFFF0u) << count << " " << at;
            std::memcpy(bytes.data() + 1, longs.data(), 8 * count);
            EXPECT_EQ(NR2003::largestIn<std::int64_t>(bytes.data() + 1, count), -2) << count << " " << at;
        }
    }
    EXPECT_EQ(NR2003::largestIn<std::uint32_t>(nullptr, 0), 0u);
}

TEST(BulkReading, ArrayBeyondTheBytesLeftEndsTheFileAndMovesNothing)
{
    const fixture::Bytes bytes = fixture::Bytes {}.u32(1).f64(2.0).f64(3.0);
    ByteReader in(bytes.span());
    in.u32();
    try {
        in.readVector<double>(3);
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Unexpected end of file.");
    }
    EXPECT_EQ(in.offset(), 4u);
    EXPECT_EQ(plain(in.readVector<double>(2)), (std::vector<double> { 2.0, 3.0 }));
}

TEST(BulkReading, FileThatShrankEndsInsideAnArray)
{
    const Sample s = sample(1000);
    for (std::size_t available : { std::size_t { 100 }, std::size_t { 5000 }, s.bytes.size() - 5 }) {
        SCOPED_TRACE(available);
        for (std::size_t block : { std::size_t { 64 }, std::size_t { 1 } << 20 }) {
            ChunkSource source(s.bytes.span(), 4096, available);
            ByteReader in(source, s.bytes.size(), block);
            try {
                readSample(in, s);
                FAIL();
            } catch (const FormatError& error) {
                EXPECT_STREQ(error.what(), "Unexpected end of file.");
            }
        }
    }
}

// A vertex list whose arrays are large enough to stay in the file until used.
fixture::Bytes largeVertexList()
{
    fixture::Bytes file;
    fixture::plainVertexList(file, 20000);
    return file;
}

const NR2003::PlainVertexList& vertexList(const NR2003::SceneGraph& graph)
{
    return fixture::rootBody<NR2003::PlainVertexList>(graph);
}

// Every array of a vertex list, read, and how many of them are still in the file.
std::pair<std::vector<std::vector<double>>, std::size_t> arraysOf(const NR2003::PlainVertexList& list)
{
    std::vector<const NR2003::Values<double>*> arrays;
    for (const auto& array : list.vertices.positions)
        arrays.push_back(&array);
    for (const auto& array : list.vertices.normals)
        arrays.push_back(&array);
    for (const auto& channel : list.channels)
        for (const auto& array : channel)
            arrays.push_back(&array);
    std::pair<std::vector<std::vector<double>>, std::size_t> result;
    for (const auto* array : arrays) {
        result.first.push_back(array->read());
        result.second += array->inFile() ? 1u : 0u;
        // Nothing but read() gives values that are still in the file.
        EXPECT_EQ(array->held().size(), array->inFile() ? 0 : array->size());
    }
    return result;
}

TEST(ArraysLeftInTheFile, ReadTheSameAsArraysInMemory)
{
    const fixture::Bytes bytes = largeVertexList();
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    fixture::writeFile(path, bytes);
    const NR2003::SceneGraph inMemory = NR2003::SceneGraph::fromMemory(bytes.span());
    NR2003::SceneGraph fromFile(path);
    const auto [leftInFile, inFile] = arraysOf(vertexList(fromFile));
    const auto [held, noneInFile] = arraysOf(vertexList(inMemory));
    EXPECT_EQ(leftInFile, held);
    EXPECT_GT(inFile, 0u);
    EXPECT_EQ(noneInFile, 0u);
    // Written straight from the file, and from the values read above.
    NR2003::SceneGraph unread(path);
    EXPECT_EQ(unread.serialize(), NR2003::SceneGraph::fromMemory(bytes.span()).serialize());
    EXPECT_EQ(fromFile.serialize(), NR2003::SceneGraph::fromMemory(bytes.span()).serialize());
}

// A file changed or cut short after its load gives a clean error when its
// arrays are used, never other values. A file removed stays readable where
// the system keeps an open file (POSIX).
TEST(ArraysLeftInTheFile, AFileChangedSinceTheLoadIsAnError)
{
    const fixture::Bytes bytes = largeVertexList();
    const std::string original(reinterpret_cast<const char*>(bytes.span().data()), bytes.size());
    std::string rewritten = original;
    rewritten[rewritten.size() / 2] ^= 0x55;
    const std::string expected = NR2003::SceneGraph::fromMemory(bytes.span()).serialize();
    const struct {
        const char* name;
        std::string changedTo;
    } cases[] = {
        { "cut short", original.substr(0, original.size() / 2) },
        { "emptied", "" },
        { "longer", original + "tail" },
        { "rewritten, size kept", rewritten },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir folder;
        const std::string path = (folder / "list.3do").string();
        fixture::writeFile(path, bytes);
        NR2003::SceneGraph graph(path);
        // Past the resolution of any file system's modification time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fixture::writeFile(path, c.changedTo);
        try {
            graph.serialize();
            ADD_FAILURE() << "the changed file was used";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "The file changed after it was loaded.");
        }
        try {
            (void)vertexList(graph).vertices.positions[0].read();
            ADD_FAILURE() << "the changed file was used";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "The file changed after it was loaded.");
        }
    }
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    fixture::writeFile(path, bytes);
    NR2003::SceneGraph graph(path);
    std::error_code removeError;
    if (std::filesystem::remove(path, removeError)) {
        EXPECT_EQ(graph.serialize(), expected);
    }
}

// save() writes what serialize() gives, but writes it out a block at a time
// and copies the arrays left in the file from there, instead of holding them;
// a file changed since the load is refused before the target is opened.
TEST(ArraysLeftInTheFile, SaveCopiesThemFromTheFile)
{
    for (const std::uint32_t vertices : { 20000u, 300000u }) { // within one block, over several
        SCOPED_TRACE(vertices);
        fixture::Bytes bytes;
        fixture::plainVertexList(bytes, vertices);
        fixture::TempDir folder;
        const std::string path = (folder / "list.3do").string();
        fixture::writeFile(path, bytes);
        NR2003::SceneGraph graph(path);
        graph.save((folder / "saved.3do").string());
        EXPECT_EQ(fixture::readFile(folder / "saved.3do"), NR2003::SceneGraph::fromMemory(bytes.span()).serialize());
    }
    {
        // Written out a block at a time: many small objects, several blocks
        // of them, and a table large enough for its numbering to be reset in
        // parts. Saved twice, then serialized: each numbers the graph afresh.
        constexpr int kObjects = 300000;
        fixture::Bytes bytes;
        fixture::groupStart(bytes, kObjects);
        for (int i = 0; i < kObjects; ++i)
            bytes.object("EmptyDescriptor", i % 3 == 0 ? "named" : "");
        fixture::TempDir folder;
        const std::string path = (folder / "group.3do").string();
        fixture::writeFile(path, bytes);
        NR2003::SceneGraph graph(path);
        EXPECT_GT(bytes.size(), std::size_t { 3 } << 20);
        for (int round = 0; round < 2; ++round) {
            graph.save((folder / "saved.3do").string());
            EXPECT_EQ(fixture::readFile(folder / "saved.3do"), bytes.str());
        }
        EXPECT_EQ(graph.serialize(), bytes.str());
        // A block that fails to go out fails the save, whichever block it is.
        if (std::filesystem::exists("/dev/full")) {
            try {
                graph.save("/dev/full");
                ADD_FAILURE() << "a full device took the output";
            } catch (const NR2003::WriteError& error) {
                EXPECT_STREQ(error.what(), "Could not write /dev/full.");
            }
        }
    }
    const fixture::Bytes bytes = largeVertexList();
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    const std::string target = (folder / "target.3do").string();
    fixture::writeFile(path, bytes);
    fixture::writeFile(target, std::string("kept"));
    NR2003::SceneGraph graph(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fixture::writeFile(path, std::string("changed"));
    try {
        graph.save(target);
        ADD_FAILURE() << "the changed file was used";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "The file changed after it was loaded.");
    }
    EXPECT_EQ(fixture::readFile(target), "kept");
}

// An index list left in the file is still read for its checks, and a check
// that fails points where it does for the same list in memory.
TEST(ArraysLeftInTheFile, ChecksOnALargeIndexListPointAtItsStart)
{
    fixture::Bytes bytes;
    fixture::triList(bytes, fixture::Indices(20000, 1)); // not a multiple of 3
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    fixture::writeFile(path, bytes);
    NR2003::LoadFailure fromFile;
    NR2003::LoadFailure inMemory;
    for (auto* failure : { &fromFile, &inMemory }) {
        try {
            if (failure == &fromFile)
                NR2003::SceneGraph graph(path, failure);
            else
                NR2003::SceneGraph::fromMemory(bytes.span(), failure);
            ADD_FAILURE() << "the list loaded";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Indices must be a multiple of 3.");
        }
    }
    EXPECT_EQ(fromFile.offset, inMemory.offset);
    EXPECT_GT(fromFile.offset, 0u);
}

// A node handed out keeps its graph's memory, and the file its arrays were
// left in, after the graph is gone, on any thread.
TEST(GraphMemory, ASharedNodeOutlivesItsGraph)
{
    const fixture::Bytes bytes = largeVertexList();
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    fixture::writeFile(path, bytes);
    const std::vector<double> expected = vertexList(NR2003::SceneGraph::fromMemory(bytes.span())).vertices.positions[1].read();
    NR2003::SharedNode root;
    std::thread([&] {
        auto graph = std::make_unique<NR2003::SceneGraph>(path);
        root = graph->share(graph->root);
    }).join();
    // Graphs loaded and released meanwhile take the memory of none that is held.
    for (int i = 0; i < 3; ++i)
        NR2003::SceneGraph other = NR2003::SceneGraph::fromMemory(bytes.span());
    std::thread([&] {
        const auto& list = static_cast<const NR2003::PlainVertexList&>(*root->object()->data());
        EXPECT_EQ(root->object()->descriptorNode->descriptor()->name, "PlainVertexListDescriptor");
        EXPECT_EQ(list.vertices.positions[1].read(), expected);
        root.reset();
    }).join();
}

// A list in an arena behaves as a vector of plain values: it grows in its
// arena, even from one of its own elements, inserts in the middle, and a
// copy is a list of its own, in memory that outlives the arena.
TEST(GraphMemory, AListGrowsInItsArenaAndCopiesApart)
{
    std::vector<std::uint32_t> copied;
    {
        NR2003::Arena arena;
        NR2003::List<std::uint32_t> list(&arena);
        list.push_back(5);
        for (std::uint32_t i = 0; i < 100; ++i)
            list.push_back(list.front() + i); // the element may move as the list grows
        EXPECT_EQ(list.size(), 101u);
        EXPECT_EQ(list.back(), 104u);
        const std::uint32_t middle[] = { 1, 2, 3 };
        list.insert(list.begin() + 1, std::begin(middle), std::end(middle));
        EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.begin() + 5), (std::vector<std::uint32_t> { 5, 1, 2, 3, 5 }));
        EXPECT_EQ(list.memory(), &arena);

        NR2003::List<std::uint32_t> copy = list;
        copy[0] = 99;
        copy.push_back(7);
        EXPECT_EQ(list[0], 5u);
        EXPECT_EQ(list.size(), 104u);
        EXPECT_NE(copy.data(), list.data());
        list.resize(2);
        EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()), (std::vector<std::uint32_t> { 5, 1 }));
        arena.rewind();
        // The arena's pages are handed out again; the copy is not among them.
        std::memset(arena.take(1 << 16, 8), 0xAB, 1 << 16);
        copied.assign(copy.begin(), copy.end());
    }
    ASSERT_EQ(copied.size(), 105u);
    EXPECT_EQ(copied.front(), 99u);
    EXPECT_EQ(copied.back(), 7u);
}

TEST(GraphMemory, ARewoundArenaHandsOutTheSameMemoryAgain)
{
    NR2003::Arena arena;
    std::vector<void*> first;
    // Small records across several chunks, and requests too large for one.
    for (std::size_t bytes : { 24u, 100u, 1u << 20, 1u << 20, 1u << 20, 8u << 20, 40u }) {
        void* at = arena.take(bytes, 8);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 0u);
        std::memset(at, 0xAB, bytes);
        first.push_back(at);
    }
    arena.rewind();
    EXPECT_EQ(arena.take(24, 8), first[0]);
    EXPECT_EQ(arena.take(100, 8), first[1]);
}

// Arenas filling up for loads on several threads at once take the chunks
// made ready for them beside the loads: no chunk goes to two arenas.
TEST(GraphMemory, ArenasFilledAtOnceNeverShareAChunk)
{
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kBlock = 256 << 10;
    constexpr std::size_t kBlocks = 24; // three chunks' worth and more
    const std::vector<std::uint8_t> input(64 << 20);
    std::vector<std::vector<std::uint8_t*>> blocks(kThreads);
    std::vector<std::unique_ptr<NR2003::Arena>> arenas;
    for (std::size_t t = 0; t < kThreads; ++t)
        arenas.push_back(std::make_unique<NR2003::Arena>());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A load a little way into a large file: one likely to need more chunks.
            NR2003::ByteReader in(input);
            in.skip(1 << 20);
            arenas[t]->follow(&in);
            for (std::size_t i = 0; i < kBlocks; ++i) {
                auto* block = static_cast<std::uint8_t*>(arenas[t]->take(kBlock, 8));
                std::memset(block, static_cast<int>(t + 1), kBlock);
                blocks[t].push_back(block);
            }
            arenas[t]->follow(nullptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < kThreads; ++t)
        for (const std::uint8_t* block : blocks[t])
            ASSERT_TRUE(std::all_of(block, block + kBlock, [t](std::uint8_t b) { return b == t + 1; })) << t;
}

// Near the end of its load an arena takes chunks of about the size the load
// still needs, and each still holds the largest request a chunk serves.
TEST(GraphMemory, AnArenaNearTheEndOfItsLoadStillHoldsEveryRequest)
{
    const std::vector<std::uint8_t> input(4 << 20);
    for (const std::size_t readSoFar : { std::size_t { 0 }, input.size() / 2, input.size() - 64 }) {
        SCOPED_TRACE(readSoFar);
        NR2003::Arena arena;
        NR2003::ByteReader in(input);
        in.skip(readSoFar);
        arena.follow(&in);
        std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
        for (const std::size_t bytes : { 24u, 3000u, 400u << 10, 40u, 500u << 10, 8u, 70u << 10 }) {
            auto* block = static_cast<std::uint8_t*>(arena.take(bytes, 8));
            std::memset(block, static_cast<int>(blocks.size() + 1), bytes);
            blocks.emplace_back(block, bytes);
        }
        arena.follow(nullptr);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto [block, bytes] = blocks[i];
            EXPECT_TRUE(std::all_of(block, block + bytes, [i](std::uint8_t b) { return b == i + 1; })) << i;
        }
    }
}

} // namespace
