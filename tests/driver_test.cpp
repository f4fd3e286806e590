// The meshprobe command line, run in process as if in a temporary folder, and
// the built executable for what only a process shows: its exit status, a FIFO,
// the report file it writes.
#include <gtest/gtest.h>

#include "frontend/driver.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"

namespace {

using fixture::Bytes;
using fixture::readFile;
using fixture::RunResult;
using fixture::writeFile;

// A run in process, in the folder `dir`; the status as the shell would see it.
RunResult meshprobe(const fixture::TempDir& dir, const std::vector<std::string>& args)
{
    // The lambda gives the program the path of `dir` as its last argument, so a relative name in a
    // test, such as model.ptf, means a file in that folder.
    return fixture::runInProcess("meshprobe", args, [&](const auto& argv, auto& out, auto& err) {
        return ::meshprobe::runMeshprobe(argv, out, err, dir.path());
    });
}

// Takes the same arguments as meshprobe() above and gives the same kind of result, so a test can
// switch between the two without changing its checks.
RunResult meshprobeProcess(const fixture::TempDir& dir, const std::vector<std::string>& args)
{
    return fixture::runProgram(MESHPROBE_EXE, args, dir.path());
}

// The smallest group used here that loads without a finding: version 1 and marker 1 around the
// box, a count of 1 child, then the size of the child array, 1 * 4 = 4 bytes. Tests that need a
// valid file start from it.
Bytes groupOfOneApp()
{
    Bytes file;
    file.object("GroupDescriptor").box(1, 1).u32(1).u32(4);
    file.object("AppNodeDescriptor").box(1, 1).u32(1).text("app");
    return file;
}

// Compared as a whole, so the two spaces after the colon and the final line end count.
const std::string kNameError = "Error:  Report file name cannot be the same as the name of the file being inspected.\n";

TEST(Driver, UsageWithoutArguments)
{
    fixture::TempDir dir;
    const RunResult run = meshprobe(dir, {});
    // No arguments is a request for help, not a failure: status 0, and the text goes to out, not
    // err.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "meshprobe Usage:\n"
                       "\tfilename.3do\tInspect an NR2003 3DO File.\n"
                       "\tfilename.ptf\tInspect an NR2003 PTF File.\n"
                       "meshprob filename [report_file_name]\n"
                       "See readme.txt for detailed instructions.\n");
    EXPECT_EQ(run.err, "");
}

TEST(Driver, CleanFileWithAndWithoutReport)
{
    fixture::TempDir dir;
    writeFile(dir / "model.ptf", groupOfOneApp()); // the extension plays no part
    RunResult run = meshprobe(dir, { "model.ptf" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "No problems found.\n");
    // A default-made iterator marks the end, so this counts the entries of the folder. One entry
    // means model.ptf alone: without a second argument no report file appears.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // The words after the report name change neither the status nor the output.
    run = meshprobeProcess(dir, { "model.ptf", "report.txt", "ignored", "also ignored" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "No problems found.\n");
    // The file is read back with the line ends of the system, so the expected text is converted
    // first; the output captured from the process is compared with plain ones.
    EXPECT_EQ(readFile(dir / "report.txt"), fixture::withSystemLineEnds("No problems found.\n"));

    // A file whose root is the null node loads and counts as having no problems.
    writeFile(dir / "null.3do", Bytes {}.null());
    run = meshprobe(dir, { "null.3do" });
    EXPECT_EQ(run.out, "No problems found.\n");
}

TEST(Driver, RootTypeLines)
{
    fixture::TempDir dir;
    writeFile(dir / "empty.3do", Bytes {}.object("EmptyDescriptor"));
    writeFile(dir / "app.3do", Bytes {}.object("AppNodeDescriptor").box(1, 1).u32(1).text("x"));
    RunResult run = meshprobe(dir, { "empty.3do", "r.txt" });
    // A root without geometry is a finding about a file that did load, so the status stays 0; only
    // a failed load gives 255.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Root node:  EmptyDescriptor does not have any visual geometry.\n");
    EXPECT_EQ(readFile(dir / "r.txt"), fixture::withSystemLineEnds(run.out));
    // The same kind of node passes as the child of a group in groupOfOneApp(), so it is its place
    // as root that this line reports.
    run = meshprobe(dir, { "app.3do" });
    EXPECT_EQ(run.out, "AppNodeDescriptor is not a valid 3DO root node.\n");
}

TEST(Driver, SameReportFileIsRefusedUntouched)
{
    fixture::TempDir dir;
    const Bytes file = groupOfOneApp();
    writeFile(dir / "a.3do", file);
    // A hard link is a second name with no spelling in common, so comparing paths as text would
    // miss it; the two names must be found to be one file.
    std::filesystem::create_hard_link(dir / "a.3do", dir / "link.3do");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "a.3do", "a.3do" }, { "a.3do", "./a.3do" }, { "./a.3do", (dir / "a.3do").string() }, { "a.3do", "link.3do" } }) {
        SCOPED_TRACE(args[1]);
        const RunResult run = meshprobe(dir, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kNameError);
        // Opening the report for writing would have emptied the input, so its bytes are compared
        // with those first written.
        EXPECT_EQ(readFile(dir / "a.3do"), file.str());
    }
    // The same spelling of a file that does not exist: refused before any load.
    const RunResult run = meshprobe(dir, { "none.3do", "none.3do" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kNameError);
}

