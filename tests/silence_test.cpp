// check's knobs for CI: codes ignored and selected, the severity that fails
// a run, baselined findings in each form, and usage errors that name the
// mistake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frontend/silence.h"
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
// Shorthand for the fixture's runner, called with the folder to run in and the arguments. The
// paths in the expected output are relative to that folder.
const auto meshtool = fixture::meshtoolIn;

// A model whose only variable part is the texture name. Whether it gives a finding depends on the
// files the project puts beside it.
Bytes objectWith(std::string_view texture)
{
    Bytes file;
    return fixture::shape(file, texture);
}

// One finding of each severity: errors (a missing texture and a missing track
// object), a warning (a texture in other letter case, inside a track object)
// and a note (a track object that shows nothing).
struct Project {
    fixture::TempDir dir;

    // The findings come from what is written and what is left out: paint.mip and gone.3do are
    // never created, and post.3do asks for Pole.mip while the disk has pole.mip. wheel.3do has its
    // texture and serves as the file without problems.
    Project()
    {
        fs::create_directories(dir / "car");
        fs::create_directories(dir / "track");
        writeFile(dir / "car/body.3do", objectWith("paint.mip"));
        writeFile(dir / "car/wheel.3do", objectWith("wheel.mip"));
        writeFile(dir / "car/wheel.mip", "x");
        writeFile(dir / "track/lamp.3do", Bytes {}.object("EmptyDescriptor"));
        writeFile(dir / "track/post.3do", objectWith("Pole.mip"));
        writeFile(dir / "track/pole.mip", "x");
        fixture::TrackLayout layout;
        // The order of these references is the order of the findings under track/t.ptf, so the
        // expected texts are joined as lamp, post, gone.
        layout.objects = {
            [](Bytes& f) { fixture::tsoReference(f, "lamp.3do"); },
            [](Bytes& f) { fixture::tsoReference(f, "post.3do"); },
            [](Bytes& f) { fixture::tsoReference(f, "gone.3do"); },
        };
        Bytes track;
        writeFile(dir / "track/t.ptf", fixture::track(track, layout));
    }

    RunResult check(std::vector<std::string> args) const
    {
        // The options go between the command and the paths. The folder car gives body and wheel,
        // and the track is the third file, which is where "Checked 3 files" comes from; lamp and
        // post are reported only as part of the track.
        args.insert(args.begin(), "check");
        args.insert(args.end(), { "--jobs", "1", "car", "track/t.ptf" });
        return meshtool(dir.path(), args);
    }
};

const std::string carBody = "car/body.3do: 1 finding\n"
                            "  MIP File paint.mip not found. [MP3001]\n";
// A finding inside a track object takes two lines: a header with its own code, MP3005, and the
// line with the actual problem. Together they count as one finding, both in the totals and among
// those ignored.
const std::string lamp = "  TSO (lamp.3do) Report: [MP3005]\n"
                         "    Root node:  EmptyDescriptor does not have any visual geometry. [MP3102]\n";
const std::string post = "  TSO (post.3do) Report: [MP3005]\n"
                         "    Pole.mip is on disk as pole.mip; a case-sensitive system would not find it. [MP3009]\n";
const std::string gone = "  3DO File gone.3do not found. [MP3003]\n";

