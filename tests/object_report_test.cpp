// The object-file report: root types that get one line, and the MIP file of
// every texture looked for in the file's folder or in ../shared/ beside it.
#include <gtest/gtest.h>

#include <functional>
#include "frontend/driver.h"
#include "frontend/probe.h"
#include "frontend/reports.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"

namespace {

using fixture::Bytes;

// A temporary folder with a working folder and its sibling shared folder.
struct Folders {
    // Members are initialised in declaration order and both paths below are built from this one,
    // so it has to stay first.
    fixture::TempDir top;
    std::filesystem::path work = top / "work";
    std::filesystem::path shared = top / "shared";

    // create_directory makes a single level and throws on failure, so a folder that cannot be set
    // up stops the test before any file is written.
    Folders()
    {
        std::filesystem::create_directory(work);
        std::filesystem::create_directory(shared);
    }
};

// Each slot of one appearance: a new texture or a reference to one read before.
struct Slot {
    // A view, not a copy: the name has to outlive the slot, as the literals and the local string
    // pipe below do.
    std::string_view name;
    // Stored in the texture as given. The expected reports show 1 and 2 both leading to the shared
    // folder, and 0 to the working folder.
    std::uint8_t shared = 0;
    std::uint32_t ref = 0; // not 0: a reference to this position instead
};

// A shape whose appearance holds these textures in its first slots.
Bytes& shapeWith(Bytes& file, const std::vector<Slot>& slots)
{
    fixture::shapeStart(file);
    fixture::appearanceStart(file);
    // All seven slots are written whatever the list holds: a short list is padded with nulls, and
    // entries past the seventh would be dropped. A non-zero ref wins over the name, which is then
    // ignored.
    for (std::size_t i = 0; i < 7; ++i) {
        if (i >= slots.size())
            file.null();
        else if (slots[i].ref != 0)
            file.ref(slots[i].ref);
        else
            fixture::texture(file, slots[i].name, slots[i].shared);
    }
    fixture::appearanceEnd(file);
    return fixture::geometry(file);
}

// meshprobe on the file, in process, as if run in the working folder.
fixture::RunResult inspect(const Folders& folders, const Bytes& file)
{
    // The same file name is used on every call, so a test that loops over cases replaces the
    // previous model instead of adding another.
    fixture::writeFile(folders.work / "model.3do", file);
    return fixture::runInProcess("meshprobe", { "model.3do" }, [&](const auto& argv, auto& out, auto& err) {
        // The working folder is handed over as an argument, so the bare name model.3do and the MIP
        // files are found there without changing the current directory of the test process.
        return meshprobe::runMeshprobe(argv, out, err, folders.work);
    });
}

TEST(ObjectReport, MipFilesInTableOrder)
{
    Folders folders;
    // Empty files are enough, because the report depends on whether a MIP file is present and not
    // on its content.
    fixture::writeFile(folders.work / "here.mip", "");
    fixture::writeFile(folders.work / "local.mip", "");
    fixture::writeFile(folders.shared / "common.mip", "");
    fixture::writeFile(folders.shared / "elsewhere.mip", "");
    // A folder bearing the right name does not count as the file, so folder.mip is still reported,
    // while the non-regular file made next counts as present and gets no line.
    std::filesystem::create_directory(folders.work / "folder.mip");
    fixture::makeNonRegularFile(folders.work, "pipe.mip");
    // The name to store comes from the fixture, since it need not be the plain pipe.mip on every
    // system.
    const std::string pipe = fixture::nonRegularName("pipe.mip");

    Bytes file;
    // The child count is followed by the size of the child array in bytes: 2 children of 4 bytes
    // give 8. The two shapes written below are those children.
    file.object("GroupDescriptor").box(1, 1).u32(2).u32(8);
    // The first texture follows the shape, the appearance and their descriptors.
    const std::uint32_t once = file.next() + 4;
    shapeWith(file,
        {
            { "once.mip" },
            { "here.mip" },
            { "gone.mip" },
            { "common.mip", 1 },
            { "lost.mip", 1 },
            { "local.mip", 2 },
            { "", 0, once }, // the same texture again: one entry of the table
        });
    // Here gone.mip is a second texture object with the same name, not a reference, so it gets a
    // second line. elsewhere.mip exists in the shared folder alone, but its flag is 0, so it is
    // missing too.
    shapeWith(file,
        {
            { "elsewhere.mip" },
            { "gone.mip" },
            { "folder.mip" },
            { pipe },
        });
    const fixture::RunResult run = inspect(folders, file);
    EXPECT_EQ(run.status, 0);
    // Lines follow the slots, first shape before second. local.mip exists in the working folder,
    // yet its flag of 2 sends the search to the shared one, where it is missing.
    EXPECT_EQ(run.out, "MIP File once.mip not found.\n"
                       "MIP File gone.mip not found.\n"
                       "Shared MIP File lost.mip not found.\n"
                       "Shared MIP File local.mip not found.\n"
                       "MIP File elsewhere.mip not found.\n"
                       "MIP File gone.mip not found.\n"
                       "MIP File folder.mip not found.\n");
}

// Each run looks at the disk afresh, as the page runs meshprobe again and
// again in one process: a texture added between two runs is found.
TEST(ObjectReport, EachRunSeesTheFilesAsTheyAreNow)
{
    Folders folders;
    Bytes file;
    file.object("GroupDescriptor").box(1, 1).u32(1).u32(4);
    shapeWith(file, { { "late.mip" }, { "late.mip" } });
    EXPECT_EQ(inspect(folders, file).out, "MIP File late.mip not found.\n"
                                          "MIP File late.mip not found.\n");
    fixture::writeFile(folders.work / "late.mip", "");
    EXPECT_EQ(inspect(folders, file).out, "No problems found.\n");
}

// The walk over the table, which a large table takes in parts on helper
// threads: for tables of every size around the one split, each entry of the
// codes asked for, and no other, once and in table order.
TEST(ObjectReport, TableEntriesOfEveryPart)
{
    using NR2003::GraphNode;
    using NR2003::NodeKind;
    GraphNode texture { NodeKind::Object, true, static_cast<std::int16_t>(NR2003::Code::Texture) };
    GraphNode tso { NodeKind::Object, true, static_cast<std::int16_t>(NR2003::Code::TSO) };
    GraphNode empty { NodeKind::Object, false, static_cast<std::int16_t>(NR2003::Code::Empty) };
    for (const std::size_t size : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 1000 }, std::size_t { 1 } << 18,
             (std::size_t { 1 } << 18) + 3, std::size_t { 700'001 } }) {
        NR2003::SceneGraph graph;
        std::vector<std::size_t> expected;
        for (std::size_t i = 1; i < size; ++i) {
            // Runs of each code, of lengths that fall across every boundary.
            const std::size_t pattern = i % 7;
            graph.nodes.push_back(pattern < 2 ? &texture : pattern < 5 ? &empty : &tso);
            if (pattern < 2 || pattern >= 5)
                expected.push_back(i);
        }
        EXPECT_EQ(meshprobe::tableEntriesOf(graph, { NR2003::Code::Texture, NR2003::Code::TSO }), expected) << size;
    }

    // What a load noted is taken for the codes it noted, each asked code's
    // entries alone; a code it did not note has the table walked.
    NR2003::SceneGraph graph;
    for (GraphNode* node : { &tso, &texture, &empty, &texture })
        graph.nodes.push_back(node);
    const NR2003::NotedEntries noted { { NR2003::Code::Texture, NR2003::Code::TSO }, { 1, 4 } };
    EXPECT_EQ(meshprobe::tableEntriesOf(graph, { NR2003::Code::Texture }, &noted), (std::vector<std::size_t> { 4 }));
    EXPECT_EQ(meshprobe::tableEntriesOf(graph, { NR2003::Code::TSO, NR2003::Code::Texture }, &noted), (std::vector<std::size_t> { 1, 4 }));
    EXPECT_EQ(meshprobe::tableEntriesOf(graph, { NR2003::Code::Texture, NR2003::Code::Empty }, &noted),
        (std::vector<std::size_t> { 2, 3, 4 }));
}

TEST(ObjectReport, RootTypes)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> root;
        const char* out;
    };
    // missing.mip never exists, so the shape case proves that its textures are looked for, while
    // the appearance and texture cases give their root line alone. TextureDescriptoR differs from
    // a known name in the case of its last letter and must count as unknown, not as a texture.
    const Case cases[] {
        { "appearance, its texture not probed", [](Bytes& f) { fixture::appearance(f, "missing.mip"); }, "AppearanceDescriptor is not a valid 3DO root node.\n" },
        { "app node", [](Bytes& f) { f.object("AppNodeDescriptor").box(1, 1).u32(1).text("app"); }, "AppNodeDescriptor is not a valid 3DO root node.\n" },
        { "geometry", [](Bytes& f) { fixture::geometry(f); }, "GeometryDescriptor is not a valid 3DO root node.\n" },
        { "plain vertex list", [](Bytes& f) { fixture::plainVertexList(f, 1); }, "PlainVertexListDescriptor is not a valid 3DO root node.\n" },
        { "region morph list", [](Bytes& f) { fixture::regionMorphVertexList(f, 1); }, "RegionMorphVertexListDescriptor is not a valid 3DO root node.\n" },
        { "texture", [](Bytes& f) { fixture::texture(f, "missing.mip"); }, "TextureDescriptor is not a valid 3DO root node.\n" },
        { "tri list", [](Bytes& f) { fixture::triList(f, { 0, 0, 0 }); }, "TriListDescriptor is not a valid 3DO root node.\n" },
        { "tri strip", [](Bytes& f) { fixture::triStrip(f, { 0, 0, 0 }); }, "TriStripDescriptor is not a valid 3DO root node.\n" },
        { "empty", [](Bytes& f) { f.object("EmptyDescriptor"); }, "Root node:  EmptyDescriptor does not have any visual geometry.\n" },
        { "point light", [](Bytes& f) { fixture::pointLight(f); }, "Root node:  PointLightDescriptor does not have any visual geometry.\n" },
        { "shape, walked", [](Bytes& f) { fixture::shape(f, "missing.mip"); }, "MIP File missing.mip not found.\n" },
        { "portal", [](Bytes& f) { fixture::portal(f); }, "No problems found.\n" },
        { "texture coordinates", [](Bytes& f) { fixture::textureCoords(f); }, "No problems found.\n" },
        { "unknown descriptor", [](Bytes& f) { f.object("TextureDescriptoR"); }, "No problems found.\n" },
        { "null", [](Bytes& f) { f.null(); }, "No problems found.\n" },
    };
    Folders folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        c.root(file);
        const fixture::RunResult run = inspect(folders, file);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

