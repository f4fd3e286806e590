// The writer: numbering in reader order, the bytes of references, descriptor
// records and headers, and load-save-load giving the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "model/grouping.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using namespace NR2003;

// The output equals the input only if the input is already in the form the writer produces; longer
// encodings, as in NamesAreWrittenInShortestForm, come back changed.
std::string resave(const Bytes& file)
{
    SceneGraph graph = fixture::load(file);
    return graph.serialize();
}

// What identifies a node table: kinds, codes, names and, for objects, the
// position of their descriptor.
std::vector<std::string> tableOf(const SceneGraph& graph)
{
    std::vector<std::string> rows;
    for (const NodeRef& node : graph.nodes) {
        std::string row = std::to_string(node->typeCode());
        if (node->kind == NodeKind::Descriptor)
            row += " " + node->descriptor()->name.str();
        if (node->kind == NodeKind::Object) {
            const auto at = std::find(graph.nodes.begin(), graph.nodes.end(), node->object()->descriptorNode);
            row += " '" + node->object()->name.str() + "' d" + std::to_string(at - graph.nodes.begin());
        }
        rows.push_back(row);
    }
    return rows;
}

// Groups in a group, with a repeated reference and a shared descriptor.
Bytes nestedGroups()
{
    Bytes file;
    file.object("GroupDescriptor", "top").box(1, 1).u32(3).u32(12);
    file.object("AppNodeDescriptor").box(1, 1).u32(1).text("a");
    file.object("GroupDescriptor").box(1, 1).u32(2).u32(8);
    file.object("EmptyDescriptor", "e").ref(3);
    file.ref(6);
    return file;
}

TEST(Writer, NullRootIsOneWord)
{
    SceneGraph graph;
    EXPECT_EQ(graph.serialize(), Bytes {}.null().str());
    // One entry remains even for a null root, so the first object in the other tests has index 1.
    EXPECT_EQ(graph.nodes.size(), 1u);
}

TEST(Writer, GroupWithTwoChildrenSharingADescriptor)
{
    Bytes file;
    // The group takes index 1 and its descriptor 2, the first child 3 and 4. The last two words
    // are the child count and four times that count: 2 and 8.
    file.object("GroupDescriptor").box(1, 1).u32(2).u32(8);
    file.object("AppNodeDescriptor").box(1, 1).u32(1).text("a");
    file.object("AppNodeDescriptor").box(1, 1).u32(1).text("b");
    EXPECT_EQ(resave(file), file.str());
    const std::string bytes = file.str();
    // the second child: index 5, descriptor 4, no descriptor record
    Bytes second;
    second.u32(5).u32(4).u32(1).u32(0);
    EXPECT_NE(bytes.find(second.str()), std::string::npos);
}

TEST(Writer, RepeatedObjectIsItsIndexAlone)
{
    Bytes file;
    file.object("GroupDescriptor").box(1, 1).u32(3).u32(12);
    file.object("AppNodeDescriptor", "named").box(1, 1).u32(1).text("a");
    file.ref(3).object("EmptyDescriptor");
    SceneGraph graph = fixture::load(file);
    EXPECT_EQ(graph.serialize(), file.str());
    // Writing again numbers afresh and gives the same bytes.
    EXPECT_EQ(graph.serialize(), file.str());
    graph.root->object()->name = NR2003::Text("renamed", &graph.arena());
    EXPECT_NE(graph.serialize(), file.str());
}

TEST(Writer, NamesAreWrittenInShortestForm)
{
    Bytes file;
    // The length covers 15 letters, one NUL and four bytes after it; the expected output keeps
    // only the part before the NUL.
    file.u32(1).u32(2).u32(20).raw("GroupDescriptor").zeros(1).raw("abcd"); // descriptor L = 20
    file.u32(1).u32(4).raw("ab").zeros(2); // object name K = 4
    file.take(2).box(1, 1).u32(1).u32(4);
    file.u32(3).u32(4).text("EmptyDescriptor").u32(1).u32(3).zeros(3).take(2); // a name read as empty

    Bytes expected;
    expected.object("GroupDescriptor", "ab").box(1, 1).u32(1).u32(4).object("EmptyDescriptor");
    EXPECT_EQ(resave(file), expected.str());
}

