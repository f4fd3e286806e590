// The page's views: what the browser page shows of a check, built from the
// reports, with paths and names as the page gave them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/meshtool.h"
#include "frontend/page_view.h"
#include "frontend/probe.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

using fixture::Bytes;
using fixture::writeFile;
using Json = nlohmann::json;

Json fileView(const meshprobe::CheckedFile& file)
{
    return Json::parse(meshprobe::pageFileView(file).view);
}

TEST(PageView, TextAsGiven)
{
    // UTF-8 stays as it is; any other byte is the Latin-1 character of its value.
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        { "plain/a.3do", "plain/a.3do" },
        { "pist\xC3\xA9/a.3do", "pist\xC3\xA9/a.3do" },
        { "pist\xE9/a.3do", "pist\xC3\xA9/a.3do" },
        { "\xC3", "\xC3\x83" },
        { "\xE2\x82", "\xC3\xA2\xC2\x82" },
        { "\xC0\x80", "\xC3\x80\xC2\x80" }, // an overlong form is not UTF-8
    };
    for (const auto& row : cases)
        EXPECT_EQ(meshprobe::asGiven(row.bytes), row.shown) << row.bytes;
}

TEST(PageView, NameKinds)
{
    const std::pair<const char*, int> cases[] = { { "a/b.3do", 1 }, { "B.3DO", 1 }, { "t.PtF", 2 }, { ".ptf", 2 },
        { "a.3do.bak", 0 }, { "3do", 0 }, { "", 0 }, { "a.mip", 0 } };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(meshprobe::checkedNameKind(path), kind) << path;
}

// A track naming a missing object and one whose texture is missing, beside a
// broken object: each file's verdict, its findings in their groups with their
// severities and lines, and the set's summary and verdict.
TEST(PageView, VerdictsGroupsAndSummary)
{
    const fixture::TempDir dir;
    Bytes object;
    writeFile(dir / "flag.3do", fixture::shape(object, "flag.mip"));
    writeFile(dir / "broken.3do", Bytes {}.object("GroupDescriptor").box(2, 1));
    fixture::TrackLayout layout;
    layout.objects = {
        [](Bytes& f) { fixture::tsoReference(f, "flag.3do"); },
        [](Bytes& f) { fixture::tsoReference(f, "gone.3do"); },
    };
    Bytes track;
    writeFile(dir / "oval.ptf", fixture::track(track, layout));
    const auto at = [&](const char* name) { return (dir / name).generic_string(); };
    std::vector<meshprobe::CheckedFile> parts;
    for (const char* name : { "oval.ptf", "broken.3do", "flag.3do" })
        parts.push_back(meshprobe::checkOneFile(at(name), at(name)));

    const Json oval = fileView(parts[0]);
    EXPECT_EQ(oval["status"], "findings");
    EXPECT_EQ(oval["verdict"], "Missing or broken");
    EXPECT_EQ(oval["needsFixing"], true);
    ASSERT_EQ(oval["groups"].size(), 2u);
    EXPECT_EQ(oval["groups"][0]["title"], "Missing track object files");
    EXPECT_EQ(oval["groups"][0]["findings"][0]["line"], "3DO File gone.3do not found.");
    EXPECT_EQ(oval["groups"][0]["findings"][0]["severity"], "error");
    const Json& object0 = oval["groups"][1]["findings"][0];
    EXPECT_EQ(oval["groups"][1]["title"], "Track objects with problems");
    EXPECT_EQ(object0["line"], "flag.3do");
    EXPECT_EQ(object0["severity"], "error");
    EXPECT_EQ(object0["lines"][0]["line"], "MIP File flag.mip not found.");
    EXPECT_EQ(object0["lines"][0]["code"], "MP3001");
    // Probed outside the set's folder (an absolute path): no entry to link to.
    EXPECT_FALSE(object0.contains("entry"));

    const Json broken = fileView(parts[1]);
    EXPECT_EQ(broken["verdict"], "Format error");
    EXPECT_EQ(broken["broken"], true);
    EXPECT_EQ(broken["error"]["nodes"], "node 1 GroupDescriptor");
    EXPECT_EQ(broken["error"]["code"], "MP2013");

    // A check keeps the object that its JSON was laid out from, for the
    // view; a file put together from its parts has its JSON alone. Both
    // give the same view.
    for (meshprobe::CheckedFile part : parts) {
        ASSERT_TRUE(part.record) << part.path;
        const meshprobe::PageFileView kept = meshprobe::pageFileView(part);
        part.record.reset();
        const meshprobe::PageFileView again = meshprobe::pageFileView(part);
        EXPECT_EQ(again.view, kept.view) << part.path;
        EXPECT_EQ(again.entry, kept.entry) << part.path;
        // The entry's fields are the view's own.
        const Json view = Json::parse(kept.view);
        const Json entry = Json::parse(kept.entry);
        for (const char* field : { "status", "verdict", "needsFixing", "broken", "fixable" })
            EXPECT_EQ(entry[field], view[field]) << part.path << ' ' << field;
        EXPECT_EQ(entry.size(), 5u) << part.path;
    }

    const Json set = Json::parse(meshprobe::pageSetView(parts, meshprobe::assembleCheck(parts)));
    EXPECT_EQ(set["summary"], "Checked 3 files: 0 without problems, 2 with findings, 1 broken.");
    EXPECT_EQ(set["verdict"], "Something that the game needs is missing or broken in 3 files.");
    EXPECT_EQ(set["paths"], Json::array({ at("broken.3do"), at("flag.3do"), at("oval.ptf") }));
    EXPECT_EQ(Json::parse(meshprobe::pageSetView({}, meshprobe::assembleCheck({})))["verdict"], "");
}

