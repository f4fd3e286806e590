// meshtool in process, as if run in a temporary folder: validate, resave,
// dump, and where a format error happened; the built program for its exit
// status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frontend/meshtool.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readFile;
using fixture::RunResult;
using fixture::writeFile;

// A run in process, in the folder `dir`; the status as the shell would see it.
RunResult meshtool(const fixture::TempDir& dir, const std::vector<std::string>& args)
{
    // File names in args are relative to dir, so a test writes dir / "good" and passes plain
    // "good". The lambda holds dir by reference, which is enough because the run is over when this
    // returns.
    return fixture::runInProcess("meshtool", args, [&](const auto& argv, auto& out, auto& err) {
        return ::meshprobe::runMeshtool(argv, out, err, false, dir.path());
    });
}

template <class Build>
Bytes build(Build&& body)
{
    // Each call starts an empty file, so node numbers begin at 1 again; the expected texts that
    // say "Node 1" depend on that.
    Bytes file;
    body(file);
    return file;
}

// A scene with every grouping and switch type, a shape, a portal, a point
// light, textures and a repeated reference: a file already in normal form.
Bytes scene()
{
    return build([](Bytes& f) {
        // The 8 is the number of children the group announces. The start calls open nodes whose
        // children are simply the next things written, so adding or dropping a call below shifts
        // every later child to another parent unless the counts change with it.
        fixture::groupStart(f, 8, "scene");
        fixture::transformStart(f);
        // Taken just before the shape is written, this is the number the shape is about to get.
        // The later ref calls use it to name the same node again instead of writing a second
        // shape.
        const std::uint32_t shape = f.next();
        fixture::shape(f, "wall.mip", "light.mip");
        fixture::billboardStart(f);
        fixture::appNodeObject(f, "billboard app");
        fixture::animatedTransformStart(f);
        f.object("EmptyDescriptor");
        fixture::animatedTransformEnd(f, "spin", { 1, 2, 3 });
        fixture::selfLightingStart(f, 0.75);
        fixture::pointLight(f);
        fixture::lodSwitchStart(f, { 0.0, 50.0 });
        fixture::portal(f);
        f.ref(shape); // the shape again
        fixture::stateSwitchStart(f, "door", { 0.0, 1.0 });
        f.object("EmptyDescriptor", "closed");
        f.ref(shape);
        f.ref(shape);
    });
}

Bytes regionScene()
{
    return build([](Bytes& f) {
        fixture::shapeStart(f);
        fixture::appearance(f, "skin.mip");
        fixture::geometryStart(f);
        fixture::regionMorphVertexList(f, 4, 2);
        // The outer strip has a tri list as its child, so the file covers nested index lists. The
        // indices stop at 3 because validate wants the largest one below the vertex count.
        fixture::triStripStart(f);
        fixture::triList(f, { 0, 1, 2 });
        fixture::triStripEnd(f, { 0, 1, 2, 3 });
    });
}

Bytes trackFile()
{
    fixture::SegmentLayout full;
    full.x = { { 0, 0 }, { 10, 10 }, { 20, 20 } };
    full.f = { { 1, 1 }, { 11, 11 } };
    full.w = { { 2, 2 } };
    // The second value is a bump map index. The layout keeps its default of one bump map, so 0 is
    // the only index validate accepts.
    full.bm = { { 5, 0 } };
    full.bs = { { 5, 0.5F, 0.5F } };
    full.texture = "road.mip";
    fixture::TrackLayout layout;
    layout.decals = { "decal.mip" };
    layout.objects = { [](Bytes& f) { fixture::tsoReference(f, "tree.3do", "tree.pth", "birds.wav"); },
        [](Bytes& f) { fixture::tsoReference(f, "shared.3do", {}, {}, 1); } };
    // The second segment keeps the layout's defaults, so one track holds a segment with all these
    // lists set beside one with none of them set.
    layout.segments = { full, fixture::SegmentLayout {} };
    return build([&](Bytes& f) { fixture::track(f, layout); });
}

// The argument ends up in the field that validate reports as bsValueA: 0 passes, and -1 is refused
// as below 0.
fixture::SegmentLayout withBs(float valueA)
{
    fixture::SegmentLayout layout;
    layout.bs = { { 5, valueA, 0 } };
    return layout;
}

