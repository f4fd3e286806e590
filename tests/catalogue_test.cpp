// The catalogue as the reports use it: entries found by code, load errors
// found by their exact message, and report lines printed from an entry's
// text with its marks filled in.
#include <gtest/gtest.h>

#include "frontend/check_format.h"
#include "frontend/check_summary.h"
#include "frontend/findings.h"
#include "frontend/messages.h"

namespace {

using namespace meshprobe;

// Every code is looked up and must lead back to its own entry. The list in `absent` then holds
// codes that a loose search could accept: "MP300" is the start of MP3001, "MP30010" is longer by
// one character, and the last two differ only in case or by a space.
TEST(Catalogue, FindsAnEntryByItsCodeAlone)
{
    const auto catalogue = messageCatalogue();
    for (const MessageEntry& entry : catalogue) {
        SCOPED_TRACE(entry.code);
        // Addresses are compared, not contents, so the lookup must return the catalogue's own
        // entry and not an equal one. Two entries that shared a code would fail here, since one
        // lookup can return only one of them.
        EXPECT_EQ(messageByCode(entry.code), &entry);
    }
    // Before the first code, after the last, between two, and near misses.
    for (const char* absent : { "", "MP0000", "MP9999", "MP1000", "MP300", "MP30010", "mp3001", "MP3001 " }) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(messageByCode(absent), nullptr);
    }
}

TEST(Catalogue, FindsALoadErrorByItsExactMessage)
{
    // codeOfError falls back to MP5010 when no text matches, so it gives a code even for an empty
    // message. One missing full stop or one lower-case letter is enough to lose MP1001.
    EXPECT_STREQ(codeOfError("Unexpected end of file."), "MP1001");
    EXPECT_STREQ(codeOfError("Header validation check failed."), "MP1002");
    // A message the catalogue does not hold, or holds only in another form.
    EXPECT_STREQ(codeOfError("Unexpected end of file"), "MP5010");
    EXPECT_STREQ(codeOfError("unexpected end of file."), "MP5010");
    EXPECT_STREQ(codeOfError(""), "MP5010");
    // The text is searched for with its mark still unfilled, and must lead to the same entry as
    // the code does.
    EXPECT_EQ(messageByText("MIP File {name} not found."), messageByCode("MP3001"));
}

TEST(Catalogue, FillsMarksFromTheTextAlone)
{
    // Values go in during a single pass over the text. In the second case {name} becomes the
    // characters "{spelling}", which stay, while the {spelling} that stood in the text becomes
    // "B".
    EXPECT_EQ(fillMarks("MIP File {name} not found.", { { "name", "a.mip" } }), "MIP File a.mip not found.");
    // A value that looks like a mark is printed as it is, not filled again.
    EXPECT_EQ(fillMarks("{name} is on disk as {spelling}.", { { "name", "{spelling}" }, { "spelling", "B" } }),
        "{spelling} is on disk as B.");
    // An empty value still fills its mark, which leaves the two spaces around it. A mark with no
    // value given, or one without its closing brace, stays in the line as written.
    EXPECT_EQ(fillMarks("MIP File {name} not found.", { { "name", "" } }), "MIP File  not found.");
    EXPECT_EQ(fillMarks("{other} and {name", { { "name", "x" } }), "{other} and {name");
}

