// Referenced files looked for as the game finds them on Windows and byte for
// byte: letter case, '\' between folders, several matches, names that climb
// or start elsewhere, the shared listing of a large folder, and check's
// report of a mod whose files were renamed.
#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frontend/meshtool.h"
#include "frontend/names.h"
#include "frontend/reports.h"
#include "platform/platform.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using meshprobe::FileFinder;
using meshprobe::Lookup;
using meshprobe::NameRule;
using Result = meshprobe::Lookup::Result;

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << 'x';
}

// The byte strings of `names`, which a path object would recode on Windows.
std::string joinedNames(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += name + ";";
    return all;
}

TEST(Names, LookupsByRule)
{
    const fixture::TempDir dir;
    const fs::path base = dir / "track";
    touch(base / "KERB.MIP");
    touch(base / "exact.mip");
    touch(base / "Sub/Deeper/Pole.mip");
    touch(dir / "Shared/Grass.mip");
    fs::create_directories(base / "folder.mip");
    const bool tellsCaseApart = !platform::namesLikeWindows();
    if (tellsCaseApart) {
        touch(base / "WALL.mip");
        touch(base / "Wall.MIP");
        touch(base / "both.mip");
        touch(base / "BOTH.mip");
        touch(base / "\xC9T\xC9.MIP");
    }
    struct Case {
        std::string name;
        std::string_view prefix;
        Result windows;
        Result exact;
        std::string onDisk; // under windows
        std::string candidates; // under windows
        bool needsCase = false; // only where the system tells letter case apart
    };
    const std::vector<Case> cases {
        { "exact.mip", "", Result::Found, Result::Found, "", "" },
        { "kerb.mip", "", Result::OtherCase, Result::Missing, "KERB.MIP", "" },
        { "sub/deeper/POLE.MIP", "", Result::OtherCase, Result::Missing, "Sub/Deeper/Pole.mip", "" },
        // The separators stay as stored.
        { "sub\\deeper\\pole.mip", "", Result::OtherCase, Result::Missing, "Sub\\Deeper\\Pole.mip", "" },
        { "./sub//deeper/../deeper/pole.mip", "", Result::OtherCase, Result::Missing, "./Sub//Deeper/../Deeper/Pole.mip", "" },
        // The shared folder's spelling shows only when it differs.
        { "grass.mip", meshprobe::sharedFolder, Result::OtherCase, Result::Missing, "../Shared/Grass.mip", "" },
        { "gone.mip", "", Result::Missing, Result::Missing, "", "" },
        { "folder.mip", "", Result::Missing, Result::Missing, "", "" },
        { "kerb.mip/x", "", Result::Missing, Result::Missing, "", "" },
        { "", "", Result::Missing, Result::Missing, "", "" },
        { ".", "", Result::Missing, Result::Missing, "", "" },
        { "wall.mip", "", Result::Ambiguous, Result::Missing, "", "WALL.mip;Wall.MIP;", true },
        // A name that matches exactly is found, whatever else matches.
        { "both.mip", "", Result::Found, Result::Found, "", "", true },
        // Windows' Western code page folds é and É alike.
        { "\xE9t\xE9.mip", "", Result::OtherCase, Result::Missing, "\xC9T\xC9.MIP", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsCase && !tellsCaseApart)
            continue;
        const Lookup windows = FileFinder(NameRule::Windows).find(base, c.prefix, c.name);
        EXPECT_EQ(windows.result, c.windows);
        EXPECT_EQ(windows.onDisk, c.onDisk);
        EXPECT_EQ(joinedNames(windows.candidates), c.candidates);
        if (windows.found()) {
            EXPECT_TRUE(platform::isPresent(windows.path)) << windows.path;
        }
        EXPECT_EQ(FileFinder(NameRule::Exact).find(base, c.prefix, c.name).result, c.exact);
    }
    // A finder that has listed every folder on the way already (which spares
    // the disk a probe for a name not there) answers each name alike.
    const FileFinder warm(NameRule::Windows);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " after the folders were listed");
            if (c.needsCase && !tellsCaseApart)
                continue;
            const Lookup again = warm.find(base, c.prefix, c.name);
            const Lookup fresh = FileFinder(NameRule::Windows).find(base, c.prefix, c.name);
            EXPECT_EQ(again.result, fresh.result);
            EXPECT_EQ(again.path, fresh.path);
            EXPECT_EQ(again.onDisk, fresh.onDisk);
            EXPECT_EQ(again.candidates, fresh.candidates);
        }
    }
}

