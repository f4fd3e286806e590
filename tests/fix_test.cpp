// meshtool fix on a track whose files were renamed and moved on disk: what
// it changes and what it leaves, the file it writes against resave's, and
// every way it may refuse to write.
#include <fstream>

#include <gtest/gtest.h>

#include "frontend/names.h"
#include "platform/platform.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/run_meshtool.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed when this statement ends, before any
    // meshtool run looks at it.
    std::ofstream(path) << 'x';
}

// The byte string of a path, which a path object would recode on Windows.
std::string bytesOf(const fs::path& path)
{
    return platform::genericName(path);
}

// Gates the files whose names need a case-sensitive system, and the expectations about them. The
// constructor and the tests must ask the same question, or a test would wait for a change to a
// name that was never written.
bool tellsCaseApart()
{
    return !platform::namesLikeWindows();
}

// A track as the modder wrote it, its files renamed or moved on disk since.
struct MovedTrack {
    // Must stay declared before track, whose initializer uses it: members are initialized in the
    // order of declaration.
    fixture::TempDir dir;
    fs::path track = dir / "oval";

    MovedTrack()
    {
        fs::create_directories(dir / "shared");
        touch(track / "KERB.MIP"); // "kerb.mip": other letter case
        touch(dir / "shared/grass.mip"); // "grass.mip", not shared: in the shared folder only
        touch(track / "sub/PAINT.MIP"); // "sub\paint.mip"
        touch(track / "LAP.PTH");
        touch(track / "Crowd.wav");
        if (tellsCaseApart()) {
            touch(track / "Wall.mip"); // "wall.mip" matches both
            touch(track / "WALL.mip");
            // The path is joined as a byte string so that the byte C4 reaches the file name
            // unchanged.
            touch(fs::path(bytesOf(track) + "/B\xC4R.mip")); // "b\xE4r.mip", in the Western code page
        }
        Bytes car;
        fixture::writeFile(track / "Car.3do", fixture::shape(car, "tyre.mip")); // on disk as TYRE.mip
        touch(track / "TYRE.mip");
        Bytes post;
        fixture::writeFile(track / "post.3do", fixture::shape(post, "pole.mip")); // marked shared; pole.mip is missing
        // The file exists but cannot be parsed, which sets it apart from gone.mip: the reference
        // is found, yet its target does not load.
        fixture::writeFile(track / "bad.3do", std::string_view("not a scene graph"));

        fixture::TrackLayout layout;
        // One decal for each outcome: a name in other case, a file only in the shared folder, a
        // name below a subfolder, and a file that is nowhere.
        layout.decals = { "kerb.mip", "grass.mip", "sub\\paint.mip", "gone.mip" };
        if (tellsCaseApart())
            layout.decals.insert(layout.decals.end(), { "wall.mip", "b\xE4r.mip" });
        // The first object has all three of its names in other case. The second passes 1 as its
        // shared flag although post.3do lies beside the track, so the fix has to clear it. The
        // third names the file that does not load.
        layout.objects = {
            [](Bytes& f) { fixture::tsoReference(f, "car.3do", "lap.pth", "crowd.wav"); },
            [](Bytes& f) { fixture::tsoReference(f, "post.3do", {}, {}, 1); },
            [](Bytes& f) { fixture::tsoReference(f, "bad.3do"); },
        };
        Bytes file;
        fixture::writeFile(track / "oval.ptf", fixture::track(file, layout));
    }

    // Runs with the oval folder as current folder, so arguments and the names in messages are
    // relative to it. It is const, yet a command may still write files there.
    fixture::RunResult meshtool(const std::vector<std::string>& args) const { return fixture::meshtoolIn(track, args); }
};

