// The track-file report: the lines for missing textures, track object files,
// path and audio files, and the sub-report on each track object's 3DO file.
// The report walks the node table, not the tree, so each graph here joins the
// tables of several small files; its names resolve against a folder of its
// own, beside a shared folder.
#include <gtest/gtest.h>

#include "frontend/reports.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::writeFile;
using NR2003::SceneGraph;

// The folder "track" and the shared folder beside it, with the files the
// cases refer to. Names resolve against "track".
class TrackFolder {
public:
    TrackFolder()
    {
        const fs::path track = dir_ / "track";
        const fs::path shared = dir_ / "shared";
        fs::create_directory(track);
        fs::create_directory(shared);
        fs::create_directory(track / "folder");
        fs::create_directory(shared / "folder");
        fixture::makeNonRegularFile(track, "fifo");
        fixture::makeNonRegularFile(shared, "fifo");
        for (const char* name : { "here.mip", "path.pth", "audio.wav" })
            writeFile(track / name, "x");
        writeFile(shared / "shared.mip", "x");

        Bytes clean;
        clean.object("GroupDescriptor").box(1, 1).u32(1).u32(4);
        clean.object("AppNodeDescriptor").box(1, 1).u32(1).text("app");
        Bytes appearanceRoot;
        fixture::appearance(appearanceRoot, "inner.mip");
        Bytes badVersion;
        badVersion.object("GroupDescriptor").box(2, 1).u32(1).u32(4);
        writeFile(track / "clean.3do", clean);
        writeFile(shared / "clean.3do", clean);
        writeFile(track / "appearance.3do", appearanceRoot);
        // The same name, clean here and refused in the shared folder.
        writeFile(track / "dual.3do", clean);
        writeFile(shared / "dual.3do", appearanceRoot);
        writeFile(track / "version.3do", badVersion);
        writeFile(track / "short.3do", Bytes {}.raw(clean.span().first(clean.size() - 1)));
    }

    fs::path track() const { return dir_ / "track"; }

private:
    fixture::TempDir dir_;
};

// One graph whose node table holds the tables of `files`, in order.
// The nodes of several files in one table. The graphs they come from must
// live as long as the table: a graph's nodes are its own.
struct Joined {
    std::vector<SceneGraph> parts;
    SceneGraph graph;
};

Joined joined(const std::vector<Bytes>& files)
{
    Joined all;
    for (const Bytes& file : files) {
        const SceneGraph& part = all.parts.emplace_back(fixture::load(file));
        all.graph.nodes.insert(all.graph.nodes.end(), part.nodes.begin() + 1, part.nodes.end());
    }
    return all;
}

// The track report's lines; empty when nothing was found.
std::string trackText(const SceneGraph& graph, const fs::path& base)
{
    return meshprobe::findingsText(meshprobe::findInTrackFile(graph, base), false);
}

Bytes texture(std::string_view name, std::uint8_t shared = 0)
{
    Bytes file;
    return fixture::texture(file, name, shared);
}

Bytes tso(std::string_view name, std::uint8_t shared = 0)
{
    Bytes file;
    return fixture::tso(file, name, shared);
}

// A use of the clean track object, with these path and audio names.
Bytes use(std::string_view path, std::string_view audio)
{
    Bytes file;
    return fixture::tsoReference(file, "clean.3do", path, audio);
}

