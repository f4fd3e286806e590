// Track files end to end: meshprobe run in process on whole tracks in a track
// folder beside a shared folder, the bundled examples (the files make_examples
// writes, and the reports they give), and whole tracks with track objects
// written back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include "frontend/driver.h"

#include "model/graph.h"
#include "model/node_data.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

#ifndef MESHPROBE_EXAMPLES_DIR
#error "add_subdirectory(examples) must come after add_subdirectory(tests) in the top CMakeLists.txt"
#endif

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readFile;
using fixture::RunResult;
using fixture::writeFile;
using NR2003::SceneGraph;

// A group of shapes, one per texture.
Bytes objectOfShapes(std::initializer_list<std::string_view> textures)
{
    Bytes file;
    // The group states its number of shapes first, so exactly one shape per texture has to follow.
    fixture::groupStart(file, static_cast<std::uint32_t>(textures.size()));
    for (std::string_view texture : textures)
        fixture::shape(file, texture);
    return file;
}

// meshprobe in process, as if run in `folder`.
RunResult meshprobeIn(const fs::path& folder, const std::vector<std::string>& args)
{
    // The folder is handed to runMeshprobe as an argument next to the two output streams, so a
    // test picks the folder without starting a process.
    return fixture::runInProcess("meshprobe", args, [&](const auto& argv, auto& out, auto& err) {
        return ::meshprobe::runMeshprobe(argv, out, err, folder);
    });
}

// The folder "track", where meshprobe runs, and the shared folder beside it,
// with the track objects and textures the tracks below refer to.
struct TrackFolder {
    // Must stay the first member: members are initialised in the order of declaration, and track
    // and shared are built from it.
    fixture::TempDir dir;
    fs::path track = dir / "track";
    fs::path shared = dir / "shared";

    TrackFolder()
    {
        fs::create_directory(track);
        fs::create_directory(shared);
        // One byte of content is enough, since these files only have to exist to be left out of
        // the report.
        for (const char* name : { "decal.mip", "road.mip", "here.mip", "path.pth", "audio.wav" })
            writeFile(track / name, "x");
        for (const char* name : { "shared.mip", "flag.mip" })
            writeFile(shared / name, "x");

        // Kept in a variable because it is needed twice: whole as clean.3do and without its last
        // byte as short.3do.
        const Bytes clean = objectOfShapes({ "here.mip" });
        writeFile(track / "clean.3do", clean);
        // No file gone.mip is created in either folder, so this object loads and gives one
        // finding.
        writeFile(track / "holes.3do", objectOfShapes({ "here.mip", "gone.mip" }));
        Bytes appearanceRoot;
        // Loads, but its root is an appearance, which is reported as no valid root for a 3DO file.
        writeFile(track / "appearance.3do", fixture::appearance(appearanceRoot, "inner.mip"));
        // A bounding box version of 2 makes the load fail with the message for the group version.
        writeFile(track / "version.3do", Bytes {}.object("GroupDescriptor").box(2, 1).u32(1).u32(4));
        // With the last byte missing, the load runs into the end of the file.
        writeFile(track / "short.3do", Bytes {}.raw(clean.span().first(clean.size() - 1)));
        // Found by the probe, refused by the load: only a regular file opens.
        fixture::makeNonRegularFile(track, "fifo");
        // Both name a texture that lies in the shared folder alone.
        writeFile(shared / "flag.3do", objectOfShapes({ "flag.mip", "gone.mip" }));
        writeFile(shared / "post.3do", objectOfShapes({ "flag.mip" }));
    }

    // Runs in the track folder, so file names in the arguments are relative to it.
    RunResult meshprobe(const std::vector<std::string>& args) const { return meshprobeIn(track, args); }
};

// A decal whose texture may lie in the shared folder.
Bytes& decal(Bytes& file, std::string_view texture, std::uint8_t shared)
{
    // The fields must come in this order, with shared passed on to the texture. The numbers after
    // the appearance differ from one another within each run, so a value lost or moved in a round
    // trip changes the bytes.
    file.object("TrackDetailDescriptor").u32(0);
    fixture::appearanceStart(file);
    fixture::texture(file, texture, shared);
    file.null().null().null().null().null().null();
    fixture::appearanceEnd(file);
    for (int i = 0; i < 5; ++i)
        file.f64(i);
    // The size in bytes of the four doubles after it, 4 * 8; the second run of four has its own
    // size word.
    file.u32(32);
    for (int i = 0; i < 4; ++i)
        file.f64(0.25 * i);
    file.u32(32);
    for (int i = 0; i < 4; ++i)
        file.f64(1.0 - 0.25 * i);
    return file;
}

