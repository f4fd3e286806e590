// The container: node references, descriptor records, object headers, the
// node table they fill, and the registry that names the types.
#include <gtest/gtest.h>

#include "model/grouping.h"
#include "model/registry.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// A Group header and body up to its first child reference.
Bytes& group(Bytes& file, std::uint32_t count, std::string_view name = {})
{
    // Writes the count and then four times the count, but no children: the caller must append that
    // many references or objects. Returns the builder so that calls can be chained.
    return file.object("GroupDescriptor", name).box(1, 1).u32(count).u32(4 * count);
}

Bytes& appNode(Bytes& file, std::string_view appName = "app")
{
    // The 1 between the box and the name is a marker that the reader checks; SaysWhereALoadFailed
    // writes a 2 in its place to make the load fail.
    return file.object("AppNodeDescriptor").box(1, 1).u32(1).text(appName);
}

TEST(Registry, NamesMapToTheirCodes)
{
    EXPECT_EQ(DescriptorRegistry::lookup("GroupDescriptor"), 8);
    EXPECT_EQ(DescriptorRegistry::lookup("TrackDescriptor"), 20);
    EXPECT_EQ(DescriptorRegistry::lookup("TSODescriptor"), 25);
    EXPECT_EQ(DescriptorRegistry::lookup("AnimatedTransformDescriptor"), 1);
    EXPECT_EQ(DescriptorRegistry::lookup("X_SectionDescriptor"), 28);
    // Lookup is exact: another case, a trailing space or an empty name gives 0, the code for "no
    // such type".
    EXPECT_EQ(DescriptorRegistry::lookup("groupdescriptor"), 0);
    EXPECT_EQ(DescriptorRegistry::lookup("GroupDescriptor "), 0);
    EXPECT_EQ(DescriptorRegistry::lookup(""), 0);
    EXPECT_EQ(DescriptorRegistry::name(Code::Group), "GroupDescriptor");
}

TEST(Registry, PermittedNameLengthsAreTheNameLengthsPlusOne)
{
    // Every registry name is accepted with its own length; the lengths that no
    // name has are refused before any name byte is read.
    std::set<std::uint32_t> lengths;
    // Starts at 1 because 0 means unknown. The added one is the zero byte stored with each name,
    // so the 15 letters of GroupDescriptor give 16.
    for (TypeCode code = 1; code < DescriptorRegistry::rowCount; ++code)
        lengths.insert(static_cast<std::uint32_t>(DescriptorRegistry::name(code).size() + 1));
    EXPECT_EQ(lengths, (std::set<std::uint32_t> { 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 28, 32 }));
    for (std::uint32_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        Bytes file;
        // An object index, a descriptor index and a length, with no name behind them. A permitted
        // length goes on to read the name and meets the end of the file; any other is refused on
        // its value alone.
        file.u32(1).u32(2).u32(length);
        const std::string expected = lengths.count(length) ? "Unexpected end of file." : "Descriptor string length is invalid.";
        EXPECT_EQ(loadError(file), expected);
    }
    Bytes huge;
    huge.u32(1).u32(2).u32(0xFFFFFFFF);
    EXPECT_EQ(loadError(huge), "Descriptor string length is invalid.");
}

TEST(Reader, NullRoot)
{
    Bytes file;
    file.null().u32(0xDEADBEEF); // bytes after the root are never read
    const SceneGraph graph = fixture::load(file);
    // Null references share one node, which is also entry 0 of the table in every graph.
    EXPECT_EQ(graph.root, nullNode());
    ASSERT_EQ(graph.nodes.size(), 1u);
    EXPECT_EQ(graph.nodes[0], nullNode());
    EXPECT_EQ(graph.nodes[0]->typeCode(), 30);
}

TEST(Reader, EmptyObjectIsTheThirtySixByteFile)
{
    Bytes file;
    file.object("EmptyDescriptor");
    // Object index, descriptor index and name length take 12 bytes, the name with its zero byte
    // 16, the header check 4 and the empty object name's length 4: 36 in all.
    ASSERT_EQ(file.size(), 36u);
    const SceneGraph graph = fixture::load(file);
    // The null node, the object and its descriptor. The object takes its entry before its
    // descriptor is read, so it is 1 and the descriptor is 2.
    ASSERT_EQ(graph.nodes.size(), 3u);
    EXPECT_EQ(graph.root, graph.nodes[1]);
    EXPECT_EQ(graph.root->typeCode(), 5);
    EXPECT_EQ(graph.root->object()->data(), nullptr);
    EXPECT_EQ(graph.root->object()->name, "");
    EXPECT_EQ(graph.nodes[2]->kind, NodeKind::Descriptor);
    EXPECT_EQ(graph.nodes[2]->typeCode(), 31);
    EXPECT_EQ(graph.root->object()->descriptorNode, graph.nodes[2]);
}

