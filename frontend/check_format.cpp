/*
 * Keeps one constant table of report formats, their names and writer factories, which parsing,
 * listing and construction all read, so that a new row reaches all three.
 */
#include "frontend/check_format.h"

#include <algorithm>
#include <iterator>

namespace meshprobe {

namespace {

struct FormatRow {
    ReportFormat format;
    const char* name;
    std::unique_ptr<ReportWriter> (*make)(std::ostream& out, bool baselineGiven);
};

// The row order is the order in which names are listed, and the first row is also
// makeReportWriter's fallback.
constexpr FormatRow kFormats[] = {
    { ReportFormat::Text, "text", makeTextWriter },
    { ReportFormat::Json, "json", makeJsonWriter },
    { ReportFormat::Sarif, "sarif", makeSarifWriter },
    { ReportFormat::Junit, "junit", makeJunitWriter },
    { ReportFormat::Github, "github", makeGithubWriter },
};

} // namespace

// The match is exact and case-sensitive: "json" gives Json, "JSON" or an empty word none.
std::optional<ReportFormat> parseReportFormat(std::string_view word)
{
    const auto found = std::find_if(std::begin(kFormats), std::end(kFormats),
        [&](const FormatRow& row) { return word == row.name; });
    if (found == std::end(kFormats))
        return std::nullopt;
    return found->format;
}

std::vector<std::string> reportFormatNames()
{
    std::vector<std::string> names;
    for (const FormatRow& row : kFormats)
        names.emplace_back(row.name);
    return names;
}

std::string reportFormatList()
{
    std::string list;
    for (const FormatRow& row : kFormats) {
        // Empty only before the first name, so no separator leads or trails.
        if (!list.empty())
            list += ", ";
        list += row.name;
    }
    return list;
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::ostream& out, bool baselineGiven)
{
    const auto found = std::find_if(std::begin(kFormats), std::end(kFormats),
        [&](const FormatRow& row) { return row.format == format; });
    // A format without a row gets the text writer; the end iterator must not be dereferenced.
    return (found == std::end(kFormats) ? kFormats[0] : *found).make(out, baselineGiven);
}

} // namespace meshprobe
