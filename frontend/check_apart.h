// Files checked one by one, apart from a run: for a check whose files are
// spread over workers that cannot share a report (the page's WebAssembly
// workers), and the whole report put together from their parts.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "frontend/names.h"
#include "frontend/reports.h"
#include "frontend/silence.h"

namespace meshprobe {

// A file as check inspects it: as meshprobe run from the file's own folder,
// its names looked for through `finder`. `validate` as check --validate.
// `kept` as inspectFile's.
FileReport checkFile(const std::string& opened, const FileFinder& finder, bool validate = false,
    std::optional<LoadedFile>* kept = nullptr);

// One file checked on its own, in both forms of the report. `path` is the
// path as printed, `opened` the path that opens it.
struct CheckedFile {
    std::string path;
    FileReport::Status status = FileReport::Status::Ok;
    std::string json; // the file's member of "files", laid out at its depth
    // The same member as the object it was laid out from, for the page's
    // view to read without parsing it again; null for a file put together
    // from its parts.
    std::shared_ptr<const nlohmann::ordered_json> record;
    std::string text; // the file's part of the text report
    bool fails = false; // has a finding or error that fails the run (by default, or of the given fail-on)
    bool filtered = false; // checked with a filter in force
    std::size_t ignored = 0; // lines with a code that the filter took out
};
CheckedFile checkOneFile(const std::string& path, const std::string& opened, NameRule names = NameRule::Windows,
    bool validate = false);
// The same with `finder`, whose listings of folders serve the files checked after it.
CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate = false);
// The same with check's --ignore, --select, per-path ignores (`filter`) and
// --fail-on, and `kept` as inspectFile's.
CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate,
    const CodeFilter& filter, FailOn failOn, std::optional<LoadedFile>* kept = nullptr);
// A file whose check ended without a report of its own (the worker that held
// it stopped), with `message` as its error.
CheckedFile failedFile(const std::string& path, const std::string& message, FailOn failOn = FailOn::Error);

// The whole report, JSON and text, of files checked apart and given in any
// order: what runCheck writes for the same files.
struct AssembledCheck {
    std::string json;
    std::string text;
    int status = 0;
};
AssembledCheck assembleCheck(std::vector<CheckedFile> files, std::size_t unreadable = 0);

} // namespace meshprobe
