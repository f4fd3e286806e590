// Grouping nodes: the children they take, their reading checks in file order,
// the form they are written in, and their consistency rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "model/grouping.h"
#include "model/switches.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// Serves both as a stored light value and as a case for the sign rule, where a comparison with NaN
// is false.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Casts without a check, so the caller must name the root's real type. The graph is const but the
// body is not: the consistency tests rely on this to change fields of a loaded graph.
template <class Body>
Body& rootBody(const SceneGraph& graph)
{
    return static_cast<Body&>(*graph.root->object()->data());
}

// An object node of `code`, built by hand, for the type tests.
NodeRef objectOfCode(TypeCode code)
{
    // Static, so that the nodes outlive the call: the references handed out point into this arena,
    // and tests keep them well after the function returns.
    static NR2003::Arena arena;
    // A descriptor's header carries the code for descriptor nodes; the type it describes stands in
    // its own payload.
    auto* descriptor = arena.make<DescriptorNode>(
        DescriptorNode { { NodeKind::Descriptor, false, static_cast<std::int16_t>(Code::DescriptorNode), 0 }, { {}, code } });
    // An object carries the type code in its header and also points to its descriptor. Both are
    // set from the same code, so the node is consistent whichever of them a test reads.
    auto* node = arena.make<ObjectNode>(
        ObjectNode { { NodeKind::Object, false, static_cast<std::int16_t>(code), 0 }, { {}, &descriptor->node, 0 } });
    // References point to the common header inside the node, not to the object node itself.
    return &node->node;
}

struct ErrorCase {
    std::string what;
    Bytes file;
    std::string message;
};