TEST(Driver, FormatErrorIsOneLineAndLeavesTheReportAlone)
{
    fixture::TempDir dir;
    // The first number of the box is the group's version; 2 makes the load fail there, so nothing
    // needs to follow it.
    writeFile(dir / "bad.3do", Bytes {}.object("GroupDescriptor").box(2, 1));
    writeFile(dir / "old.txt", "old report\n");
    RunResult run = meshprobeProcess(dir, { "bad.3do", "old.txt" });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Group version not 1 or expected 1 after bounding box.\n");
    // The old text survives because a failed load must end the run before the report is opened.
    // The next run shows the other half: no new file is created either.
    EXPECT_EQ(readFile(dir / "old.txt"), "old report\n");

    run = meshprobe(dir, { "bad.3do", "new.txt" });
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));

    run = meshprobe(dir, { "missing.3do" });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Failed to open scene graph file.\n");

    // A folder given as the input gets the same message as a missing file.
    run = meshprobe(dir, { "." });
    EXPECT_EQ(run.out, "Failed to open scene graph file.\n");

    // The first 40 bytes of a valid file, so the fault is the cut and not a wrong value.
    writeFile(dir / "short.3do", groupOfOneApp().str().substr(0, 40));
    run = meshprobe(dir, { "short.3do" });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Unexpected end of file.\n");
}

TEST(Driver, FifoIsNotLoaded)
{
    fixture::TempDir dir;
    fixture::makeNonRegularFile(dir.path(), "pipe.3do");
    // Opening a FIFO for ordinary reading waits for a writer, and this test starts none. The name
    // goes through nonRegularName() because it need not be the plain one on each system.
    const RunResult run = meshprobeProcess(dir, { fixture::nonRegularName("pipe.3do") });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Failed to open scene graph file.\n");
}

TEST(Driver, UnwritableReportIsAnError)
{
    fixture::TempDir dir;
    writeFile(dir / "a.3do", groupOfOneApp());
    // A folder that does not exist and a folder in place of a file: neither can be opened as a
    // report.
    std::vector<std::string> targets { "no-such-folder/r.txt", "." };
    // Where it exists, /dev/full opens normally and fails on writing, so this case holds only if
    // errors after the opening are noticed too.
    if (std::filesystem::exists("/dev/full"))
        targets.push_back("/dev/full");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const RunResult run = meshprobe(dir, { "a.3do", target });
        // Status 1 sets a failed report apart from a failed load, which gives 255. The findings
        // still reach out, and err names the target as it was typed.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "No problems found.\n");
        EXPECT_EQ(run.err, "Error:  Could not write report file " + target + ".\n");
    }
}

} // namespace
