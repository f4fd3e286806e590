// Plain and region morph vertex lists: the order of their checks, the limits
// of counts and sizes, the form they are written in and their consistency rules.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "model/vertex_lists.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// One array: its size, then its values when the size fits the count and is
// small enough for a fixture; otherwise the file is to end there or fail.
void array(Bytes& file, std::uint32_t size, std::uint32_t count, std::uint8_t fill)
{
    file.u32(size);
    // The product is taken in 64 bits so that a large count can't wrap to a small size. Size 16
    // for 2 vertices gets 16 fill bytes; for 3 vertices it gets none, since the reader is to stop
    // at the size word. Size 0xFFFFFFF8 for 0x1FFFFFFF vertices fits, but is over 4096, so only
    // the size word is written and the reader runs out of bytes.
    if (size == std::uint64_t { count } * 8 && size <= 4096)
        file.fill(size, fill);
}

// A region of a region morph list, field by field; each case changes one.
struct RegionBody {
    std::string_view name = "arm";
    // When set, the name block exactly as stored, without the usual zero byte.
    std::optional<std::string_view> nameBlock;
    std::uint32_t marker = 8;
    std::uint32_t word = 0x12345678;
    bool full = true;
    std::uint32_t count = 5; // more vertices than the list itself: allowed
    // Must be 0 or 8 times count, here 8 x 5 = 40. A case that changes count and is still to load
    // has to change this too.
    std::uint32_t firstSize = 40;
    std::uint32_t separator = 0;
    std::uint32_t afterNormals = 0;
    // Both lie below the list's default count of 2, which is the limit for a consistent region,
    // not the region's own count.
    fixture::Indices indices { 0, 1 };
    // When set, replaces the size word and the indices: that many zero bytes follow it, up to
    // 4096, so a size of 6 can be stored as such.
    std::optional<std::uint32_t> indexSize;

    void write(Bytes& file) const
    {
        if (nameBlock)
            file.u32(static_cast<std::uint32_t>(nameBlock->size())).raw(*nameBlock);
        else
            file.text(name);
        // The reader takes the marker and the word before it judges the marker, so a file that
        // ends after a wrong marker gives the end-of-file message.
        file.u32(marker).u32(word).u32(count);
        array(file, firstSize, count, 0xFF); // NaNs, kept bit for bit
        array(file, 0, count, 0);
        array(file, full ? 8 * count : 0, count, 0x72);
        file.u32(separator);
        array(file, full ? 8 * count : 0, count, 0x73);
        array(file, 0, count, 0);
        array(file, 0, count, 0);
        file.u32(afterNormals);
        if (indexSize) {
            file.u32(*indexSize);
            // 0xFFFFFFFC is a multiple of 4 and so gets past the size check; with no bytes written
            // for it, the reader meets the end of the file instead.
            if (*indexSize <= 4096)
                file.zeros(*indexSize);
            return;
        }
        file.u32(static_cast<std::uint32_t>(4 * indices.size()));
        for (std::uint32_t index : indices)
            file.u32(index);
    }
};

// A vertex list body, field by field; each case changes one. Arrays are full
// unless `full` is false, then empty; each full array has its own fill byte.
struct ListBody {
    bool regionMorph = false;
    // Empties only the arrays written through `next` in bytes(). The three arrays with a size
    // field of their own keep that size, so a list without array data has to set firstSize,
    // lastNormalSize and lastChannelSize to 0 as well.
    bool full = true;
    std::uint32_t version = 1;
    std::uint32_t marker = 1;
    std::uint32_t count = 2;
    std::uint32_t firstSize = 16; // the first position array
    std::uint32_t separator = 0;
    std::uint32_t lastNormalSize = 16;
    std::uint32_t afterNormals1 = 0; // region morph lists only
    // A plain list has just this word after its normals; in a region morph list it follows
    // afterNormals1, and the two are refused with one message.
    std::uint32_t afterNormals2 = 3;
    std::uint32_t lastChannelSize = 16; // the second array of channel 11
    // Written as given and not taken from regions, so a case can announce more regions than it
    // stores.
    std::uint32_t regionCount = 1;
    std::vector<RegionBody> regions { RegionBody {} };