TEST(Silence, IgnoreSelectAndFailOn)
{
    const Project project;
    struct Case {
        std::vector<std::string> args;
        // Left empty when only the exit status matters; the loop then skips the comparison of the
        // output.
        std::string out;
        int status;
    };
    const std::string summary = "Checked 3 files: ";
    // Codes work as prefixes and in either letter case. Selecting MP31 keeps only MP3102 and
    // ignores the other three findings. Ignoring MP3005 removes two, lamp and post, because each
    // goes with its header. In the last case MP300 covers every finding that MP30 had selected, so
    // nothing is left to fail the run.
    const std::vector<Case> cases {
        { {}, carBody + "car/wheel.3do: no problems\ntrack/t.ptf: 3 findings\n" + lamp + post + gone + summary + "1 without problems, 2 with findings, 0 broken.\n", 1 },
        // Errors gone, a warning and a note left: neither fails by default.
        { { "--ignore", "MP3001,mp3003" }, "car/body.3do: no problems\ncar/wheel.3do: no problems\ntrack/t.ptf: 2 findings\n" + lamp + post + summary + "2 without problems, 1 with findings, 0 broken. 2 findings ignored.\n", 0 },
        { { "--ignore", "MP3001", "--ignore", "MP3003", "--fail-on", "warning" }, "", 1 },
        { { "--ignore", "MP3001,MP3003,MP3009", "--fail-on", "warning" }, "", 0 },
        { { "--ignore", "MP3001,MP3003,MP3009", "--fail-on", "note" }, "", 1 },
        { { "--fail-on", "never" }, "", 0 },
        // A line under a track object is judged by its own code; its header
        // goes with the last of them, or when its own code is ignored.
        { { "--select", "MP31" }, "car/body.3do: no problems\ncar/wheel.3do: no problems\ntrack/t.ptf: 1 finding\n" + lamp + summary + "2 without problems, 1 with findings, 0 broken. 3 findings ignored.\n", 0 },
        { { "--ignore", "MP3102" }, carBody + "car/wheel.3do: no problems\ntrack/t.ptf: 2 findings\n" + post + gone + summary + "1 without problems, 2 with findings, 0 broken. 1 finding ignored.\n", 1 },
        { { "--ignore", "MP3005" }, carBody + "car/wheel.3do: no problems\ntrack/t.ptf: 1 finding\n" + gone + summary + "1 without problems, 2 with findings, 0 broken. 2 findings ignored.\n", 1 },
        { { "--select", "MP30", "--ignore", "MP3001,MP3003" }, "car/body.3do: no problems\ncar/wheel.3do: no problems\ntrack/t.ptf: 1 finding\n" + post + summary + "2 without problems, 1 with findings, 0 broken. 3 findings ignored.\n", 0 },
        { { "--select", "MP30", "--ignore", "MP300" }, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult run = project.check(c.args);
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(run.err, "");
        // Status 1 means that a finding reached the severity in force: errors by default, or what
        // --fail-on names. With the errors ignored, the remaining warning fails the run only under
        // --fail-on warning or note.
        EXPECT_EQ(run.status, c.status);
    }
}

// What is ignored leaves the other forms too, and the file's report is what
// meshprobe would print without it.
TEST(Silence, IgnoredFindingsLeaveEveryForm)
{
    const Project project;
    // MP3001 is the only finding in car/body.3do, and MP3102 the only one under lamp. So one file
    // becomes clean, and one track object disappears together with its header.
    const RunResult json = project.check({ "--json", "--ignore", "MP3001,MP3102" });
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["files"][0]["status"], "ok");
    EXPECT_EQ(document["files"][0]["report"], "No problems found.\n");
    // A file left without findings keeps its entry with an empty array, so a consumer can index it
    // without testing for the key.
    EXPECT_EQ(document["files"][0]["findings"], nlohmann::json::array());
    EXPECT_EQ(document["files"][2]["findings"].size(), 2u);
    // The report text holds one finding while the array holds two: the letter-case warning for
    // post.3do is listed as a finding but is not part of the report.
    EXPECT_EQ(document["files"][2]["report"], "3DO File gone.3do not found.\n");
    EXPECT_EQ(document["summary"]["ignored"], 2);
    // The count of ignored findings is written only when an option ignores something. A plain run
    // must not contain the key at all, not even as 0.
    EXPECT_FALSE(project.check({ "--json" }).out.find("\"ignored\"") != std::string::npos);

    const RunResult github = project.check({ "--format", "github", "--ignore", "MP3001,MP3102" });
    // An annotation is one line, so the header and its problem are joined by %0A, the escape for a
    // line break. The title has the header's code, while the level, warning, is that of the
    // problem inside.
    EXPECT_EQ(github.out, "::warning file=track/t.ptf,title=MP3005::TSO (post.3do) Report:%0APole.mip is on disk as pole.mip; "
                          "a case-sensitive system would not find it.\n"
                          "::error file=track/t.ptf,title=MP3003::3DO File gone.3do not found.\n");
    const RunResult sarif = project.check({ "--format", "sarif", "--select", "MP3003" });
    const nlohmann::json results = nlohmann::json::parse(sarif.out)["runs"][0]["results"];
    // This must stop the test if the list is empty, because indexing a const JSON array past its
    // end is undefined.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ruleId"], "MP3003");
}

TEST(Silence, UnknownCodesAreUsageErrors)
{
    const Project project;
    // Only the unknown part of a list is named: MP9 and not MP3001 before it. An empty code is
    // refused too, although as a prefix it would match every code and silently ignore everything.
    for (const auto& [args, line] : std::vector<std::pair<std::vector<std::string>, std::string>> {
             { { "--ignore", "MP3001,MP9" }, "meshtool check: --ignore MP9: no message has this code\n" },
             { { "--select", "E501" }, "meshtool check: --select E501: no message has this code\n" },
             { { "--ignore", "" }, "meshtool check: --ignore : no message has this code\n" },
         }) {
        SCOPED_TRACE(line);
        const RunResult run = project.check(args);
        EXPECT_EQ(run.status, 2);
        // Nothing on standard output shows that the mistake is reported before any result is
        // printed.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, line);
    }
    const RunResult severity = project.check({ "--fail-on", "fatal" });
    EXPECT_EQ(severity.status, 2);
    EXPECT_NE(severity.err.find("--fail-on"), std::string::npos);
}

