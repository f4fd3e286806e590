// meshtool check in process: which files a walk finds and in what order, the
// text and JSON forms, the exit statuses, and files that are not files.
#include <cstring>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include "frontend/check.h"
#include "frontend/meshtool.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::writeFile;

using CheckRun = fixture::RunResult;

// Runs `meshtool check` with these arguments inside the test process and collects its status,
// output and errors. `args` is taken by value because "check" is put in front of it. `progress` is
// handed on to runMeshtool, since a captured stream cannot show whether a terminal is watching.
CheckRun meshtool(std::vector<std::string> args, bool progress = false)
{
    args.insert(args.begin(), "check");
    return fixture::runInProcess("meshtool", args, [&](const auto& argv, auto& out, auto& err) {
        return meshprobe::runMeshtool(argv, out, err, progress);
    });
}

// The bytes of an object file holding one shape with one texture, so a check of it has a single
// name to look for. The texture is node 5 and starts at byte 89 whatever its name, as the name
// comes later; the JSON tests rely on both numbers.
Bytes objectWith(std::string_view texture)
{
    Bytes file;
    return fixture::shape(file, texture);
}

// A mod: a track folder beside its shared folder, and a car folder. The track
// names its objects and textures relative to its own folder, so a check from
// anywhere else only passes if names resolve against the file's folder.
struct Mod {
    // Declared before `top`, which is built from it: members are initialised in the order they are
    // declared.
    fixture::TempDir dir;
    fs::path top = dir / "mod";

    // Builds six files that a walk of `top` checks: three without problems, two with findings and
    // one broken. The expected reports spell out these totals, so a file added here changes
    // several tests.
    Mod()
    {
        fs::create_directories(top / "tracks/oval");
        fs::create_directories(top / "tracks/shared");
        fs::create_directories(top / "cars/red");
        writeFile(top / "tracks/oval/here.mip", "x");
        // This texture lies beside flag.3do in the shared folder. The object passes only if its
        // texture is looked for from the object's own folder, not from that of the track using it.
        writeFile(top / "tracks/shared/flag.mip", "x");
        writeFile(top / "tracks/oval/clean.3do", objectWith("here.mip"));
        writeFile(top / "tracks/shared/flag.3do", objectWith("flag.mip"));
        fixture::TrackLayout layout;
        // The first object is in the track's folder. The second is marked shared by its last
        // argument, 1, and is found in ../shared. The third names an object and a path file that
        // do not exist, which gives the track its two findings.
        layout.objects = {
            [](Bytes& f) { fixture::tsoReference(f, "clean.3do"); },
            [](Bytes& f) { fixture::tsoReference(f, "flag.3do", {}, {}, 1); },
            [](Bytes& f) { fixture::tsoReference(f, "gone.3do", "gone.pth"); },
        };
        Bytes track;
        writeFile(top / "tracks/oval/oval.ptf", fixture::track(track, layout));
        // The extension is in capitals and must still be recognised by a walk. paint.mip is never
        // written, so this file has one finding.
        writeFile(top / "cars/red/BODY.3DO", objectWith("paint.mip"));
        // The group breaks off from what the reader expects inside node 1, so loading stops with a
        // format error at byte 92.
        writeFile(top / "cars/red/broken.3do", Bytes {}.object("GroupDescriptor").box(2, 1));
        // A walk passes over this file because of its extension. Named on the command line it is
        // read all the same, and reported as broken.
        writeFile(top / "cars/red/notes.txt", "not a scene graph");
        fs::create_directory(top / "cars/folder.3do"); // a folder is walked, never checked
        // The name is nothing but an extension and still counts as a track file. Its content is a
        // single null reference, which loads and has no problems.
        writeFile(top / "cars/folder.3do/.ptf", Bytes {}.null());
    }

    // `below` is kept as the bytes given, which a path object would recode on Windows.
    std::string path(const std::string& below) const { return top.generic_string() + "/" + below; }
};

