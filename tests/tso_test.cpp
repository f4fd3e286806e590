// Track objects and their uses: reading checks and their order, counts and
// names bounded by the file, the normal form they are written in, and their
// consistency rules.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "model/tso.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/tso.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// A TSOReference root that introduces its TSO, built field by field.
struct Use {
    // Any non-zero flag tried here is written back as 1: 7 becomes 1, while 0 stays 0.
    std::uint32_t flag = 1;
    // Zero means that the path part follows. Another value leaves it out and is itself kept, so 2
    // is written back as 2.
    std::uint8_t withoutPath = 0;
    std::string_view path = "p.pth"; // padded with zeros to 32 bytes
    float pathValue = 1.0f;
    // Loading accepts any of the tested values; isValid() refuses 2 and 0xFFFFFFFF.
    std::uint32_t pathSwitch = 1;
    std::vector<float> values { 0.5f };
    std::uint32_t extraCount = 0; // counted records that are not there
    std::string_view audio = "a.wav";
    // When set, the audio length word as stored, followed by `audio` without a zero byte.
    std::optional<std::uint32_t> audioLength {};
};

// Writes the fields in file order with the TSO placed inline, where its reference stands. The path
// may have at most 32 bytes, since the padding length is an unsigned subtraction that would wrap.
// The views in Use must still point to live text when this runs.
Bytes useFile(const Use& use)
{
    Bytes file;
    // The two blocks have different filler bytes, so swapping them while reading or writing would
    // show in the round trip.
    file.object("TSOReferenceDescriptor").u32(6).fill(24, 0xAA).fill(24, 0xBB);
    fixture::tso(file, "object.3do");
    file.u32(use.flag).u8(use.withoutPath);
    if (use.withoutPath == 0)
        file.raw(use.path).zeros(32 - use.path.size()).u32(0x01020304).f32(use.pathValue).u32(use.pathSwitch);
    // The sum is 32 bits wide: extraCount 0xFFFFFFFF gives that count only with no values, and
    // with one value it would wrap to 0.
    file.u32(static_cast<std::uint32_t>(use.values.size()) + use.extraCount);
    for (float value : use.values)
        file.fill(32, 0xCC).u32(9).f32(value);
    if (use.audioLength)
        return file.u32(*use.audioLength).raw(use.audio);
    // The stored length includes the closing zero byte, so "abc" gets 4 and an empty name gets 1.
    return file.text(use.audio);
}

Bytes useStart()
{
    Bytes file;
    fixture::tsoReferenceStart(file);
    return file;
}

