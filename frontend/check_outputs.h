// check --output FORMAT:FILE: more reports of the same run, each written to
// a file of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/check_writer.h"

namespace meshprobe {

struct OutputFile {
    std::string name; // as given
    std::ofstream stream;
    std::unique_ptr<ReportWriter> writer;
};

// Opens every --output file before anything is checked, so that a wrong
// name costs nothing. False, with the reason named on `err`, when one is
// not FORMAT:FILE, is a folder or cannot be opened.
bool openOutputs(const std::vector<std::string>& given, const std::filesystem::path& folder, bool baselineGiven,
    std::ostream& err, std::vector<std::unique_ptr<OutputFile>>& outputs);

// Closes every file; false, with each named on `err`, when one could not be
// written to the end.
bool closeOutputs(std::vector<std::unique_ptr<OutputFile>>& outputs, std::ostream& err);

} // namespace meshprobe