struct Decal {
    std::string texture;
    // With 1 the texture is looked up in the shared folder, and a missing one is reported as
    // "Shared MIP File".
    std::uint8_t shared = 0;
};

// Writes one use of a track object.
using Use = std::function<void(Bytes&)>;

Use use(std::string_view object, std::uint8_t shared = 0, std::string_view path = {}, std::string_view audio = {})
{
    // The lambda copies the string views but not their characters, so the names must live until
    // trackFile has run it. Literals do.
    return [=](Bytes& file) { fixture::tsoReference(file, object, path, audio, shared); };
}

// A use that introduces a new track object and keeps its table position in `position`.
Use useKept(std::string_view object, std::uint32_t& position)
{
    // The position is captured by reference and is set when trackFile runs this use, not when the
    // use is made. The variable must therefore outlive the call of trackFile.
    return [object, &position](Bytes& file) {
        fixture::tsoReferenceStart(file);
        // Must be read between the start of the reference and the object: at that moment the next
        // free table position is the one the object is about to take.
        position = file.next();
        fixture::tsoReferenceEnd(fixture::tso(file, object));
    };
}

// A further use of the track object at `position`.
Use useAgain(const std::uint32_t& position, std::string_view path = {}, std::string_view audio = {})
{
    // The position is read when the use runs. The matching useKept therefore has to stand earlier
    // in the same list; before it has run, the variable still holds its starting value.
    return [&position, path, audio](Bytes& file) {
        fixture::tsoReferenceEnd(fixture::tsoReferenceStart(file).ref(position), path, audio);
    };
}

// A track: its decals, its track objects, then one segment per texture, each
// with two floors and a wall over that texture.
Bytes trackFile(const std::vector<Decal>& decals, const std::vector<Use>& uses,
    const std::vector<std::string>& segmentTextures)
{
    const auto count = [](const auto& list) { return static_cast<std::uint32_t>(list.size()); };
    Bytes file;
    // The number of segments stands at the start of the track, but the size word of their list
    // comes only after the decals and the track objects.
    fixture::trackStart(file, count(segmentTextures));
    fixture::countAndSize(file, count(decals), 4);
    for (const Decal& d : decals)
        decal(file, d.texture, d.shared);
    fixture::countAndSize(file, count(uses), 4);
    for (const Use& u : uses)
        u(file);
    file.u32(4 * count(segmentTextures));
    for (const std::string& texture : segmentTextures) {
        fixture::SegmentLayout layout;
        // Two floors and one wall share the texture, so a segment whose texture is missing adds
        // three equal lines to a report.
        layout.f = { { 0, 0 }, { 10, 10 } };
        layout.w = { { 0, 0 } };
        layout.texture = texture;
        fixture::segment(file, layout);
    }
    return file;
}

// Every kind of finding, with files of each kind present around them.
Bytes trackOfEveryLine()
{
    std::uint32_t holes = 0;
    // The name is not a literal, and the use made from it keeps only a view, so the string has to
    // stay alive until the track is written.
    static const std::string fifo = fixture::nonRegularName("fifo");
    // The order of the entries sets the order of the expected report. The use of holes that keeps
    // its position must come before the one that places it again.
    return trackFile({ { "decal.mip" }, { "gone_decal.mip" }, { "gone_shared.mip", 1 }, { "shared.mip", 1 } },
        {
            use("clean.3do", 0, "path.pth", "audio.wav"),
            use("appearance.3do"),
            useKept("holes.3do", holes),
            use("flag.3do", 1),
            use("version.3do"),
            use("short.3do"),
            use(fifo),
            // The same track object placed again is one node: no second report on it.
            useAgain(holes, "gone.pth", "gone.wav"),
            use("gone.3do"),
            use("gone.3do"),
            use("gone.3do", 1),
            use("post.3do", 1, "path.pth", "gone.wav"),
        },
        { "road.mip", "gone_road.mip" });
}

