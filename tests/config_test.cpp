// meshtool.toml: found from the PATHs upwards, each key read and checked,
// the command line winning over it, and every bad input a usage error of
// one line that names the file and the key, or the line and column.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/run_meshtool.h"
#include "tests/fixture/support.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::RunResult;
using fixture::writeFile;
// The first argument is the folder the run starts from. Relative PATHs are taken from there and
// reported as given, so the tests can expect project/meshtool.toml without knowing the temporary
// folder's name.
const auto meshtool = fixture::meshtoolIn;

// A project with a configuration at its top, a car two folders below it
// whose texture is missing (MP3001, an error) and one whose texture is there
// in other letter case (MP3009, a warning).
struct Project {
    fixture::TempDir dir;
    fs::path top = dir / "project";

    // Sets up one error and one warning, so the status tells the thresholds apart: by default the
    // error alone fails the run, and with "never" nothing does.
    Project()
    {
        fs::create_directories(top / "cars/red");
        Bytes missing;
        writeFile(top / "cars/red/body.3do", fixture::shape(missing, "paint.mip"));
        Bytes other;
        writeFile(top / "cars/red/wheel.3do", fixture::shape(other, "Wheel.mip"));
        writeFile(top / "cars/red/wheel.mip", "x");
    }

    // Replaces any configuration written before, so one test can try several in turn.
    void configure(const std::string& toml) const { writeFile(top / "meshtool.toml", toml); }

    // Runs from `dir`, one level above the configuration. Names relative to the configuration's
    // folder therefore differ visibly from names relative to the run's folder.
    RunResult check(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "check");
        return meshtool(dir.path(), args);
    }
};

// The value and origin --show-config gives for `key`.
std::string shown(const RunResult& run, const std::string& key)
{
    // The line end in front ties the match to the start of a line, so that a key is not found in
    // the middle of another one or of a value.
    const std::size_t at = run.out.find("\n" + key + " = ");
    if (at == std::string::npos)
        return "(not shown)";
    // The 4 stands for the leading line end and " = ". For fail-on, 7 letters long, the value
    // starts at `at` + 11 and runs to the next line end, which is searched for from `at` + 1 so as
    // not to find the leading one again.
    return run.out.substr(at + key.size() + 4, run.out.find('\n', at + 1) - at - key.size() - 4);
}

TEST(Config, FoundFromEachPathUpwards)
{
    const Project project;
    project.configure("fail-on = \"never\"\n");
    // From a file, from its folder, and from a folder between.
    for (const char* path : { "project/cars/red/body.3do", "project/cars/red", "project/cars" }) {
        SCOPED_TRACE(path);
        const RunResult run = project.check({ "--show-config", path });
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Configuration file: project/meshtool.toml");
        EXPECT_EQ(shown(run, "fail-on"), "never  (project/meshtool.toml)");
        // The missing texture is still an error, but "never" from the file keeps the status at 0.
        // The run with --no-config further down gives 1 for the same car.
        EXPECT_EQ(project.check({ path }).status, 0);
    }
    // The nearest one wins; --config names another; --no-config reads none.
    writeFile(project.top / "cars/meshtool.toml", "fail-on = \"warning\"\n");
    // Its name is not the one searched for, so only --config can bring it in.
    writeFile(project.dir / "other.toml", "fail-on = \"note\"\n");
    EXPECT_EQ(shown(project.check({ "--show-config", "project/cars/red" }), "fail-on"), "warning  (project/cars/meshtool.toml)");
    EXPECT_EQ(shown(project.check({ "--show-config", "--config", "other.toml", "project/cars/red" }), "fail-on"), "note  (other.toml)");
    const RunResult none = project.check({ "--show-config", "--no-config", "project/cars/red" });
    EXPECT_EQ(none.out.substr(0, none.out.find('\n')), "Configuration file: none");
    EXPECT_EQ(shown(none, "fail-on"), "error  (default)");
    EXPECT_EQ(project.check({ "--no-config", "project/cars" }).status, 1);
    // The first PATH that has one decides.
    fs::create_directories(project.dir / "bare");
    // The empty folder is no obstacle: the search goes on to the second PATH.
    EXPECT_EQ(shown(project.check({ "--show-config", "bare", "project/cars/red" }), "fail-on"), "warning  (project/cars/meshtool.toml)");
}