// --validate adds each inconsistent node as a warning with its rule's code,
// for the page's workers as for the command; without it nothing changes.
TEST(Check, ValidateReportsEachInconsistentNode)
{
    const fixture::TempDir dir;
    Bytes file;
    // The two app nodes differ only in name. "near" is consistent and the empty name is not, so a
    // correct run reports one finding, for the second of them.
    fixture::groupStart(file, 2);
    fixture::appNodeObject(file, "near");
    fixture::appNodeObject(file, "");
    writeFile(dir.path() / "apps.3do", file);
    const std::string path = dir.path().generic_string() + "/apps.3do";

    const CheckRun run = meshtool({ "--validate", dir.path().generic_string() });
    EXPECT_EQ(run.out, path + ": 1 finding\n"
            + "  Node 5 (AppNodeDescriptor) at byte 215, field appName: The app name is empty. [MP4015]\n"
            + "Checked 1 file: 0 without problems, 1 with findings, 0 broken.\n");
    // A warning fails the run only when asked to.
    EXPECT_EQ(run.status, 0);
    // The same finding gives status 0 by default and 1 here, because --fail-on lowers the severity
    // that fails a run to warning.
    EXPECT_EQ(meshtool({ "--validate", "--fail-on", "warning", dir.path().generic_string() }).status, 1);
    // The last argument, true, turns validation on for a file checked apart. Assembled on its own,
    // that part must give the command's text byte for byte.
    EXPECT_EQ(meshprobe::assembleCheck({ meshprobe::checkOneFile(path, path, meshprobe::NameRule::Windows, true) }).text,
        run.out);
    // Without --validate the same file is reported as having no problems, so the empty name is no
    // finding for a plain check.
    EXPECT_EQ(meshtool({ dir.path().generic_string() }).out,
        path + ": no problems\nChecked 1 file: 1 without problems, 0 with findings, 0 broken.\n");
}

TEST(Check, TextFormInPathOrder)
{
    const Mod mod;
    // Paths are ordered by their bytes: BODY.3DO comes before broken.3do because capitals sort
    // before small letters. For the broken file, the number after the path is the byte offset
    // where loading stopped. The track's two findings follow node order, the path file being node
    // 9 and the object node 10.
    const std::string expected = mod.path("cars/folder.3do/.ptf") + ": no problems\n"
        + mod.path("cars/red/BODY.3DO") + ": 1 finding\n"
        + "  MIP File paint.mip not found. [MP3001]\n"
        + mod.path("cars/red/broken.3do") + ":92: in node 1 GroupDescriptor: Group version not 1 or expected 1 after bounding box. [MP2013]\n"
        + mod.path("tracks/oval/clean.3do") + ": no problems\n"
        + mod.path("tracks/oval/oval.ptf") + ": 2 findings\n"
        + "  Path file gone.pth for TSOReference not found. [MP3007]\n"
        + "  3DO File gone.3do not found. [MP3003]\n"
        + mod.path("tracks/shared/flag.3do") + ": no problems\n"
        + "Checked 6 files: 3 without problems, 2 with findings, 1 broken.\n";
    // With four jobs the files can finish in any order, yet the report must be the same bytes as
    // with one.
    for (const char* jobs : { "1", "4" }) {
        SCOPED_TRACE(jobs);
        const CheckRun run = meshtool({ "--jobs", jobs, mod.top.string() });
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
        // Findings and a broken file both lead to status 1; status 2 is kept for bad arguments and
        // paths that do not exist.
        EXPECT_EQ(run.status, 1);
    }
}