TEST(TrackObjects, ReadingChecksInOrder)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Returns by value, so each case extends bytes of its own.
    const auto tso = [] { return Bytes {}.object("TSODescriptor"); };
    const char* const end = "Unexpected end of file.";
    const char* const notTso = "TSO reference node must reference a TSO node.";
    // A length of 1 is refused before its byte is read, as the file ending there shows; the
    // shortest accepted block is one of length 2. Lengths and counts near 0xFFFFFFFF must end as a
    // short file. Node 1 is the use itself and node 2 its descriptor, so ref(1) meets a node still
    // being read and ref(2) the wrong kind of node. When the inline TSO is bad, its own message
    // comes through, not the one about the reference.
    const std::vector<Case> cases {
        { "TSO version, nothing after it", tso().u32(2), "TSO version must be 3." },
        { "name length 0", tso().u32(3).u32(0).text("d").u8(0), "Path is too short." },
        { "name length 1, nothing after it", tso().u32(3).u32(1), "Path is too short." },
        { "description length 0", tso().u32(3).text("a").u32(0).u8(0), "Description is too short." },
        { "description length 1, nothing after it", tso().u32(3).text("a").u32(1), "Description is too short." },
        { "name longer than the file", tso().u32(3).u32(0xFFFFFFFF).raw("abc"), end },
        { "description longer than the file", tso().u32(3).text("a").u32(0xFFFFFFF0).raw("b"), end },
        { "no shared byte", tso().u32(3).text("a").text("b"), end },
        { "use version 5, nothing after it", Bytes {}.object("TSOReferenceDescriptor").u32(5), "TSO reference version must be 6." },
        { "use of the null node, nothing after it", useStart().null(), notTso },
        { "use of a texture", [] { Bytes f = useStart(); fixture::texture(f, "t.mip"); return f; }(), notTso },
        { "use of an empty object", useStart().object("EmptyDescriptor"), notTso },
        { "use of an unknown type", useStart().object("GroupDescriptoX"), notTso },
        { "use of a descriptor node", useStart().ref(2), "Reference to object node references descriptor node" },
        { "use of itself", useStart().ref(1), "Object index references a node that is still being read." },
        { "used TSO fails its own check", useStart().object("TSODescriptor").u32(4), "TSO version must be 3." },
        { "path part cut short", useStart().object("TSODescriptor").u32(3).text("a").text("b").u8(0).u32(1).u8(0).raw("p.pth"), end },
        { "count one past the records", useFile({ .extraCount = 1 }), end },
        { "count 0xFFFFFFFF, no records", useFile({ .values = {}, .extraCount = 0xFFFFFFFF }), end },
        { "audio name longer than the file", useFile({ .audio = "a.wav", .audioLength = 0xFFFFFFFF }), end },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(TrackObjects, EveryCutEndsWithTheFile)
{
    Bytes tso;
    fixture::tso(tso, "object.3do", 1);
    // The TSO alone and a use with and without the path part, so the cuts also cover the layout
    // where the record count directly follows the byte.
    for (const Bytes& whole : { tso, useFile({}), useFile({ .withoutPath = 1 }) }) {
        // A file that did not load whole would make the cuts below prove nothing.
        ASSERT_EQ(loadError(whole), "(loaded)");
        for (std::size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            EXPECT_EQ(loadError(Bytes {}.raw(whole.span().first(size))), "Unexpected end of file.");
        }
    }
}

TEST(TrackObjects, TsoReadAndWrittenBack)
{
    Bytes plain;
    plain.object("TSODescriptor").u32(3).text("a").text("b").u8(0);
    EXPECT_EQ(fixture::load(plain).serialize(), plain.str());

    // Bytes after a zero byte are dropped; a block without one is the whole name.
    Bytes odd;
    // The explicit length 5 is needed because a view made from the literal alone would end at the
    // zero byte.
    odd.object("TSODescriptor").u32(3).u32(5).raw(std::string_view("ab\0cd", 5)).u32(3).raw("xyz").u8(2);
    SceneGraph graph = fixture::load(odd);
    const auto& tso = rootBody<TSO>(graph);
    EXPECT_EQ(tso.fileName, "ab");
    EXPECT_EQ(tso.description, "xyz");
    EXPECT_EQ(tso.shared, 2);
    const std::string written = graph.serialize();
    // The lengths are computed anew: 5 becomes 3 for "ab" and its zero byte, and 3 becomes 4 for
    // "xyz", which gains one. The shared byte 2 is kept as it is.
    EXPECT_EQ(written, Bytes {}.object("TSODescriptor").u32(3).text("ab").text("xyz").u8(2).str());
    // Reading the written form and writing it again must change nothing more.
    EXPECT_EQ(fixture::load(Bytes {}.raw(written)).serialize(), written);
}

TEST(TrackObjects, UseReadAndWrittenBack)
{
    const Bytes file = useFile({});
    SceneGraph graph = fixture::load(file);
    const auto& use = rootBody<TSOReference>(graph);
    // Node 0 is the null node, 1 the use, 2 its descriptor, so the TSO introduced inside it is
    // node 3.
    EXPECT_EQ(use.tso, graph.nodes[3]);
    EXPECT_EQ(use.pathName(), "p.pth");
    // Four different bytes make a wrong byte order visible.
    EXPECT_EQ(use.pathWord, 0x01020304u);
    ASSERT_EQ(use.entries.size(), 1u);
    EXPECT_EQ(use.entries[0].word, 9u);
    EXPECT_EQ(use.entries[0].value, 0.5f);
    EXPECT_EQ(use.audioFileName, "a.wav");
    EXPECT_EQ(graph.serialize(), file.str());

    // The fixture's own uses are in the written form already.
    Bytes built;
    fixture::tsoReference(built, "object.3do", "path.pth", "audio.wav", 1);
    EXPECT_EQ(fixture::load(built).serialize(), built.str());

    struct Case {
        const char* what;
        Use read;
        Use written;
    };
    // Declared before the cases because they hold only views of it.
    const std::string fullPath(32, 'p');
    const std::vector<Case> cases {
        // No path part: the count follows the byte; an empty audio name grows to length 1.
        { "flag 7, no path, no records, audio length 0",
            { .flag = 7, .withoutPath = 2, .values = {}, .audio = "", .audioLength = 0 },
            { .flag = 1, .withoutPath = 2, .values = {}, .audio = "" } },
        { "path block and audio name without a zero byte",
            { .path = fullPath, .audio = "abc", .audioLength = 3 },
            { .path = fullPath, .audio = "abc" } },
        { "flag 0, several records", { .flag = 0, .values = { 1.0f, 2.0f, 3.0f } }, { .flag = 0, .values = { 1.0f, 2.0f, 3.0f } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new graph replaces the nodes of the old one, so `use` from above must not be
        // touched from here on.
        graph = fixture::load(useFile(c.read));
        const std::string expected = useFile(c.written).str();
        EXPECT_EQ(graph.serialize(), expected);
        EXPECT_EQ(fixture::load(Bytes {}.raw(expected)).serialize(), expected);
    }

    // Without a path part the path fields must read as empty and zero, not as leftovers of other
    // data.
    graph = fixture::load(useFile(cases[0].read));
    const auto& bare = rootBody<TSOReference>(graph);
    EXPECT_EQ(bare.pathName(), "");
    EXPECT_EQ(bare.pathValue, 0.0f);
    EXPECT_EQ(bare.pathSwitch, 0u);
    EXPECT_TRUE(bare.entries.empty());
    EXPECT_EQ(bare.audioFileName, "");
    graph = fixture::load(useFile(cases[1].read));
    // The block is filled to its last byte and has no zero to stop at, so the name must end at 32
    // bytes.
    EXPECT_EQ(rootBody<TSOReference>(graph).pathName(), fullPath);
}

TEST(TrackObjects, Consistency)
{
    struct TsoCase {
        const char* what;
        Bytes file;
        bool valid;
    };
    const auto tso = [] { return Bytes {}.object("TSODescriptor").u32(3); };
    // Two zero bytes meet the minimum length and load, but the name before the first zero is
    // empty, and that is left for isValid() to refuse.
    const std::vector<TsoCase> tsos {
        { "name and description", tso().text("a").text("b").u8(0), true },
        { "empty name", tso().u32(2).zeros(2).text("b").u8(0), false },
        { "empty description", tso().text("a").u32(2).zeros(2).u8(0), false },
    };
    for (const TsoCase& c : tsos) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rootBody<TSO>(fixture::load(c.file)).isValid(), c.valid);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct UseCase {
        const char* what;
        Use use;
        bool valid;
    };
    // Negative path values and record values are refused, while -0 and NaN pass because neither
    // compares as less than zero. The bad -0.5 comes second in one case, so checking the first
    // record is not enough. Leaving out the path part does not exempt the records.
    const std::vector<UseCase> uses {
        { "path value 1, switch 1", {}, true },
        { "path value -0, switch 0", { .pathValue = -0.0f, .pathSwitch = 0 }, true },
        { "path value NaN", { .pathValue = nan }, true },
        { "path value -1", { .pathValue = -1.0f }, false },
        { "path switch 2", { .pathSwitch = 2 }, false },
        { "path switch 0xFFFFFFFF", { .pathSwitch = 0xFFFFFFFF }, false },
        { "no path part", { .withoutPath = 1 }, true },
        { "record value -0.5", { .values = { 1.0f, -0.5f } }, false },
        { "record value NaN", { .values = { nan } }, true },
        { "no path part, record value -0.5", { .withoutPath = 1, .values = { -0.5f } }, false },
    };
    for (const UseCase& c : uses) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rootBody<TSOReference>(fixture::load(useFile(c.use))).isValid(), c.valid);
    }
}

} // namespace