// Decals come first, then the track objects in list order, then the segments. The second placing
// of holes.3do adds only its missing path and audio files. The lines for gone.3do repeat, because
// each use is a node of its own. clean.3do adds nothing, and post.3do adds only the line for its
// audio file. The last three lines are the two floors and the wall of the second segment.
const std::string kEveryLine = std::string("MIP File gone_decal.mip not found.\n"
                               "Shared MIP File gone_shared.mip not found.\n"
                               "TSO (appearance.3do) Report:\n"
                               "\tAppearanceDescriptor is not a valid 3DO root node.\n"
                               "TSO (holes.3do) Report:\n"
                               "MIP File gone.mip not found.\n"
                               "Shared TSO (flag.3do) Report:\n"
                               "MIP File gone.mip not found.\n"
                               "TSO (version.3do) Report:\n"
                               "Group version not 1 or expected 1 after bounding box.\n"
                               "TSO (short.3do) Report:\n"
                               "Unexpected end of file.\n")
                               + "TSO (" + fixture::nonRegularName("fifo") + ") Report:\n"
                               "Failed to open scene graph file.\n"
                               "Path file gone.pth for TSOReference not found.\n"
                               "Audio file gone.wav for TSOReference not found.\n"
                               "3DO File gone.3do not found.\n"
                               "3DO File gone.3do not found.\n"
                               "Shared 3DO File gone.3do not found.\n"
                               "Audio file gone.wav for TSOReference not found.\n"
                               "MIP File gone_road.mip not found.\n"
                               "MIP File gone_road.mip not found.\n"
                               "MIP File gone_road.mip not found.\n";

TEST(TrackEndToEnd, EveryLineInTheOrderOfTheTrack)
{
    const TrackFolder folder;
    // The same bytes under two extensions, so that a difference between the runs can come only
    // from the name or the report argument.
    writeFile(folder.track / "track.ptf", trackOfEveryLine());
    writeFile(folder.track / "track.3do", trackOfEveryLine());
    struct Case {
        std::vector<std::string> args;
        const char* reportFile;
    };
    // The extension plays no part; the report file gets the same text.
    for (const Case& c : std::vector<Case> { { { "track.ptf" }, nullptr }, { { "track.3do", "report.txt" }, "report.txt" } }) {
        SCOPED_TRACE(c.args[0]);
        const RunResult run = folder.meshprobe(c.args);
        // Findings do not count as a failed run: the status is 0 and the error output stays empty.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kEveryLine);
        EXPECT_EQ(run.err, "");
        // Null stands for a run without a report argument, which has no file to compare.
        if (c.reportFile != nullptr) {
            // The file is expected with the line ends of the system, while the captured output has
            // plain newlines.
            EXPECT_EQ(readFile(folder.track / c.reportFile), fixture::withSystemLineEnds(kEveryLine));
        }
    }
}

TEST(TrackEndToEnd, EveryFilePresent)
{
    const TrackFolder folder;
    // A clean track object placed twice, a clean shared one whose texture lies
    // in the shared folder only, textures here and in the shared folder.
    std::uint32_t clean = 0;
    // The last use writes clean.3do as a second, separate node, unlike useAgain, which refers to
    // the first one. Both forms must pass without a finding.
    const Bytes track = trackFile({ { "decal.mip" }, { "shared.mip", 1 } },
        {
            useKept("clean.3do", clean),
            useAgain(clean, "path.pth", "audio.wav"),
            use("post.3do", 1),
            use("clean.3do"),
        },
        { "road.mip", "road.mip" });
    writeFile(folder.track / "clean.ptf", track);
    const RunResult run = folder.meshprobe({ "clean.ptf", "report.txt" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "No problems found.\n");
    // The report file is written even when there is nothing to report, and says so.
    EXPECT_EQ(readFile(folder.track / "report.txt"), fixture::withSystemLineEnds("No problems found.\n"));
}

const fs::path kExamples = MESHPROBE_EXAMPLES_DIR;
constexpr const char* kUpdateExamples
    = "run `cmake --build --preset default --target update_examples`, delete the files it no longer writes, "
      "and commit examples/";

// Every file under objects/ and track/, by its path from `folder`.
std::map<std::string, std::string> exampleFiles(const fs::path& folder)
{
    // The map sorts by path, which the tests rely on when they compare lists of names. The generic
    // form uses forward slashes on every system, so the keys match the names written out in
    // Reports.
    std::map<std::string, std::string> files;
    // Only these two folders are compared, so other files in examples/ do not have to come from
    // make_examples. If one of the two is missing, the iterator throws.
    for (const char* part : { "objects", "track" })
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / part))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
    return files;
}

TEST(Examples, CommittedFilesAreWhatMakeExamplesWrites)
{
    const fixture::TempDir dir;
    // Runs the real program with an empty temporary folder as its target, so the committed files
    // are not touched.
    const RunResult run = fixture::runProgram(MAKE_EXAMPLES_EXE, { dir.path().string() }, dir.path());
    // Without a good run there is nothing to compare, so the test stops and shows the program's
    // error output.
    ASSERT_EQ(run.status, 0) << run.err;
    const auto written = exampleFiles(dir.path());
    const auto committed = exampleFiles(kExamples);
    const auto names = [](const std::map<std::string, std::string>& files) {
        std::vector<std::string> list;
        for (const auto& entry : files)
            list.push_back(entry.first);
        return list;
    };
    // Finds files that are missing on either side. The loop below goes over the written files
    // only, so a committed file that is no longer written shows up just here.
    EXPECT_EQ(names(committed), names(written)) << kUpdateExamples;
    for (const auto& [name, bytes] : written) {
        const auto found = committed.find(name);
        // The comparison is reduced to true or false, so a failure prints the name and the command
        // to run but not the contents of the files.
        EXPECT_TRUE(found != committed.end() && found->second == bytes)
            << "examples/" << name << " is not what make_examples writes: " << kUpdateExamples;
    }
}