TEST(Silence, Globs)
{
    struct Case {
        const char* glob;
        const char* path;
        bool matches;
    };
    for (const Case& c : std::vector<Case> {
             { "track/*.ptf", "track/t.ptf", true },
             { "track/*.ptf", "track/old/t.ptf", false },
             { "track/**.ptf", "track/old/t.ptf", true },
             { "**/t.ptf", "t.ptf", true },
             { "**/t.ptf", "a/b/t.ptf", true },
             { "car/?.3do", "car/a.3do", true },
             { "car/?.3do", "car/ab.3do", false },
             { "car/*", "car", false },
             { "*", "", true },
         }) {
        EXPECT_EQ(meshprobe::globMatches(c.glob, c.path), c.matches) << c.glob << " " << c.path;
    }
}

// A baseline written from one spelling of the folders matches another; what
// it holds is marked in text, a notice in GitHub's form, and costs nothing.
TEST(Silence, BaselineMatchesAnySpellingOfItsPaths)
{
    const Project project;
    const fs::path top = project.dir.path();
    // The baseline is simply the JSON output of an earlier check. It is written with ./car and
    // track/../track on purpose, spellings that the runs below never use.
    const RunResult saved = meshtool(top, { "check", "--json", "./car", "track/../track/t.ptf" });
    writeFile(top / "baseline.json", saved.out);
    // Relative, absolute and with a trailing slash: each must lead to the same entries. A missed
    // match would show as status 1, since both errors would count again.
    for (const std::string& car : { std::string("car"), (top / "car").generic_string(), std::string("car/") }) {
        SCOPED_TRACE(car);
        const RunResult text = meshtool(top, { "check", "--baseline", "baseline.json", car, "track/t.ptf" });
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.err, "");
        EXPECT_NE(text.out.find("  MIP File paint.mip not found. [MP3001] (baseline)\n"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("  3DO File gone.3do not found. [MP3003] (baseline)\n"), std::string::npos);
    }
    // The baseline also names the track, which is not checked here. Entries for files outside the
    // run are no mistake as long as one file matches.
    const RunResult github = meshtool(top, { "check", "--format", "github", "--baseline", "baseline.json", "car" });
    EXPECT_EQ(github.out, "::notice file=car/body.3do,title=MP3001::MIP File paint.mip not found.\n");
    EXPECT_EQ(github.status, 0);

    fs::create_directory(top / "other");
    writeFile(top / "other/x.3do", objectWith("none.mip"));
    const RunResult elsewhere = meshtool(top, { "check", "--baseline", "baseline.json", "other" });
    // A baseline that matches no file at all is reported, but it is not a usage error, which would
    // give status 2. The missing none.mip is not covered by it and counts as a new finding.
    EXPECT_EQ(elsewhere.err, "meshtool check: the baseline baseline.json names none of the files checked\n");
    EXPECT_EQ(elsewhere.status, 1);
}

TEST(Silence, UsageErrorsNameTheMistake)
{
    const Project project;
    const std::string hint = "Run 'meshtool --help' for the commands.\n";
    // The first word is read as a command or as a path. A near miss such as chek gets a
    // suggestion, while nosuch resembles no command and is reported as a missing path. When the
    // first word is an existing folder, the next missing path is the one named.
    for (const auto& [args, expected] : std::vector<std::pair<std::vector<std::string>, std::string>> {
             { { "chek", "car" }, "meshtool: unknown command 'chek' (did you mean 'check'?)\n" + hint },
             { { "fils", "car" }, "meshtool: unknown command 'fils' (did you mean 'files'?)\n" + hint },
             { { "nosuch" }, "meshtool: nosuch: no such file or folder\n" + hint },
             { { "nosuch/x.3do" }, "meshtool: nosuch/x.3do: no such file or folder\n" + hint },
             { { "car", "nosuch" }, "meshtool: nosuch: no such file or folder\n" + hint },
         }) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // Called directly, since project.check would put a valid command in front and hide the
        // mistakes tested here.
        const RunResult run = meshtool(project.dir.path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, expected);
    }
}

} // namespace