// A track of one bumpmap whose one segment names bumpmap `index`.
fixture::TrackLayout withBumpmapIndex(std::uint32_t index)
{
    fixture::TrackLayout layout;
    // Relies on a default layout already having a segment; without one, segments[0] would be out
    // of range.
    layout.segments[0].bm = { { 5, index } };
    return layout;
}

struct Named {
    const char* name;
    Bytes file;
};

// The validate, resave and dump tests all loop over these files. One added here must be consistent
// and must already have the exact bytes resave writes, since the resave test compares input and
// output byte for byte.
std::vector<Named> normalFormFiles()
{
    return { { "scene.3do", scene() }, { "region.3do", regionScene() }, { "track.ptf", trackFile() } };
}

// Each type is tried with a pair of files, mostly one value apart. The good one shows that the
// check does not fire too early, the bad one that it fires and names the right field.
TEST(Meshtool, ValidateFindsInconsistentNodes)
{
    // An empty line means that the loader refuses the bad file, so validate has nothing to say
    // about it; the case then ends after its consistent file.
    struct Case {
        const char* what;
        Bytes consistent;
        Bytes inconsistent;
        const char* line;
    };
    // Supplies the one child that the node started before it still needs; without it the file
    // would end early and fail to load.
    const auto emptyChild = [](Bytes& f) { f.object("EmptyDescriptor"); };
    // Many pairs sit right on a limit. Keys 5, 6 pass and 5, 5 fail, so keys must strictly rise; a
    // light value or factor of 0 passes and a negative one fails; a first word of 5 passes and 6
    // fails. With 3 vertices the largest index may be 2, and 3 is refused. The node in question is
    // the root throughout, hence node 1 at byte 0.
    const std::vector<Case> cases {
        { "app node", build([](Bytes& f) { fixture::appNodeObject(f, "a"); }),
            build([](Bytes& f) { fixture::appNodeObject(f, ""); }), "Node 1 (AppNodeDescriptor) is not consistent.\n"
            "  at byte 0, field appName: The app name is empty. [MP4015]\n" },
        { "animated transform", build([&](Bytes& f) { emptyChild(fixture::animatedTransformStart(f)); fixture::animatedTransformEnd(f, "a", { 5, 6 }); }),
            build([&](Bytes& f) { emptyChild(fixture::animatedTransformStart(f)); fixture::animatedTransformEnd(f, "a", { 5, 5 }); }),
            "Node 1 (AnimatedTransformDescriptor) is not consistent.\n"
            "  at byte 0, field frames[1].key: The key of frame 1 is 5, not above the key 5 before it. [MP4018]\n" },
        { "self lighting", build([&](Bytes& f) { emptyChild(fixture::selfLightingStart(f, 0.0)); }),
            build([&](Bytes& f) { emptyChild(fixture::selfLightingStart(f, -0.5)); }), "Node 1 (SelfLightingDescriptor) is not consistent.\n"
            "  at byte 0, field lightValues[0]: Light value 0 is -0.5, below 0. [MP4019]\n" },
        { "state switch", build([&](Bytes& f) { emptyChild(fixture::stateSwitchStart(f, "v", { 1.0, 2.0 })); }),
            build([&](Bytes& f) { emptyChild(fixture::stateSwitchStart(f, "v", { 2.0, 1.0 })); }), "Node 1 (StateSwitchDescriptor) is not consistent.\n"
            "  at byte 0, field stateValues[1]: State value 1 is 1, not above the value 2 before it. [MP4046]\n" },
        { "geometry", build([](Bytes& f) { fixture::geometry(f, 3, { 0, 1, 2 }); }),
            build([](Bytes& f) { fixture::geometry(f, 3, { 0, 1, 3 }); }), "Node 1 (GeometryDescriptor) is not consistent.\n"
            "  at byte 0, field indexList: The largest index of the tri list is 3, not below the vertex count 3. [MP4005]\n" },
        { "region morph list", build([](Bytes& f) { fixture::regionMorphVertexList(f, 4); }),
            build([](Bytes& f) { fixture::regionMorphVertexList(f, 4, 0); }), "" },
        { "portal", build([](Bytes& f) { fixture::portal(f, 4, { 0, 1, 2, 3 }); }),
            build([](Bytes& f) { fixture::portal(f, 4, { 0, 1, 2, 4 }); }), "Node 1 (PortalDescriptor) is not consistent.\n"
            "  at byte 0, field indices: The largest index of the portal is 4, not below the vertex count 4. [MP4010]\n" },
        { "point light", build([](Bytes& f) { fixture::pointLight(f, 0.0); }),
            build([](Bytes& f) { fixture::pointLight(f, -1.0); }), "Node 1 (PointLightDescriptor) is not consistent.\n"
            "  at byte 0, field scalar: The point light's first value is -1, below 0. [MP4011]\n" },
        { "texture", build([](Bytes& f) { fixture::texture(f, "a.mip"); }),
            Bytes {}.object("TextureDescriptor").u32(2).u32(2).zeros(2).u8(0), "Node 1 (TextureDescriptor) is not consistent.\n"
            "  at byte 0, field fileName: The texture's file name is empty. [MP4026]\n" },
        { "appearance", build([](Bytes& f) { fixture::appearanceEnd(fixture::appearanceStart(f).null().null().null().null().null().null().null(), 0.0); }),
            build([](Bytes& f) { fixture::appearanceEnd(fixture::appearanceStart(f).null().null().null().null().null().null().null(), -1.0); }),
            "Node 1 (AppearanceDescriptor) is not consistent.\n"
            "  at byte 0, field factors[0]: Factor 0 of the appearance is -1, below 0. [MP4027]\n" },
        { "texture coordinates", build([](Bytes& f) { fixture::textureCoords(f); }),
            Bytes {}.object("TextureCoordsDescriptor").u32(1).u32(4).u32(3).u32(0).u32(0).zeros(56).u32(0).u32(0).zeros(24),
            "Node 1 (TextureCoordsDescriptor) is not consistent.\n"
            "  at byte 0, field set1Present: The texture coords hold neither coordinate set. [MP4028]\n" },
        { "track object", build([](Bytes& f) { fixture::tso(f, "a.3do"); }),
            Bytes {}.object("TSODescriptor").u32(3).text("a.3do").u32(2).zeros(2).u8(0), "Node 1 (TSODescriptor) is not consistent.\n"
            "  at byte 0, field description: The track object's description is empty. [MP4048]\n" },
        { "X section", build([](Bytes& f) { fixture::xSection(f, 0.0F, 1.0F); }),
            Bytes {}.object("X_SectionDescriptor").u32(3).f32(0.0F).zeros(8).f32(0.25F).f32(1.0F).zeros(8).f32(-1.1F).u8(0x5A).u8(0).u8(0),
            "Node 1 (X_SectionDescriptor) is not consistent.\n"
            "  at byte 0, field sideB.angle: The side's angle is -1.1, beyond 1.0471975511965976 either way. [MP4029]\n" },
        { "F section", build([](Bytes& f) { fixture::fSectionStart(f, 1.0F, 2.0F, 5, 12).null(); }),
            build([](Bytes& f) { fixture::fSectionStart(f, 1.0F, 2.0F, 6, 1).null(); }), "Node 1 (F_SectionDescriptor) is not consistent.\n"
            "  at byte 0, field fWordA: The section's first word is 6, above 5. [MP4031]\n" },
        { "W section", build([](Bytes& f) { fixture::textureSegment(fixture::wSectionStart(f, 1.0F, 2.0F, 1, false, 5), 0.0); }),
            build([](Bytes& f) { fixture::textureSegment(fixture::wSectionStart(f, 1.0F, 2.0F, 1, false, 6), 0.0); }),
            "Node 1 (W_SectionDescriptor) is not consistent.\n"
            "  at byte 0, field wWordA: The section's first word is 6, above 5. [MP4031]\n" },
        { "segment", build([](Bytes& f) { fixture::segment(f, withBs(0)); }),
            build([](Bytes& f) { fixture::segment(f, withBs(-1)); }), "Node 1 (SegmentDescriptor) is not consistent.\n"
            "  at byte 0, field bsSections[0].bsValueA: The first value of BS Section 0 is -1, below 0. [MP4064]\n" },
        { "track", build([](Bytes& f) { fixture::track(f, withBumpmapIndex(0)); }),
            build([](Bytes& f) { fixture::track(f, withBumpmapIndex(1)); }), "Node 1 (TrackDescriptor) is not consistent.\n"
            "  at byte 0, field segments[0].bmSections[0].bumpmapIndex: A BM Section of segment 0 names bump map 1, not below the track's 1 bump maps. [MP4055]\n" },
    };
    // One folder serves all cases: "good" and "bad" are written over each time.
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "good", c.consistent);
        RunResult run = meshtool(dir, { "validate", "good" });
        EXPECT_EQ(run.out, "All nodes are consistent.\n");
        EXPECT_EQ(run.status, 0);
        if (*c.line == '\0')
            continue; // the loader already refuses what would make this type inconsistent
        writeFile(dir / "bad", c.inconsistent);
        run = meshtool(dir, { "validate", "bad" });
        EXPECT_EQ(run.out, c.line);
        // Status 1 means that the file loaded but is inconsistent; a file that cannot be loaded
        // gives 255, as the tests further down show.
        EXPECT_EQ(run.status, 1);
    }
}

