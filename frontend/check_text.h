// check's text form, for a terminal and for people.
#pragma once

#include <string>

#include "frontend/check_summary.h"
#include "frontend/check_writer.h"
#include "frontend/reports.h"

namespace meshprobe {

// One file's part of the report: "PATH: no problems", or its verdict and
// its lines, or where its load failed.
std::string checkTextFile(const std::string& path, const FileReport& report);

// The last line: "Checked 3 files: ...".
std::string checkTextSummary(const CheckSummary& summary);

} // namespace meshprobe