// Compares the whole text, so a case fails both when the load succeeds and when a different check
// stops it.
void expectMessages(const std::vector<ErrorCase>& cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// Goes through codes 0 to 28 one by one, so a type newly allowed or newly refused shows by its
// code. Changing the permitted children means changing this set.
TEST(Grouping, ContainerChildTypes)
{
    const std::set<TypeCode> allowed { 1, 3, 4, 5, 8, 9, 11, 12, 15, 16, 17, 22 };
    for (TypeCode code = 0; code <= 28; ++code)
        EXPECT_EQ(isContainerChild(objectOfCode(code)), allowed.count(code) == 1) << "code " << code;
    // The null node, a descriptor node and a null pointer are no objects; each must give false, so
    // callers can ask about a reference without testing its kind first.
    EXPECT_FALSE(isContainerChild(nullNode()));
    EXPECT_FALSE(isContainerChild(objectOfCode(Code::Empty)->object()->descriptorNode));
    EXPECT_FALSE(isContainerChild(nullptr));
}

// Every file ends right after the word that fails: a test that waited for a
// later field would report the end of the file instead.
TEST(Grouping, BoxAndVersionChecks)
{
    // The transform and the animated transform share one text; the others have their own.
    const std::vector<std::pair<const char*, const char*>> types {
        { "GroupDescriptor", "Group version not 1 or expected 1 after bounding box." },
        { "TransformDescriptor", "Transform version not 1 or expected 1 after bounding box." },
        { "AnimatedTransformDescriptor", "Transform version not 1 or expected 1 after bounding box." },
        { "BillboardDescriptor", "Billboard version not 1 or expected 1 after bounding box." },
        { "SelfLightingDescriptor", "Self lighting version not 1 or expected 1 after bounding box." },
        { "AppNodeDescriptor", "App node version not 1 or expected 1 after bounding box." },
    };
    std::vector<ErrorCase> cases;
    for (const auto& [descriptor, message] : types) {
        const std::string type = descriptor;
        // Both the marker and the version are wrong here, and the marker's message must win: it is
        // tested before the box, the version only with the word after it.
        cases.push_back({ type + " marker 0, version 2", Bytes {}.object(descriptor).box(2, 1, 0), "Expected 1 before bounding box." });
        cases.push_back({ type + " marker 2", Bytes {}.object(descriptor).box(1, 1, 2), "Expected 1 before bounding box." });
        cases.push_back({ type + " version 2", Bytes {}.object(descriptor).box(2, 1), message });
        cases.push_back({ type + " version 0", Bytes {}.object(descriptor).box(0, 1), message });
        cases.push_back({ type + " trailing word 2", Bytes {}.object(descriptor).box(1, 2), message });
        // With both words wrong there is still one message, since a single check covers the two.
        cases.push_back({ type + " trailing word 0, version 2", Bytes {}.object(descriptor).box(2, 0), message });
        // The box takes 48 bytes after the first two words; 47 leave it one short, so the end of
        // the file is reported and not the missing trailing word.
        cases.push_back({ type + " box cut short", Bytes {}.object(descriptor).u32(1).u32(1).zeros(47), "Unexpected end of file." });
    }
    expectMessages(cases);
}

// Holds the checks that follow the bounding box. Limits are tried on both sides: the last value
// that passes has to run on into the end of the file, the next one has to be refused by its own
// message.
TEST(Grouping, BodyChecks)
{
    const auto group = [] { return Bytes {}.object("GroupDescriptor").box(1, 1); };
    const auto appNode = [] { return Bytes {}.object("AppNodeDescriptor").box(1, 1); };
    // An animated transform up to its marker, with an empty child.
    const auto animated = [] {
        Bytes file;
        fixture::animatedTransformStart(file).object("EmptyDescriptor");
        return file;
    };
    // Takes the size apart from the count so that the two can disagree; whatever the case appends
    // next is read as frames.
    const auto frames = [&](std::uint32_t count, std::uint32_t size) {
        return animated().u32(1).text("walk").u32(count).u32(size);
    };
    // The count limits keep the byte size within 32 bits. 0x3FFFFFFF children of 4 bytes make
    // 0xFFFFFFFC, one more would wrap to 0. 0x7FFFFFF frames of 32 bytes make 0xFFFFFFE0, and 31
    // extra bytes reach 0xFFFFFFFF exactly. Size words are tested before any child or frame is
    // read: 95 for three frames fails although no frame follows. The self lighting case has 3
    // ignored bytes and 71 of the 72 that its nine doubles take.
    expectMessages({
        { "group count 0", group().u32(0), "Expected at least 1 child in group." },
        { "group count 0x40000000", group().u32(0x40000000), "Too many children." },
        { "group count 0xFFFFFFFF", group().u32(0xFFFFFFFF), "Too many children." },
        { "group count 0x3FFFFFFF passes", group().u32(0x3FFFFFFF).u32(0xFFFFFFFC), "Unexpected end of file." },
        { "group size word before its first child", group().u32(1).u32(8), "Size of array of child list pointers is not a multiple of 4 bytes." },
        { "group with fewer children than counted", group().u32(2).u32(8).object("EmptyDescriptor"), "Unexpected end of file." },
        { "app node marker 0", appNode().u32(0), "Expected 1 followed by 1 after bounding box." },
        { "app node marker 2", appNode().u32(2), "Expected 1 followed by 1 after bounding box." },
        { "app name longer than the file", appNode().u32(1).u32(0xFFFFFFFF).raw("ab"), "Unexpected end of file." },
        { "transform blocks cut short", Bytes {}.object("TransformDescriptor").box(1, 1).zeros(47), "Unexpected end of file." },
        { "animated marker 0", animated().u32(0), "Expected 1 after child node." },
        { "animated marker 2", animated().u32(2), "Expected 1 after child node." },
        { "animation name longer than the file", animated().u32(1).u32(0xFFFFFFFF).raw("ab"), "Unexpected end of file." },
        { "frame count 0", animated().u32(1).text("walk").u32(0), "Frame count is 0." },
        { "frame count 0x8000000", animated().u32(1).text("walk").u32(0x8000000), "Too many frames." },
        { "frame count 0x7FFFFFF passes", frames(0x7FFFFFF, 0xFFFFFFE0), "Unexpected end of file." },
        { "frame count 0x7FFFFFF, 31 extra bytes", frames(0x7FFFFFF, 0xFFFFFFFF), "Unexpected end of file." },
        { "frame size before the frames", frames(3, 95), "Insufficient bytes allocated to the frame list." },
        { "frames cut short", frames(3, 96).zeros(95), "Unexpected end of file." },
        { "self lighting cut in the dropped blocks", Bytes {}.object("SelfLightingDescriptor").box(1, 1).zeros(3 + 71), "Unexpected end of file." },
    });
}

// The size divided by the count, rounded down, must be 4, so sizes from 4 times the count up to
// just below 5 times pass. For 5 children 24 gives 4 and loads, 25 gives 5 and fails. A single
// child leaves no room: only 4 passes.
TEST(Grouping, GroupSizeWordQuotientMustBeFour)
{
    struct Case {
        std::uint32_t count;
        std::uint32_t size;
        bool loads;
    };
    for (const Case& c : std::initializer_list<Case> { { 1, 4, true }, { 1, 3, false }, { 1, 5, false }, { 1, 6, false },
             { 1, 7, false }, { 1, 8, false }, { 1, 0, false }, { 2, 8, true }, { 2, 9, true }, { 2, 7, false },
             { 2, 10, false }, { 5, 20, true }, { 5, 24, true }, { 5, 19, false }, { 5, 25, false } }) {
        SCOPED_TRACE(std::to_string(c.count) + " children, size " + std::to_string(c.size));
        Bytes file;
        file.object("GroupDescriptor").box(1, 1).u32(c.count).u32(c.size);
        // All counted children are present even when the size is wrong, so a refusal can only come
        // from the size word.
        for (std::uint32_t i = 0; i < c.count; ++i)
            file.object("EmptyDescriptor");
        EXPECT_EQ(loadError(file), c.loads ? "(loaded)" : "Size of array of child list pointers is not a multiple of 4 bytes.");
    }
}

// A size word up to 31 bytes beyond the frames passes; exactly the counted
// frames are read and the sibling after them is read where it stands.
TEST(Grouping, FrameListSize)
{
    struct Case {
        std::uint32_t count;
        std::uint32_t size;
        bool loads;
    };
    // The size divided by 32, rounded down, must equal the count: for three frames 127 gives 3 and
    // loads, 128 gives 4 and fails, 95 gives 2 and fails.
    for (const Case& c : std::initializer_list<Case> { { 3, 96, true }, { 3, 101, true }, { 3, 127, true }, { 3, 95, false },
             { 3, 128, false }, { 3, 0, false }, { 1, 32, true }, { 1, 63, true }, { 1, 64, false }, { 1, 31, false } }) {
        SCOPED_TRACE(std::to_string(c.count) + " frames, size " + std::to_string(c.size));
        Bytes file;
        fixture::groupStart(file, 2);
        fixture::animatedTransformStart(file).object("EmptyDescriptor").u32(1).text("walk").u32(c.count).u32(c.size);
        // A frame is a 4-byte key and 28 bytes of data, 32 in all. The extra bytes that the size
        // word claims are not written.
        for (std::uint32_t key = 0; key < c.count; ++key)
            file.u32(key).fill(28, 0xF0);
        // Stands directly after the last counted frame. A reader that skipped the claimed extra
        // bytes would start inside this node and not find its name.
        fixture::appNodeObject(file, "sibling");
        if (!c.loads) {
            EXPECT_EQ(loadError(file), "Insufficient bytes allocated to the frame list.");
            continue;
        }
        const SceneGraph graph = fixture::load(file);
        const auto& group = rootBody<Group>(graph);
        // Stops here if the count is wrong, since the next lines index both children.
        ASSERT_EQ(group.children.size(), 2u);
        EXPECT_EQ(static_cast<const AnimatedTransform&>(*group.children[0]->object()->data()).frames.size(), c.count);
        EXPECT_EQ(static_cast<const AppNode&>(*group.children[1]->object()->data()).appName, "sibling");
    }
}

// Every parent with children, each with its own refusal message.
struct Parent {
    const char* name;
    // Writes the parent up to the place of its one child; `end` then writes what follows the
    // child. They are apart because the child's bytes stand in the middle of the parent's.
    std::function<void(Bytes&)> start;
    std::function<void(Bytes&)> end;
    // Expected when the child is well formed but of a type the parent does not take.
    const char* refusal;
};

// Every parent is set up for exactly one child. The state switch needs two values for that, as its
// values bound ranges, while the LOD switch needs one. Only the animated transform has fields
// after its child. The switches refuse with a text of their own.
std::vector<Parent> parents()
{
    const auto nothing = [](Bytes&) {};
    return {
        { "group", [](Bytes& f) { fixture::groupStart(f, 1); }, nothing, "Child node type is not allowed." },
        { "transform", [](Bytes& f) { fixture::transformStart(f); }, nothing, "Child node type is not allowed." },
        { "billboard", [](Bytes& f) { fixture::billboardStart(f); }, nothing, "Child node type is not allowed." },
        { "animated transform", [](Bytes& f) { fixture::animatedTransformStart(f); },
            [](Bytes& f) { fixture::animatedTransformEnd(f, "walk", { 1, 2 }); }, "Child node type is not allowed." },
        { "self lighting", [](Bytes& f) { fixture::selfLightingStart(f); }, nothing, "Child node type is not allowed." },
        { "lod switch", [](Bytes& f) { fixture::lodSwitchStart(f, { 0.0 }); }, nothing, "Child node is not a valid container child." },
        { "state switch", [](Bytes& f) { fixture::stateSwitchStart(f, "v", { 0.0, 1.0 }); }, nothing, "Child node is not a valid container child." },
    };
}

// Pairs each parent with each child, so all of them must follow the same rule for children and
// differ only in the refusal text.
TEST(Grouping, ContainerChildrenUnderEveryParent)
{
    struct Child {
        const char* name;
        std::function<void(Bytes&)> write;
        const char* message; // null: the parent's refusal
    };
    // A null message stands for the parent's own refusal. Two rows expect a fixed error instead,
    // because they fail before the parent tests the type: the reference to a descriptor as a
    // reference, and the group with count 0 while it is being read.
    const std::vector<Child> children {
        { "empty object", [](Bytes& f) { f.object("EmptyDescriptor"); }, "(loaded)" },
        { "app node", [](Bytes& f) { fixture::appNodeObject(f); }, "(loaded)" },
        { "group", [](Bytes& f) { fixture::groupStart(f, 1).object("EmptyDescriptor"); }, "(loaded)" },
        { "lod switch", [](Bytes& f) { fixture::lodSwitchStart(f, { 0.0 }).object("EmptyDescriptor"); }, "(loaded)" },
        { "self lighting", [](Bytes& f) { fixture::selfLightingStart(f).object("EmptyDescriptor"); }, "(loaded)" },
        { "null node", [](Bytes& f) { f.null(); }, nullptr },
        { "texture", [](Bytes& f) { fixture::texture(f, "a.mip"); }, nullptr },
        { "unknown descriptor", [](Bytes& f) {
             // Written by hand: the 16 counted bytes are the 15 letters of a real name with an X
             // where its zero byte belongs. The object and its descriptor use two node numbers,
             // which take(2) claims so that later nodes are numbered correctly.
             f.u32(f.next()).u32(f.next() + 1).u32(16).raw("GroupDescriptorX").u32(1).u32(0).take(2);
         },
            nullptr },
        { "the parent's descriptor", [](Bytes& f) { f.ref(2); }, "Reference to object node references descriptor node" },
        { "a child that fails", [](Bytes& f) { f.object("GroupDescriptor").box(1, 1).u32(0); }, "Expected at least 1 child in group." },
    };
    for (const Parent& parent : parents()) {
        for (const Child& child : children) {
            SCOPED_TRACE(std::string(parent.name) + " over " + child.name);
            Bytes file;
            parent.start(file);
            child.write(file);
            parent.end(file);
            EXPECT_EQ(loadError(file), child.message ? child.message : parent.refusal);
        }
    }
}

// Gives fields distinct values, so that a field read from the wrong place or in the wrong order
// shows. The group is nodes 1 and 2, the animated transform 3 and 4, and the leaf 5 and 6.
TEST(Grouping, ReadsEveryField)
{
    Bytes file;
    fixture::groupStart(file, 3, "top");
    fixture::animatedTransformStart(file);
    fixture::appNodeObject(file, "leaf");
    // The name's length word counts 7 bytes, "walk", a zero byte and "xy", but the name ends at
    // the zero byte. Then come 2 frames in 64 bytes.
    file.u32(1).u32(7).raw("walk").u8(0).raw("xy").u32(2).u32(64);
    file.u32(5).fill(28, 0x55).u32(0xFFFFFFFF).fill(28, 0x66);
    // The leaf was written as object 5; the billboard and the self lighting refer back to it
    // instead of holding a child of their own.
    fixture::billboardStart(file).ref(5);
    // Three bytes that are not kept, the three light values, 48 bytes that are dropped, and the
    // child. The dropped block must still be consumed, or the child's reference would be read from
    // it.
    file.object("SelfLightingDescriptor").box(1, 1).raw("\xAA\xBB\xCC").f64(0.25).f64(-0.0).f64(nan).zeros(48).ref(5);
    const SceneGraph graph = fixture::load(file);
    const auto& group = rootBody<Group>(graph);
    ASSERT_EQ(group.children.size(), 3u);

    const auto& animated = static_cast<const AnimatedTransform&>(*group.children[0]->object()->data());
    std::array<std::uint8_t, 24> blockA;
    blockA.fill(0xA1);
    EXPECT_EQ(animated.blockA, blockA);
    // Nodes are found in the graph under the number they have in the file.
    EXPECT_EQ(animated.child, graph.nodes[5]);
    EXPECT_EQ(animated.animationName, "walk");
    ASSERT_EQ(animated.frames.size(), 2u);
    EXPECT_EQ(animated.frames[0].key, 5u);
    EXPECT_EQ(animated.frames[1].key, 0xFFFFFFFFu);
    // The last of the 28 data bytes, which shows that the frame was read to its end.
    EXPECT_EQ(animated.frames[1].frameData[27], 0x66);

    const auto& billboard = static_cast<const Billboard&>(*group.children[1]->object()->data());
    EXPECT_EQ(billboard.blockB[0], 0xB2);
    // Compares references, so the child must be the same node and not an equal copy.
    EXPECT_EQ(billboard.child, animated.child);

    const auto& lighting = static_cast<const SelfLighting&>(*group.children[2]->object()->data());
    EXPECT_EQ(lighting.lightValues[0], 0.25);
    // The sign of -0.0 and the NaN below are lost on an ordinary comparison, so each has its own
    // test.
    EXPECT_TRUE(std::signbit(lighting.lightValues[1]));
    EXPECT_TRUE(std::isnan(lighting.lightValues[2]));
    EXPECT_EQ(lighting.boxHalf1[0], 0); // the fixture box counts 0 to 47
    EXPECT_EQ(lighting.boxHalf2[23], 47);
}

// Loading `input` and writing it gives `expected`, which writes back to itself.
struct RoundTrip {
    const char* what;
    Bytes input;
    Bytes expected;
};

// Checks the writer's normal form: the input may differ from what is written, but the written form
// must come back unchanged. Equal node counts show that neither normalizing nor rereading adds or
// loses a node.
void expectRoundTrips(const std::vector<RoundTrip>& cases)
{
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraph graph = fixture::load(c.input);
        EXPECT_EQ(graph.serialize(), c.expected.str());
        SceneGraph again = fixture::load(c.expected);
        EXPECT_EQ(again.serialize(), c.expected.str());
        EXPECT_EQ(again.nodes.size(), graph.nodes.size());
    }
}