TEST(Reader, UnknownDescriptorHasNoBody)
{
    // "GroupDescriptor" with one more letter in place of its zero byte: a
    // permitted length, no registry row, no body; the next bytes are not read.
    Bytes file;
    // After the name come the header check 1 and an object name of length 0. The 77 is where a
    // body would begin, and its four bytes are the ones counted as unread.
    file.u32(1).u32(2).u32(16).raw("GroupDescriptorX").u32(1).u32(0).u32(77);
    const SceneGraph graph = fixture::load(file);
    EXPECT_EQ(graph.root->typeCode(), 0);
    EXPECT_EQ(graph.root->object()->descriptorNode->descriptor()->name, "GroupDescriptorX");
    EXPECT_EQ(graph.root->object()->data(), nullptr);
    EXPECT_EQ(graph.unreadSize(), 4);
    // Written through object(), the same name gets its zero byte and has length 17, which is also
    // permitted, so the unknown type loads again with nothing left over.
    EXPECT_EQ(fixture::load(Bytes {}.object("GroupDescriptorX")).unreadSize(), 0);
}

TEST(Reader, NamesEndAtTheirFirstZeroByte)
{
    Bytes file;
    // The length must be one that the registry permits: 15 letters, the zero byte and 4 more bytes
    // make 20.
    file.u32(1).u32(2).u32(20).raw("GroupDescriptor").zeros(1).raw("abcd"); // L = 20
    file.u32(1).u32(5).raw("ab").u8(0).raw("cd"); // K = 5
    // Entries 1 and 2 were written by hand, so the builder is told that they are taken; otherwise
    // the child would be numbered from 1 again.
    file.take(2).box(1, 1).u32(1).u32(4).object("EmptyDescriptor");
    const SceneGraph graph = fixture::load(file);
    EXPECT_EQ(graph.root->typeCode(), 8);
    EXPECT_EQ(graph.root->object()->descriptorNode->descriptor()->name, "GroupDescriptor");
    EXPECT_EQ(graph.root->object()->name, "ab");
}

TEST(Reader, NameBlocksWithoutZeroByteAreWhole)
{
    Bytes file;
    // Sixteen bytes is a permitted length, and without a zero byte all of them belong to the name.
    // That makes it an unknown type, so no body is expected after "abc".
    file.u32(1).u32(2).u32(16).raw("EmptyDescriptorX").u32(1).u32(3).raw("abc");
    const SceneGraph graph = fixture::load(file);
    EXPECT_EQ(graph.root->object()->descriptorNode->descriptor()->name, "EmptyDescriptorX");
    EXPECT_EQ(graph.root->object()->name, "abc");
}

// Group(1) GroupDescriptor(2) { AppNode(3) AppNodeDescriptor(4), Empty(5)
// EmptyDescriptor(6), AppNode(7) sharing descriptor 4, repeat of 3 }
Bytes groupOfFour()
{
    Bytes file;
    group(file, 4, "top");
    appNode(file);
    file.object("EmptyDescriptor");
    // Adds a single entry, since the builder refers back to the descriptor already written as 4.
    appNode(file, "second");
    file.ref(3);
    return file;
}

TEST(Reader, TableFollowsFileOrder)
{
    const SceneGraph graph = fixture::load(groupOfFour());
    ASSERT_EQ(graph.nodes.size(), 8u);
    // 30 is the null node and 31 a descriptor; the others are the object types. An object stands
    // before its descriptor, and a parent before its children.
    const std::vector<TypeCode> codes { 30, 8, 31, 3, 31, 5, 31, 3 };
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(graph.nodes[i]->typeCode(), codes[i]) << "entry " << i;
    EXPECT_EQ(graph.root->object()->name, "top");
    EXPECT_EQ(graph.nodes[7]->object()->descriptorNode, graph.nodes[4]);
    const auto& children = static_cast<const Group&>(*graph.root->object()->data()).children;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[3], graph.nodes[3]); // the repeated reference is the same node
}

TEST(Reader, NotesTheEntriesOfTheTypesAsked)
{
    // A group (entry 1, complete last) over app nodes at 3 and 7, an empty
    // object at 5, and 3 again.
    const Bytes file = groupOfFour();
    const struct {
        std::vector<TypeCode> types;
        std::vector<std::size_t> entries;
    } cases[] = {
        { { 8, 3 }, { 1, 3, 7 } },
        { { 5 }, { 5 } },
        { { 31, 17 }, {} }, // descriptors are not objects; nothing of type 17
        { { -1, 64, 3 }, { 3, 7 } }, // codes no type has, beside one that has objects
    };
    for (const auto& row : cases) {
        // The entry 99 is there to show that the list is replaced, not added to, even when nothing
        // matches.
        NotedEntries noted { row.types, { 99 } };
        const SceneGraph graph = SceneGraph::fromMemory(file.span(), nullptr, &noted);
        EXPECT_EQ(noted.entries, row.entries);
    }
}