// Calls the search and the text formatting directly, because the shared-folder override and the
// indent are arguments of these two functions.
TEST(ObjectReport, SharedFolderOverrideAndIndent)
{
    Folders folders;
    fixture::writeFile(folders.work / "here.mip", "");
    fixture::writeFile(folders.shared / "there.mip", "");
    Bytes file;
    shapeWith(file, { { "here.mip" }, { "there.mip" }, { "there.mip", 1 }, { "gone.mip", 1 } });
    const NR2003::SceneGraph graph = fixture::load(file);
    Bytes appearanceRoot;
    fixture::appearance(appearanceRoot, "gone.mip");
    const NR2003::SceneGraph appearance = fixture::load(appearanceRoot);
    const NR2003::SceneGraph empty = fixture::load(Bytes {}.object("EmptyDescriptor"));
    const NR2003::SceneGraph clean = fixture::load(Bytes {}.null());

    struct Case {
        const char* what;
        // A reference, so the graphs loaded above have to outlive the table; several cases share
        // one graph.
        const NR2003::SceneGraph& graph;
        bool indent;
        bool inSharedFolder;
        std::string text;
    };
    // With the override, here.mip is looked for in the shared folder and missed, while there.mip
    // is found both times. The wording still follows the stored flag, so here.mip gets no
    // "Shared". Indenting puts a tab before root lines but leaves MIP lines as they are.
    const Case cases[] {
        { "as stored", graph, false, false, "MIP File there.mip not found.\nShared MIP File gone.mip not found.\n" },
        { "all in the shared folder, indented", graph, true, true, "MIP File here.mip not found.\nShared MIP File gone.mip not found.\n" },
        { "root line indented", appearance, true, false, "\tAppearanceDescriptor is not a valid 3DO root node.\n" },
        { "root line", appearance, false, true, "AppearanceDescriptor is not a valid 3DO root node.\n" },
        { "no geometry, indented", empty, true, false, "\tRoot node:  EmptyDescriptor does not have any visual geometry.\n" },
        { "nothing found", clean, true, true, "" },
        { "nothing found, as stored", clean, false, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The working folder is passed even with the override on, since the shared folder is
        // reached from it as its sibling.
        const std::vector<meshprobe::Finding> findings = meshprobe::findInObjectFile(c.graph, c.inSharedFolder, folders.work);
        EXPECT_EQ(meshprobe::findingsText(findings, c.indent), c.text);
        // A graph without problems gives no findings and an empty text; the "No problems found."
        // line seen in the full runs is not part of either.
        EXPECT_EQ(findings.empty(), c.text.empty());
    }
}

} // namespace
