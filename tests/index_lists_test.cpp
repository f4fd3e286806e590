// Index lists, tri lists and tri strips: the order of their checks, the
// limits of counts and sizes, the children a strip accepts, and their writing.
#include <gtest/gtest.h>

#include <functional>

#include "model/index_lists.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::Indices;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// Ends right before the count, so a caller can stop the file there or append any count, size and
// indices it likes. The defaults are what the loader accepts: version 1, then the markers 0 and 1.
Bytes triListHead(std::uint32_t version = 1, std::uint32_t first = 0, std::uint32_t second = 1)
{
    return Bytes {}.object("TriListDescriptor").u32(version).u32(first).u32(second);
}

// A tri list whose index list is given word by word: count, size, then
// `present` indices.
Bytes triListOf(std::uint32_t count, std::uint32_t size, std::uint32_t present)
{
    // The three numbers are independent, so the head can promise what the body lacks: triListOf(3,
    // 12, 2) announces 12 bytes and supplies 8.
    return triListHead().u32(count).u32(size).zeros(4 * std::size_t { present });
}

Bytes triList(const Indices& indices)
{
    Bytes file;
    return fixture::triList(file, indices);
}

Bytes triStrip(const Indices& indices)
{
    Bytes file;
    return fixture::triStrip(file, indices);
}

// A strip whose child reference follows; `child` writes it.
Bytes stripWith(const std::function<void(Bytes&)>& child, std::uint32_t marker = 1, const Indices& indices = { 0, 1, 2 })
{
    Bytes file;
    // The strip becomes node 1 and its descriptor node 2, so a child can refer back to either by
    // number.
    fixture::triStripStart(file);
    child(file);
    return fixture::indexList(file.u32(marker), indices);
}