// Climbing names, names that start at a root, drive letters, server shares
// and empty parts resolve as the system resolves them, case-blind part by
// part: no folder is listed that the name does not reach itself.
TEST(Names, NamesListOnlyTheFoldersTheyReach)
{
    const fixture::TempDir dir;
    const fs::path base = dir / "track";
    touch(base / "Sub/Pole.mip");
    touch(dir / "Other/X.mip");
    const std::string b = platform::genericName(base);
    const std::string root = platform::genericName(dir.path());
    struct Case {
        std::string name;
        std::set<std::string> listed;
        Result result;
    };
    std::vector<Case> cases {
        { "..\\other\\x.mip", { b + "/..", b + "/../Other" }, Result::OtherCase },
        { "../../nothing/../x.mip", { b + "/../..", }, Result::Missing },
        { "sub//pole.mip", { b, b + "/Sub" }, Result::OtherCase },
    };
    if (platform::namesLikeWindows()) {
        // A drive starts where it says. (A server's share would be asked
        // over the network, which a test does not do.)
        cases.push_back({ "C:\\x.mip", { "C:\\" }, Result::Missing });
    } else {
        // Relative names whose parts are a drive, a server and a share.
        cases.push_back({ "\\\\server\\share\\x.mip", { b }, Result::Missing });
        cases.push_back({ "C:\\x.mip", { b }, Result::Missing });
        // From the root down: every folder listed lies on the name's way.
        std::set<std::string> onTheWay { "/" };
        std::string at;
        for (const auto& part : fs::path(root)) {
            if (part == "/")
                continue;
            at += "/" + part.string();
            onTheWay.insert(at);
        }
        onTheWay.insert(root + "/Other");
        cases.push_back({ root + "/other/x.mip", onTheWay, Result::OtherCase });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileFinder finder(NameRule::Windows);
        EXPECT_EQ(finder.find(base, "", c.name).result, c.result);
        const std::vector<std::string> listed = finder.listedFolders();
        for (const std::string& folder : listed)
            EXPECT_TRUE(c.listed.contains(folder)) << folder;
    }
}

TEST(Names, AFolderIsListedOnceForEveryNameInIt)
{
    const fixture::TempDir dir;
    const fs::path base = dir / "many";
    fs::create_directories(base);
    // Fewer under Windows, whose emulation here makes files slowly; one listing is the point.
    const int count = platform::namesLikeWindows() ? 3000 : 100000;
    for (int i = 0; i < count; ++i)
        std::ofstream(base / ("TEXTURE" + std::to_string(i) + ".MIP"));
    const FileFinder finder(NameRule::Windows);
    for (int i = 0; i < count; i += 97)
        EXPECT_EQ(finder.find(base, "", "texture" + std::to_string(i) + ".mip").result, Result::OtherCase);
    EXPECT_EQ(finder.find(base, "", "gone.mip").result, Result::Missing);
    EXPECT_EQ(finder.listedFolders(), std::vector<std::string> { platform::genericName(base) });
}

// A finder that remembers keeps the first answer for each path; one that
// does not, as meshprobe's shared finder, sees a file go.
TEST(Names, ARememberingFinderProbesEachPathOnce)
{
    const fixture::TempDir dir;
    touch(dir / "kept.mip");
    const FileFinder remembers(NameRule::Plain, true);
    const FileFinder forgets(NameRule::Plain);
    for (const FileFinder* finder : { &remembers, &forgets, &FileFinder::plain() })
        EXPECT_TRUE(finder->find(dir.path(), "", "kept.mip").found());
    EXPECT_FALSE(remembers.find(dir.path(), "", "late.mip").found());
    fs::remove(dir / "kept.mip");
    touch(dir / "late.mip");
    EXPECT_TRUE(remembers.find(dir.path(), "", "kept.mip").found());
    EXPECT_FALSE(remembers.find(dir.path(), "", "late.mip").found());
    for (const FileFinder* finder : { &forgets, &FileFinder::plain() }) {
        EXPECT_FALSE(finder->find(dir.path(), "", "kept.mip").found());
        EXPECT_TRUE(finder->find(dir.path(), "", "late.mip").found());
    }
}

