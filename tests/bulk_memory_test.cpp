// Large reads and the memory of nodes: arrays filled straight from the file
// at any alignment and across block boundaries, large arrays left in the file
// until used, and node objects that outlive the thread that made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "model/byte_stream.h"
#include "model/graph.h"
#include "model/node_memory.h"
#include "model/vertex_lists.h"
#include "tests/fixture/bytes.h"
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
// arrays and a closing word.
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
    s.bytes.u32(0xC0FFEE);
    return s;
}

void readSample(ByteReader& in, const Sample& s)
{
    EXPECT_EQ(in.u8(), 0xEE);
    EXPECT_EQ(in.readVector<double>(s.doubles.size()), s.doubles);
    EXPECT_EQ(in.readVector<std::uint32_t>(s.words.size()), s.words);
    const std::vector<Record> records = in.readVector<Record>(s.records.size());
    ASSERT_EQ(records.size(), s.records.size());
    EXPECT_TRUE(std::equal(records.begin(), records.end(), s.records.begin(), [](const Record& a, const Record& b) {
        return a.position == b.position && a.word == b.word && a.index == b.index;
    }));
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
    EXPECT_EQ(in.readVector<double>(2), (std::vector<double> { 2.0, 3.0 }));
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

TEST(ArraysLeftInTheFile, ReadTheSameAsArraysInMemory)
{
    const fixture::Bytes bytes = largeVertexList();
    fixture::TempDir folder;
    const std::string path = (folder / "list.3do").string();
    fixture::writeFile(path, bytes);
    const NR2003::SceneGraph inMemory = NR2003::SceneGraph::fromMemory(bytes.span());
    NR2003::SceneGraph fromFile(path);
    EXPECT_EQ(vertexList(fromFile).vertices.positions, vertexList(inMemory).vertices.positions);
    EXPECT_EQ(vertexList(fromFile).channels, vertexList(inMemory).channels);
    EXPECT_EQ(vertexList(fromFile).vertices.normals[2][19999], vertexList(inMemory).vertices.normals[2][19999]);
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
#ifdef _WIN32
    GTEST_SKIP() << "under wine, rewriting a file that a graph holds open hangs now and then; not yet understood";
#endif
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
            (void)vertexList(graph).vertices.positions[0][0];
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

struct Payload {
    std::array<std::uint64_t, 5> values {};
};

TEST(NodeMemory, ObjectsOutliveTheThreadThatMadeThemAndAreReleasedAnywhere)
{
    // More objects than one block holds, so that the making thread moves on
    // from full blocks while their objects are alive.
    constexpr std::size_t count = 100000;
    std::vector<std::shared_ptr<Payload>> made(count);
    std::thread([&] {
        for (std::size_t i = 0; i < count; ++i) {
            made[i] = NR2003::makeNode<Payload>();
            made[i]->values.fill(i);
        }
        // Every other one released on the making thread, in reverse.
        for (std::size_t i = count; i-- > 0;) {
            if (i % 2 == 1)
                made[i].reset();
        }
    }).join();
    for (std::size_t i = 0; i < count; i += 2)
        ASSERT_EQ(made[i]->values, (std::array<std::uint64_t, 5> { i, i, i, i, i }));
    std::thread([&] { made.resize(count / 2); }).join();
    made.clear();
    // Blocks released above come back for new objects.
    auto again = NR2003::makeNode<Payload>();
    again->values.fill(7);
    EXPECT_EQ(again->values[4], 7u);
}

} // namespace