// Several files break two rules at once, or break one and then end early; the message they get
// pins which check runs first. Reordering checks in the loader fails here even if each check still
// works by itself.
TEST(IndexLists, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const auto null = [](Bytes& f) { f.null(); };
    // The count limit keeps the size within 32 bits: 0x3FFFFFFF indices take 0xFFFFFFFC bytes,
    // while 0x40000000 would need 2^32. Both markers are read before either is judged, and a count
    // of 0 is refused before the size is read. The multiple-of-3 rule and the strip's minimum of 3
    // are applied only after the indices are read, so a missing last index gives the end-of-file
    // message instead.
    const Case cases[] {
        { "tri list of 6", triList({ 0, 1, 2, 2, 1, 3 }), "(loaded)" },
        { "index 4294967295", triList({ 0, 1, 0xFFFFFFFF }), "(loaded)" },
        { "tri list version", triListHead(2), "Tri list version must be 1." },
        { "markers swapped", triListHead(1, 1, 0), "Expected 0 and 1 in that order after version." },
        { "second marker", triListHead(1, 0, 2), "Expected 0 and 1 in that order after version." },
        { "first marker wrong, second missing", Bytes {}.object("TriListDescriptor").u32(1).u32(1), "Unexpected end of file." },
        { "no indices, nothing after the count", triListHead().u32(0), "Must have at least one index." },
        { "count one above the limit", triListOf(0x40000000, 0, 0), "Too many indices." },
        { "count at the limit", triListOf(0x3FFFFFFF, 0xFFFFFFFC, 0), "Unexpected end of file." },
        { "size 12 for 3", triListOf(3, 12, 3), "(loaded)" },
        { "size 13 for 3", triListOf(3, 13, 3), "Size of index array in bytes is not a multiple of 4." },
        { "size 16 for 3", triListOf(3, 16, 4), "Size of index array in bytes is not 4 times the index count." },
        { "size 6 for 3: the multiple of 4 first", triListOf(3, 6, 3), "Size of index array in bytes is not a multiple of 4." },
        { "size past the end", triListOf(3, 12, 2), "Unexpected end of file." },
        { "4 indices", triListOf(4, 16, 4), "Indices must be a multiple of 3." },
        { "4 indices, the last missing", triListOf(4, 16, 3), "Unexpected end of file." },
        { "strip with a null child", stripWith(null), "(loaded)" },
        { "strip of 4 indices", stripWith(null, 1, { 0, 1, 2, 3 }), "(loaded)" },
        { "strip version", Bytes {}.object("TriStripDescriptor").u32(2), "Tri list version must be 1." },
        { "strip marker", stripWith(null, 2), "Expected 1 after the child." },
        { "strip of 2 indices", stripWith(null, 1, { 0, 1 }), "Must have at least 3 indices." },
        { "strip of 2 indices, the last missing", Bytes {}.object("TriStripDescriptor").u32(1).null().u32(1).u32(2).u32(8).u32(0), "Unexpected end of file." },
        { "strip of no indices", stripWith(null, 1, {}), "Must have at least one index." },
        { "strip's index size", Bytes {}.object("TriStripDescriptor").u32(1).null().u32(1).u32(3).u32(16), "Size of index array in bytes is not 4 times the index count." },
        { "child's own fault passes through", stripWith([](Bytes& f) { f.object("TriListDescriptor").u32(3); }), "Tri list version must be 1." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// What stripWith writes after the child is valid by itself, so a message other than "(loaded)"
// comes from the child reference. A reference back to node 1 fails because the strip is not
// finished when its child is read.
TEST(IndexLists, StripChildren)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> child;
        const char* message;
    };
    const char* refused = "Child must be a tri list, tri strip, or null node.";
    const Case cases[] {
        { "null node", [](Bytes& f) { f.null(); }, "(loaded)" },
        { "tri list", [](Bytes& f) { fixture::triList(f, { 0, 1, 2 }); }, "(loaded)" },
        { "tri strip", [](Bytes& f) { fixture::triStrip(f, { 0, 1, 2 }); }, "(loaded)" },
        { "group", [](Bytes& f) { f.object("GroupDescriptor").box(1, 1).u32(1).u32(4).object("EmptyDescriptor"); }, refused },
        { "empty object", [](Bytes& f) { f.object("EmptyDescriptor"); }, refused },
        { "unknown descriptor, no body", [](Bytes& f) { f.object("TriListDescriptoR"); }, refused },
        { "plain vertex list", [](Bytes& f) { fixture::plainVertexList(f, 1); }, refused },
        { "the strip's own descriptor", [](Bytes& f) { f.ref(2); }, "Reference to object node references descriptor node" },
        { "the strip itself", [](Bytes& f) { f.ref(1); }, "Object index references a node that is still being read." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(stripWith(c.child)), c.message);
    }
}

TEST(IndexLists, WrittenFieldForField)
{
    // A strip over a strip over a tri list, then a strip whose child is the
    // null node: each comes back as the same bytes.
    Bytes chain;
    // The ends close the strips from the inside out: { 4, 5, 6, 7 } belongs to the second strip
    // started and { 1, 2, 3 } to the first, as the reads below confirm.
    fixture::triStripStart(chain);
    fixture::triStripStart(chain);
    fixture::triList(chain, { 7, 8, 9, 0xFFFFFFFF, 0, 1 });
    fixture::triStripEnd(chain, { 4, 5, 6, 7 });
    fixture::triStripEnd(chain, { 1, 2, 3 });
    for (const Bytes& file : { chain, triStrip({ 0, 1, 2 }) }) {
        SceneGraph graph = fixture::load(file);
        EXPECT_EQ(graph.serialize(), file.str());
    }

    SceneGraph graph = fixture::load(chain);
    const auto& outer = rootBody<TriStrip>(graph);
    EXPECT_EQ(outer.indices.read(), (std::vector<std::uint32_t> { 1, 2, 3 }));
    // The casts are unchecked and rely on the order in which the chain was built: strip, strip,
    // tri list.
    const auto& inner = static_cast<const TriStrip&>(*outer.child->object()->data());
    EXPECT_EQ(inner.indices.read(), (std::vector<std::uint32_t> { 4, 5, 6, 7 }));
    EXPECT_EQ(static_cast<const TriList&>(*inner.child->object()->data()).indices.read(), (std::vector<std::uint32_t> { 7, 8, 9, 0xFFFFFFFF, 0, 1 }));
}

// The loader refuses an empty index list, so the inconsistent state is made by clearing the
// indices after a load.
TEST(IndexLists, Consistency)
{
    SceneGraph graph = fixture::load(triList({ 0, 1, 2 }));
    auto& list = static_cast<TriList&>(*graph.root->object()->data());
    EXPECT_TRUE(list.isValid());
    list.indices.clear();
    EXPECT_FALSE(list.isValid());

    // The variable list points into the graph replaced here and must not be used from here on.
    // Four equal indices are still a valid strip: repeated indices are no inconsistency.
    graph = fixture::load(triStrip({ 5, 5, 5, 5 }));
    auto& strip = static_cast<TriStrip&>(*graph.root->object()->data());
    EXPECT_TRUE(strip.isValid());
    strip.indices.clear();
    EXPECT_FALSE(strip.isValid());
}

} // namespace