// Numbers go to descriptors as well as objects. The group is 1 and its descriptor 2, the first app
// node 3 and its descriptor 4; the next two app nodes share that descriptor and become 5 and 6.
// The empty names are therefore in nodes 3 and 6, and the sound node 5 between them must not be
// listed.
TEST(Meshtool, ValidateListsEveryInconsistentNodeInTableOrder)
{
    fixture::TempDir dir;
    writeFile(dir / "two.3do", build([](Bytes& f) {
        fixture::groupStart(f, 3);
        fixture::appNodeObject(f, "");
        fixture::appNodeObject(f, "fine");
        fixture::appNodeObject(f, "");
    }));
    const RunResult run = meshtool(dir, { "validate", "two.3do" });
    EXPECT_EQ(run.out, "Node 3 (AppNodeDescriptor) is not consistent.\n"
                       "  at byte 104, field appName: The app name is empty. [MP4015]\n"
                       "Node 6 (AppNodeDescriptor) is not consistent.\n"
                       "  at byte 300, field appName: The app name is empty. [MP4015]\n");
    EXPECT_EQ(run.status, 1);
    // The larger files must pass too, so a check that is too strict for a real mix of node types
    // shows up here.
    for (const Named& file : normalFormFiles()) {
        SCOPED_TRACE(file.name);
        writeFile(dir / file.name, file.file);
        EXPECT_EQ(meshtool(dir, { "validate", file.name }).out, "All nodes are consistent.\n");
    }
}