// Cases with different input and output show what the writer recomputes, such as sizes and name
// lengths; those that use one file twice are already in normal form.
TEST(Grouping, WrittenForm)
{
    std::vector<RoundTrip> cases;
    {
        Bytes in;
        // 9 divided by 2 is 4, so the reader takes the size word, and the writer puts 8 in its
        // place. The second child refers to the first, object 3.
        in.object("GroupDescriptor").box(1, 1).u32(2).u32(9).object("EmptyDescriptor").ref(3);
        Bytes out;
        out.object("GroupDescriptor").box(1, 1).u32(2).u32(8).object("EmptyDescriptor").ref(3);
        cases.push_back({ "group size word is written as 4 per child", in, out });
    }
    {
        // Builds the same five children for either size, so the size word is the only difference:
        // 24 is read, 20 is written. Four of the five are the same node.
        const auto five = [](std::uint32_t size) {
            Bytes file;
            file.object("GroupDescriptor").box(1, 1).u32(5).u32(size);
            fixture::appNodeObject(file, "a");
            return file.ref(3).ref(3).object("EmptyDescriptor").ref(3);
        };
        cases.push_back({ "five children with size 24", five(24), five(20) });
    }
    {
        Bytes file;
        fixture::transformStart(file);
        fixture::appNodeObject(file, "leaf");
        cases.push_back({ "transform", file, file });
    }
    {
        Bytes file;
        fixture::billboardStart(file).object("EmptyDescriptor");
        cases.push_back({ "billboard", file, file });
    }
    {
        // The transform sits in a group with a sibling after it, so a wrong frame size would
        // disturb the node that follows.
        const auto animated = [](Bytes& file) -> Bytes& {
            fixture::groupStart(file, 2);
            return fixture::animatedTransformStart(file).object("EmptyDescriptor").u32(1);
        };
        Bytes in;
        // The 7-byte name shrinks to "walk" with its zero byte, 5 bytes, and the size 101 to 96,
        // which is 3 times 32.
        animated(in).u32(7).raw("walk").u8(0).raw("xy").u32(3).u32(101);
        Bytes out;
        animated(out).text("walk").u32(3).u32(96);
        // Both files get identical frames and sibling, so only the name and the size word differ.
        for (Bytes* file : { &in, &out }) {
            for (std::uint32_t key : { 1u, 2u, 30u })
                file->u32(key).fill(28, static_cast<std::uint8_t>(key + 0x40));
            fixture::appNodeObject(*file, "after");
        }
        cases.push_back({ "animation name and frame size in shortest form", in, out });
    }
    {
        Bytes in;
        // A name of length 0 is read as empty but written with length 1 and a lone zero byte,
        // since the written length counts the terminator.
        fixture::animatedTransformStart(in).object("EmptyDescriptor").u32(1).u32(0).u32(1).u32(32).u32(9).zeros(28);
        Bytes out;
        fixture::animatedTransformStart(out).object("EmptyDescriptor").u32(1).u32(1).u8(0).u32(1).u32(32).u32(9).zeros(28);
        cases.push_back({ "empty animation name", in, out });
    }
    {
        const auto lighting = [](Bytes& file, std::string_view ignored) -> Bytes& {
            return file.object("SelfLightingDescriptor").box(1, 1).raw(ignored).f64(0.25).f64(-0.0).f64(1e300);
        };
        Bytes in;
        // The second and third block hold other values than the first, to show that they are not
        // kept.
        lighting(in, "\xAA\xBB\xCC").f64(7).f64(7).f64(7).f64(8).f64(8).f64(8).object("EmptyDescriptor");
        Bytes out;
        // The writer puts 0, 0, 1 in place of the three ignored bytes and repeats the first block
        // twice. The view needs its explicit length, because taken as a C string the literal would
        // end at its first zero byte.
        lighting(out, std::string_view("\0\0\x01", 3)).f64(0.25).f64(-0.0).f64(1e300).f64(0.25).f64(-0.0).f64(1e300).object("EmptyDescriptor");
        cases.push_back({ "self lighting repeats its first block", in, out });
    }
    {
        const auto app = [](Bytes& file) -> Bytes& { return file.object("AppNodeDescriptor").box(1, 1).u32(1); };
        Bytes emptyIn;
        app(emptyIn).u32(0);
        Bytes emptyOut;
        app(emptyOut).u32(1).u8(0);
        cases.push_back({ "empty app name", emptyIn, emptyOut });
        // Length 3 counts "ab" and its zero byte. The two cases below must come out as this file:
        // one drops what follows the zero byte, the other gains the byte it lacks.
        Bytes shortName;
        app(shortName).u32(3).raw("ab").u8(0);
        cases.push_back({ "two-letter app name", shortName, shortName });
        Bytes longIn;
        app(longIn).u32(5).raw("ab").u8(0).raw("cd");
        cases.push_back({ "app name with bytes after its zero byte", longIn, shortName });
        Bytes noZero;
        app(noZero).u32(2).raw("ab");
        cases.push_back({ "app name without a zero byte", noZero, shortName });
    }
    expectRoundTrips(cases);
}

