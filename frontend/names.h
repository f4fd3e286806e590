// How a referenced file is looked for. meshprobe opens the name as stored and
// lets the system decide. check looks for it as the game finds it on
// Windows, whatever its letter case, or exactly as stored, and says which
// spelling the disk holds.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace meshprobe {

enum class NameRule {
    Plain, // the name opened as stored, as meshprobe does: the system decides
    Windows, // every part of the name matched whatever its letter case; '\' separates folders too
    Exact, // every part matched byte for byte, on every system
};

// "windows" or "exact"; none for any other word.
std::optional<NameRule> parseNameRule(std::string_view word);

// A byte of a name in the form Windows compares it in: letters of Windows'
// Western code page (1252) in lower case, every other byte as it is.
char foldCase(char byte);

// What a look for a referenced file found.
struct Lookup {
    enum class Result {
        Found, // as stored
        OtherCase, // with parts of its name in other letter case
        Ambiguous, // several names match whatever their letter case, none exactly
        Missing,
    };
    Result result = Result::Missing;
    std::string path; // Found, OtherCase: the path that opens the file, spelled as on disk
    std::string onDisk; // OtherCase: the name in its stored form, spelled as on disk
    std::vector<std::string> candidates; // Ambiguous: the names that match, in their stored form

    bool found() const { return result == Result::Found || result == Result::OtherCase; }
};

// Looks for referenced files by one rule. A folder is listed once, when a
// name is first looked for in it, and the listing is shared by every thread
// that uses the same finder, so that a folder of many entries costs one
// listing per check, not one per name.
class FileFinder {
public:
    // A finder that `remembers` probes each path once: for one run, whose
    // files name the same files again and again (a track's path and audio
    // files, its objects' textures). One that lives longer than a run, as
    // plain() does, probes every time, so that it sees a file come or go.
    explicit FileFinder(NameRule rule, bool remembers = false);

    // meshprobe's finder: names opened as stored.
    static const FileFinder& plain();

    NameRule rule() const { return rule_; }

    // `prefix` (the shared folder, or nothing) and `name` seen from `base`.
    // Under a rule that matches parts, a name that starts at a root starts
    // there instead; "." and empty parts are passed over and ".." goes up, as
    // the system does, so that no folder is listed that the name itself does
    // not reach.
    Lookup find(const std::filesystem::path& base, std::string_view prefix, const std::string& name) const;

    // The folders listed so far, as looked for.
    std::vector<std::string> listedFolders() const;

private:
    struct Listing;
    struct Entry;

    std::shared_ptr<const Listing> listing(const std::string& folder) const;
    // The listing of `folder` when it has been made already (null when the
    // folder could not be listed); nothing when it has not.
    std::optional<std::shared_ptr<const Listing>> listedBefore(const std::string& folder) const;
    // Looks for `whole` part by part in the listings of the folders on its
    // way. With `listNew`, lists the folders not listed yet and decides;
    // without, answers only a miss (or an ambiguity) that the listings made
    // already show, and nothing otherwise.
    std::optional<Lookup> walk(const std::filesystem::path& base, std::string_view prefix, const std::string& whole,
        bool listNew) const;

    // Whether `path` is there (platform::isPresent), as probed the first time
    // when the finder remembers.
    bool isPresent(const std::string& path) const;

    NameRule rule_;
    bool remembers_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::shared_ptr<Entry>> listings_;
    mutable std::unordered_map<std::string, bool> probed_;
};

} // namespace meshprobe
