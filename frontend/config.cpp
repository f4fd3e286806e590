// Finding and reading meshtool.toml (with toml++), every key checked as the
// command line checks its option.
#include "frontend/config.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "frontend/check.h"
#include "frontend/probe.h"
#include "platform/platform.h"

namespace meshprobe {

namespace fs = std::filesystem;

namespace {

constexpr const char* configName = "meshtool.toml";

// `name` seen from the configuration file's folder, as a path seen from the
// run's folder.
std::string besideConfig(const std::string& file, const std::string& name)
{
    const fs::path folder = fs::path(file).parent_path();
    return resolve(folder, name);
}

// Reads one table's keys; each reader returns a problem or nothing.
class Reader {
public:
    Reader(const std::string& file, CheckConfig& config)
        : file_(file)
        , config_(config)
    {
    }

    // Stops at the first problem. Keys read before it have already been stored in config_, so the
    // configuration is complete only when nothing is returned.
    std::optional<std::string> read(const toml::table& table)
    {
        for (const auto& [key, node] : table) {
            const std::string name(key.str());
            std::optional<std::string> problem;
            // ignore and select get an empty list before their codes are read, so `ignore = []`
            // counts as a key that was given, unlike a key left out.
            if (name == "names")
                problem = word(name, node, { "windows", "exact" }, config_.names);
            else if (name == "format")
                problem = word(name, node, reportFormatNames(), config_.format);
            else if (name == "fail-on")
                problem = word(name, node, { "error", "warning", "note", "never" }, config_.failOn);
            else if (name == "jobs")
                problem = jobs(name, node);
            else if (name == "baseline")
                problem = baseline(name, node);
            else if (name == "output")
                problem = outputs(name, node);
            else if (name == "validate")
                problem = flag(name, node);
            else if (name == "ignore")
                problem = codes(name, node, config_.ignore.emplace());
            else if (name == "select")
                problem = codes(name, node, config_.select.emplace());
            else if (name == "per-path-ignore")
                problem = perPath(name, node);
            else
                problem = "unknown key '" + name + "'";
            // The readers name only the key; the file goes in front here, once for all of them:
            // "meshtool.toml: 'validate' must be true or false".
            if (problem)
                return file_ + ": " + *problem;
        }
        return std::nullopt;
    }

private:
    static std::string expected(const std::string& key, const std::string& what)
    {
        return "'" + key + "' must be " + what;
    }

    // Takes a value only if it is one of `words`, letter case included: "Windows" is refused where
    // "windows" is listed. `into` is left alone on a problem.
    static std::optional<std::string> word(const std::string& key, const toml::node& node,
        const std::vector<std::string>& words, std::optional<std::string>& into)
    {
        std::string list;
        for (const std::string& word : words)
            list += (list.empty() ? "" : ", ") + word;
        const std::optional<std::string> value = node.value<std::string>();
        if (!value || std::find(words.begin(), words.end(), *value) == words.end())
            return expected(key, "one of " + list);
        into = *value;
        return std::nullopt;
    }

    std::optional<std::string> jobs(const std::string& key, const toml::node& node)
    {
        const auto* value = node.as_integer();
        // A real number such as 2.0 or a quoted "2" is no integer node and is refused too. The
        // range is checked on the 64-bit value, before the cast below could cut it short.
        if (!value || value->get() < 1 || value->get() > 999999)
            return expected(key, "a whole number from 1 to 999999");
        config_.jobs = static_cast<unsigned>(value->get());
        return std::nullopt;
    }

    std::optional<std::string> baseline(const std::string& key, const toml::node& node)
    {
        const std::optional<std::string> value = node.value<std::string>();
        if (!value || value->empty())
            return expected(key, "the name of a report saved with --format json");
        config_.baseline = besideConfig(file_, *value);
        return std::nullopt;
    }

    std::optional<std::string> outputs(const std::string& key, const toml::node& node)
    {
        const toml::array* list = node.as_array();
        std::vector<std::string> given;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            const std::optional<std::string> value = list->get(i)->value<std::string>();
            // An entry that is no string and one without a colon both end as npos, so one test
            // refuses them. The first colon is the one that splits: "json:C:/out.json" is the
            // format json and the file C:/out.json.
            const std::size_t colon = value ? value->find(':') : std::string::npos;
            // The last part refuses "json:", which names no file.
            if (colon == std::string::npos || !parseReportFormat(value->substr(0, colon)) || colon + 1 == value->size())
                return expected(key, "a list of \"FORMAT:FILE\", FORMAT one of " + reportFormatList());
            // Only the part after the colon is a path; the format and its colon are kept as
            // written.
            given.push_back(value->substr(0, colon + 1) + besideConfig(file_, value->substr(colon + 1)));
        }
        if (!list)
            return expected(key, "a list of \"FORMAT:FILE\", FORMAT one of " + reportFormatList());
        // Stored once every entry has passed, so a bad entry leaves no half-read list behind.
        config_.output = std::move(given);
        return std::nullopt;
    }

