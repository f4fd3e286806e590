// The forms of check's report, by the names that --format, --output and
// meshtool.toml take.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/check_writer.h"

namespace meshprobe {

enum class ReportFormat { Text, Json, Sarif, Junit, Github };

// "text", "json", "sarif", "junit" or "github"; none for any other word.
std::optional<ReportFormat> parseReportFormat(std::string_view word);

// Every format's name, in the order above.
std::vector<std::string> reportFormatNames();

// The same as the words of a sentence: "text, json, sarif, junit, github".
std::string reportFormatList();

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::ostream& out, bool baselineGiven);

} // namespace meshprobe