fixture::RunResult check(std::vector<std::string> args)
{
    args.insert(args.begin(), "check");
    return fixture::runInProcess("meshtool", args, [&](const auto& argv, auto& out, auto& err) {
        return meshprobe::runMeshtool(argv, out, err);
    });
}

// A track with a texture, a track object and a shared track object, as the
// modder wrote them, and the same files renamed or moved on disk.
struct RenamedTrack {
    fixture::TempDir dir;
    fs::path track = dir / "oval";

    RenamedTrack()
    {
        fs::create_directories(track);
        fs::create_directories(dir / "shared");
        Bytes object;
        fixture::writeFile(track / "Car.3do", fixture::shape(object, "paint.mip"));
        touch(track / "PAINT.MIP");
        Bytes post;
        fixture::writeFile(dir / "shared/post.3do", fixture::shape(post, "pole.mip"));
        touch(track / "pole.mip"); // beside the track, not in the shared folder
        fixture::TrackLayout layout;
        layout.objects = {
            [](Bytes& f) { fixture::tsoReference(f, "car.3do"); },
            [](Bytes& f) { fixture::tsoReference(f, "post.3do", {}, {}, 1); },
        };
        Bytes file;
        fixture::writeFile(track / "oval.ptf", fixture::track(file, layout));
    }

    std::string ptf() const { return platform::genericName(track / "oval.ptf"); }
};

TEST(Names, CheckFindsRenamedFilesAsTheGameDoes)
{
    const RenamedTrack mod;
    const std::string ptf = mod.ptf();
    const fixture::RunResult windows = check({ ptf });
    EXPECT_EQ(windows.out, ptf + ": 3 findings\n"
            "  car.3do is on disk as Car.3do; a case-sensitive system would not find it. [MP3009]\n"
            "  TSO (car.3do) Report: [MP3005]\n"
            "    paint.mip is on disk as PAINT.MIP; a case-sensitive system would not find it. [MP3009]\n"
            "  Shared TSO (post.3do) Report: [MP3006]\n"
            "    MIP File pole.mip not found. [MP3001]\n"
            "      Found elsewhere: " + platform::genericName(mod.track) + "/pole.mip\n"
            "Checked 1 file: 0 without problems, 1 with findings, 0 broken.\n");
    const nlohmann::json file = nlohmann::json::parse(check({ "--json", ptf }).out)["files"][0];
    // The report is meshprobe's on Windows, where the renamed files are found.
    EXPECT_EQ(file["report"], "Shared TSO (post.3do) Report:\nMIP File pole.mip not found.\n");
    EXPECT_EQ(file["findings"][0]["onDisk"], "Car.3do");
    EXPECT_EQ(file["findings"][0]["file"], "3do");
    EXPECT_EQ(file["findings"][1]["probed"], platform::genericName(mod.track) + "/Car.3do");
    EXPECT_EQ(file["findings"][1]["findings"][0]["onDisk"], "PAINT.MIP");
    EXPECT_EQ(file["findings"][2]["findings"][0]["elsewhere"], platform::genericName(mod.track) + "/pole.mip");

    if (platform::namesLikeWindows())
        return;
    // Byte for byte, the renamed files are missing, as meshprobe finds them here.
    const nlohmann::json exact = nlohmann::json::parse(check({ "--json", "--names", "exact", ptf }).out)["files"][0];
    EXPECT_EQ(exact["report"], "3DO File car.3do not found.\nShared TSO (post.3do) Report:\nMIP File pole.mip not found.\n");
    EXPECT_EQ(exact["findings"].size(), 2u);
}

} // namespace