TEST(Reader, EqualDescriptorRecordsGiveSeparateNodes)
{
    Bytes file;
    group(file, 2);
    // Written by hand because the builder would reuse the first descriptor. The loader must go by
    // the index and not by the text, so two equal names stay two nodes.
    file.u32(3).u32(4).text("EmptyDescriptor").u32(1).u32(0);
    file.u32(5).u32(6).text("EmptyDescriptor").u32(1).u32(0).take(4);
    const SceneGraph graph = fixture::load(file);
    ASSERT_EQ(graph.nodes.size(), 7u);
    EXPECT_NE(graph.nodes[4], graph.nodes[6]);
    EXPECT_EQ(graph.nodes[4]->descriptor()->code, 5);
    EXPECT_EQ(graph.nodes[6]->descriptor()->code, 5);
}

struct ErrorCase {
    const char* what;
    Bytes file;
    const char* message;
};

// A group at 1 (descriptor 2) whose first child reference follows.
Bytes underGroup(std::uint32_t count = 1)
{
    Bytes file;
    group(file, count);
    return file;
}

TEST(Reader, RefusesBrokenReferences)
{
    std::vector<ErrorCase> cases;
    // Messages are compared letter for letter, so a changed wording in the reader breaks these
    // cases.
    cases.push_back({ "root index N+1", Bytes {}.u32(2), "Object index is greater than the number of ndoes read plus 1." });
    cases.push_back({ "root index with top bit", Bytes {}.u32(0x80000000), "Object index is greater than the number of ndoes read plus 1." });
    cases.push_back({ "child index N+1", underGroup().u32(4), "Object index is greater than the number of ndoes read plus 1." });
    cases.push_back({ "child names a descriptor", underGroup().u32(2), "Reference to object node references descriptor node" });
    // The parent is in the table but not yet complete. Accepting the reference would make a cycle
    // in the graph.
    cases.push_back({ "child names its parent", underGroup().u32(1), "Object index references a node that is still being read." });
    cases.push_back({ "descriptor index 0", Bytes {}.u32(1).u32(0), "Descriptor index references a null descriptor or is negative." });
    cases.push_back({ "descriptor index M+1", Bytes {}.u32(1).u32(3), "Descriptor index is greater than the number of nodes read plus 1." });
    cases.push_back({ "descriptor index 2^31", Bytes {}.u32(1).u32(0x80000000), "Descriptor index is greater than the number of nodes read plus 1." });
    cases.push_back({ "descriptor index names its own object", Bytes {}.u32(1).u32(1), "Reference to descriptor node references object node" });
    cases.push_back({ "descriptor index names an ancestor", underGroup().u32(3).u32(1), "Reference to descriptor node references object node" });
    cases.push_back({ "descriptor index names the null node", underGroup().u32(3).u32(0), "Descriptor index references a null descriptor or is negative." });
    {
        Bytes file = underGroup(2);
        // The first child takes entries 3 and 4, so the second is 5, and its descriptor index 3
        // points at an object that is already complete.
        file.object("EmptyDescriptor").u32(5).u32(3); // 3 is the first child, an object
        cases.push_back({ "descriptor index names an object", file, "Reference to descriptor node references object node" });
    }
    // All 15 letters are present, but 15 is the length of no registry name with its zero byte, so
    // the length is refused before the name is looked at.
    cases.push_back({ "descriptor name without zero byte", Bytes {}.u32(1).u32(2).u32(15).raw("GroupDescriptor"), "Descriptor string length is invalid." });
    cases.push_back({ "header check 0", Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(0), "Header validation check failed." });
    cases.push_back({ "header check 2", Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(2).u32(0), "Header validation check failed." });
    cases.push_back({ "empty file", Bytes {}, "Unexpected end of file." });
    cases.push_back({ "object name longer than the file", Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(1).u32(0xFFFFFFFF).raw("ab"), "Unexpected end of file." });
    cases.push_back({ "no child after group", underGroup(), "Unexpected end of file." });
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(Reader, ShortReadAtEveryCut)
{
    Bytes file;
    group(file, 3, "top");
    appNode(file, "leaf");
    file.object("EmptyDescriptor", "e").ref(3);
    const std::vector<std::uint8_t>& bytes = file.bytes();
    // The whole file has to load, or the cuts below would prove nothing.
    ASSERT_EQ(loadError(file), "(loaded)");
    // Covers every proper prefix, the empty one included, so the file can end between two words as
    // well as inside one.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(
            {
                try {
                    SceneGraph::fromMemory(std::span(bytes).first(cut));
                } catch (const FormatError& error) {
                    EXPECT_STREQ(error.what(), "Unexpected end of file.");
                    // Thrown again so that the enclosing check sees the exception and its type;
                    // swallowed here, it would count as no throw.
                    throw;
                }
            },
            FormatError);
    }
}