// How many bytes of `written` differ from `resaved`, where each must be a
// changed field's: a letter in other case, or a shared byte turned.
std::size_t fieldBytesChanged(const std::string& resaved, const std::string& written)
{
    // An ASSERT cannot be used in a function that returns a value, so a size mismatch is only
    // recorded; the loop therefore stops at the shorter string.
    EXPECT_EQ(written.size(), resaved.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(written.size(), resaved.size()); ++i) {
        if (written[i] == resaved[i])
            continue;
        ++differing;
        const bool letter = meshprobe::foldCase(written[i]) == meshprobe::foldCase(resaved[i]);
        // The bytes are known to differ here, so an OR of 1 means that one is 0 and the other 1. A
        // pair such as 2 and 1 gives 3 and fails.
        const bool flag = (written[i] | resaved[i]) == 1;
        EXPECT_TRUE(letter || flag) << "byte " << i;
    }
    return differing;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(Fix, MendsNamesAndSharedFlagsAndLeavesTheRest)
{
    const MovedTrack mod;
    const fixture::RunResult fixed = mod.meshtool({ "fix", "oval.ptf", "fixed.ptf" });
    ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    std::vector<std::string> changes = {
        "TextureDescriptor: file name \"kerb.mip\" -> \"KERB.MIP\"",
        "TextureDescriptor: shared 0 -> 1",
        "TextureDescriptor: file name \"sub\\paint.mip\" -> \"sub\\PAINT.MIP\"",
        "TSODescriptor: file name \"car.3do\" -> \"Car.3do\"",
        "TSOReferenceDescriptor: path file name \"lap.pth\" -> \"LAP.PTH\"",
        "TSOReferenceDescriptor: audio file name \"crowd.wav\" -> \"Crowd.wav\"",
        "TSODescriptor: shared 1 -> 0",
    };
    // References that must be reported but not changed. Car.3do is listed because its tyre.mip is
    // on disk as TYRE.mip, and that name is stored in the object's file, not in the track.
    std::vector<std::string> left = {
        "file name \"gone.mip\": found in neither its own folder nor the shared folder",
        "file name \"car.3do\": its 3DO file, " + bytesOf(mod.track) + "/Car.3do, is another file: 1 reference in it",
        "file name \"bad.3do\": its 3DO file does not load",
    };
    if (tellsCaseApart()) {
        changes.push_back("TextureDescriptor: file name \"b\xE4r.mip\" -> \"B\xC4R.mip\"");
        // With two candidates there is no single right name, so the reference stays as it was and
        // both files are listed.
        left.push_back("file name \"wall.mip\": 2 files match it in other letter case: WALL.mip, Wall.mip");
    }
    // The appended newline makes the new name end the line, so a longer name that merely starts
    // the same does not pass.
    for (const std::string& change : changes)
        EXPECT_TRUE(contains(fixed.out, change + "\n")) << change << "\n" << fixed.out;
    for (const std::string& reference : left)
        EXPECT_TRUE(contains(fixed.out, ": " + reference)) << reference << "\n" << fixed.out;
    EXPECT_TRUE(contains(fixed.out, "now found, with findings of its own: TSO (post.3do) Report: [MP3005]\n")) << fixed.out;
    // The total comes from the list above, 7 or 8 changes, so a change that the list does not have
    // fails here.
    EXPECT_TRUE(contains(fixed.out, "Wrote fixed.ptf with " + std::to_string(changes.size()) + " changes.\n"));

    // Checked as the game finds the files, the fixed track has lost exactly
    // the findings that were mended.
    const std::string after = mod.meshtool({ "check", "fixed.ptf" }).out;
    for (const char* gone : { "kerb.mip", "grass.mip", "paint.mip", "lap.pth", "crowd.wav", "b\xE4r.mip",
             "car.3do is on disk" })
        EXPECT_FALSE(contains(after, gone)) << gone << "\n" << after;
    for (const char* kept : { "gone.mip not found", "tyre.mip is on disk as TYRE.mip", "TSO (bad.3do) Report",
             "TSO (post.3do) Report", "MIP File pole.mip not found" })
        EXPECT_TRUE(contains(after, kept)) << kept << "\n" << after;

    // The baseline is a resaved copy rather than oval.ptf itself, so that whatever writing alone
    // alters is in both files and only the mended fields differ.
    ASSERT_EQ(mod.meshtool({ "resave", "oval.ptf", "resaved.ptf" }).status, 0);
    // A renamed field differs in several bytes: kerb.mip to KERB.MIP is 7, a shared flag 1. The
    // seven changes common to all systems come to 25 bytes, hence more than the number of changes.
    EXPECT_GT(fieldBytesChanged(fixture::readFile(mod.track / "resaved.ptf"), fixture::readFile(mod.track / "fixed.ptf")),
        changes.size());
    // A track object's own file is left alone.
    Bytes car;
    // Rebuilds the object from the same arguments as the constructor and compares whole contents,
    // so even a rewritten name inside it would show.
    EXPECT_EQ(fixture::readFile(mod.track / "Car.3do"), fixture::shape(car, "tyre.mip").str());
}

TEST(Fix, ExampleTrackWithRenamedAndMovedFilesChecksAsBefore)
{
    const fixture::TempDir dir;
    fs::copy(fs::path(MESHPROBE_EXAMPLES_DIR) / "track", dir / "track", fs::copy_options::recursive);
    const fs::path track = dir / "track";
    const auto meshtool = [&](const std::vector<std::string>& args) { return fixture::meshtoolIn(track, args); };
    // Taken before the renames, as the report the fixed track has to match.
    const std::string shipped = meshtool({ "check", "millbrook/millbrook.ptf" }).out;
    fs::rename(track / "millbrook/kerb.mip", track / "millbrook/KERB.mip");
    fs::rename(track / "millbrook/pacecar.pth", track / "millbrook/PaceCar.pth");
    fs::rename(track / "shared/grass.mip", track / "millbrook/grass.mip"); // a shared texture, now beside the track
    // Proves that the renames do alter the report; otherwise the comparison below could pass
    // without any fix.
    ASSERT_NE(meshtool({ "check", "millbrook/millbrook.ptf" }).out, shipped);

    const fixture::RunResult fixed = meshtool({ "fix", "millbrook/millbrook.ptf", "millbrook/fixed.ptf" });
    ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    std::string after = meshtool({ "check", "millbrook/fixed.ptf" }).out;
    // The report starts with the path as given on the command line, so that path is put back to
    // the original name before comparing.
    after.replace(0, std::string("millbrook/fixed.ptf").size(), "millbrook/millbrook.ptf");
    EXPECT_EQ(after, shipped);
    ASSERT_EQ(meshtool({ "resave", "millbrook/millbrook.ptf", "resaved.ptf" }).status, 0);
    EXPECT_GT(fieldBytesChanged(fixture::readFile(track / "resaved.ptf"), fixture::readFile(track / "millbrook/fixed.ptf")), 0u);
}

TEST(Fix, OptionsAndDryRunChooseWhatIsDone)
{
    const MovedTrack mod;
    const fixture::RunResult names = mod.meshtool({ "fix", "--names", "--dry-run", "oval.ptf" });
    EXPECT_EQ(names.status, 0);
    EXPECT_TRUE(contains(names.out, "\"kerb.mip\" -> \"KERB.MIP\"\n"));
    EXPECT_FALSE(contains(names.out, "shared 0 -> 1"));
    EXPECT_TRUE(contains(names.out, "to make; nothing written (--dry-run).\n"));

    const fixture::RunResult shared = mod.meshtool({ "fix", "--shared", "oval.ptf", "shared.ptf" });
    EXPECT_EQ(shared.status, 0) << shared.err;
    EXPECT_TRUE(contains(shared.out, "shared 0 -> 1\n"));
    EXPECT_FALSE(contains(shared.out, "\"kerb.mip\" -> "));
    // The two flags are grass.mip, turned on, and post.3do, turned off; no name counts.
    EXPECT_TRUE(contains(shared.out, "Wrote shared.ptf with 2 changes.\n"));

    // Checked before the run too, so that the absence afterwards is down to --dry-run, which
    // accepts an output name but does not write it.
    EXPECT_FALSE(fs::exists(mod.track / "dry.ptf"));
    EXPECT_EQ(mod.meshtool({ "fix", "--dry-run", "oval.ptf", "dry.ptf" }).status, 0);
    EXPECT_FALSE(fs::exists(mod.track / "dry.ptf"));

    // A file with nothing to mend is not written.
    const fixture::RunResult nothing = mod.meshtool({ "fix", "post.3do", "copy.3do" });
    EXPECT_EQ(nothing.status, 0);
    EXPECT_TRUE(contains(nothing.out, "Nothing to fix; nothing written.\n")) << nothing.out;
    EXPECT_FALSE(fs::exists(mod.track / "copy.3do"));
}

TEST(Fix, RefusesAndFailsWithoutLeavingAPartialFile)
{
    const MovedTrack mod;
    // A folder under the output's name, so opening it for writing must fail.
    fs::create_directories(mod.track / "folder.ptf");
    // Bytes after the graph, which a fixed file would not have.
    fixture::writeFile(mod.track / "tail.ptf", fixture::readFile(mod.track / "oval.ptf") + "tail");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out; // the start of standard output, or of standard error when it is empty
    };
    // The second case spells the input differently, so comparing the two arguments as text would
    // not catch it. The tail cases expect the refusal in a dry run as well.
    std::vector<Case> cases = {
        { { "fix", "oval.ptf", "oval.ptf" }, 1, "Error:  Output file cannot be the same as the input file.\n" },
        { { "fix", "oval.ptf", "./oval.ptf" }, 1, "Error:  Output file cannot be the same as the input file.\n" },
        { { "fix", "oval.ptf", "missing/out.ptf" }, 1, "Error:  Could not open missing/out.ptf for writing.\n" },
        { { "fix", "oval.ptf", "folder.ptf" }, 1, "Error:  Could not open folder.ptf for writing.\n" },
        { { "fix", "bad.3do", "out.3do" }, 255, "" },
        { { "fix", "oval.ptf" }, 2, "meshtool fix: OUT is required, except with --dry-run\n" },
        { { "fix", "tail.ptf", "out.ptf" }, 1,
            "meshtool fix: the fixed file would lose the 4 bytes after its graph, which no load reads; nothing written\n" },
        { { "fix", "--dry-run", "tail.ptf" }, 1, "meshtool fix: the fixed file would lose the 4 bytes" },
    };
    // On Linux this device opens but fails every write for lack of space, which reaches the write
    // error that the open failures above do not.
    if (fs::exists("/dev/full"))
        cases.push_back({ { "fix", "oval.ptf", "/dev/full" }, 1, "Error:  Could not write /dev/full.\n" });
    for (const Case& c : cases) {
        const fixture::RunResult run = mod.meshtool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        // Status 255 is looked up in standard output even if standard error has text; otherwise
        // standard error is preferred when it is not empty.
        const std::string& said = c.status == 255 ? run.out : run.err.empty() ? run.out : run.err;
        if (!c.out.empty()) {
            // The message may also come later in standard output, after other lines, so the start
            // is not insisted on.
            EXPECT_TRUE(said.starts_with(c.out) || contains(run.out, c.out)) << c.args.back() << ": " << said;
        }
    }
    EXPECT_FALSE(fs::exists(mod.track / "out.3do"));
    EXPECT_FALSE(fs::exists(mod.track / "out.ptf"));
    if (fs::exists("/dev/full")) {
        // The device must still be a device: a failed write may not have put an ordinary file in
        // its place.
        EXPECT_FALSE(fs::is_regular_file("/dev/full"));
    }
    // Runs after all the cases and from the top temporary folder, so a leftover from any of them
    // is caught, in the shared folder too.
    for (const auto& entry : fs::recursive_directory_iterator(mod.dir.path()))
        EXPECT_FALSE(contains(entry.path().filename().string(), ".new-")) << entry.path();
}

} // namespace