// Loads a valid node of each type and then changes its fields in memory, which gives states that
// the reader would refuse. Several bodies are used for more than one case, so a change stays in
// force until it is overwritten.
TEST(Grouping, Consistency)
{
    const NodeRef empty = objectOfCode(Code::Empty);
    const NodeRef texture = objectOfCode(Code::Texture);

    Bytes groupFile;
    fixture::groupStart(groupFile, 1).object("EmptyDescriptor");
    const SceneGraph groupGraph = fixture::load(groupFile);
    auto& group = rootBody<Group>(groupGraph);
    EXPECT_TRUE(group.isValid());
    // The reader refuses a count of 0, so a group without children can only come from an edit.
    group.children.clear();
    EXPECT_FALSE(group.isValid());

    Bytes appFile;
    fixture::appNodeObject(appFile, "a");
    const SceneGraph appGraph = fixture::load(appFile);
    auto& app = rootBody<AppNode>(appGraph);
    EXPECT_TRUE(app.isValid());
    app.appName.clear();
    EXPECT_FALSE(app.isValid());

    Bytes transformFile;
    fixture::transformStart(transformFile).object("EmptyDescriptor");
    Bytes billboardFile;
    fixture::billboardStart(billboardFile).object("EmptyDescriptor");
    const SceneGraph transformGraph = fixture::load(transformFile);
    const SceneGraph billboardGraph = fixture::load(billboardFile);
    auto& transform = rootBody<Transform>(transformGraph);
    auto& billboard = rootBody<Billboard>(billboardGraph);
    // Both types follow the same child rule as the reader: an object of a permitted type. A null
    // pointer has to give false like the null node, and not be followed.
    for (const auto& [child, valid] : std::vector<std::pair<NodeRef, bool>> {
             { empty, true }, { objectOfCode(Code::Shape), true }, { texture, false }, { nullNode(), false }, { nullptr, false } }) {
        transform.child = child;
        billboard.child = child;
        EXPECT_EQ(transform.isValid(), valid);
        EXPECT_EQ(billboard.isValid(), valid);
    }

    Bytes animatedFile;
    fixture::animatedTransformStart(animatedFile).object("EmptyDescriptor");
    fixture::animatedTransformEnd(animatedFile, "walk", { 1 });
    const SceneGraph animatedGraph = fixture::load(animatedFile);
    auto& animated = rootBody<AnimatedTransform>(animatedGraph);
    struct KeysCase {
        std::vector<std::uint32_t> keys;
        bool valid;
    };
    // There must be at least one key, and each must be greater than the one before, so 5, 5 fails
    // as well as 6, 5. Keys are compared unsigned: 0 before 0xFFFFFFFF is rising, which a signed
    // comparison would take for 0 before -1.
    for (const KeysCase& c : std::initializer_list<KeysCase> { { {}, false }, { { 5 }, true }, { { 5, 6 }, true }, { { 5, 5 }, false },
             { { 6, 5 }, false }, { { 0, 0xFFFFFFFF }, true }, { { 0xFFFFFFFF, 0 }, false }, { { 1, 2, 2 }, false } }) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        animated.frames.clear();
        for (std::uint32_t key : c.keys)
            animated.frames.push_back({ key, {} });
        EXPECT_EQ(animated.isValid(), c.valid);
    }
    animated.child = texture;
    EXPECT_FALSE(animated.isValid());

    Bytes lightingFile;
    fixture::selfLightingStart(lightingFile).object("EmptyDescriptor");
    const SceneGraph lightingGraph = fixture::load(lightingFile);
    auto& lighting = rootBody<SelfLighting>(lightingGraph);
    struct LightCase {
        std::array<double, 3> values;
        bool valid;
    };
    // A value below zero fails in the first place as in the last. -0.0 and NaN are not less than
    // zero and pass, whatever the NaN's sign.
    for (const LightCase& c : std::initializer_list<LightCase> { { { 0.0, 0.0, 0.0 }, true }, { { -0.5, 0.0, 0.0 }, false },
             { { 0.0, 0.0, -0.5 }, false }, { { -0.0, -0.0, -0.0 }, true }, { { nan, 1.0, 2.0 }, true },
             { { 1.0, -nan, 2.0 }, true } }) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        lighting.lightValues = c.values;
        EXPECT_EQ(lighting.isValid(), c.valid);
    }
    // The values left by the last case pass, so the null child alone makes this invalid.
    lighting.child = nullNode();
    EXPECT_FALSE(lighting.isValid());
}