TEST(Meshtool, ResaveWritesTheNormalForm)
{
    fixture::TempDir dir;
    for (const Named& file : normalFormFiles()) {
        SCOPED_TRACE(file.name);
        writeFile(dir / file.name, file.file);
        RunResult run = meshtool(dir, { "resave", file.name, "out" });
        EXPECT_EQ(run.status, 0);
        // Joining both streams checks in one step that a successful resave prints nothing at all.
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(readFile(dir / "out"), file.file.str());
        // Resaving the result must change nothing more: the normal form is a fixed point.
        run = meshtool(dir, { "resave", "out", "again" });
        EXPECT_EQ(readFile(dir / "again"), file.file.str());
    }

    // Names with bytes after their zero byte come back in their shortest form.
    Bytes loose;
    // The lengths count the padding: 20 is the 15 letters of the descriptor name plus 5 zero
    // bytes, and 6 is "ab" plus 4. Resave must write both names with their shortest lengths, as
    // the object call below does.
    loose.u32(1).u32(2).u32(20).raw("EmptyDescriptor").zeros(5).u32(1).u32(6).raw("ab").zeros(4);
    writeFile(dir / "loose.3do", loose);
    EXPECT_EQ(meshtool(dir, { "resave", "loose.3do", "out" }).status, 0);
    EXPECT_EQ(readFile(dir / "out"), Bytes {}.object("EmptyDescriptor", "ab").str());
}

