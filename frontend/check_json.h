// check's JSON form, written a file at a time so that a large check never
// holds it whole, and laid out as a JSON library lays it out with an
// indent of 2.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "frontend/check_summary.h"
#include "frontend/check_writer.h"
#include "frontend/reports.h"

namespace meshprobe {

// One file's member of "files", laid out at its depth in the document.
std::string checkJsonFile(const std::string& path, const FileReport& report);
// The same member as an object, and that object laid out as checkJsonFile
// lays it out.
nlohmann::ordered_json checkJsonRecord(const std::string& path, const FileReport& report);
std::string checkJsonMember(const nlohmann::ordered_json& record);

// The document around the members: its start, the separator that goes
// before each member in its place, and the summary that ends it.
class CheckJsonDocument {
public:
    std::string start() const;
    std::string_view separator();
    std::string end(const CheckSummary& summary) const;

private:
    bool any_ = false;
};

} // namespace meshprobe
