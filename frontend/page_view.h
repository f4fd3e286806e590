// What the browser page shows, as data: each file's verdict, its findings in
// groups with their lines, a format error's place, the set's summary, the
// node tree's lines and the Files view, all built here from the reports, so
// that the page's script lays them out and knows no rule of its own.
//
// The page gives the module its paths as UTF-8 bytes, which the reports carry
// as Latin-1 characters like any name in a file; every path and text of a
// view is as given again: bytes that are UTF-8 as they are, any other bytes
// as the characters of the same value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/check.h"
#include "frontend/fix.h"

namespace meshprobe {

// `bytes` as the page shows them: as they are when they are UTF-8, else as
// Latin-1 characters.
std::string asGiven(std::string_view bytes);

// Which files of a set the page checks, by name as check finds them in a
// folder: 0 for none, 1 for a .3do name, 2 for a .ptf name (any letter case).
// A track's check reads the object files it names, which the page reads
// ahead for a .ptf name.
int checkedNameKind(std::string_view path);

// The page's view of one checked file, from its member of check's JSON
// report: a JSON object (see page_view.cpp); and, as one of its own, the
// few of its fields that the file's entry in the list shows at once, for
// the page to read without the whole view.
struct PageFileView {
    std::string view;
    std::string entry; // {status, verdict, needsFixing, broken, fixable}
};
PageFileView pageFileView(const CheckedFile& file);

// The error of a file whose worker stopped on it, from what the browser
// said: a shortage of memory as the native check reports it.
std::string stoppedMessage(std::string_view said);

// The page's view of a whole check: check's summary line, the set's verdict
// on what the game misses, and the files' paths as given in the report's
// order. `report` is what assembleCheck made of `files`.
std::string pageSetView(const std::vector<CheckedFile>& files, const AssembledCheck& report);

// The page's view of `meshtool dump --json`'s output when `status` is 0, or
// of the message it printed otherwise: {"dump": ...} or {"message": ...}.
// The module writes a loaded graph's view itself (dumpGraphJson with
// DumpForm::Page), the same bytes, and only a message through here.
std::string pageDumpView(int status, const std::string& out);

// The page's view of `meshtool files --format json`'s output: its strings as
// given, each reference with the line that names who refers to it; or
// {"message": ...} with what the command said on `err` when it listed nothing.
std::string pageFilesView(int status, const std::string& out, const std::string& err);

// The page's view of a fix of the file at `path` (meshtool fix, both
// fixes): its lines, how many changes it made, what the check of the fixed
// bytes found wrong, and the line that says what the download holds.
std::string pageFixView(const FixResult& result, const std::string& path);

} // namespace meshprobe
