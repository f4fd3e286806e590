// meshtool files: every reference of a track with its status, the files
// nothing refers to, and a list of needed files that makes a complete
// release elsewhere.
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/run_meshtool.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::RunResult;
using fixture::writeFile;
const auto meshtool = fixture::meshtoolIn;

// The bundled millbrook track and its shared folder, copied, with files
// that nothing refers to added: two names that differ only in letter case,
// a file in the shared folder, and one of a kind no scene graph names.
struct Millbrook {
    fixture::TempDir dir;

    Millbrook()
    {
        fs::copy(fs::path(MESHPROBE_EXAMPLES_DIR) / "track", dir / "track", fs::copy_options::recursive);
        writeFile(dir / "track/millbrook/old.mip", "12345");
        // Two names of one folder that differ in letter case alone: only
        // where the system tells them apart.
        if (!platform::namesLikeWindows())
            writeFile(dir / "track/millbrook/OLD.MIP", "123");
        writeFile(dir / "track/millbrook/notes.txt", "not referable");
        writeFile(dir / "track/shared/unused.WAV", "1");
    }
};

// Every reference, nested under the track objects that make them.
void eachReference(const nlohmann::json& references, const std::function<void(const nlohmann::json&)>& visit)
{
    for (const nlohmann::json& reference : references) {
        visit(reference);
        if (reference.contains("references"))
            eachReference(reference["references"], visit);
    }
}

TEST(Files, EveryReferenceOfATrackAndTheFilesNothingUses)
{
    const Millbrook track;
    const RunResult run = meshtool(track.dir.path(), { "files", "--format", "json", "track/millbrook" });
    ASSERT_EQ(run.err, "");
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["version"], 1);
    const nlohmann::json& files = document["files"];
    std::vector<std::string> graphs;
    for (const nlohmann::json& file : files)
        graphs.push_back(file["path"]);
    EXPECT_EQ(graphs, (std::vector<std::string> { "track/millbrook/advert.3do", "track/millbrook/crowd.3do",
                          "track/millbrook/floodlight.3do", "track/millbrook/grandstand.3do",
                          "track/millbrook/helicopter.3do", "track/millbrook/millbrook.ptf", "track/millbrook/pacecar.3do" }));
    // The track names every kind; a track object's textures are listed under it.
    const nlohmann::json& millbrook = files[5];
    std::set<std::string> kinds;
    std::size_t nested = 0;
    eachReference(millbrook["references"], [&](const nlohmann::json& reference) {
        kinds.insert(reference["kind"]);
        EXPECT_FALSE(reference["by"].empty());
        if (reference["status"] == "found") {
            EXPECT_EQ(reference["size"], fs::file_size(track.dir / reference["path"].get<std::string>()));
        }
    });
    for (const nlohmann::json& reference : millbrook["references"])
        nested += reference.contains("references") ? reference["references"].size() : 0;
    EXPECT_EQ(kinds, (std::set<std::string> { "3do", "mip", "pth", "wav" }));
    EXPECT_GT(nested, 0u);

    // advert.mip is named only by advert.3do, which does not load.
    nlohmann::json expected = nlohmann::json::parse(R"([
        { "path": "track/millbrook/OLD.MIP", "size": 3 },
        { "path": "track/millbrook/advert.mip", "size": 58 },
        { "path": "track/millbrook/old.mip", "size": 5 },
        { "path": "track/shared/unused.WAV", "size": 1 } ])");
    std::string listed = "Unreferenced files:\n  track/millbrook/OLD.MIP (3 bytes)\n  track/millbrook/advert.mip (58 bytes)\n"
                         "  track/millbrook/old.mip (5 bytes)\n  track/shared/unused.WAV (1 byte)\n";
    std::string total = "\n4 unreferenced files, 67 bytes.\n";
    if (platform::namesLikeWindows()) {
        expected.erase(0);
        listed.erase(listed.find("  track/millbrook/OLD.MIP"), std::string_view("  track/millbrook/OLD.MIP (3 bytes)\n").size());
        total = "\n3 unreferenced files, 64 bytes.\n";
    }
    EXPECT_EQ(document["unreferenced"], expected);
    EXPECT_EQ(document["summary"]["unreferencedBytes"], platform::namesLikeWindows() ? 64 : 67);

    const RunResult text = meshtool(track.dir.path(), { "files", "track/millbrook" });
    EXPECT_EQ(text.status, run.status);
    EXPECT_NE(text.out.find(listed), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("    3do  track/shared/flagpole.3do  found, 1491 bytes  (node 23 TSODescriptor)\n"
                            "      mip  track/shared/pole.mip  found, 58 bytes  (node 7 TextureDescriptor)\n"
                            "      mip  track/shared/flag.mip  missing  (node 17 TextureDescriptor)\n"),
        std::string::npos);
    EXPECT_NE(text.out.find(total), std::string::npos);
}