    Bytes bytes() const
    {
        Bytes file;
        // Goes up by one for each of the list's 30 arrays, present or not, from 0x20 to 0x3D. An
        // array thus has the same fill byte whichever others are empty, and two full arrays in
        // exchanged places would show in a byte comparison.
        std::uint8_t fill = 0x20;
        const auto next = [&](Bytes& f, bool present) { array(f, present && full ? 8 * count : 0, count, fill++); };
        file.object(regionMorph ? "RegionMorphVertexListDescriptor" : "PlainVertexListDescriptor");
        file.u32(version).u32(marker).u32(count);
        array(file, firstSize, count, fill++);
        next(file, true);
        next(file, true);
        file.u32(separator);
        next(file, false);
        next(file, true);
        array(file, lastNormalSize, count, fill++);
        if (regionMorph)
            file.u32(afterNormals1);
        file.u32(afterNormals2);
        // Channel arrays 0, 5, 10, 15, 20 and 23 are full: channels 0, 2, 5,
        // 7, 10 and 11 are present, 2, 7 and 11 by their second array only.
        for (int i = 0; i < 23; ++i)
            next(file, i % 5 == 0);
        array(file, lastChannelSize, count, fill++);
        if (regionMorph) {
            file.u32(regionCount);
            for (const RegionBody& region : regions)
                region.write(file);
        }
        return file;
    }
};

ListBody plainBody(const std::function<void(ListBody&)>& change = [](ListBody&) {})
{
    ListBody body;
    change(body);
    return body;
}

ListBody morphBody(const std::function<void(ListBody&)>& change = [](ListBody&) {})
{
    ListBody body;
    // Set before the change runs, so a case starts from a valid region morph list with one region.
    body.regionMorph = true;
    change(body);
    return body;
}

RegionBody regionBody(const std::function<void(RegionBody&)>& change)
{
    RegionBody body;
    change(body);
    return body;
}

Bytes plain(const std::function<void(ListBody&)>& change)
{
    return plainBody(change).bytes();
}

Bytes morph(const std::function<void(ListBody&)>& change)
{
    return morphBody(change).bytes();
}

Bytes region(const std::function<void(RegionBody&)>& change)
{
    // Changes the list's first region and leaves the list around it valid, so that a message comes
    // from the region.
    return morph([&](ListBody& b) { change(b.regions[0]); });
}