TEST(Meshtool, ResaveRefusals)
{
    fixture::TempDir dir;
    const Bytes file = scene();
    writeFile(dir / "a.3do", file);
    // A hard link is a second name for the same file, so comparing path texts, even cleaned-up
    // ones, would not notice that output and input are one.
    std::filesystem::create_hard_link(dir / "a.3do", dir / "link.3do");
    for (const std::string target : { "a.3do", "./a.3do", "link.3do" }) {
        SCOPED_TRACE(target);
        const RunResult run = meshtool(dir, { "resave", "a.3do", target });
        EXPECT_EQ(run.out, "Error:  Output file cannot be the same as the input file.\n");
        EXPECT_EQ(run.status, 1);
        // The input must survive the refusal; had the output been opened first, it would already
        // be cut to nothing.
        EXPECT_EQ(readFile(dir / "a.3do"), file.str());
    }

    RunResult run = meshtool(dir, { "resave", "a.3do", "no-such-folder/out.3do" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // One line break means one line of message: the failure to write is reported once and without
    // further text.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

    // Bytes after the root are not part of the graph: writing it back would
    // leave them out, the whole file but its root when the root's type is
    // unknown (a misspelt descriptor name).
    const std::string lost = "; nothing written.\n";
    const struct {
        Bytes file;
        // Holds what both streams give together, since the check below joins them; it does not
        // matter here which stream carries the message.
        std::string err;
    } tails[] = {
        { Bytes(file).raw("tail"), "Error:  tail.3do: resaving would lose the 4 bytes after its graph, which no load reads"
              + lost },
        { Bytes {}.u32(1).u32(2).u32(16).raw("GroupDescriptorX").u32(1).u32(0).u32(77),
            "Error:  tail.3do: resaving would lose the 4 bytes after its graph, which no load reads (node 1, "
            "GroupDescriptorX, is of no known type: its body is not read)" + lost },
    };
    // The output file exists beforehand with known content, so the test can tell a refusal that
    // leaves it alone from one that empties it first. In the second file the 4 lost bytes are the
    // final 77: the root's type is unknown, so reading stops before its body and the message names
    // the node as the reason.
    for (const auto& tail : tails) {
        writeFile(dir / "tail.3do", tail.file);
        writeFile(dir / "old.3do", "old");
        run = meshtool(dir, { "resave", "tail.3do", "old.3do" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out + run.err, tail.err);
        EXPECT_EQ(readFile(dir / "old.3do"), "old");
    }
    // A root of no known type that ends the file is written back as it is.
    writeFile(dir / "tail.3do", Bytes {}.object("GroupDescriptorX"));
    EXPECT_EQ(meshtool(dir, { "resave", "tail.3do", "out" }).status, 0);
    EXPECT_EQ(readFile(dir / "out"), Bytes {}.object("GroupDescriptorX").str());

    // Here the load itself fails, on the number after the bounding box, so the status is 255 and
    // not the 1 of a refusal. The old output must be untouched in this case too.
    writeFile(dir / "bad.3do", Bytes {}.object("GroupDescriptor").box(1, 2));
    writeFile(dir / "old.3do", "old");
    run = meshtool(dir, { "resave", "bad.3do", "old.3do" });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Group version not 1 or expected 1 after bounding box.\n");
    EXPECT_EQ(readFile(dir / "old.3do"), "old");
}

TEST(Meshtool, DumpListsTableAndTree)
{
    fixture::TempDir dir;
    writeFile(dir / "shared.3do", build([](Bytes& f) {
        fixture::groupStart(f, 2, "top");
        fixture::appNodeObject(f, "leaf");
        // Node 3 is the app node just written, after the group as 1 and its descriptor as 2. The
        // second visit must print as an arrow to the first instead of listing the node again.
        f.ref(3);
    }));
    const RunResult run = meshtool(dir, { "dump", "shared.3do" });
    EXPECT_EQ(run.status, 0);
    // The quoted name in a tree line is the object's own name. "leaf" is the app name, a field of
    // the body, so it shows in the table but not in the tree.
    EXPECT_EQ(run.out, "Node table (5 entries):\n"
                       "  0: null\n"
                       "  1: object GroupDescriptor \"top\": version 1, 2 children\n"
                       "  2: descriptor GroupDescriptor (type 8)\n"
                       "  3: object AppNodeDescriptor: version 1, name \"leaf\"\n"
                       "  4: descriptor AppNodeDescriptor (type 3)\n"
                       "Tree:\n"
                       "  1 GroupDescriptor \"top\"\n"
                       "    3 AppNodeDescriptor\n"
                       "    -> 3 (see above)\n");
    // Past 32 levels the depth is given as a number instead of more indent.
    writeFile(dir / "deep.3do", build([](Bytes& f) {
        // The groups sit at depths 0 to 39 and the empty object at 40. All groups share descriptor
        // 2, so from depth 1 on a node's number is its depth plus 2: 35 at depth 33 and 42 at
        // depth 40.
        for (int level = 0; level < 40; ++level)
            fixture::groupStart(f, 1);
        f.object("EmptyDescriptor");
    }));
    const std::string deep = meshtool(dir, { "dump", "deep.3do" }).out;
    // Depth d is indented by 2 * (d + 1) spaces, which is 66 at depth 32. Deeper lines keep these
    // 66 spaces and add the depth in brackets, so the output of a very deep file does not grow
    // with the square of its depth.
    EXPECT_NE(deep.find("\n" + std::string(66, ' ') + "[33] 35 GroupDescriptor\n"), std::string::npos);
    EXPECT_NE(deep.find("\n" + std::string(66, ' ') + "[40] 42 EmptyDescriptor\n"), std::string::npos);

    for (const Named& file : normalFormFiles()) {
        SCOPED_TRACE(file.name);
        writeFile(dir / file.name, file.file);
        const RunResult listing = meshtool(dir, { "dump", file.name });
        EXPECT_EQ(listing.status, 0);
        EXPECT_NE(listing.out.find("Tree:\n"), std::string::npos);
        EXPECT_EQ(listing.err, "");
    }
}

TEST(Meshtool, SaysWhereAFormatErrorHappened)
{
    fixture::TempDir dir;
    Bytes nested;
    fixture::groupStart(nested, 1, "top");
    fixture::shapeStart(nested);
    fixture::appearance(nested);
    fixture::geometryStart(nested);
    fixture::plainVertexList(nested, 3);
    // Taken before the group is written, this is the byte where the geometry's index list
    // reference starts. A group is not an index list, so this is the place the error must name.
    const std::size_t at = nested.size();
    nested.object("GroupDescriptor").box(1, 1).u32(1).u32(4).object("EmptyDescriptor");
    writeFile(dir / "model.3do", nested);
    // This run uses the built program instead of the in-process call, so the 255 is the exit
    // status that the system really hands back.
    RunResult run = fixture::runProgram(MESHTOOL_EXE, { "validate", "model.3do" }, dir.path());
    EXPECT_EQ(run.status, 255);
    // Standard output must be exactly one line. If it had no line break, find would give npos,
    // npos + 1 wraps to 0, and the whole text would be compared with the empty string and fail.
    EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), "");
    // A reference of the wrong type is pointed at where the reference starts.
    EXPECT_EQ(run.err, "model.3do:" + std::to_string(at) + ": in node 1 GroupDescriptor > node 3 ShapeDescriptor > node 7 GeometryDescriptor: " + run.out);

    // Cutting 3 bytes before that point leaves the vertex list, node 9, incomplete. The place
    // reported is the end of the shortened file, and the path now goes one node deeper.
    writeFile(dir / "cut.3do", nested.str().substr(0, at - 3));
    run = meshtool(dir, { "dump", "cut.3do" });
    EXPECT_EQ(run.out, "Unexpected end of file.\n");
    EXPECT_EQ(run.err, "cut.3do:" + std::to_string(at - 3) + ": in node 1 GroupDescriptor > node 3 ShapeDescriptor > node 7 GeometryDescriptor > node 9 PlainVertexListDescriptor: Unexpected end of file.\n");

    // The two numbers, the name's length and its 16 bytes take 4 + 4 + 4 + 16 = 28 bytes, so the
    // wrong value 3 starts at byte 28. No node is being read yet, and the message has no path of
    // nodes.
    writeFile(dir / "header.3do", Bytes {}.u32(1).u32(2).text("EmptyDescriptor").u32(3));
    run = meshtool(dir, { "validate", "header.3do" });
    EXPECT_EQ(run.err, "header.3do:28: Header validation check failed.\n");

    // A file that cannot be opened has no position to report, so only its name comes before the
    // message.
    run = meshtool(dir, { "validate", "missing.3do" });
    EXPECT_EQ(run.out, "Failed to open scene graph file.\n");
    EXPECT_EQ(run.err, "missing.3do: Failed to open scene graph file.\n");
}

TEST(Meshtool, DumpAsJson)
{
    fixture::TempDir dir;
    writeFile(dir / "shared.3do", build([](Bytes& f) {
        fixture::groupStart(f, 2, "top");
        fixture::appNodeObject(f, "leaf");
        f.ref(3);
    }));
    const RunResult run = meshtool(dir, { "dump", "--json", "shared.3do" });
    EXPECT_EQ(run.status, 0);
    const nlohmann::json dump = nlohmann::json::parse(run.out);
    EXPECT_EQ(dump["version"], 1);
    // Comparing parsed values leaves key order and spacing out of it; the layout of the text has
    // its own check at the end of this test.
    EXPECT_EQ(dump["nodes"], nlohmann::json::parse(R"json([
        { "index": 0, "kind": "null", "line": "null" },
        { "index": 1, "kind": "object", "descriptor": "GroupDescriptor", "name": "top",
          "body": "version 1, 2 children", "line": "object GroupDescriptor \"top\": version 1, 2 children" },
        { "index": 2, "kind": "descriptor", "descriptor": "GroupDescriptor", "type": 8,
          "line": "descriptor GroupDescriptor (type 8)" },
        { "index": 3, "kind": "object", "descriptor": "AppNodeDescriptor", "name": "",
          "body": "version 1, name \"leaf\"", "line": "object AppNodeDescriptor: version 1, name \"leaf\"" },
        { "index": 4, "kind": "descriptor", "descriptor": "AppNodeDescriptor", "type": 3,
          "line": "descriptor AppNodeDescriptor (type 3)" }])json"));
    EXPECT_EQ(dump["tree"], nlohmann::json::parse(R"json([
        { "depth": 0, "node": 1, "first": true, "line": "1 GroupDescriptor \"top\"" },
        { "depth": 1, "node": 3, "first": true, "line": "3 AppNodeDescriptor" },
        { "depth": 1, "node": 3, "first": false, "line": "-> 3 (see above)" }])json"));
    // "--json" alone is still the name of the file to dump.
    const RunResult named = meshtool(dir, { "dump", "--json" });
    // No file of that name exists, so this is a failed load with 255. Taken as an option without a
    // file, it would have been a usage error with 2.
    EXPECT_EQ(named.status, 255);

    // Laid out as the library lays out the document, also when it is
    // written out in several blocks (a group of 20 000 leaves: 7 MB).
    writeFile(dir / "many.3do", build([](Bytes& f) {
        // The announced count must match the loop below, or the file would not load as one group
        // of leaves.
        fixture::groupStart(f, 20000, "top");
        for (int i = 0; i < 20000; ++i)
            fixture::appNodeObject(f, "leaf");
    }));
    for (const char* path : { "shared.3do", "many.3do" }) {
        SCOPED_TRACE(path);
        const RunResult laidOut = meshtool(dir, { "dump", "--json", path });
        // Must stop the test on failure: the parse below would throw on output that is no JSON.
        ASSERT_EQ(laidOut.status, 0);
        // The size check makes sure that the big file really produces more than 2 MiB (2 << 20
        // bytes), so that writing in several blocks is exercised; for the small one any output
        // will do.
        EXPECT_GT(laidOut.out.size(), std::string_view(path) == "many.3do" ? std::size_t { 2 << 20 } : 0);
        // The ordered type keeps keys in the order they were written. Plain nlohmann::json sorts
        // them by name, and its dump would differ from the output even when the layout is right.
        EXPECT_EQ(laidOut.out, nlohmann::ordered_json::parse(laidOut.out).dump(2) + "\n");
    }
}

// A drop on meshtool gives it paths alone: they are checked. A command word
// wins over a file of that name; anything else stays a usage error.
TEST(Meshtool, PathsAloneAreChecked)
{
    fixture::TempDir dir;
    writeFile(dir / "a.3do", build([](Bytes& f) { fixture::appNodeObject(f, "leaf"); }));
    fs::create_directory(dir / "folder");
    writeFile(dir / "folder/b.3do", build([](Bytes& f) { fixture::appNodeObject(f, "leaf"); }));
    // With this file present, a run with "dump" alone could mean either the file or the command.
    // The usage error below shows that the command was chosen and found its file argument missing.
    writeFile(dir / "dump", "a file named like a command");
    const RunResult checked = meshtool(dir, { "check", "a.3do", "folder" });
    const RunResult dropped = meshtool(dir, { "a.3do", "folder" });
    EXPECT_EQ(dropped.out, checked.out);
    EXPECT_EQ(dropped.status, checked.status);
    // The two files are a.3do and the one inside the folder, so a folder stands for the files in
    // it. The file named dump lies beside them and is not counted.
    EXPECT_NE(dropped.out.find("Checked 2 files"), std::string::npos);
    const RunResult alone = meshtool(dir, { "dump" });
    EXPECT_EQ(alone.status, 2);
    // A search with rfind from position 0 can only match at the very start, so this asks whether
    // the text begins with the usage line.
    EXPECT_EQ(alone.err.rfind("Usage: meshtool", 0), 0u);
    // A path that does not exist is named, not answered with the commands.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "missing.3do" }, { "a.3do", "missing.3do" } }) {
        // One missing path stops the whole run: in the second round a.3do exists, and yet standard
        // output stays empty.
        const RunResult run = meshtool(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("meshtool: missing.3do: no such file or folder\n", 0), 0u);
    }
}