// A track object probed under a folder whose name is UTF-8, as the page
// gives it: the link goes to the entry at the path as given, tidied.
TEST(PageView, TrackObjectEntryUnderAnyFolderName)
{
    meshprobe::CheckedFile file;
    file.path = "pist\xC3\xA9/t.ptf";
    const auto probed = [&](const std::string& path) {
        file.json = Json { { "path", meshprobe::latin1ToUtf8(file.path) }, { "status", "findings" }, { "root", "TrackDescriptor" },
            { "report", "" },
            { "findings", Json::array({ { { "kind", "track-object" }, { "code", "MP3004" }, { "text", "" }, { "name", "o.3do" },
                              { "probed", meshprobe::latin1ToUtf8(path) }, { "findings", Json::array() } } }) } }
                        .dump();
        return fileView(file)["groups"][0]["findings"][0].value("entry", "(none)");
    };
    EXPECT_EQ(probed("pist\xC3\xA9/o.3do"), "pist\xC3\xA9/o.3do");
    EXPECT_EQ(probed("pist\xC3\xA9/../shared/o.3do"), "shared/o.3do");
    EXPECT_EQ(probed("pist\xC3\xA9/./o.3do"), "pist\xC3\xA9/o.3do");
    EXPECT_EQ(probed("../o.3do"), "(none)");
    EXPECT_EQ(fileView(file)["path"], file.path);
}

TEST(PageView, StoppedWorker)
{
    EXPECT_EQ(meshprobe::stoppedMessage("RangeError: WebAssembly.Memory.grow(): Maximum memory size exceeded"),
        "Not enough memory to load the file.");
    EXPECT_EQ(meshprobe::stoppedMessage("Out of Memory"), "Not enough memory to load the file.");
    EXPECT_EQ(meshprobe::stoppedMessage("unreachable"), "The checker stopped on this file: unreachable");
    const Json view = fileView(meshprobe::failedFile("a.3do", meshprobe::stoppedMessage("out of memory")));
    EXPECT_EQ(view["verdict"], "Failed");
    EXPECT_EQ(view["error"]["message"], "Not enough memory to load the file.");
    EXPECT_EQ(view["error"]["code"], "MP5003");
}

TEST(PageView, DumpAndFilesMessages)
{
    EXPECT_EQ(Json::parse(meshprobe::pageDumpView(255, "Unexpected end of file.\n")), Json({ { "message", "Unexpected end of file." } }));
    const Json dump = Json::parse(meshprobe::pageDumpView(0, R"({"version": 1, "nodes": [], "tree": [{"depth": 0, "node": null, "line": "null"}]})"));
    EXPECT_EQ(dump["dump"]["tree"][0]["line"], "null");
    EXPECT_EQ(Json::parse(meshprobe::pageFilesView(2, "", "meshtool files: x: no such file or folder\n")),
        Json({ { "message", "meshtool files: x: no such file or folder" } }));
    const Json files = Json::parse(meshprobe::pageFilesView(0, R"({"files": [{"path": "a.ptf", "references": [{"kind": "3do",
        "name": "o.3do", "by": [{"file": "a.ptf", "node": 3, "descriptor": "TSOReferenceDescriptor"}, {"file": "a.ptf", "node": 9, "descriptor": "TSOReferenceDescriptor"}],
        "references": [{"kind": "mip", "name": "t.mip", "by": [{"file": "o.3do", "node": 2, "descriptor": "TextureDescriptor"}]}]}]}]})", ""));
    const Json& reference = files["report"]["files"][0]["references"][0];
    EXPECT_EQ(reference["namedBy"], "named by a.ptf node 3 TSOReferenceDescriptor; a.ptf node 9 TSOReferenceDescriptor");
    EXPECT_EQ(reference["references"][0]["namedBy"], "named by o.3do node 2 TextureDescriptor");
}

// The page's node tree is written from the graph in the page's own form:
// byte for byte the view read back from meshtool dump --json, with names in
// UTF-8 and in Latin-1, and over a listing written out in several blocks.
TEST(PageView, DumpAsReadBackFromTheReport)
{
    fixture::TempDir dir;
    Bytes names;
    fixture::groupStart(names, 2, "pist\xC3\xA9");
    fixture::appNodeObject(names, "caf\xE9");
    fixture::appNodeObject(names, "plain");
    writeFile(dir / "names.3do", names);
    Bytes many;
    fixture::groupStart(many, 20000, "top");
    for (int i = 0; i < 20000; ++i)
        fixture::appNodeObject(many, "leaf");
    writeFile(dir / "many.3do", many);
    std::vector<std::filesystem::path> files = { dir / "names.3do", dir / "many.3do" };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MESHPROBE_EXAMPLES_DIR)) {
        if (meshprobe::checkedNameKind(entry.path().string()) != 0)
            files.push_back(entry.path());
    }
    std::size_t listed = 0;
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.string());
        NR2003::SceneGraph graph;
        try {
            graph = meshprobe::loadGraph(path.string());
        } catch (const NR2003::FormatError&) {
            continue; // the examples' broken files: no tree to show
        }
        ++listed;
        std::ostringstream report;
        std::ostringstream page;
        meshprobe::dumpGraphJson(graph, report);
        meshprobe::dumpGraphJson(graph, page, meshprobe::DumpForm::Page);
        EXPECT_EQ(page.str(), meshprobe::pageDumpView(0, report.str()));
    }
    EXPECT_GT(listed, 4u);
}

} // namespace
