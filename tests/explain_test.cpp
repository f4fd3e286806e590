// meshtool explain: the catalogue's entry for a code or for any line the
// programs print, and a clear refusal of anything else.
#include <gtest/gtest.h>

#include "frontend/meshtool.h"
#include "frontend/messages.h"
#include "tests/fixture/support.h"

namespace {

// The list in `args` must begin with the subcommand itself, "explain", since it is passed on as
// the whole argument list of meshtool.
fixture::RunResult explain(const std::vector<std::string>& args)
{
    return fixture::runInProcess("meshtool", args, [](const auto& argv, auto& out, auto& err) {
        return ::meshprobe::runMeshtool(argv, out, err, false, {});
    });
}

TEST(Explain, FindsTheEntryOfEveryKindOfLine)
{
    // Each pair is a line and the code it must lead to. Some are close neighbours: "Shared MIP
    // File X not found." contains the whole text of MP3001 but must give MP3002, and "Expected 1
    // after version" differs from "Expected 1 after the version." by one word, yet they are MP2009
    // and MP2005.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "MP3001", "MP3001" },
        { "Unexpected end of file.", "MP1001" },
        { "Shared MIP File Gravel.MIP not found.", "MP3002" },
        { "MIP File gravel.mip not found.", "MP3001" },
        { "\tRoot node:  EmptyDescriptor does not have any visual geometry.", "MP3102" },
        { "TSO (a b (c).3do) Report:", "MP3005" },
        { "Node 12 (TriListDescriptor) is not consistent.", "MP4001" },
        { "  3DO File cone.3do not found. [MP3003]", "MP3003" },
        { "track/x.3do:925: in node 1 GroupDescriptor > node 3 ShapeDescriptor: Indices must be a multiple of 3. [MP2034]", "MP2034" },
        { "x.3do:4: in node 1 GroupDescriptor: Header validation check failed.", "MP1002" },
        { "C:/mods/x.3do: Failed to open scene graph file.", "MP5001" },
        { "Error:  Could not open out.3do for writing.", "MP5007" },
        { "Error:  Could not write report file r.txt.", "MP5005" },
        { "track/x.3do: no problems", "MP3000" },
        // However a line was typed or copied: a code in any letter case, a
        // code anywhere, one space for two, no final full stop, an empty name.
        { "mp2034", "MP2034" },
        { "::error file=x.3do,title=MP3001::MIP File a.mip not found.", "MP3001" },
        { "::warning file=x.3do,line=1,title=MP3102::Root node", "MP3102" },
        { "MP2034 Indices must be a multiple of 3. Why?", "MP2034" },
        { "Root node: EmptyDescriptor does not have any visual geometry.", "MP3102" },
        { "Error: Could not open out.3do for writing.", "MP5007" },
        { "Indices must be a multiple of 3", "MP2034" },
        { "MIP File a.mip not found", "MP3001" },
        { "MIP File  not found.", "MP3001" },
        { "Shared MIP File  not found", "MP3002" },
        { "Expected 1 after version", "MP2009" },
        { "Expected 1 after the version.", "MP2005" },
        { "Node  () is not consistent.", "MP4001" },
    };
    for (const auto& [line, code] : cases) {
        SCOPED_TRACE(line);
        const meshprobe::MessageEntry* entry = meshprobe::messageForLine(line);
        // Must be an ASSERT: it leaves the test on a null entry, before the next line reads
        // through the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(entry->code), code);
    }
    // Near misses that must find nothing. MP9999 has the form of a code but no entry, MP30011
    // begins with the valid MP3001 but goes on, and the last line lacks only the "not" of MP3001.
    for (const char* nothing : { "", "MP9999", "MP30011", "x.3do: 2 findings", "anything at all", "MIP File a.mip found." }) {
        SCOPED_TRACE(nothing);
        EXPECT_EQ(meshprobe::messageForLine(nothing), nullptr);
    }
}

TEST(Explain, PrintsTheEntryOrRefuses)
{
    // The line arrives as separate words, as a shell passes it without quotes, so the command has
    // to join them before it looks for a match.
    const fixture::RunResult shown = explain({ "explain", "MIP", "File", "pit_sign.mip", "not", "found." });
    EXPECT_EQ(shown.status, 0);
    // The first line of output shows the message with its placeholder {name}, not the file name
    // that was typed.
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "MP3001  MIP File {name} not found.");
    // Each part begins with a line end, so it matches only at the start of a line. For Meaning and
    // Action just the label is checked, which leaves their wording free to change.
    for (const char* part : { "\nSeverity: error\n", "\nWhere: TextureDescriptor", "\nMeaning: ", "\nAction: " })
        EXPECT_NE(shown.out.find(part), std::string::npos) << part;

    // The arguments of a refused call and the exact text it must leave on err.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An unknown code is named in the refusal. No argument at all, and --json together with a
    // code, share one message, because --json is accepted only alone.
    for (const Case& c : std::vector<Case> {
             { { "explain", "MP0000" }, "meshtool explain: no message matches MP0000\n" },
             { { "explain" }, "meshtool explain: give a code or a line, or --json alone\n" },
             { { "explain", "--json", "MP3001" }, "meshtool explain: give a code or a line, or --json alone\n" },
         }) {
        const fixture::RunResult refused = explain(c.args);
        // A refusal has status 2 and leaves out empty, so a script reading the output does not
        // take the error for an entry.
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, c.err);
    }
}

} // namespace