TEST(VertexLists, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // A case with one fault shows a check; a case with two shows which comes first, as when
    // version 0 and marker 0 give the version message. The two words after a region morph list's
    // normals are both read before either is judged, so 7 with nothing after it is an end of file.
    // For 3 vertices the accepted sizes are 0 and 24, so 16 and 32 both fail.
    const Case cases[] {
        { "valid plain list", plain([](ListBody&) {}), "(loaded)" },
        { "valid region morph list", morph([](ListBody&) {}), "(loaded)" },
        { "version", plain([](ListBody& b) { b.version = 2; }), "Vertex list version is not 1." },
        { "version, nothing after it", Bytes {}.object("PlainVertexListDescriptor").u32(0), "Vertex list version is not 1." },
        { "version and marker", plain([](ListBody& b) { b.version = 0; b.marker = 0; }), "Vertex list version is not 1." },
        { "marker", plain([](ListBody& b) { b.marker = 3; }), "Expected 1 after version." },
        { "count one above the limit", plain([](ListBody& b) { b.count = 0x20000000; }), "Too many vertices." },
        { "count at the limit, a full array", plain([](ListBody& b) { b.count = 0x1FFFFFFF; b.firstSize = 0xFFFFFFF8; }), "Unexpected end of file." },
        { "array of 2 for 3 vertices", plain([](ListBody& b) { b.count = 3; b.firstSize = 16; }), "Vertex array size 8 times the number of vertices." },
        { "array of 4 for 3 vertices", plain([](ListBody& b) { b.count = 3; b.firstSize = 32; }), "Vertex array size 8 times the number of vertices." },
        { "array of 1 for no vertices", plain([](ListBody& b) { b.count = 0; b.firstSize = 8; }), "Vertex array size 8 times the number of vertices." },
        { "array past the end", Bytes {}.object("PlainVertexListDescriptor").u32(1).u32(1).u32(2).u32(16).zeros(15), "Unexpected end of file." },
        { "separator", plain([](ListBody& b) { b.separator = 1; }), "Expected 0 between position and normal arrays." },
        { "normal array size", plain([](ListBody& b) { b.lastNormalSize = 24; }), "Vertex array size 8 times the number of vertices." },
        { "word after the normals", plain([](ListBody& b) { b.afterNormals2 = 0; }), "Expected 3 after normals." },
        { "channel array size", plain([](ListBody& b) { b.lastChannelSize = 8; }), "Vertex array size 8 times the number of vertices." },
        { "markers swapped", morph([](ListBody& b) { b.afterNormals1 = 3; b.afterNormals2 = 0; }), "Expected 0 and 3 in that order after normals." },
        { "second marker", morph([](ListBody& b) { b.afterNormals2 = 4; }), "Expected 0 and 3 in that order after normals." },
        { "first marker wrong, second missing",
            Bytes {}.object("RegionMorphVertexListDescriptor").u32(1).u32(1).u32(0).zeros(12).u32(0).zeros(12).u32(7),
            "Unexpected end of file." },
        { "no regions", morph([](ListBody& b) { b.regionCount = 0; b.regions.clear(); }), "Expected at least 1 region." },
        { "region count far beyond the file", morph([](ListBody& b) { b.regionCount = 0xFFFFFFFF; }), "Unexpected end of file." },
        { "region name longer than the file", morph([](ListBody& b) { b.regions.clear(); }).u32(0xFFFFFFFF).raw("arm"), "Unexpected end of file." },
        { "region marker", region([](RegionBody& r) { r.marker = 9; }), "Expected 8 after region name." },
        { "region marker wrong, region word missing", morph([](ListBody& b) { b.regions.clear(); }).text("arm").u32(9), "Unexpected end of file." },
        { "region vertex count", region([](RegionBody& r) { r.count = 0x20000000; }), "Too many vertices." },
        { "region array size", region([](RegionBody& r) { r.firstSize = 8; }), "Vertex array size 8 times the number of vertices." },
        { "region separator", region([](RegionBody& r) { r.separator = 8; }), "Expected 0 between position and normal arrays." },
        { "region word after its normals", region([](RegionBody& r) { r.afterNormals = 3; }), "Expected 0 after normals." },
        { "index size 6", region([](RegionBody& r) { r.indexSize = 6; }), "Size of index array in bytes is not a multiple of 4." },
        { "index size past the end", region([](RegionBody& r) { r.indexSize = 0xFFFFFFFC; }), "Unexpected end of file." },
        { "second region checked before the missing third",
            morph([](ListBody& b) {
                // Three regions are announced and two stored. The message about the second shows
                // that regions are checked as they are read, not after a test of the count against
                // the bytes left.
                b.regionCount = 3;
                b.regions.push_back(regionBody([](RegionBody& r) { r.marker = 7; }));
            }),
            "Expected 8 after region name." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// The limit is the largest count whose full array still has a 32-bit size: 8 x 0x1FFFFFFF is
// 0xFFFFFFF8, while 8 x 0x20000000 needs a 33rd bit. Empty arrays store no values, so such a count
// loads from a small file.
TEST(VertexLists, CountAtTheLimitWithEmptyArraysLoads)
{
    for (const bool regionMorph : { false, true }) {
        SCOPED_TRACE(regionMorph);
        ListBody body;
        body.regionMorph = regionMorph;
        body.full = false;
        body.count = 0x1FFFFFFF;
        body.firstSize = body.lastNormalSize = body.lastChannelSize = 0;
        body.regions[0].full = false;
        body.regions[0].count = 0x1FFFFFFF;
        body.regions[0].firstSize = 0;
        const SceneGraph graph = fixture::load(body.bytes());
        const auto& list = rootBody<BaseVertexList>(graph);
        EXPECT_EQ(list.vertexCount(), 0x1FFFFFFFu);
        EXPECT_TRUE(list.vertices.positions[0].empty());
    }
}

TEST(VertexLists, ArraysAndChannels)
{
    const SceneGraph graph = fixture::load(morph([](ListBody& b) {
        b.count = 3;
        b.firstSize = 0;
        b.lastNormalSize = 24;
        b.lastChannelSize = 24;
    }));
    const auto& list = rootBody<RegionMorphVertexList>(graph);
    EXPECT_TRUE(list.vertices.positions[0].empty());
    EXPECT_EQ(list.vertices.positions[1].size(), 3u);
    EXPECT_TRUE(list.vertices.normals[0].empty());
    EXPECT_EQ(list.vertices.normals[2].size(), 3u);
    // Array n belongs to channel n / 2, so array 5 is the second of channel 2. One filled array is
    // enough to make a channel present.
    const std::array<bool, 12> present { true, false, true, false, false, true, false, true, false, false, true, true };
    EXPECT_EQ(list.channelPresent, present);
    EXPECT_TRUE(list.channels[2][0].empty());
    EXPECT_EQ(list.channels[2][1].size(), 3u);
    ASSERT_EQ(list.regions.size(), 1u);
    const RegionMorphRegion& region = *list.regions[0];
    EXPECT_EQ(region.regionName, "arm");
    EXPECT_EQ(region.regionWord, 0x12345678u);
    EXPECT_EQ(region.vertices.vertexCount, 5u);
    EXPECT_EQ(region.vertices.normals[0].size(), 5u);
    EXPECT_EQ(region.vertexIndices.read(), (std::vector<std::uint32_t> { 0, 1 }));
}

TEST(VertexLists, WrittenFieldForField)
{
    // Canonical bodies come back byte for byte.
    for (const ListBody& body : { plainBody(), morphBody([](ListBody& b) {
             b.regionCount = 2;
             b.regions.push_back(regionBody([](RegionBody& r) {
                 r.name = "abcd";
                 r.count = r.firstSize = 0;
                 r.indices = {};
             }));
         }) }) {
        SCOPED_TRACE(body.regionMorph);
        const Bytes file = body.bytes();
        EXPECT_EQ(fixture::load(file).serialize(), file.str());
    }

    // Region names come back in their shortest form.
    struct Case {
        const char* what;
        std::string_view stored;
        std::string_view name;
    };
    // The last block has a zero byte inside, so its length of 5 is given; from the literal alone
    // the view would end after "ab".
    const Case cases[] {
        { "no name block", {}, "" },
        { "a block without a zero byte is all name", "abc", "abc" },
        { "bytes after the zero byte", std::string_view("ab\0cd", 5), "ab" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two bodies differ only in the first region's name: one stores the raw block, the
        // other the name in the usual form. Serializing the first must give the second's bytes, so
        // the rest of the file has to come back unchanged.
        const ListBody stored = morphBody([&](ListBody& b) { b.regions[0].nameBlock = c.stored; });
        const ListBody written = morphBody([&](ListBody& b) { b.regions[0].name = c.name; });
        SceneGraph graph = fixture::load(stored.bytes());
        EXPECT_EQ(rootBody<RegionMorphVertexList>(graph).regions[0]->regionName, c.name);
        EXPECT_EQ(graph.serialize(), written.bytes().str());
    }
}

TEST(VertexLists, Consistency)
{
    struct Case {
        const char* what;
        ListBody body;
        bool valid;
    };
    // The three sizes go to 0 with the count, or the file wouldn't load. In the region morph case
    // the region's indices 0 and 1 then lie beyond the list as well.
    const auto noVertices = [](ListBody& b) {
        b.full = false;
        b.count = 0;
        b.firstSize = b.lastNormalSize = b.lastChannelSize = 0;
    };
    // An index must be below the list's count, here 2. If the comparison were signed, 0x80000000
    // would be taken for a negative number and pass.
    const Case cases[] {
        { "plain list", plainBody(), true },
        { "plain list without vertices", plainBody(noVertices), false },
        { "region morph list", morphBody(), true },
        { "region morph list without vertices", morphBody(noVertices), false },
        { "region without a name", morphBody([](ListBody& b) { b.regions[0].name = ""; }), false },
        { "region without indices", morphBody([](ListBody& b) { b.regions[0].indices = {}; }), false },
        { "index equal to the list's count", morphBody([](ListBody& b) { b.regions[0].indices = { 0, 2 }; }), false },
        { "index with the top bit set", morphBody([](ListBody& b) { b.regions[0].indices = { 0x80000000 }; }), false },
        { "index beyond the region's own vertices", morphBody([](ListBody& b) {
              b.regions[0].count = 0;
              b.regions[0].firstSize = 0;
              b.regions[0].indices = { 1 };
          }),
            true },
        { "second region at fault", morphBody([](ListBody& b) {
              // The first region is consistent, so the result depends on the check going on to the
              // second, whose index 5 is beyond the list's 2 vertices.
              b.regionCount = 2;
              b.regions.push_back(regionBody([](RegionBody& r) { r.indices = { 5 }; }));
          }),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rootBody<BaseVertexList>(fixture::load(c.body.bytes())).isValid(), c.valid);
    }
}

} // namespace
