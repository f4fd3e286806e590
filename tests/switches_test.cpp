// Switch nodes: their reading checks in file order, the distances of a
// level-of-detail switch, the form they are written in, and their
// consistency rules. Their children are tested with the grouping nodes'.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/switches.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// Used both in files and in memory, to hold the checks on reading and those of isValid to the same
// answer for NaN.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <class Body>
Body& rootBody(const SceneGraph& graph)
{
    // The cast is unchecked: Body must be the type that belongs to the root's descriptor. The
    // reference is writable even for a const graph, and Consistency relies on that.
    return static_cast<Body&>(*graph.root->object()->data());
}

// A level-of-detail switch up to its distance size word.
Bytes lod(std::uint32_t count, std::uint32_t distanceSize)
{
    // The count is followed by a block of 24 bytes and one single byte before the size word. Both
    // arguments go in as they are, so a caller can pair a count with a size that does not fit it.
    return Bytes {}.object("LodSwitchDescriptor").box(1, 2).u32(count).fill(24, 0xC3).u8(0x7F).u32(distanceSize);
}

// A state switch up to its value size word.
Bytes state(std::uint32_t count, std::uint32_t valueSize)
{
    // A state switch has one value more than it has children, so a fitting size word is 8 * (count
    // + 1): 24 for 2 children. The byte 0 after the name is the separator, and 0.5 is the
    // parameter that stands before the values.
    return Bytes {}.object("StateSwitchDescriptor").box(1, 2).text("v").u8(0).u32(count).f64(0.5).u32(valueSize);
}

