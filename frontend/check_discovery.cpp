// Folders are walked recursively without following links to folders, so
// that no loop can arise; a file reached under two paths is kept once, by
// the identity the file system gives it.
#include "frontend/check_discovery.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "frontend/probe.h"
#include "platform/platform.h"

namespace meshprobe {

namespace fs = std::filesystem;

namespace {

// A file found: its path as printed, the path that opens it, and which file
// it is, so that a file reached twice is checked once.
struct Candidate {
    std::string path;
    std::string opened;
    std::optional<platform::FileId> id;
};

class Walk {
public:
    Walk(std::ostream& err, const fs::path& folder, const char* command)
        : err_(err)
        , folder_(folder)
        , command_(command)
    {
    }

    // False when the PATH does not exist.
    bool add(const std::string& given)
    {
        std::error_code error;
        const fs::file_status status = fs::status(resolve(folder_, given), error);
        if (status.type() == fs::file_type::not_found) {
            err_ << "meshtool " << command_ << ": " << given << ": no such file or folder\n";
            return false;
        }
        if (status.type() == fs::file_type::directory) {
            // "check ." lists "track/x.ptf", not "./track/x.ptf".
            walk(resolve(folder_, given), given == "." || given == "./" ? fs::path() : fs::path(given));
            return true;
        }
        if (error) {
            unreadable(given, error);
            return true;
        }
        // A file is checked whatever its name.
        addFile(fs::path(given));
        return true;
    }

    // The files in check's order; one file under two paths keeps the first.
    std::vector<FoundFile> files()
    {
        std::sort(candidates_.begin(), candidates_.end(),
            [](const Candidate& a, const Candidate& b) { return checkOrder(a.path, b.path); });
        std::vector<FoundFile> unique;
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        for (Candidate& candidate : candidates_) {
            if (!unique.empty() && unique.back().path == candidate.path)
                continue;
            if (candidate.id && !seen.insert({ candidate.id->device, candidate.id->index }).second)
                continue;
            unique.push_back({ std::move(candidate.path), std::move(candidate.opened) });
        }
        return unique;
    }

    std::size_t unreadableCount() const { return unreadable_; }

private:
    // `shown` is the folder's path as printed; empty for ".".
    void walk(const fs::path& folder, const fs::path& shown)
    {
        const std::string named = shown.empty() ? "." : platform::genericName(shown);
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            unreadable(named, error);
            return;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry& entry = *entries;
            const fs::path name = entry.path().filename();
            const fs::file_status own = entry.symlink_status(error);
            if (error) {
                unreadable(platform::genericName(shown / name), error);
                error.clear();
                continue;
            }
            if (own.type() == fs::file_type::directory) {
                walk(entry.path(), shown / name);
                continue;
            }
            if (!isSceneGraphName(name.string()))
                continue;
            // A link to a folder is not followed; a link to anything else is checked.
            if (own.type() == fs::file_type::symlink && fs::is_directory(entry.path(), error))
                continue;
            addFile(shown / name);
        }
        if (error)
            unreadable(named, error);
    }

    void addFile(const fs::path& path)
    {
        const std::string shown = platform::genericName(path);
        const std::string opened = resolve(folder_, shown);
        candidates_.push_back({ shown, opened, platform::identify(opened) });
    }

    void unreadable(const std::string& path, const std::error_code& error)
    {
        err_ << "meshtool " << command_ << ": cannot read " << path << ": " << error.message() << '\n';
        ++unreadable_;
    }

    std::ostream& err_;
    const fs::path& folder_;
    const char* command_;
    std::vector<Candidate> candidates_;
    std::size_t unreadable_ = 0;
};

} // namespace

bool isSceneGraphName(std::string_view name)
{
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size()
            && std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                [](char lower, char c) { return lower == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c); });
    };
    return endsWith(".3do") || endsWith(".ptf");
}

bool findFiles(const std::vector<std::string>& paths, const fs::path& folder, const char* command, std::ostream& err,
    std::vector<FoundFile>& files, std::size_t& unreadable)
{
    Walk walk(err, folder, command);
    bool allFound = true;
    for (const std::string& path : paths)
        allFound = walk.add(path) && allFound;
    std::vector<FoundFile> found = walk.files();
    files.insert(files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    unreadable = walk.unreadableCount();
    return allFound;
}

std::string samePlace(const fs::path& folder, const std::string& path)
{
    std::error_code error;
    const fs::path whole = fs::absolute(fs::path(resolve(folder, path)), error);
    if (error)
        return fs::path(path).lexically_normal().generic_string();
    const fs::path canonical = fs::weakly_canonical(whole, error);
    return platform::genericName(error ? whole.lexically_normal() : canonical);
}

bool checkOrder(const std::string& a, const std::string& b)
{
    // std::string compares its chars as unsigned bytes.
    return a < b;
}

} // namespace meshprobe