TEST(Config, EachKeyAndTheCommandLineWins)
{
    const Project project;
    // The plain keys have to come before the [per-path-ignore] header, since in TOML every key
    // after a header belongs to that table.
    project.configure(R"(names = "exact"
jobs = 3
format = "json"
output = ["sarif:reports/out.sarif"]
baseline = "base.json"
fail-on = "warning"
validate = true
ignore = ["MP3001"]
select = ["mp30"]

[per-path-ignore]
"project/cars/red/wheel.3do" = ["MP3009"]
"project/trucks/**" = ["MP31"]
)");
    const std::string file = "  (project/meshtool.toml)";
    // Status 0 although base.json does not exist and the cars have findings: showing the settings
    // neither needs the baseline nor fails on findings.
    const RunResult fromFile = project.check({ "--show-config", "project/cars" });
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    // The names of files in the configuration are taken from its own folder, so base.json becomes
    // project/base.json. The code "mp30" comes back in capitals.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "names", "exact" }, { "jobs", "3" }, { "format", "json" }, { "output", "sarif:project/reports/out.sarif" },
        { "baseline", "project/base.json" }, { "fail-on", "warning" }, { "validate", "true" }, { "ignore", "MP3001" },
        { "select", "MP30" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(shown(fromFile, key), value + file) << key;
    // Unlike those file names, the patterns are not given the configuration's folder: they are
    // shown as written and match the paths as reported, project/ included.
    EXPECT_NE(fromFile.out.find("per-path-ignore project/cars/red/wheel.3do = MP3009  (project/meshtool.toml)\n"), std::string::npos);
    EXPECT_NE(fromFile.out.find("per-path-ignore project/trucks/** = MP31  (project/meshtool.toml; matches no file checked)\n"),
        std::string::npos);

    // File names on the command line stay relative to the folder of the run, so b.json gets no
    // project/ in front.
    const RunResult fromLine = project.check({ "--show-config", "--names", "windows", "--jobs", "1", "--json", "--fail-on", "error",
        "--ignore", "MP3102", "--select", "MP3", "--baseline", "b.json", "--output", "junit:j.xml", "project/cars" });
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>> { { "names", "windows" }, { "jobs", "1" },
             { "format", "json" }, { "fail-on", "error" }, { "ignore", "MP3102" }, { "select", "MP3" }, { "baseline", "b.json" },
             { "output", "junit:j.xml" } })
        EXPECT_EQ(shown(fromLine, key), value + "  (command line)") << key;

    // The file's keys at work: the per-path ignore and the ignore leave
    // nothing, and the files' findings go to the file's output.
    project.configure("ignore = [\"MP3001\"]\nfail-on = \"warning\"\noutput = [\"json:report.json\"]\n"
                      "[per-path-ignore]\n\"project/cars/red/wheel.3do\" = [\"MP3009\"]\n");
    const RunResult run = project.check({ "project/cars" });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "project/cars/red/body.3do: no problems\nproject/cars/red/wheel.3do: no problems\n"
                       "Checked 2 files: 2 without problems, 0 with findings, 0 broken. 2 findings ignored.\n");
    // The report lands beside the configuration, not in the folder of the run, and both ignored
    // findings are counted in it.
    EXPECT_EQ(nlohmann::json::parse(fixture::readFile(project.top / "report.json"))["summary"]["ignored"], 2);
    // With MP3001 no longer ignored, body.3do's missing texture is an error again.
    EXPECT_EQ(project.check({ "--ignore", "MP3102", "project/cars" }).status, 1); // the line's ignore replaces the file's
}

TEST(Config, BadInputIsOneLineAndChecksNothing)
{
    const Project project;
    const std::string prefix = "meshtool check: project/meshtool.toml";
    // Columns count from 1 and point at the character that was not expected: "jobs = " has 7
    // characters, so the line end is at 2:8, and "[per-path-ignore" has 16, hence 1:17. Values are
    // not converted, so "2" in quotes is no number. MP9 has the form of a code but fits no
    // message, and is refused as well.
    for (const auto& [toml, line] : std::vector<std::pair<std::string, std::string>> {
             { "names = \"exact\"\njobs = \n", ":2:8: Error while parsing key-value pair: expected value, saw '\\n'" },
             { "[per-path-ignore\n", ":1:17: Error while parsing table header: expected ']', saw '\\n'" },
             { "colour = \"red\"\n", ": unknown key 'colour'" },
             { "names = \"unix\"\n", ": 'names' must be one of windows, exact" },
             { "names = 1\n", ": 'names' must be one of windows, exact" },
             { "format = \"xml\"\n", ": 'format' must be one of text, json, sarif, junit, github" },
             { "fail-on = \"fatal\"\n", ": 'fail-on' must be one of error, warning, note, never" },
             { "jobs = 0\n", ": 'jobs' must be a whole number from 1 to 999999" },
             { "jobs = \"2\"\n", ": 'jobs' must be a whole number from 1 to 999999" },
             { "baseline = 1\n", ": 'baseline' must be the name of a report saved with --format json" },
             { "output = \"json:x\"\n", ": 'output' must be a list of \"FORMAT:FILE\", FORMAT one of text, json, sarif, junit, github" },
             { "output = [\"yaml:x\"]\n", ": 'output' must be a list of \"FORMAT:FILE\", FORMAT one of text, json, sarif, junit, github" },
             { "validate = \"yes\"\n", ": 'validate' must be true or false" },
             { "ignore = \"MP3001\"\n", ": 'ignore' must be a list of codes such as \"MP3001\" or \"MP30\"" },
             { "select = [\"MP9\"]\n", ": 'select': no message has the code MP9" },
             { "per-path-ignore = [\"x\"]\n", ": 'per-path-ignore' must be a table of glob patterns, each with a list of codes" },
             { "[per-path-ignore]\n\"x/**\" = [\"E501\"]\n", ": 'per-path-ignore.x/**': no message has the code E501" },
         }) {
        SCOPED_TRACE(toml);
        project.configure(toml);
        // The --output is valid in itself; it is there so that the test can see that no report was
        // written.
        const RunResult run = project.check({ "--output", "json:written.json", "project/cars" });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, prefix + line + "\n");
        EXPECT_FALSE(fs::exists(project.dir / "written.json"));
    }
    // A configuration that is asked for by name must exist. When the search from the PATHs finds
    // none, the defaults apply and it is no error.
    const RunResult missing = project.check({ "--config", "none.toml", "project/cars" });
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "meshtool check: none.toml: cannot be read\n");
}

} // namespace