// The page's workers check files apart and have the parts put together:
// the same report, both forms, whatever order the parts come in.
TEST(Check, FilesCheckedApartMakeTheSameReport)
{
    const Mod mod;
    // The six files of the mod, deliberately out of path order, so that assembleCheck has to sort
    // the parts itself.
    const std::vector<std::string> below = { "tracks/shared/flag.3do", "cars/red/broken.3do", "tracks/oval/oval.ptf",
        "cars/red/BODY.3DO", "tracks/oval/clean.3do", "cars/folder.3do/.ptf" };
    std::vector<meshprobe::CheckedFile> parts;
    for (const std::string& path : below)
        parts.push_back(meshprobe::checkOneFile(mod.path(path), mod.path(path)));
    const meshprobe::AssembledCheck report = meshprobe::assembleCheck(parts);
    // The command's own output is the expected value for both forms, so the two ways of checking
    // cannot drift apart unnoticed.
    EXPECT_EQ(report.text, meshtool({ mod.top.string() }).out);
    EXPECT_EQ(report.json, meshtool({ "--json", mod.top.string() }).out);
    EXPECT_EQ(report.status, 1);

    // No parts at all must read like a walk that found no files: a whole JSON document, totals of
    // 0 and status 0.
    const meshprobe::AssembledCheck none = meshprobe::assembleCheck({});
    const fixture::TempDir empty;
    EXPECT_EQ(none.json, meshtool({ "--json", empty.path().string() }).out);
    EXPECT_EQ(none.text, "Checked 0 files: 0 without problems, 0 with findings, 0 broken.\n");
    EXPECT_EQ(none.status, 0);
    // A file whose worker stopped counts as broken, with the message given.
    const meshprobe::AssembledCheck stopped = meshprobe::assembleCheck({ meshprobe::failedFile("a.3do", "Not enough memory to load the file.") });
    // The text form counts this file as broken, as it does one with a format error. The JSON form
    // keeps the two apart, with the status "failed" here.
    EXPECT_EQ(stopped.text, "a.3do: Not enough memory to load the file. [MP5003]\n"
                            "Checked 1 file: 0 without problems, 0 with findings, 1 broken.\n");
    EXPECT_NE(stopped.json.find("\"status\": \"failed\""), std::string::npos);
    EXPECT_NE(stopped.json.find("\"code\": \"MP5003\""), std::string::npos);
}

// A worker checks a track again once the files it opened are at hand, on the
// graph kept from the first check: the names are looked for again, and the
// file is not read again.
TEST(Check, CheckedAgainOnTheGraphKept)
{
    // The order of steps matters. The first check fills `kept`, then gone.3do is written, then
    // `fresh` is taken as the expected report while the track can still be read. Only after that
    // is the track overwritten and checked again from `kept`.
    const Mod mod;
    const std::string track = mod.path("tracks/oval/oval.ptf");
    const meshprobe::FileFinder finder(meshprobe::NameRule::Windows);
    // Empty at first. The check given its address leaves the loaded track in it, and a later check
    // given the same address uses that graph.
    std::optional<meshprobe::LoadedFile> kept;
    const meshprobe::CheckedFile first = meshprobe::checkOneFile(track, track, finder, false, {}, meshprobe::FailOn::Error, &kept);
    ASSERT_TRUE(kept.has_value());
    EXPECT_NE(first.text.find("gone.3do not found"), std::string::npos) << first.text;

    // here.mip already lies in this folder, so the new object has no problems of its own. The
    // track still lacks gone.pth, so `fresh` keeps one finding and the comparison below is not
    // between two empty reports.
    writeFile(mod.top / "tracks/oval/gone.3do", objectWith("here.mip"));
    const meshprobe::CheckedFile fresh = meshprobe::checkOneFile(track, track, meshprobe::NameRule::Windows);
    EXPECT_EQ(fresh.text.find("gone.3do not found"), std::string::npos) << fresh.text;
    // The file on disk is no longer a track: only the graph kept can give the fresh report.
    writeFile(mod.top / "tracks/oval/oval.ptf", "not a track");
    // A new finder, because the first one looked for gone.3do before it existed.
    const meshprobe::FileFinder again(meshprobe::NameRule::Windows);
    const meshprobe::CheckedFile second = meshprobe::checkOneFile(track, track, again, false, {}, meshprobe::FailOn::Error, &kept);
    // Text, JSON and status are all compared, so the kept graph must still hold what each form
    // prints, node numbers and offsets included.
    EXPECT_EQ(second.text, fresh.text);
    EXPECT_EQ(second.json, fresh.json);
    EXPECT_EQ(second.status, fresh.status);
}