TEST(TrackReport, Lines)
{
    TrackFolder folder;
    const std::string fifo = fixture::nonRegularName("fifo");
    struct Case {
        const char* what;
        std::vector<Bytes> table;
        std::string report;
    };
    const std::vector<Case> cases {
        { "every file present, a FIFO as path and audio file",
            { texture("here.mip"), texture("shared.mip", 1), tso("clean.3do"), tso("clean.3do", 1),
                use("path.pth", "audio.wav"), use({}, {}), use(fifo, fifo) },
            "" },
        { "textures: own name, shared folder, a folder, shared byte 2",
            { texture("gone.mip"), texture("here.mip", 1), texture("shared.mip"), texture("folder"),
                texture("shared.mip", 2) },
            "MIP File gone.mip not found.\n"
            "Shared MIP File here.mip not found.\n"
            "MIP File shared.mip not found.\n"
            "MIP File folder not found.\n" },
        { "track object files: missing twice, missing in the shared folder, a folder",
            { tso("gone.3do"), tso("gone.3do"), tso("appearance.3do", 1), tso("folder"), tso("folder", 1) },
            "3DO File gone.3do not found.\n"
            "3DO File gone.3do not found.\n"
            "Shared 3DO File appearance.3do not found.\n"
            "3DO File folder not found.\n"
            "Shared 3DO File folder not found.\n" },
        { "sub-reports: refused root, in the shared folder, format errors, later findings",
            { tso("appearance.3do"), tso("dual.3do"), tso("dual.3do", 1), tso("version.3do"), tso("short.3do"),
                tso(fifo), tso(fifo, 1), texture("gone.mip") },
            "TSO (appearance.3do) Report:\n"
            "\tAppearanceDescriptor is not a valid 3DO root node.\n"
            "Shared TSO (dual.3do) Report:\n"
            "\tAppearanceDescriptor is not a valid 3DO root node.\n"
            "TSO (version.3do) Report:\n"
            "Group version not 1 or expected 1 after bounding box.\n"
            "TSO (short.3do) Report:\n"
            "Unexpected end of file.\n"
            "TSO (" + fifo + ") Report:\n"
            "Failed to open scene graph file.\n"
            "Shared TSO (" + fifo + ") Report:\n"
            "Failed to open scene graph file.\n"
            "MIP File gone.mip not found.\n" },
        { "uses: path then audio, audio alone, a folder, a 32-byte path name",
            { use("gone.pth", "gone.wav"), use({}, "gone.wav"), use("folder", "folder"),
                use(std::string(32, 'p'), {}), use("path.pth", "gone.wav") },
            "Path file gone.pth for TSOReference not found.\n"
            "Audio file gone.wav for TSOReference not found.\n"
            "Audio file gone.wav for TSOReference not found.\n"
            "Path file folder for TSOReference not found.\n"
            "Audio file folder for TSOReference not found.\n"
            "Path file " + std::string(32, 'p') + " for TSOReference not found.\n"
            "Audio file gone.wav for TSOReference not found.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trackText(joined(c.table).graph, folder.track()), c.report);
    }
}

TEST(TrackReport, SubReportOnItsOwn)
{
    TrackFolder folder;
    struct Case {
        const char* path;
        bool inSharedFolder;
        std::string report;
        bool problemFound;
    };
    const std::vector<Case> cases {
        { "clean.3do", false, "", false },
        { "../shared/clean.3do", true, "", false },
        { "appearance.3do", false, "\tAppearanceDescriptor is not a valid 3DO root node.\n", true },
        { "version.3do", false, "Group version not 1 or expected 1 after bounding box.\n", true },
        { "gone.3do", true, "Failed to open scene graph file.\n", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const meshprobe::TrackObjectResult result = meshprobe::inspectTrackObject(c.path, c.inSharedFolder, folder.track());
        EXPECT_EQ(meshprobe::trackObjectText(result), c.report);
        EXPECT_EQ(result.problemFound(), c.problemFound);
    }
}

TEST(TrackReport, OneLoadForManyTrackObjectsOfOneFile)
{
    TrackFolder folder;
    // Many track objects naming one file, with other nodes between them.
    std::vector<Bytes> table;
    for (int i = 0; i < 50; ++i) {
        table.push_back(tso("appearance.3do"));
        table.push_back(texture("gone.mip"));
    }
    const Joined all = joined(table);
    const SceneGraph& graph = all.graph;
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "TSO (appearance.3do) Report:\n\tAppearanceDescriptor is not a valid 3DO root node.\n"
                    "MIP File gone.mip not found.\n";
    EXPECT_EQ(trackText(graph, folder.track()), expected);
    // Every track object's finding holds the result of the one load.
    const std::vector<meshprobe::Finding> findings = meshprobe::findInTrackFile(graph, folder.track());
    ASSERT_EQ(findings.size(), 100u);
    for (std::size_t i = 0; i < findings.size(); i += 2) {
        EXPECT_EQ(findings[i].kind, meshprobe::FindingKind::TrackObject);
        EXPECT_EQ(findings[i].object, findings[0].object);
    }
}

TEST(TrackReport, TrackObjectsOfOneFileThatDifferAreLoadedAgain)
{
    TrackFolder folder;
    const fs::path shared = folder.track() / "../shared";
    // The shared object's texture lies beside the track only; as a shared
    // object its textures are looked for in the shared folder.
    writeFile(shared / "post.3do", [] {
        Bytes file;
        return fixture::shape(file, "here.mip");
    }());
    const Joined all = joined({ tso("../shared/post.3do"), tso("post.3do", 1), tso("../shared/post.3do"),
        tso("dual.3do"), tso("dual.3do", 1) });
    EXPECT_EQ(trackText(all.graph, folder.track()),
        "Shared TSO (post.3do) Report:\n"
        "MIP File here.mip not found.\n"
        "Shared TSO (dual.3do) Report:\n"
        "\tAppearanceDescriptor is not a valid 3DO root node.\n");

}

} // namespace
