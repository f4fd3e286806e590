// meshtool.toml: the options a project always gives check, kept in a file
// that check finds by itself, looking from each PATH's folder up to the root.
// Options on the command line win over the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/silence.h"

namespace meshprobe {

// The configuration's values as read and checked: each key given, or none.
struct CheckConfig {
    std::string file; // the file read, as named (found or given); empty for none
    std::optional<std::string> names;
    std::optional<unsigned> jobs;
    std::optional<std::string> format;
    std::optional<std::vector<std::string>> output; // "FORMAT:FILE", FILE seen from the file's folder
    std::optional<std::string> baseline; // seen from the file's folder
    std::optional<std::string> failOn;
    // For check --validate: read and kept, so that a project may set it now;
    // check itself takes it once it validates.
    std::optional<bool> validate;
    std::optional<std::vector<std::string>> ignore;
    std::optional<std::vector<std::string>> select;
    std::vector<PathIgnore> perPathIgnore;
};

// The file meshtool.toml nearest to the first PATH that has one: looked for
// in each PATH's folder (a folder PATH itself) and every folder above it,
// seen from `folder`. Empty when there is none.
std::string findConfig(const std::vector<std::string>& paths, const std::filesystem::path& folder);

// Reads `file` (seen from `folder`) into `config`. On a problem returns the
// line that says what it is: the file, line and column of a TOML syntax
// error, or the key whose value is wrong or that is unknown.
std::optional<std::string> readConfig(const std::string& file, const std::filesystem::path& folder, CheckConfig& config);

// Where a setting comes from when it is neither the file's nor the default.
inline constexpr const char* fromCommandLine = "command line";

// One setting check runs with, for --show-config: its key, its value as
// shown, and where it comes from ("command line", the file, "default").
struct Setting {
    std::string key;
    std::string value;
    std::string from;
};

// What --show-config prints: the file, each setting, and each per-path
// pattern with its codes, saying when it matches none of `checked` (the
// paths as check prints them).
std::string showConfig(const CheckConfig& config, const std::vector<Setting>& settings,
    const std::vector<std::string>& checked);

} // namespace meshprobe