// What --needed lists, copied elsewhere, is a track that check finds as
// complete as the original.
TEST(Files, NeededFilesMakeACompleteRelease)
{
    const Millbrook track;
    const RunResult needed = meshtool(track.dir.path(), { "files", "--needed", "track/millbrook" });
    ASSERT_EQ(needed.err, "");
    const fixture::TempDir release;
    std::istringstream lines(needed.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_FALSE(line.starts_with("/") || line.find("..") != std::string::npos) << line;
        fs::create_directories((release / line).parent_path());
        fs::copy_file(track.dir / line, release / line);
    }
    EXPECT_GT(count, 20u);
    EXPECT_EQ(needed.out.find("old.mip"), std::string::npos);
    const RunResult original = meshtool(track.dir.path(), { "check", "track/millbrook" });
    const RunResult copied = meshtool(release.path(), { "check", "track/millbrook" });
    EXPECT_EQ(copied.out, original.out);
    EXPECT_EQ(copied.status, original.status);
    // Nothing is left unreferenced in the copy but what the original leaves.
    const nlohmann::json left = nlohmann::json::parse(meshtool(release.path(), { "files", "--format", "json", "track/millbrook" }).out);
    EXPECT_EQ(left["unreferenced"], nlohmann::json::array());

    // Given by an absolute path, the list is still relative to the current folder.
    EXPECT_EQ(meshtool(track.dir.path(), { "files", "--needed", (track.dir / "track/millbrook").generic_string() }).out, needed.out);
}

// Each status, a folder and a device where a file is named, and the exit status.
TEST(Files, StatusOfEachReference)
{
    fixture::TempDir dir;
    fs::create_directories(dir / "t");
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "t/folder.pth");
    writeFile(dir / "t/Kerb.MIP", "ab");
    writeFile(dir / "shared/flag.3do", Bytes {}.object("EmptyDescriptor"));
    writeFile(dir / "t/post.3do", [] {
        Bytes file;
        return fixture::shape(file, "pole.mip");
    }());
    fixture::TrackLayout layout;
    layout.decals = { "kerb.mip" };
    layout.objects = {
        [](Bytes& f) { fixture::tsoReference(f, "post.3do", "folder.pth", fixture::deviceNames().front()); },
        [](Bytes& f) { fixture::tsoReference(f, "flag.3do"); },
    };
    Bytes track;
    writeFile(dir / "t/t.ptf", fixture::track(track, layout));

    const RunResult run = meshtool(dir.path(), { "files", "--format", "json", "t/t.ptf" });
    EXPECT_EQ(run.status, 1);
    std::map<std::string, std::string> statuses;
    eachReference(nlohmann::json::parse(run.out)["files"][0]["references"],
        [&](const nlohmann::json& reference) { statuses[reference["probed"]] = reference["status"]; });
    const std::map<std::string, std::string> expected {
        { "t/kerb.mip", "other-case" },
        { "t/post.3do", "found" },
        { "t/pole.mip", "missing" },
        { "t/folder.pth", "missing" },
        { "t/flag.3do", "elsewhere" },
        // A device, not a file; a relative name ("NUL") is probed beside the track.
        { platform::rootLength(fixture::deviceNames().front()) ? fixture::deviceNames().front()
                                                               : "t/" + fixture::deviceNames().front(),
            "missing" },
    };
    for (const auto& [probed, status] : expected)
        EXPECT_EQ(statuses[probed], status) << probed;
    const RunResult exact = meshtool(dir.path(), { "files", "--names", "exact", "--format", "json", "t/t.ptf" });
    eachReference(nlohmann::json::parse(exact.out)["files"][0]["references"],
        [&](const nlohmann::json& reference) { statuses[reference["probed"]] = reference["status"]; });
    EXPECT_EQ(statuses["t/kerb.mip"], "missing");

    for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>> {
             { { "files", "t/post.3do" }, 1 }, // its texture is missing
             { { "files", "shared" }, 0 },
             { { "files", "nosuch" }, 2 },
             { { "files", "--format", "xml", "t" }, 2 },
         }) {
        EXPECT_EQ(meshtool(dir.path(), args).status, status) << ::testing::PrintToString(args);
    }
}

} // namespace