// A scene of every grouping and switch type, nested, with repeated references.
Bytes nestedScene()
{
    Bytes file;
    // Four children follow: the transform, the billboard, the self lighting and, at the very end,
    // a reference to the door. The children of nested nodes are written in between, so the order
    // of the calls is the structure of the tree.
    fixture::groupStart(file, 4, "scene");
    fixture::transformStart(file);
    fixture::animatedTransformStart(file);
    // Taken before the node is written, while the counter still gives its number. Later parents
    // use it to share the node.
    const std::uint32_t door = file.next();
    fixture::appNodeObject(file, "door");
    fixture::animatedTransformEnd(file, "open", { 0, 10, 20 });
    fixture::billboardStart(file).object("EmptyDescriptor", "sprite");
    fixture::selfLightingStart(file, 0.75);
    // Three values, three children: the group of two, the state switch and a second reference to
    // that switch.
    fixture::lodSwitchStart(file, { 0.0, 50.0, 200.0 });
    fixture::groupStart(file, 2);
    fixture::appNodeObject(file, "near");
    file.ref(door);
    const std::uint32_t lights = file.next();
    // Three values bound two ranges, so two children follow: the empty object and the door.
    fixture::stateSwitchStart(file, "lights", { 0.0, 1.0, 2.0 });
    file.object("EmptyDescriptor").ref(door);
    // The third child of the LOD switch, which closes it; the reference after it belongs to the
    // outermost group.
    file.ref(lights);
    return file.ref(door);
}

TEST(Grouping, NestedSceneRoundTrip)
{
    const Bytes file = nestedScene();
    SceneGraph graph = fixture::load(file);
    // The file's next free number equals the graph's node count, because number 0 is the null
    // node. It is checked again after writing, which must not add nodes to the graph.
    EXPECT_EQ(graph.nodes.size(), file.next());
    EXPECT_EQ(graph.serialize(), file.str());
    EXPECT_EQ(graph.nodes.size(), file.next());
}

TEST(Grouping, EveryProperPrefixEndsEarly)
{
    const Bytes file = nestedScene();
    const std::vector<std::uint8_t>& bytes = file.bytes();
    // The whole file has to load first; otherwise a fault in the scene itself could pass for an
    // early end.
    ASSERT_EQ(loadError(file), "(loaded)");
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        // Stays in place if nothing is thrown, so a prefix that loads fails the comparison below.
        std::string message = "(loaded)";
        try {
            SceneGraph::fromMemory(std::span(bytes).first(cut));
        } catch (const FormatError& error) {
            message = error.what();
        }
        ASSERT_EQ(message, "Unexpected end of file.") << "cut at " << cut;
    }
}

} // namespace