// Every file ends right after the word that fails: a test that waited for a
// later field would report the end of the file instead.
TEST(Switches, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Several rows get two wrong words at once to fix the order of the checks: marker 0 with
    // version 2 must report the marker, and version 2 with trailing word 1 must report the
    // version.
    const auto lodBox = [](std::uint32_t version, std::uint32_t trailingWord, std::uint32_t marker = 1) {
        return Bytes {}.object("LodSwitchDescriptor").box(version, trailingWord, marker);
    };
    // The same start for a state switch; its rows expect the same order of marker, version and
    // trailing word.
    const auto stateBox = [](std::uint32_t version, std::uint32_t trailingWord, std::uint32_t marker = 1) {
        return Bytes {}.object("StateSwitchDescriptor").box(version, trailingWord, marker);
    };
    // Distances take 8 bytes, so the largest count, 0x1FFFFFFF, needs 0xFFFFFFF8 bytes, which
    // still fits a 32 bit size word. A state switch with that count needs 8 * 0x20000000 =
    // 0x100000000 bytes, which no size word can hold, so it passes the count check and fails on
    // the size; 0x1FFFFFFE is the largest count that gets through. The last row shows that a
    // trailing word of 2 is refused for a group, as 1 is for a switch.
    const std::vector<Case> cases {
        { "lod marker 0, version 2", lodBox(2, 1, 0), "Expected 1 before bounding box." },
        { "lod version 2, trailing word 1", lodBox(2, 1), "Lod Switch version must be 1." },
        { "lod version 2", lodBox(2, 2), "Lod Switch version must be 1." },
        { "lod trailing word 1 (a grouping body)", lodBox(1, 1), "Expected 2 after bounding box." },
        { "lod trailing word 0", lodBox(1, 0), "Expected 2 after bounding box." },
        { "lod count 0", lodBox(1, 2).u32(0), "Lod switch requires at least one child." },
        { "lod count 0x20000000", lodBox(1, 2).u32(0x20000000), "Too many children." },
        { "lod count 0x1FFFFFFF passes", lod(0x1FFFFFFF, 0xFFFFFFF8), "Unexpected end of file." },
        { "lod block cut short", lodBox(1, 2).u32(1).zeros(24), "Unexpected end of file." },
        { "3 distances in 20 bytes", lod(3, 20), "Size of distance array in bytes must be a multiple of 8." },
        { "3 distances in 32 bytes", lod(3, 32), "Size of distance array in bytes must be 8 times the number of children." },
        { "3 distances in 16 bytes", lod(3, 16), "Size of distance array in bytes must be 8 times the number of children." },
        { "first distance before the rest", lod(3, 24).f64(0.5), "The distance at index 0 must be 0.0." },
        { "a repeated distance before the rest", lod(3, 24).f64(0.0).f64(10.0).f64(10.0), "Distances at each successive LoD must be greater than the previous distance." },
        { "distances cut short", lod(3, 24).f64(0.0).f64(10.0), "Unexpected end of file." },
        { "lod child size 6", lod(1, 8).f64(0.0).u32(6), "Size of child array in bytes must be a multiple of 4." },
        { "lod child size 8 for 1", lod(1, 8).f64(0.0).u32(8), "Size of child array in bytes must be 4 times the number of children." },
        { "lod child size 0", lod(1, 8).f64(0.0).u32(0), "Size of child array in bytes must be 4 times the number of children." },
        { "lod children cut short", lod(2, 16).f64(0.0).f64(1.0).u32(8).object("EmptyDescriptor"), "Unexpected end of file." },
        { "state marker 0, version 2", stateBox(2, 1, 0), "Expected 1 before bounding box." },
        { "state version 2, trailing word 1", stateBox(2, 1), "State switch version must be 1." },
        { "state trailing word 1 (a grouping body)", stateBox(1, 1), "Expected 2 after bounding box." },
        { "variable name longer than the file", stateBox(1, 2).u32(0xFFFFFFFF).raw("ab"), "Unexpected end of file." },
        { "separator 1", stateBox(1, 2).text("v").u8(1), "Expected 0 after variable name." },
        { "separator after an empty name", stateBox(1, 2).u32(0).u8(0xFF), "Expected 0 after variable name." },
        { "state count 0", stateBox(1, 2).text("v").u8(0).u32(0), "State switch requires at least one child." },
        { "state count 0x20000000", stateBox(1, 2).text("v").u8(0).u32(0x20000000), "Too many children." },
        { "state count 0x1FFFFFFF has no value size", state(0x1FFFFFFF, 0xFFFFFFF8), "Size of value array in bytes must by 8 times the child count plus 1." },
        { "state count 0x1FFFFFFE passes", state(0x1FFFFFFE, 0xFFFFFFF8), "Unexpected end of file." },
        { "2 children, 20 value bytes", state(2, 20), "Size of value array in bytes must be a multiple of 8." },
        { "2 children, 16 value bytes", state(2, 16), "Size of value array in bytes must by 8 times the child count plus 1." },
        { "2 children, 32 value bytes", state(2, 32), "Size of value array in bytes must by 8 times the child count plus 1." },
        { "values cut short", state(2, 24).f64(1.0).f64(2.0).zeros(7), "Unexpected end of file." },
        { "state child size 6", state(2, 24).f64(0).f64(1).f64(2).u32(6), "Size of child array in bytes must be a multiple of 4." },
        { "state child size 12 for 2", state(2, 24).f64(0).f64(1).f64(2).u32(12), "Size of child array in bytes must be 4 times the child count." },
        { "switch body under a group", Bytes {}.object("GroupDescriptor").box(1, 2), "Group version not 1 or expected 1 after bounding box." },
    };
    for (const Case& c : cases) {
        // Names the row in a failure, as the expectation is shared by all of them.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// These files are complete, children included, so a row that passes the distance checks loads to
// the end and gives "(loaded)" in place of an error.
TEST(Switches, Distances)
{
    struct Case {
        std::vector<double> distances;
        const char* message;
    };
    // The first distance must compare equal to 0.0, with no tolerance: -0.0 passes, while NaN and
    // 5e-324, the smallest positive double, fail. A later one fails when it is less than or equal
    // to the one before. NaN is neither, so it passes after 0.0, and 5.0 passes after NaN.
    const std::vector<Case> cases {
        { { 0.0, 10.0, 50.0 }, "(loaded)" },
        { { 0.0 }, "(loaded)" },
        { { -0.0, 1.0 }, "(loaded)" },
        { { 0.0, nan }, "(loaded)" },
        { { 0.0, nan, 5.0 }, "(loaded)" },
        { { 0.0, 10.0, 10.0 }, "Distances at each successive LoD must be greater than the previous distance." },
        { { 0.0, 10.0, 5.0 }, "Distances at each successive LoD must be greater than the previous distance." },
        { { 0.0, -1.0 }, "Distances at each successive LoD must be greater than the previous distance." },
        { { 0.5 }, "The distance at index 0 must be 0.0." },
        { { nan, 1.0 }, "The distance at index 0 must be 0.0." },
        { { 5e-324, 1.0 }, "The distance at index 0 must be 0.0." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.distances));
        const auto count = static_cast<std::uint32_t>(c.distances.size());
        // The size word is made to fit the count, for example 24 for 3 distances, so that only the
        // values can cause an error.
        Bytes file = lod(count, 8 * count);
        for (double distance : c.distances)
            file.f64(distance);
        // Children are references of 4 bytes, so 3 distances are followed by a child size of 12.
        file.u32(4 * count);
        for (std::uint32_t i = 0; i < count; ++i)
            file.object("EmptyDescriptor");
        EXPECT_EQ(loadError(file), c.message);
    }
}

TEST(Switches, WrittenForm)
{
    {
        Bytes file;
        // Three distances call for three children: the two objects below and a second use of the
        // first.
        fixture::lodSwitchStart(file, { 0.0, 10.0, 50.0 });
        fixture::appNodeObject(file, "near");
        // The switch and its descriptor take table positions 1 and 2, so ref(3) is the first child
        // again.
        file.object("EmptyDescriptor").ref(3);
        SceneGraph graph = fixture::load(file);
        const auto& lodSwitch = rootBody<LodSwitch>(graph);
        // Index 23 is the last byte of the 24 byte block, so this also shows that the whole block
        // was read.
        EXPECT_EQ(lodSwitch.lodBlock[23], 0xC3);
        EXPECT_EQ(lodSwitch.lodByte, 0x7F);
        EXPECT_EQ(lodSwitch.distances, (std::vector<double> { 0.0, 10.0, 50.0 }));
        // Stops the test here if the list is shorter, as the next line indexes it.
        ASSERT_EQ(lodSwitch.children.size(), 3u);
        // The same node twice, which must be written as a reference the second time for the bytes
        // to match.
        EXPECT_EQ(lodSwitch.children[2], lodSwitch.children[0]);
        EXPECT_EQ(graph.serialize(), file.str());
    }
    {
        // Values in any order load and are written as read.
        Bytes file;
        // The values 5, 1, 3 do not increase. Loading takes them, though isValid refuses the same
        // list in Consistency.
        fixture::stateSwitchStart(file, "door", { 5.0, 1.0, 3.0 });
        fixture::appNodeObject(file, "open");
        file.object("EmptyDescriptor");
        SceneGraph graph = fixture::load(file);
        const auto& stateSwitch = rootBody<StateSwitch>(graph);
        EXPECT_EQ(stateSwitch.variableName, "door");
        EXPECT_EQ(stateSwitch.stateParameter, 0.5);
        EXPECT_EQ(stateSwitch.stateValues, (std::vector<double> { 5.0, 1.0, 3.0 }));
        EXPECT_EQ(stateSwitch.children.size(), 2u);
        EXPECT_EQ(graph.serialize(), file.str());
    }
    // Variable names are written in their shortest form, then the separator.
    const auto named = [](Bytes& file) -> Bytes& { return file.object("StateSwitchDescriptor").box(1, 2); };
    // Everything after the name, the same for input and output: the separator, one child, the
    // parameter, two values in 16 bytes and the child. The parameter -1.0 is one that isValid
    // refuses, but it loads and is written unchanged.
    const auto rest = [](Bytes& file) -> Bytes& {
        return file.u8(0).u32(1).f64(-1.0).u32(16).f64(1.0).f64(2.0).u32(4).object("EmptyDescriptor");
    };
    struct Case {
        const char* what;
        // Adds the name as it stands in the file that is loaded.
        std::function<void(Bytes&)> nameIn;
        // Adds the name as it must come back; the rest of the file is equal on both sides.
        std::function<void(Bytes&)> nameOut;
    };
    // The name ends at its first zero byte, and what follows within its length is dropped: "on",
    // 0, "zz" comes back as "on". An empty name gets length 1 and a zero byte, so a length of 0 is
    // read but not written.
    const std::vector<Case> cases {
        { "empty name", [](Bytes& f) { f.u32(0); }, [](Bytes& f) { f.u32(1).u8(0); } },
        { "name of one zero byte", [](Bytes& f) { f.u32(1).u8(0); }, [](Bytes& f) { f.u32(1).u8(0); } },
        { "bytes after the zero byte", [](Bytes& f) { f.u32(5).raw("on").u8(0).raw("zz"); }, [](Bytes& f) { f.text("on"); } },
        { "no zero byte", [](Bytes& f) { f.u32(2).raw("on"); }, [](Bytes& f) { f.text("on"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes in;
        // The parts must be added in file order: start of the object, name, then the rest.
        c.nameIn(named(in));
        rest(in);
        Bytes out;
        c.nameOut(named(out));
        rest(out);
        SceneGraph graph = fixture::load(in);
        EXPECT_EQ(graph.serialize(), out.str());
        // The written form must be stable: loading it and writing it again changes nothing.
        EXPECT_EQ(fixture::load(out).serialize(), out.str());
    }
}

// Each graph is loaded once from a valid file and then changed in memory, which reaches states
// that reading refuses, such as an empty child list.
TEST(Switches, Consistency)
{
    Bytes lodFile;
    fixture::lodSwitchStart(lodFile, { 0.0 }).object("EmptyDescriptor");
    const SceneGraph lodGraph = fixture::load(lodFile);
    auto& lodSwitch = rootBody<LodSwitch>(lodGraph);
    struct DistanceCase {
        std::vector<double> distances;
        bool valid;
    };
    // The same rules as on reading, plus the empty list, which is invalid. The switch keeps its
    // single child in all rows, so the valid row with three distances shows that isValid does not
    // compare the two counts.
    for (const DistanceCase& c : std::initializer_list<DistanceCase> { { { 0.0 }, true }, { { -0.0 }, true }, { { nan }, false },
             { { 0.5 }, false }, { { 0.0, 10.0, 50.0 }, true }, { { 0.0, 10.0, 10.0 }, false }, { { 0.0, 10.0, 5.0 }, false },
             { { 0.0, nan }, true }, { { 0.0, nan, -5.0 }, true }, { {}, false } }) {
        SCOPED_TRACE(::testing::PrintToString(c.distances));
        lodSwitch.distances.assign(c.distances.begin(), c.distances.end());
        EXPECT_EQ(lodSwitch.isValid(), c.valid);
    }
    // Puts back a valid list, as the loop ends with an empty one. Without this the next
    // expectation would hold for the wrong reason.
    lodSwitch.distances = { 0.0 };
    lodSwitch.children.clear();
    EXPECT_FALSE(lodSwitch.isValid());

    Bytes stateFile;
    fixture::stateSwitchStart(stateFile, "v", { 1.0, 2.0 }).object("EmptyDescriptor");
    const SceneGraph stateGraph = fixture::load(stateFile);
    auto& stateSwitch = rootBody<StateSwitch>(stateGraph);
    // Shows that the switch is valid before anything is changed, so each later failure comes from
    // the change just made.
    EXPECT_TRUE(stateSwitch.isValid());
    struct ValueCase {
        std::vector<double> values;
        bool valid;
    };
    // Each value must not be less than or equal to the one before, so -0.0 followed by 0.0 fails
    // as equal. NaN passes on either side: 1.0, NaN, 0.0 is valid.
    for (const ValueCase& c : std::initializer_list<ValueCase> { { { 1.0, 2.0, 3.0 }, true }, { { 5.0, 1.0, 3.0 }, false },
             { { 1.0, 1.0 }, false }, { { 1.0, nan, 0.0 }, true }, { { -0.0, 0.0 }, false } }) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        stateSwitch.stateValues.assign(c.values.begin(), c.values.end());
        EXPECT_EQ(stateSwitch.isValid(), c.valid);
    }
    // The last row above left an invalid list, which would make every parameter row fail.
    stateSwitch.stateValues = { 1.0, 2.0 };
    struct ParameterCase {
        double parameter;
        bool valid;
    };
    // Only a parameter below zero is refused, so -0.0 and NaN are valid.
    for (const ParameterCase& c : std::initializer_list<ParameterCase> { { 0.0, true }, { -0.0, true }, { nan, true }, { -1.0, false } }) {
        SCOPED_TRACE(c.parameter);
        stateSwitch.stateParameter = c.parameter;
        EXPECT_EQ(stateSwitch.isValid(), c.valid);
    }
    // The loop ends with -1.0. It must be replaced, or the empty name below would not be what
    // fails.
    stateSwitch.stateParameter = 0.0;
    stateSwitch.variableName.clear();
    EXPECT_FALSE(stateSwitch.isValid());
    NR2003::Arena names;
    // The name is set again so that only the missing children can make the switch invalid.
    stateSwitch.variableName = NR2003::Text("v", &names);
    stateSwitch.children.clear();
    EXPECT_FALSE(stateSwitch.isValid());
}

} // namespace
