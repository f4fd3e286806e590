// check --baseline: the findings and errors of an earlier JSON report, so
// that only what is new counts.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "frontend/check_summary.h"
#include "frontend/reports.h"

namespace meshprobe {

// What an earlier report holds, by path, code and text. Paths compare by the
// place they name, seen from the folder of the run.
class Baseline {
public:
    explicit Baseline(const std::filesystem::path& folder)
        : folder_(folder)
    {
    }

    // Reads the report `name` (as given; relative to the folder). Empty when
    // it is a report this meshtool writes; otherwise why not ("cannot be
    // read", "is not JSON", ...), to follow the name in a message.
    std::string load(const std::string& name);

    // Marks what the baseline holds in `report` (a file at `path`), and counts.
    void mark(const std::string& path, FileReport& report, CheckSummary& summary);

    // Whether the baseline names files and none of them was checked.
    bool unmatched() const { return !paths_.empty() && !matched_; }

private:
    void add(const std::string& path, std::string code, std::string text);
    bool holds(const std::string& path, const std::string& code, const std::string& text) const;

    std::filesystem::path folder_;
    std::set<std::tuple<std::string, std::string, std::string>> entries_;
    std::set<std::string> paths_;
    bool matched_ = false;
};

} // namespace meshprobe
