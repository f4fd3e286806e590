// check's SARIF 2.1.0 form, for code scanning.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frontend/check_problems.h"
#include "frontend/check_writer.h"
#include "frontend/json_object.h"
#include "frontend/latin1.h"

namespace meshprobe {

namespace {

using Json = nlohmann::ordered_json;

// A path as a relative URI reference: its bytes, as Latin-1 characters in
// UTF-8, percent-encoded where a URI needs it. An absolute path becomes a
// file: URI.
std::string pathUri(const std::string& path)
{
    constexpr const char* hex = "0123456789ABCDEF";
    std::string uri;
    const bool absolute = path.starts_with('/') || (path.size() > 2 && path[1] == ':' && path[2] == '/');
    if (absolute)
        uri = path.starts_with('/') ? "file://" : "file:///";
    for (const char c : latin1ToUtf8(path)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/' || (absolute && byte == ':');
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

// What code scanning matches a result of one run with a result of the next
// by: the path, the code, the message and the descriptors of the nodes down
// to the one it is about. Neither the offset nor the nodes' numbers take
// part, since both move when the file changes elsewhere. FNV-1a 64 over each
// part after its size (8 bytes, little-endian), so that parts cannot trade
// bytes; as 16 lowercase hex digits.
std::string fingerprint(const std::string& path, const Problem& problem)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    const auto mix = [&](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3; };
    const auto add = [&](std::string_view part) {
        for (int shift = 0; shift < 64; shift += 8)
            mix(static_cast<unsigned char>(std::uint64_t { part.size() } >> shift));
        for (const char c : part)
            mix(static_cast<unsigned char>(c));
    };
    add(path);
    add(problem.entry->code);
    add(problem.message);
    for (const std::string& descriptor : problem.descriptors)
        add(descriptor);
    constexpr const char* hex = "0123456789abcdef";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4)
        text += hex[(hash >> shift) & 15];
    return text;
}

// SARIF 2.1.0: one run, its rules the codes used, one result a finding or error.
class SarifWriter : public ReportWriter {
public:
    SarifWriter(std::ostream& out, bool baselineGiven)
        : out_(out)
        , baselineGiven_(baselineGiven)
    {
    }

    void file(const std::string& path, const FileReport& report) override
    {
        // Findings alike in every part (two textures naming one missing
        // file) are told apart by their turn, as code scanning numbers the
        // lines of one hash.
        std::map<std::string, int> turns;
        for (const Problem& problem : problemsOf(report)) {
            const auto [rule, added] = ruleIndex_.emplace(problem.entry->code, rules_.size());
            if (added) {
                rules_.push_back({
                    { "id", problem.entry->code },
                    { "shortDescription", { { "text", problem.entry->text } } },
                    { "fullDescription", { { "text", problem.entry->meaning } } },
                    { "help", { { "text", problem.entry->action } } },
                    // The catalogue's severities are SARIF's levels.
                    { "defaultConfiguration", { { "level", severityName(problem.entry->severity) } } },
                });
            }
            // Code scanning places only results whose region has a line; a
            // binary file is one line, and the byte offset says where on it.
            Json region = objectWithRoom(2);
            put(region, "startLine", 1);
            if (problem.located)
                put(region, "byteOffset", problem.offset);
            Json artifact = objectWithRoom(1);
            put(artifact, "uri", pathUri(path));
            Json physical = objectWithRoom(2);
            put(physical, "artifactLocation", std::move(artifact));
            put(physical, "region", std::move(region));
            Json location = objectWithRoom(2);
            put(location, "physicalLocation", std::move(physical));
            if (!problem.nodes.empty()) {
                std::string chain;
                for (const std::string& node : problem.nodes)
                    chain += (chain.empty() ? "" : " > ") + node;
                Json logical = objectWithRoom(3);
                put(logical, "name", latin1ToUtf8(problem.nodes.back()));
                put(logical, "fullyQualifiedName", latin1ToUtf8(chain));
                put(logical, "kind", "object");
                Json logicals = Json::array();
                logicals.push_back(std::move(logical));
                put(location, "logicalLocations", std::move(logicals));
            }
            Json message = objectWithRoom(1);
            put(message, "text", latin1ToUtf8(problem.message));
            Json locations = Json::array();
            locations.push_back(std::move(location));
            Json result = objectWithRoom(7);
            put(result, "ruleId", problem.entry->code);
            put(result, "ruleIndex", rule->second);
            put(result, "level", severityName(problem.level));
            put(result, "message", std::move(message));
            put(result, "locations", std::move(locations));
            // GitHub matches alerts by primaryLocationLineHash, which it would
            // otherwise compute from the "line" of a binary file.
            const std::string print = fingerprint(path, problem);
            Json prints = objectWithRoom(2);
            put(prints, "meshprobe/v1", print);
            put(prints, "primaryLocationLineHash", print + ":" + std::to_string(++turns[print]));
            put(result, "partialFingerprints", std::move(prints));
            if (baselineGiven_)
                put(result, "baselineState", problem.baseline ? "unchanged" : "new");
            results_.add(result);
        }
    }

    void end(const CheckSummary&) override
    {
        // The document without its results, which go where its empty list of
        // them is: each result was laid out as it came, not held as an object.
        const Json document {
            { "$schema", "https://json.schemastore.org/sarif-2.1.0.json" },
            { "version", "2.1.0" },
            { "runs",
                Json::array({ {
                    { "tool",
                        { { "driver",
                            { { "name", "meshtool" }, { "version", MESHPROBE_VERSION },
                                { "rules", std::move(rules_) } } } } },
                    { "columnKind", "unicodeCodePoints" },
                    { "results", Json::array() },
                } }) },
        };
        const std::string layout = document.dump(2);
        // The results are the document's last member: nothing after them
        // names them, and a string that did would hold its quotes escaped.
        constexpr std::string_view empty = "\"results\": []";
        const std::size_t at = layout.rfind(empty) + empty.size() - 2;
        out_.write(layout.data(), static_cast<std::streamsize>(at));
        results_.finish();
        out_ << resultsText_;
        out_.write(layout.data() + at + 2, static_cast<std::streamsize>(layout.size() - at - 2));
        out_ << '\n';
    }

private:
    std::ostream& out_;
    bool baselineGiven_;
    Json rules_ = Json::array();
    std::string resultsText_;
    LaidOutList results_ { resultsText_, 3 }; // in the document's one run of "runs"
    std::map<std::string, std::size_t> ruleIndex_;
};

} // namespace

std::unique_ptr<ReportWriter> makeSarifWriter(std::ostream& out, bool baselineGiven)
{
    return std::make_unique<SarifWriter>(out, baselineGiven);
}

} // namespace meshprobe