TEST(Catalogue, EveryFindingKindPrintsItsEntry)
{
    // One finding, with the code it must map to and the full line it must print, line end
    // included.
    struct Case {
        Finding finding;
        const char* code;
        const char* line;
    };
    // The kind alone does not choose the code. MissingMip gives MP3001, MP3002 when shared, and
    // MP3009 when only the case differs. The lines print the name as referenced: "a.mip", not the
    // "../shared/a.mip" that was looked for.
    const std::vector<Case> cases {
        { Finding::aboutRoot(FindingKind::InvalidRoot, "ShapeDescriptor"), "MP3101",
            "ShapeDescriptor is not a valid 3DO root node.\n" },
        { Finding::aboutRoot(FindingKind::NoVisualGeometry, "EmptyDescriptor"), "MP3102",
            "Root node:  EmptyDescriptor does not have any visual geometry.\n" },
        { Finding::aboutFile(FindingKind::MissingMip, "a.mip", false, "a.mip"), "MP3001", "MIP File a.mip not found.\n" },
        { Finding::aboutFile(FindingKind::MissingMip, "a.mip", true, "../shared/a.mip"), "MP3002",
            "Shared MIP File a.mip not found.\n" },
        { Finding::aboutFile(FindingKind::Missing3do, "c.3do", false, "c.3do"), "MP3003", "3DO File c.3do not found.\n" },
        { Finding::aboutFile(FindingKind::Missing3do, "c.3do", true, "c.3do"), "MP3004",
            "Shared 3DO File c.3do not found.\n" },
        { Finding::aboutUse(FindingKind::MissingPath, "p.pth"), "MP3007", "Path file p.pth for TSOReference not found.\n" },
        { Finding::aboutUse(FindingKind::MissingAudio, "s.wav"), "MP3008", "Audio file s.wav for TSOReference not found.\n" },
        { Finding::aboutCase(FindingKind::MissingMip, "kerb.mip", false, "KERB.MIP"), "MP3009",
            "kerb.mip is on disk as KERB.MIP; a case-sensitive system would not find it.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(findingCode(c.finding), c.code);
        EXPECT_EQ(&findingEntry(c.finding), messageByCode(c.code));
        EXPECT_EQ(findingText(c.finding, false), c.line);
    }
    // A track object's finding carries the result of checking that object. Here the result is a
    // load error, so its message follows the header line, while the finding keeps the header's
    // code, MP3006, and not the error's MP1001.
    Finding object = Finding::aboutFile(FindingKind::TrackObject, "t.3do", true, "../shared/t.3do");
    object.object = std::make_shared<TrackObjectResult>(TrackObjectResult { {}, LoadError("Unexpected end of file.") });
    EXPECT_STREQ(findingCode(object), "MP3006");
    EXPECT_EQ(findingText(object, false), "Shared TSO (t.3do) Report:\nUnexpected end of file.\n");
}

TEST(Catalogue, SeveritiesCompareAndHaveTheirNames)
{
    // Severities are ordered from mildest to gravest, so they can be compared with a threshold.
    EXPECT_LT(Severity::Note, Severity::Warning);
    EXPECT_LT(Severity::Warning, Severity::Error);
    EXPECT_STREQ(severityName(Severity::Error), "error");
    EXPECT_STREQ(severityName(Severity::Warning), "warning");
    EXPECT_STREQ(severityName(Severity::Note), "note");
    EXPECT_EQ(messageByCode("MP3009")->severity, Severity::Warning);
}

TEST(Catalogue, FormatAndVerdictNamesComeFromOneTable)
{
    EXPECT_EQ(reportFormatList(), "text, json, sarif, junit, github");
    // The names offered must be the names accepted. Parsing is exact: "Text" and an empty name
    // give no format.
    for (const std::string& name : reportFormatNames())
        EXPECT_TRUE(parseReportFormat(name).has_value()) << name;
    EXPECT_FALSE(parseReportFormat("Text").has_value());
    EXPECT_FALSE(parseReportFormat("").has_value());

    const std::vector<std::pair<FileReport::Status, const char*>> statuses { { FileReport::Status::Ok, "ok" },
        { FileReport::Status::Findings, "findings" }, { FileReport::Status::FormatError, "format-error" },
        { FileReport::Status::Failed, "failed" } };
    CheckSummary summary;
    for (const auto& [status, name] : statuses) {
        EXPECT_STREQ(statusName(status), name);
        summary.count(status);
    }
    // Failed is counted a second time, so its total ends at 2 beside three totals of 1. This shows
    // that count() adds to the total and goes to the right one.
    summary.count(FileReport::Status::Failed);
    EXPECT_EQ(summary.ok, 1U);
    EXPECT_EQ(summary.findings, 1U);
    EXPECT_EQ(summary.formatErrors, 1U);
    EXPECT_EQ(summary.failed, 2U);
}

} // namespace