TEST(Writer, LoadSaveLoadKeepsTheTable)
{
    const Bytes file = nestedGroups();
    SceneGraph first = fixture::load(file);
    const std::string bytes = first.serialize();
    EXPECT_EQ(bytes, file.str());
    const SceneGraph second = SceneGraph::fromMemory(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(tableOf(second), tableOf(first));
}

// A walk whose visitor throws leaves the graph as it was: the whole table,
// no numbering, and no visitor behind for the next write to call.
TEST(Writer, AVisitorThatThrowsLeavesTheGraphAsItWas)
{
    const Bytes file = nestedGroups();
    SceneGraph graph = fixture::load(file);
    const std::vector<std::string> table = tableOf(graph);
    int visited = 0;
    EXPECT_THROW(graph.visitReferences([&](const NodeRef&, std::size_t, bool) {
        if (++visited == 3)
            throw std::runtime_error("stop");
    }),
        std::runtime_error);
    EXPECT_EQ(tableOf(graph), table);
    EXPECT_EQ(graph.serialize(), file.str());
    EXPECT_EQ(visited, 3);
}

TEST(Writer, RefusesADescriptorNodeAsAReference)
{
    SceneGraph graph = fixture::load(Bytes {}.object("EmptyDescriptor"));
    // Entry 1 is the object and entry 2 its descriptor, which may not stand where an object is
    // expected.
    graph.root = graph.nodes[2];
    try {
        graph.serialize();
        // Reached only if nothing was thrown; the catch is written out so that the message can be
        // compared too.
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Attempted to write descriptor node as object or null node.");
    }
}

// A write that fails leaves no numbering behind: the next write numbers the
// graph from scratch and gives the file back.
TEST(Writer, AWriteThatFailsLeavesTheGraphAsItWas)
{
    const Bytes file = nestedGroups();
    SceneGraph graph = fixture::load(file);
    const std::vector<std::string> table = tableOf(graph);
    const NodeRef root = graph.root;
    auto& children = static_cast<Group&>(*root->object()->data()).children;
    const NodeRef kept = children[2];
    children[2] = graph.nodes[2]; // a descriptor where a reference was, met after the other children
    EXPECT_THROW(graph.serialize(), FormatError);
    children[2] = kept;
    EXPECT_EQ(graph.serialize(), file.str());
    EXPECT_EQ(tableOf(graph), table);
}

// The table after a write holds what was written, in writing order, and only
// that, whatever the graph was changed into since the load.
TEST(Writer, AChangedGraphIsNumberedInItsNewOrder)
{
    SceneGraph graph = fixture::load(nestedGroups());
    auto& children = static_cast<Group&>(*graph.root->object()->data()).children;
    std::reverse(children.begin(), children.end());
    const std::string reversed = graph.serialize();
    EXPECT_EQ(tableOf(graph), tableOf(fixture::load(Bytes {}.raw(reversed))));

    // The inner group alone: fewer nodes than the load's table held.
    graph.root = children[1]; // the middle one, before and after the reversal
    const std::string inner = graph.serialize();
    SceneGraph reread = fixture::load(Bytes {}.raw(inner));
    EXPECT_EQ(tableOf(graph), tableOf(reread));
    EXPECT_EQ(graph.nodes.size(), 7u); // null, group and descriptor, two children with theirs
    EXPECT_EQ(reread.serialize(), inner);
}

TEST(Writer, SaveReportsATargetItCannotWrite)
{
    fixture::TempDir dir;
    SceneGraph graph = fixture::load(Bytes {}.object("EmptyDescriptor", "x"));
    graph.save((dir / "out.3do").string());
    EXPECT_EQ(fixture::readFile(dir / "out.3do"), Bytes {}.object("EmptyDescriptor", "x").str());
    EXPECT_THROW(graph.save((dir / "no-such-folder" / "out.3do").string()), WriteError);
    EXPECT_THROW(graph.save(dir.path().string()), WriteError);
    // On Linux this device opens normally but fails writes as if the disk were full, so it tests a
    // failure after opening; systems without it skip the check.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(graph.save("/dev/full"), WriteError);
    }
}

// A graph of 2^18 table entries or more is saved in pieces, on helper
// threads: a group of 5000 objects, more positions than one piece takes,
// then 700 groups of 400, whose first children refer again to objects
// written before them (in the large group, and in the group before), then
// a Transform of a new type over 5000 more, the first of them the object
// written last.
Bytes groupsInPieces()
{
    Bytes file;
    constexpr std::uint32_t kGroups = 700;
    constexpr std::uint32_t kEach = 400;
    fixture::groupStart(file, kGroups + 2, "top");
    fixture::groupStart(file, 5000, "large");
    std::vector<std::uint32_t> large;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        large.push_back(file.next());
        file.object("EmptyDescriptor", "l" + std::to_string(i));
    }
    std::uint32_t lastOfGroupBefore = large.back();
    for (std::uint32_t group = 0; group < kGroups; ++group) {
        fixture::groupStart(file, kEach, "g" + std::to_string(group));
        file.ref(large[group * 7]);
        file.ref(lastOfGroupBefore);
        for (std::uint32_t i = 2; i < kEach; ++i) {
            lastOfGroupBefore = file.next();
            file.object("EmptyDescriptor", std::to_string(group) + "." + std::to_string(i));
        }
    }
    fixture::transformStart(file);
    fixture::groupStart(file, 5000, "last");
    file.ref(lastOfGroupBefore);
    for (std::uint32_t i = 1; i < 5000; ++i)
        file.object("EmptyDescriptor");
    return file;
}

TEST(WriterInPieces, SaveGivesTheFileBack)
{
    fixture::TempDir dir;
    const Bytes file = groupsInPieces();
    SceneGraph graph = fixture::load(file);
    ASSERT_GE(graph.nodes.size(), std::size_t { 1 } << 18);
    const std::vector<std::string> table = tableOf(graph);
    for (int round = 0; round < 2; ++round) {
        graph.save((dir / "out.3do").string());
        EXPECT_EQ(fixture::readFile(dir / "out.3do"), file.str());
        EXPECT_EQ(tableOf(graph), table);
    }
    // The same bytes as a write in one piece.
    EXPECT_EQ(graph.serialize(), file.str());
}

// A piece that fails to be written fails the save, and leaves the graph as
// a load leaves it; so does a target whose writes fail.
TEST(WriterInPieces, AFailureLeavesTheGraphAsItWas)
{
    fixture::TempDir dir;
    const Bytes file = groupsInPieces();
    SceneGraph graph = fixture::load(file);
    auto& groups = static_cast<Group&>(*graph.root->object()->data()).children;
    auto& middle = static_cast<Group&>(*groups[350]->object()->data()).children;
    const NodeRef kept = middle[200];
    middle[200] = graph.nodes[2]; // a descriptor where an object was
    try {
        graph.save((dir / "out.3do").string());
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Attempted to write descriptor node as object or null node.");
    }
    middle[200] = kept;
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(graph.save("/dev/full"), WriteError);
    }
    graph.save((dir / "out.3do").string());
    EXPECT_EQ(fixture::readFile(dir / "out.3do"), file.str());
}

} // namespace