TEST(Examples, Reports)
{
    // One entry for each example that is run, with its whole expected output. The keys are in the
    // same sorted order as the names found in the folder.
    const std::map<std::string, std::string> reports {
        { "objects/pit_building.3do", "MIP File pit_sign.mip not found.\n" },
        { "track/millbrook/millbrook.ptf",
            "TSO (crowd.3do) Report:\n"
            "MIP File crowd_flags.mip not found.\n"
            "TSO (floodlight.3do) Report:\n"
            "\tRoot node:  PointLightDescriptor does not have any visual geometry.\n"
            "TSO (advert.3do) Report:\n"
            "Indices must be a multiple of 3.\n"
            "3DO File tyrewall.3do not found.\n"
            "Shared TSO (flagpole.3do) Report:\n"
            "MIP File flag.mip not found.\n"
            "Shared 3DO File cone.3do not found.\n"
            "Path file helicopter.pth for TSOReference not found.\n"
            "Audio file rotor.wav for TSOReference not found.\n"
            "MIP File fence.mip not found.\n"
            "Shared MIP File gravel.mip not found.\n" },
    };
    // The files examples/run inspects: object files in objects/, track files one folder down in track/.
    std::vector<std::string> examples;
    for (const auto& [name, bytes] : exampleFiles(kExamples)) {
        const fs::path path = name;
        // Only files directly in objects/ count, since the parent path has to be exactly that
        // folder.
        const bool objectFile = path.parent_path() == "objects" && path.extension() == ".3do";
        // Going up twice asks for exactly one folder in between: track/millbrook/millbrook.ptf
        // leads to track/millbrook and then to track.
        const bool trackFile = path.parent_path().parent_path() == "track" && path.extension() == ".ptf";
        if (objectFile || trackFile)
            examples.push_back(name);
    }
    std::vector<std::string> expected;
    for (const auto& entry : reports)
        expected.push_back(entry.first);
    // An example added without a report here, or a report whose file is gone, fails at this point
    // instead of being passed over.
    EXPECT_EQ(examples, expected);

    for (const auto& [name, report] : reports) {
        SCOPED_TRACE(name);
        const fs::path path = kExamples / name;
        // Runs in the folder of the file and passes the bare name, as a user working in that
        // folder would.
        const RunResult run = meshprobeIn(path.parent_path(), { path.filename().string() });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, report);
    }
}

TEST(TrackRoundTrip, WholeTracksWithTrackObjects)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first track is built in memory and the second read from examples/, so both go through
    // the test as plain bytes.
    const std::vector<Case> cases {
        { "a track of every finding", trackOfEveryLine().str() },
        { "the example track", readFile(kExamples / "track/millbrook/millbrook.ptf") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraph graph = fixture::load(Bytes {}.raw(c.bytes));
        // Starts at 1, the position of the first node in a file, so the entry at 0 is not
        // followed.
        for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
            const NR2003::NodeRef& node = graph.nodes[i];
            // The kind is tested before object() is used, because the table also holds descriptor
            // nodes. Objects without data have nothing to check.
            if (node->kind == NR2003::NodeKind::Object && node->object()->data()) {
                // A failure names the node by its position and its descriptor, since a whole track
                // holds many nodes.
                EXPECT_TRUE(node->object()->data()->isValid())
                    << "node " << i << ", " << node->object()->descriptorNode->descriptor()->name;
            }
        }
        // Taken before the graph is written, to be held against the table of the graph loaded from
        // the written bytes.
        const std::size_t tableSize = graph.nodes.size();
        const std::string written = graph.serialize();
        // Compared as a truth value, so that a failure does not print two whole tracks.
        EXPECT_TRUE(written == c.bytes);
        SceneGraph again = fixture::load(Bytes {}.raw(written));
        EXPECT_EQ(again.nodes.size(), tableSize);
        // Writing must also be stable: the second graph gives the same bytes as the first.
        EXPECT_TRUE(again.serialize() == written);
    }
}

} // namespace