// Wrong use prints the usage text on standard error with status 2, while asking for help prints it
// on standard output with 0. Scripts that read standard output thus never take a usage text for a
// result.
TEST(Meshtool, Usage)
{
    fixture::TempDir dir;
    // In turn: no command, a missing file, a missing output name, and one argument too many.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {}, { "validate" }, { "resave", "a" }, { "dump", "a", "b" } }) {
        const RunResult run = meshtool(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("Usage: meshtool", 0), 0u);
    }
    const RunResult help = meshtool(dir, { "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: meshtool", 0), 0u);
    const RunResult version = meshtool(dir, { "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "meshtool " MESHPROBE_VERSION "\n");
}

// Each command's help comes from its own options, on standard output with
// status 0, whether asked as "COMMAND --help" or as "help COMMAND".
TEST(Meshtool, HelpPerCommand)
{
    fixture::TempDir dir;
    struct Case {
        std::string command;
        std::vector<std::string> lines;
    };
    // Only some lines of each help text are listed, so the wording of descriptions can change
    // freely, but the usage line and these options must stay.
    const std::vector<Case> cases {
        { "validate", { "Usage: meshtool validate [OPTIONS] [--format json] FILE\n", "  --help " } },
        { "resave", { "Usage: meshtool resave [OPTIONS] IN OUT\n" } },
        { "dump", { "Usage: meshtool dump [OPTIONS] [--json] FILE\n" } },
        { "check", { "Usage: meshtool check [OPTIONS] PATH...\n", "  --json ", "  --jobs N ", "  PATH ... REQUIRED " } },
        { "help", { "Usage: meshtool help [OPTIONS] [COMMAND]\n" } },
    };
    const RunResult all = meshtool(dir, { "--help" });
    EXPECT_EQ(all.status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The line break and two spaces before the word, and the space after it, match an entry in
        // the list of commands and not a mention of the word inside a sentence.
        EXPECT_NE(all.out.find("\n  " + c.command + " "), std::string::npos);
        const RunResult flag = meshtool(dir, { c.command, "--help" });
        const RunResult word = meshtool(dir, { "help", c.command });
        EXPECT_EQ(flag.status, 0);
        EXPECT_EQ(flag.err, "");
        for (const std::string& line : c.lines)
            EXPECT_NE(flag.out.find(line), std::string::npos) << line;
        EXPECT_EQ(word.status, 0);
        // Both ways of asking must give the same text, so the lines checked above hold for either.
        EXPECT_EQ(word.out, flag.out);
    }
    // Without a command, help is the same as --help for the whole program.
    EXPECT_EQ(meshtool(dir, { "help" }).out, all.out);

    const RunResult unknown = meshtool(dir, { "help", "frobnicate" });
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    // The unknown word is named first and the general usage follows, so a typing mistake shows up
    // at the top.
    EXPECT_EQ(unknown.err.rfind("meshtool help: no command frobnicate\nUsage: meshtool", 0), 0u);

    // Asked for after a file, --help is a file name like any other.
    writeFile(dir / "a.3do", Bytes {}.u32(1));
    const RunResult late = meshtool(dir, { "resave", "a.3do", "--help" });
    EXPECT_EQ(late.out.find("Usage:"), std::string::npos);
}

} // namespace