TEST(Reader, ChecksOnPresentBytesComeBeforeTheEnd)
{
    // A wrong header word is reported even though the name that would follow is missing.
    EXPECT_EQ(loadError(Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(7)), "Header validation check failed.");
    // An index beyond the table is reported though nothing follows it.
    EXPECT_EQ(loadError(underGroup(2).u32(9)), "Object index is greater than the number of ndoes read plus 1.");
}

TEST(Reader, NestingIsBounded)
{
    // The innermost empty object adds one level to the groups: 1023 groups make 1024 nested
    // objects, which load, and one more is refused.
    auto nested = [](std::uint32_t depth) {
        Bytes file;
        for (std::uint32_t i = 0; i < depth; ++i)
            group(file, 1);
        file.object("EmptyDescriptor");
        return file;
    };
    EXPECT_EQ(loadError(nested(1023)), "(loaded)");
    EXPECT_EQ(loadError(nested(1024)), "Objects are nested too deeply.");
}

TEST(Reader, FilesOnDisk)
{
    fixture::TempDir dir;
    EXPECT_THROW(SceneGraph((dir / "missing.3do").string()), FormatError);
    try {
        // A directory exists, so a test for existence alone would let it through; it must fail
        // with the same message as a file that cannot be opened.
        SceneGraph graph(dir.path().string());
        FAIL() << "a directory loaded";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Failed to open scene graph file.");
    }
    try {
        SceneGraph graph(fixture::deviceNames()[1]);
        FAIL() << "a device loaded";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Failed to open scene graph file.");
    }
    Bytes file;
    group(file, 2);
    appNode(file, "leaf");
    file.ref(3);
    fixture::writeFile(dir / "a.3do", file);
    const SceneGraph graph((dir / "a.3do").string());
    // Null, the group with its descriptor and the app node with its own; the repeated reference
    // adds no entry.
    EXPECT_EQ(graph.nodes.size(), 5u);
    // Drops one byte of the last reference, the smallest possible cut.
    fixture::writeFile(dir / "short.3do", file.str().substr(0, file.size() - 1));
    try {
        SceneGraph broken((dir / "short.3do").string());
        FAIL() << "a short file loaded";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Unexpected end of file.");
    }
}

} // namespace

namespace {

// Turns the objects being read at the failure into short texts, outermost first, so that a whole
// chain can be compared at once.
std::vector<std::string> chainOf(const NR2003::LoadFailure& failure)
{
    std::vector<std::string> chain;
    for (const auto& frame : failure.objects)
        chain.push_back(std::to_string(frame.index) + " " + frame.descriptorName);
    return chain;
}

TEST(Reader, SaysWhereALoadFailed)
{
    Bytes file;
    group(file, 1);
    group(file, 2);
    appNode(file, "fine");
    // Shares descriptor 5 with the app node before it, so this object is entry 6. Only its box is
    // written; the marker follows by hand.
    file.object("AppNodeDescriptor").box(1, 1);
    const std::size_t markerAt = file.size();
    file.u32(2).text("bad marker");
    LoadFailure failure;
    EXPECT_THROW(SceneGraph::fromMemory(file.span(), &failure), FormatError);
    // A refused word is located by its first byte, not by the position after it.
    EXPECT_EQ(failure.offset, markerAt);
    EXPECT_EQ(chainOf(failure), (std::vector<std::string> { "1 GroupDescriptor", "3 GroupDescriptor", "6 AppNodeDescriptor" }));

    // A header error belongs to the object's parents; the end of the file to the file's size.
    Bytes header;
    group(header, 1);
    header.u32(3).u32(4).text("EmptyDescriptor").u32(9);
    EXPECT_THROW(SceneGraph::fromMemory(header.span(), &failure), FormatError);
    EXPECT_EQ(failure.offset, header.size() - 4);
    // Object 3 is absent because its header was never completed. The same record is passed again,
    // so this also shows that the earlier chain of three is gone.
    EXPECT_EQ(chainOf(failure), (std::vector<std::string> { "1 GroupDescriptor" }));

    // Ends two bytes into the marker word. The offset is then the end of the file rather than the
    // start of the word, while object 6 stays in the chain because its header was read.
    const std::span<const std::uint8_t> cut = file.span().first(markerAt + 2);
    EXPECT_THROW(SceneGraph::fromMemory(cut, &failure), FormatError);
    EXPECT_EQ(failure.offset, markerAt + 2);
    EXPECT_EQ(chainOf(failure), (std::vector<std::string> { "1 GroupDescriptor", "3 GroupDescriptor", "6 AppNodeDescriptor" }));
}

} // namespace
