// Which files check looks at: the files named by its PATHs and the object
// and track files under its folders, each once, in check's order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace meshprobe {

// Whether a folder's entry is one check looks at: a name that ends in
// ".3do" or ".ptf", in any letter case.
bool isSceneGraphName(std::string_view name);

// A file that check finds: its path as printed and the path that opens it.
struct FoundFile {
    std::string path;
    std::string opened;
};

// The files check finds under `paths` (a file named by a PATH whatever its
// name, the .3do and .ptf files under a folder), in check's order, each
// once. A PATH that does not exist and a folder or entry that cannot be read
// are named on `err` after "meshtool COMMAND: "; `unreadable` counts the
// latter. False when a PATH does not exist.
bool findFiles(const std::vector<std::string>& paths, const std::filesystem::path& folder, const char* command,
    std::ostream& err, std::vector<FoundFile>& files, std::size_t& unreadable);

// One spelling for every name of a place (`path` seen from `folder`):
// absolute, without "." and "..", through links where they exist, so that
// "./track/x.ptf", "track/x.ptf" and the file reached through another
// spelling of its folder compare equal.
std::string samePlace(const std::filesystem::path& folder, const std::string& path);

// The order of check's report: the bytes of the paths.
bool checkOrder(const std::string& a, const std::string& b);

} // namespace meshprobe
