// meshtool check's reports for other programs: the SARIF fingerprints that
// code scanning matches results by from one run to the next, and the bytes of
// every form on standard output, which only a process run shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frontend/meshtool.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::readFile;
using fixture::writeFile;

// The region and fingerprint of the one result of `check --format sarif PATH`.
struct SarifResult {
    nlohmann::json region;
    std::string fingerprint;
};

SarifResult onlySarifResult(const fixture::TempDir& dir, const std::string& path)
{
    const fixture::RunResult run = fixture::runInProcess("meshtool", { "check", "--format", "sarif", path },
        [&](const auto& argv, auto& out, auto& err) { return meshprobe::runMeshtool(argv, out, err, false, dir.path()); });
    EXPECT_EQ(run.status, 1) << run.err;
    const nlohmann::json results = nlohmann::json::parse(run.out)["runs"][0]["results"];
    EXPECT_EQ(results.size(), 1U) << run.out;
    const nlohmann::json& result = results.at(0);
    return { result.at("locations").at(0).at("physicalLocation").at("region"),
        result.at("partialFingerprints").at("meshprobe/v1").get<std::string>() };
}

// A group of one shape per texture.
Bytes group(const std::vector<std::string_view>& textures)
{
    Bytes file;
    fixture::groupStart(file, static_cast<std::uint32_t>(textures.size()));
    for (const std::string_view texture : textures)
        fixture::shape(file, texture);
    return file;
}

TEST(CheckReports, SarifFingerprintFollowsTheFindingWhereverItMoves)
{
    fixture::TempDir dir;
    writeFile(dir / "here.mip", "x");
    writeFile(dir / "model.3do", group({ "gone.mip" }));
    const SarifResult first = onlySarifResult(dir, "model.3do");
    EXPECT_EQ(first.region.at("startLine"), 1);
    EXPECT_EQ(onlySarifResult(dir, "model.3do").fingerprint, first.fingerprint) << "a second run";

    struct Case {
        const char* name;
        std::string path;
        Bytes file;
        bool same;
    };
    for (const Case& c : std::vector<Case> {
             { "another node before it: another offset and node number", "model.3do",
                 group({ "here.mip", "gone.mip" }), true },
             { "another file name", "other.3do", group({ "gone.mip" }), false },
             { "another texture", "model.3do", group({ "lost.mip" }), false },
         }) {
        SCOPED_TRACE(c.name);
        writeFile(dir / c.path, c.file);
        const SarifResult result = onlySarifResult(dir, c.path);
        EXPECT_EQ(result.fingerprint == first.fingerprint, c.same) << result.fingerprint;
        if (c.same) {
            EXPECT_NE(result.region.at("byteOffset"), first.region.at("byteOffset"));
        }
    }
}

// The SARIF report is laid out as the JSON library lays out the same
// document, with no result, one and several, after files with none; the
// writer puts each result in place as it came.
TEST(CheckReports, SarifLaidOutAsTheLibraryLaysItOut)
{
    fixture::TempDir dir;
    writeFile(dir / "here.mip", "x");
    writeFile(dir / "clean.3do", group({ "here.mip" }));
    writeFile(dir / "one.3do", group({ "gone.mip" }));
    writeFile(dir / "three.3do", group({ "gone.mip", "lost.mip", "gone.mip" }));
    struct Case {
        std::vector<std::string> paths;
        std::size_t results;
    };
    for (const Case& c : std::vector<Case> {
             { { "clean.3do" }, 0 },
             { { "clean.3do", "one.3do" }, 1 },
             { { "one.3do", "clean.3do", "three.3do" }, 4 },
         }) {
        SCOPED_TRACE(c.paths.back());
        std::vector<std::string> args { "check", "--format", "sarif" };
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        const fixture::RunResult run = fixture::runInProcess("meshtool", args,
            [&](const auto& argv, auto& out, auto& err) { return meshprobe::runMeshtool(argv, out, err, false, dir.path()); });
        const nlohmann::ordered_json document = nlohmann::ordered_json::parse(run.out);
        EXPECT_EQ(document["runs"][0]["results"].size(), c.results);
        EXPECT_EQ(run.out, document.dump(2) + "\n");
    }
}

// Every form but text goes to standard output as its --output file holds it,
// "\n" line ends included; text keeps the system's line ends.
TEST(CheckReports, StandardOutputHoldsTheReportFilesBytes)
{
    fixture::TempDir dir;
    writeFile(dir / "model.3do", group({ "gone.mip", "lost.mip" }));
    struct Case {
        std::vector<std::string> form; // on standard output
        std::string output; // the same form for --output
        bool text;
    };
    for (const Case& c : std::vector<Case> {
             { { "--format", "json" }, "json", false },
             { { "--json" }, "json", false },
             { { "--format=sarif" }, "sarif", false },
             { { "--format", "junit" }, "junit", false },
             { { "--format", "github" }, "github", false },
             { { "--format", "text" }, "text", true },
         }) {
        SCOPED_TRACE(c.form.back());
        std::vector<std::string> args { "check" };
        args.insert(args.end(), c.form.begin(), c.form.end());
        args.insert(args.end(), { "--output", c.output + ":report", "model.3do" });
        const fixture::RunResult run = fixture::runProgram(MESHTOOL_EXE, args, dir.path());
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string report = readFile(dir / "report");
        ASSERT_NE(report.find('\n'), std::string::npos);
        EXPECT_EQ(run.outBytes, c.text ? fixture::withSystemLineEnds(report) : report);
    }
}

} // namespace