    std::optional<std::string> flag(const std::string& key, const toml::node& node)
    {
        // The exact form converts nothing: 1 is not taken for true.
        const std::optional<bool> value = node.value_exact<bool>();
        if (!value)
            return expected(key, "true or false");
        config_.validate = *value;
        return std::nullopt;
    }

    // Shared by ignore, select and each per-path pattern. It appends as it goes, so after a
    // problem `into` may hold the codes that came before the bad one.
    static std::optional<std::string> codes(const std::string& key, const toml::node& node, std::vector<std::string>& into)
    {
        const toml::array* list = node.as_array();
        if (!list)
            return expected(key, "a list of codes such as \"MP3001\" or \"MP30\"");
        for (const toml::node& element : *list) {
            const std::optional<std::string> value = element.value_exact<std::string>();
            if (!value)
                return expected(key, "a list of codes such as \"MP3001\" or \"MP30\"");
            const std::optional<std::string> code = parseCodePattern(*value);
            if (!code)
                return "'" + key + "': no message has the code " + *value;
            // What is kept is the form parseCodePattern returns, not the text of the file.
            into.push_back(*code);
        }
        return std::nullopt;
    }

    std::optional<std::string> perPath(const std::string& key, const toml::node& node)
    {
        const toml::table* table = node.as_table();
        if (!table)
            return expected(key, "a table of glob patterns, each with a list of codes");
        for (const auto& [glob, codeList] : *table) {
            PathIgnore rule { std::string(glob.str()), {} };
            if (const auto problem = codes(key + "." + rule.glob, codeList, rule.codes))
                return problem;
            config_.perPathIgnore.push_back(std::move(rule));
        }
        return std::nullopt;
    }

    // Both are references: the file name and the configuration must outlive the Reader, which
    // readConfig makes for a single call.
    const std::string& file_;
    CheckConfig& config_;
};

} // namespace

std::string findConfig(const std::vector<std::string>& paths, const fs::path& folder)
{
    // One PATH is followed all the way to the root before the next is tried, so a file far above
    // the first PATH wins over one right beside the second.
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::path opened = fs::path(resolve(folder, path));
        // Absolute, so that the climb can go above the run's folder, and without "." and "..", so
        // that each parent_path is one real step up. A PATH that does not exist is no directory,
        // so its search begins at its parent.
        fs::path at = fs::absolute(fs::is_directory(opened, error) ? opened : opened.parent_path(), error).lexically_normal();
        if (error)
            continue;
        for (;;) {
            const fs::path candidate = at / configName;
            // A folder that happens to be called meshtool.toml is passed over and the climb goes
            // on.
            if (fs::is_regular_file(candidate, error)) {
                // Named as the PATH was: relative to the run's folder when it was.
                if (fs::path(path).is_absolute())
                    return platform::genericName(candidate);
                const fs::path here = fs::absolute(folder.empty() ? fs::path(".") : folder, error).lexically_normal();
                // With the run in /work/a and the file in /work this gives ../meshtool.toml. It is
                // empty when no relative path exists, as between two Windows drives; the absolute
                // name is used then.
                const fs::path relative = candidate.lexically_relative(here);
                return platform::genericName(relative.empty() ? candidate : relative);
            }
            // The root has no relative part and is its own parent, so without this test the loop
            // would not end. It comes after the look for the file, so the root itself is searched
            // too.
            if (!at.has_relative_path())
                break;
            at = at.parent_path();
        }
    }
    return {};
}

std::optional<std::string> readConfig(const std::string& file, const fs::path& folder, CheckConfig& config)
{
    // Set before anything can fail, so the name is there even when the file cannot be read.
    config.file = file;
    std::ifstream stream(resolve(folder, file), std::ios::binary);
    if (!stream)
        return file + ": cannot be read";
    std::ostringstream text;
    text << stream.rdbuf();
    toml::table table;
    try {
        // The text is already in memory; the file name is passed only to label the source.
        table = toml::parse(text.str(), file);
    } catch (const toml::parse_error& error) {
        const toml::source_position& at = error.source().begin;
        return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": "
            + std::string(error.description());
    }
    // Keys are read only after the whole text has parsed, so a syntax error leaves every setting
    // untouched.
    return Reader(file, config).read(table);
}

std::string showConfig(const CheckConfig& config, const std::vector<Setting>& settings, const std::vector<std::string>& checked)
{
    std::string text = "Configuration file: " + (config.file.empty() ? std::string("none") : config.file) + "\n";
    for (const Setting& setting : settings)
        text += setting.key + " = " + setting.value + "  (" + setting.from + ")\n";
    for (const PathIgnore& rule : config.perPathIgnore) {
        std::string codes;
        for (const std::string& code : rule.codes)
            codes += (codes.empty() ? "" : ", ") + code;
        // With no files checked at all, no pattern matches, and each one is shown as matching
        // none.
        const bool matches = std::any_of(checked.begin(), checked.end(), [&](const std::string& path) { return globMatches(rule.glob, path); });
        text += "per-path-ignore " + rule.glob + " = " + codes + "  (" + config.file + (matches ? ")\n" : "; matches no file checked)\n");
    }
    return text;
}

} // namespace meshprobe