TEST(Check, EachFileOnceUnderItsFirstPath)
{
    // clean.3do gets two more paths, a symbolic link and a hard link, and oval.ptf is reached both
    // through its folder and by name. Each file must be reported once. "First" means first in path
    // order: clean.3do is named first on the command line, yet it appears as cars/a-link.3do,
    // which sorts before its other paths.
    const Mod mod;
    std::error_code error;
    fs::create_symlink(mod.top / "cars", mod.top / "tracks/oval/loop", error); // not followed
    // Only the first link is made with an error code, so that a system that refuses links skips
    // the test. The links after it are made only where links work, and a failure there throws and
    // fails the test.
    if (error)
        GTEST_SKIP() << "symbolic links cannot be made here: " << error.message();
    fs::create_symlink(mod.top / "tracks/oval/clean.3do", mod.top / "cars/a-link.3do");
    // A hard link has nothing that marks it as a link, so hard.3do can be recognised only by being
    // the same file on disk. It must not appear in the report.
    fs::create_hard_link(mod.top / "tracks/oval/clean.3do", mod.top / "cars/red/hard.3do");
    const CheckRun run = meshtool({ mod.path("tracks/oval/clean.3do"), mod.path("cars"), mod.path("tracks/oval"),
        mod.path("tracks/oval/") + "oval.ptf" });
    // The link is checked from its own folder, where the texture is not.
    EXPECT_EQ(run.out, mod.path("cars/a-link.3do") + ": 1 finding\n"
            + "  MIP File here.mip not found. [MP3001]\n"
            + mod.path("cars/folder.3do/.ptf") + ": no problems\n"
            + mod.path("cars/red/BODY.3DO") + ": 1 finding\n"
            + "  MIP File paint.mip not found. [MP3001]\n"
            + mod.path("cars/red/broken.3do") + ":92: in node 1 GroupDescriptor: Group version not 1 or expected 1 after bounding box. [MP2013]\n"
            + mod.path("tracks/oval/oval.ptf") + ": 2 findings\n"
            + "  Path file gone.pth for TSOReference not found. [MP3007]\n"
            + "  3DO File gone.3do not found. [MP3003]\n"
            + "Checked 5 files: 1 without problems, 3 with findings, 1 broken.\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Check, StatusesAndUsage)
{
    const Mod mod;
    const std::string clean = mod.path("tracks/oval/clean.3do");
    // An empty `out` means the output is not compared. An empty `errStart` is stricter: nothing at
    // all may be written to the error stream.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string errStart;
    };
    // The statuses are 0 for no problems, 1 for findings or broken files, and 2 for a path that
    // does not exist or arguments that cannot be used. The second case shows that a missing path
    // does not stop the run: the other file is still checked and reported, and the status is 2.
    const std::vector<Case> cases {
        { { clean }, 0, clean + ": no problems\nChecked 1 file: 1 without problems, 0 with findings, 0 broken.\n", "" },
        { { mod.path("none"), clean }, 2, clean + ": no problems\nChecked 1 file: 1 without problems, 0 with findings, 0 broken.\n",
            "meshtool check: " + mod.path("none") + ": no such file or folder\n" },
        { { mod.path("cars/red/notes.txt") }, 1,
            mod.path("cars/red/notes.txt") + ":0: Object index is greater than the number of ndoes read plus 1. [MP1003]\nChecked 1 file: 0 without problems, 0 with findings, 1 broken.\n", "" },
        { { mod.path("tracks/shared") }, 0, "", "" },
        { { mod.path("cars/red") }, 1, "", "" },
        { {}, 2, "", "meshtool check: PATH is required\nUsage: meshtool" },
        { { "--jobs", "0", clean }, 2, "", "meshtool check: --jobs: N must be a whole number from 1 to 999999\nUsage: meshtool" },
        { { "--jobs", "two", clean }, 2, "", "meshtool check: --jobs" },
        { { "--frobnicate", clean }, 2, "", "meshtool check: " },
    };
    for (const Case& c : cases) {
        // Labels the case by its first argument; the case without arguments has none to read.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const CheckRun run = meshtool(c.args);
        EXPECT_EQ(run.status, c.status);
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        // Only the start is compared, since the usage text follows some messages. If the output is
        // shorter than `errStart`, substr returns what there is and the comparison fails rather
        // than throws.
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
        if (c.errStart.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST(Check, FilesThatAreNotFiles)
{
    // nonRegularName hands the name back unchanged where a FIFO can be made; elsewhere the test is
    // skipped.
    if (fixture::nonRegularName("pipe.3do") != "pipe.3do")
        GTEST_SKIP() << "no FIFOs here";
    fixture::TempDir dir;
    // Opening a FIFO to read normally waits until something opens it to write. Nothing does here,
    // so a check that treated it as an ordinary file would hang instead of failing.
    fixture::makeNonRegularFile(dir.path(), "pipe.3do");
    // The walk sees a name with a track's extension but there is no file behind it. It must be
    // reported as a file that cannot be opened, not silently left out.
    fs::create_symlink(dir / "nowhere.3do", dir / "dangling.ptf");
    fs::create_symlink(dir.path(), dir / "self"); // a loop, were links to folders followed
    const std::string top = dir.path().generic_string();
    const CheckRun run = meshtool({ "--jobs", "2", top, "/dev/null" });
    // /dev/null is named last but listed first, as the report goes by path. Being named outright,
    // it is checked although it has no extension.
    EXPECT_EQ(run.out, "/dev/null: Failed to open scene graph file. [MP5001]\n"
            + top + "/dangling.ptf: Failed to open scene graph file. [MP5001]\n"
            + top + "/pipe.3do: Failed to open scene graph file. [MP5001]\n"
            + "Checked 3 files: 0 without problems, 0 with findings, 3 broken.\n");
    // Files that cannot be opened count as broken, so the status is 1. It is not 2, because every
    // path given does exist.
    EXPECT_EQ(run.status, 1);
}

TEST(Check, UnreadableFolderIsCountedAndNotFatal)
{
    fixture::TempDir dir;
    // The one readable file has no problems, so anything that fails this run comes from the
    // unreadable folder.
    writeFile(dir / "a.3do", Bytes {}.null());
    const fixture::UnreadableFolder unreadable(dir.path());
    if (!unreadable.made())
        GTEST_SKIP() << "no folder is unreadable for everyone here";
    const CheckRun run = meshtool({ "--json", dir.path().string() });
    // An unreadable folder alone gives status 1: files in it may have gone unchecked, so the run
    // cannot count as passed.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("meshtool check: cannot read "), std::string::npos);
    // One line end means one message: the folder is reported once, and nothing else is written to
    // the error stream.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["summary"]["unreadable"], 1);
    EXPECT_EQ(document["summary"]["ok"], 1);
}

TEST(Check, JsonFindingsAsData)
{
    const Mod mod;
    fs::create_directories(mod.top / "cars/blue");
    // Bytes beyond ASCII in a name come back as the characters of the same value.
    writeFile(mod.top / "cars/blue/\xE9t\xE9.3do", objectWith("caf\xE9\xFF.mip"));
    // The paths are given out of order and cover five files. Of cars/red only broken.3do is named,
    // so BODY.3DO is not in the document.
    const CheckRun run = meshtool({ "--json", "--jobs", "3", mod.path("cars/blue"), mod.path("tracks"), mod.path("cars/red/broken.3do") });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    // The ordered form keeps keys in the order they were written. The plain form would sort them,
    // and the layout comparison below could then fail on a correct report.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(run.out);
    // Laid out as the library lays it out, though written a file at a time.
    EXPECT_EQ(run.out, document.dump(2) + "\n");

    // The file's name has the byte E9, which stands for the character U+00E9; in the JSON text,
    // which is UTF-8, that character is the two bytes C3 A9.
    const std::string blue = mod.path("cars/blue/\xC3\xA9t\xC3\xA9.3do");
    const auto expected = nlohmann::ordered_json::parse(R"({ "version": 1, "files": [
        { "path": ")" + blue + R"(", "status": "findings", "root": "ShapeDescriptor",
          "report": "MIP File caf\u00e9\u00ff.mip not found.\n",
          "findings": [ { "kind": "missing-mip", "code": "MP3001", "text": "MIP File caf\u00e9\u00ff.mip not found.\n",
                          "node": { "index": 5, "descriptor": "TextureDescriptor", "offset": 89 }, "name": "caf\u00e9\u00ff.mip", "shared": false,
                          "probed": ")" + mod.path("cars/blue/caf\xC3\xA9\xC3\xBF.mip") + R"(" } ] },
        { "path": ")" + mod.path("cars/red/broken.3do") + R"(", "status": "format-error", "root": null,
          "report": "Group version not 1 or expected 1 after bounding box.\n", "findings": [],
          "error": { "code": "MP2013", "message": "Group version not 1 or expected 1 after bounding box.", "offset": 92,
                     "nodes": [ { "index": 1, "descriptor": "GroupDescriptor" } ] } },
        { "path": ")" + mod.path("tracks/oval/clean.3do") + R"(", "status": "ok", "root": "ShapeDescriptor",
          "report": "No problems found.\n", "findings": [] },
        { "path": ")" + mod.path("tracks/oval/oval.ptf") + R"(", "status": "findings", "root": "TrackDescriptor",
          "report": "Path file gone.pth for TSOReference not found.\n3DO File gone.3do not found.\n",
          "findings": [ { "kind": "missing-path", "code": "MP3007", "text": "Path file gone.pth for TSOReference not found.\n",
                          "node": { "index": 9, "descriptor": "TSOReferenceDescriptor", "offset": 617 }, "name": "gone.pth" },
                        { "kind": "missing-3do", "code": "MP3003", "text": "3DO File gone.3do not found.\n",
                          "node": { "index": 10, "descriptor": "TSODescriptor", "offset": 685 }, "name": "gone.3do",
                          "shared": false, "probed": ")" + mod.path("tracks/oval/gone.3do") + R"(" } ] },
        { "path": ")" + mod.path("tracks/shared/flag.3do") + R"(", "status": "ok", "root": "ShapeDescriptor",
          "report": "No problems found.\n", "findings": [] } ],
      "summary": { "files": 5, "ok": 2, "findings": 2, "formatErrors": 1, "failed": 0, "unreadable": 0 } })");
    EXPECT_EQ(document, expected) << document.dump(2);
    // A node's offset is where the reference that introduces it starts: its
    // first four bytes are the node's own index.
    for (const auto& [file, node] : { std::pair { mod.top / "cars/blue/\xE9t\xE9.3do", document["files"][0]["findings"][0]["node"] },
             std::pair { mod.top / "tracks/oval/oval.ptf", document["files"][3]["findings"][0]["node"] },
             std::pair { mod.top / "tracks/oval/oval.ptf", document["files"][3]["findings"][1]["node"] } }) {
        const std::string bytes = fixture::readFile(file);
        const auto offset = node["offset"].get<std::size_t>();
        // Checked before the copy, so that a wrong offset fails the test instead of reading past
        // the end of `bytes`.
        ASSERT_LE(offset + 4, bytes.size());
        std::uint32_t index = 0;
        // Copied rather than read through a pointer because node offsets such as 89 and 617 are
        // not aligned for a 32-bit value. The copy keeps the machine's byte order, which matches
        // the file's on a little-endian machine.
        std::memcpy(&index, bytes.data() + offset, 4);
        EXPECT_EQ(index, node["index"].get<std::uint32_t>()) << node.dump();
    }
}

TEST(Check, JsonTrackObjectsNestTheirFindings)
{
    fixture::TempDir top;
    // The track's folder and the shared folder lie side by side, because shared objects are looked
    // for in ../shared.
    const fs::path dir = top / "track";
    fs::create_directory(dir);
    fs::create_directory(top / "shared");
    // Each of the three objects goes wrong in its own way: post.3do lacks its texture, lamp.3do
    // has a root with nothing to draw, and cut.3do cannot be loaded.
    writeFile(top / "shared/post.3do", objectWith("pole.mip"));
    writeFile(top / "shared/lamp.3do", Bytes {}.object("EmptyDescriptor"));
    // The first 30 bytes of a good object. The reader runs out at the cut, so the error below has
    // offset 30.
    writeFile(dir / "cut.3do", objectWith("x.mip").str().substr(0, 30));
    fixture::TrackLayout layout;
    layout.objects = {
        [](Bytes& f) { fixture::tsoReference(f, "post.3do", {}, {}, 1); },
        [](Bytes& f) { fixture::tsoReference(f, "lamp.3do", {}, {}, 1); },
        [](Bytes& f) { fixture::tsoReference(f, "cut.3do"); },
    };
    Bytes trackFile;
    writeFile(dir / "t.ptf", fixture::track(trackFile, layout));
    const CheckRun run = meshtool({ "--json", (dir / "t.ptf").string() });
    const nlohmann::json findings = nlohmann::json::parse(run.out)["files"][0]["findings"];
    // Stops the test if the count is wrong, since the lines below index these three findings
    // directly.
    ASSERT_EQ(findings.size(), 3u);
    // The paths looked for start with this folder and keep the "/../shared/" step as it is,
    // without shortening it.
    const std::string track = dir.generic_string();
    // A nested finding's node is in the track object's own file.
    EXPECT_EQ(findings[0], nlohmann::json::parse(R"({ "kind": "track-object", "code": "MP3006", "text": "Shared TSO (post.3do) Report:\nMIP File pole.mip not found.\n",
        "node": { "index": 5, "descriptor": "TSODescriptor", "offset": 240 },
        "name": "post.3do", "shared": true, "probed": ")" + track + R"(/../shared/post.3do",
        "findings": [ { "kind": "missing-mip", "code": "MP3001", "text": "MIP File pole.mip not found.\n",
                        "node": { "index": 5, "descriptor": "TextureDescriptor", "offset": 89 }, "name": "pole.mip", "shared": false,
                        "probed": ")" + track + R"(/../shared/pole.mip" } ] })"));
    // A root problem belongs to the object's first node, at offset 0. Its text starts with a tab
    // because it is nested in a track object's report.
    EXPECT_EQ(findings[1]["findings"], nlohmann::json::parse(R"([ { "kind": "no-visual-geometry", "code": "MP3102",
        "node": { "index": 1, "descriptor": "EmptyDescriptor", "offset": 0 }, "text": "\tRoot node:  EmptyDescriptor does not have any visual geometry.\n", "descriptor": "EmptyDescriptor" } ])"));
    EXPECT_EQ(findings[2]["text"], "TSO (cut.3do) Report:\nUnexpected end of file.\n");
    // The error is given as data beside the text. `nodes` is empty because the cut falls before
    // the reader is inside any node.
    EXPECT_EQ(findings[2]["error"], nlohmann::json::parse(R"({ "code": "MP1001", "message": "Unexpected end of file.", "offset": 30, "nodes": [] })"));
    // An object that did not load has an "error" in place of "findings", not an empty list, so a
    // reader can tell it from one that was checked.
    EXPECT_FALSE(findings[2].contains("findings"));

    // The text form: each line of a track object's report with its own code,
    // indented under its header.
    EXPECT_EQ(meshtool({ (dir / "t.ptf").string() }).out, (dir / "t.ptf").generic_string() + ": 3 findings\n"
            + "  Shared TSO (post.3do) Report: [MP3006]\n"
            + "    MIP File pole.mip not found. [MP3001]\n"
            + "  Shared TSO (lamp.3do) Report: [MP3006]\n"
            + "    Root node:  EmptyDescriptor does not have any visual geometry. [MP3102]\n"
            + "  TSO (cut.3do) Report: [MP3005]\n"
            + "    Unexpected end of file. [MP1001]\n"
            + "Checked 1 file: 0 without problems, 1 with findings, 0 broken.\n");
}

TEST(Check, ProgressOnlyWhenAsked)
{
    const Mod mod;
    // The same run without progress is the baseline: its error stream must be empty, and its
    // report is what the second run must repeat.
    const CheckRun quiet = meshtool({ "--jobs", "1", mod.top.string() });
    EXPECT_EQ(quiet.err, "");
    const CheckRun shown = meshtool({ "--jobs", "1", mod.top.string() }, true);
    // Progress goes to the error stream only, so a report sent to a file or another program is the
    // same with or without it.
    EXPECT_EQ(shown.out, quiet.out);
    // Each count starts with a carriage return, which takes it back to the start of the line to
    // write over the one before.
    EXPECT_NE(shown.err.find("\r1 of 6 files checked"), std::string::npos);
    EXPECT_EQ(shown.err.back(), '\r'); // cleared at the end
}

} // namespace
