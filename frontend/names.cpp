// Referenced files looked for part by part against listings of their
// folders, as Windows finds them, with every folder listed once per finder.
#include "frontend/names.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "frontend/probe.h"
#include "platform/platform.h"

namespace meshprobe {

namespace {

std::string folded(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), foldCase);
    return lower;
}

Lookup missing()
{
    return {};
}

Lookup present(std::string path)
{
    Lookup lookup;
    lookup.result = Lookup::Result::Found;
    lookup.path = std::move(path);
    return lookup;
}

} // namespace

std::optional<NameRule> parseNameRule(std::string_view word)
{
    if (word == "windows")
        return NameRule::Windows;
    if (word == "exact")
        return NameRule::Exact;
    return std::nullopt;
}

char foldCase(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if ((value >= 'A' && value <= 'Z') || (value >= 0xC0 && value <= 0xDE && value != 0xD7))
        return static_cast<char>(value + 0x20);
    // The code page's few capitals outside those ranges: Š, Œ, Ž and Ÿ.
    switch (value) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<char>(value + 0x10);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return byte;
    }
}

struct FileFinder::Listing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::vector<std::string>> byFolded; // only where case is folded
};

struct FileFinder::Entry {
    std::once_flag once;
    std::shared_ptr<const Listing> listing; // null when the folder cannot be listed
    std::atomic<bool> listed = false; // set once `listing` is final
};

FileFinder::FileFinder(NameRule rule, bool remembers)
    : rule_(rule)
    , remembers_(remembers)
{
}

bool FileFinder::isPresent(const std::string& path) const
{
    if (!remembers_)
        return platform::isPresent(path);
    {
        const std::lock_guard lock(mutex_);
        if (const auto known = probed_.find(path); known != probed_.end())
            return known->second;
    }
    // Probed outside the lock; two threads that probe one path at once
    // both find what the disk holds.
    const bool there = platform::isPresent(path);
    const std::lock_guard lock(mutex_);
    probed_.emplace(path, there);
    return there;
}

const FileFinder& FileFinder::plain()
{
    static const FileFinder finder(NameRule::Plain);
    return finder;
}

std::shared_ptr<const FileFinder::Listing> FileFinder::listing(const std::string& folder) const
{
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Entry>& slot = listings_[folder];
        if (!slot)
            slot = std::make_shared<Entry>();
        entry = slot;
    }
    // Listed outside the lock, so that other folders are not held up; a
    // second thread that wants this folder waits for the first listing.
    std::call_once(entry->once, [&] {
        const auto names = platform::listFolder(folder);
        if (!names)
            return;
        auto listing = std::make_shared<Listing>();
        for (const std::string& name : *names) {
            listing->names.insert(name);
            if (rule_ == NameRule::Windows)
                listing->byFolded[folded(name)].push_back(name);
        }
        for (auto& [key, spellings] : listing->byFolded)
            std::sort(spellings.begin(), spellings.end());
        entry->listing = std::move(listing);
    });
    entry->listed.store(true, std::memory_order_release);
    return entry->listing;
}

std::optional<std::shared_ptr<const FileFinder::Listing>> FileFinder::listedBefore(const std::string& folder) const
{
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex_);
        const auto found = listings_.find(folder);
        if (found == listings_.end())
            return std::nullopt;
        entry = found->second;
    }
    if (!entry->listed.load(std::memory_order_acquire))
        return std::nullopt;
    return entry->listing;
}

std::vector<std::string> FileFinder::listedFolders() const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> folders;
    for (const auto& [folder, entry] : listings_)
        folders.push_back(folder);
    return folders;
}

Lookup FileFinder::find(const std::filesystem::path& base, std::string_view prefix, const std::string& name) const
{
    const std::string whole = std::string(prefix) + name;
    const std::string stored = resolve(base, whole);
    const bool windowsSystem = platform::namesLikeWindows();
    if (rule_ == NameRule::Plain || (rule_ == NameRule::Exact && !windowsSystem))
        return isPresent(stored) ? present(stored) : missing();
    if (!windowsSystem) {
        // A name missing from folders listed already is missing: no probe of
        // the disk for it. Tracks name many files that are not there, and
        // the same ones again from file to file.
        if (const std::optional<Lookup> known = walk(base, prefix, whole, false); known && !known->found())
            return *known;
        // Where the system tells letter case apart, a name found as stored is
        // found as the game finds it too, without a listing.
        if (isPresent(stored))
            return present(stored);
    }
    return *walk(base, prefix, whole, true);
}

std::optional<Lookup> FileFinder::walk(const std::filesystem::path& base, std::string_view prefix, const std::string& whole,
    bool listNew) const
{
    const bool windowsSystem = platform::namesLikeWindows();
    const bool fold = rule_ == NameRule::Windows;
    const auto separator = [&](char c) { return c == '/' || (c == '\\' && (fold || windowsSystem)); };
    const std::size_t root = platform::rootLength(whole);
    std::string folder = root != 0 ? whole.substr(0, root) : base.empty() ? std::string() : platform::genericName(base);
    // A root ends in its separator (or is a drive alone): parts follow it directly.
    bool atRoot = root != 0;
    std::string spelled = whole;
    bool matched = false;
    for (std::size_t start = root; start <= whole.size();) {
        std::size_t end = start;
        while (end < whole.size() && !separator(whole[end]))
            ++end;
        const std::string part = whole.substr(start, end - start);
        const std::size_t at = start;
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        std::string spelling = part;
        if (part != "..") {
            std::shared_ptr<const Listing> names;
            if (listNew) {
                names = listing(folder);
            } else if (auto before = listedBefore(folder)) {
                names = std::move(*before);
            } else {
                return std::nullopt; // not listed yet: only a listing can tell
            }
            if (!names)
                return missing();
            if (!names->names.contains(part)) {
                if (!fold)
                    return missing();
                const auto same = names->byFolded.find(folded(part));
                if (same == names->byFolded.end())
                    return missing();
                if (same->second.size() > 1) {
                    Lookup lookup;
                    lookup.result = Lookup::Result::Ambiguous;
                    for (const std::string& candidate : same->second) {
                        std::string other = spelled;
                        other.replace(at, part.size(), candidate);
                        lookup.candidates.push_back(other.substr(std::min(prefix.size(), other.size())));
                    }
                    return lookup;
                }
                spelling = same->second.front();
                // One byte folds to one byte, so the spelling keeps the part's length.
                spelled.replace(at, part.size(), spelling);
            }
            matched = true;
        }
        folder = folder.empty() ? spelling : atRoot ? folder + spelling : folder + '/' + spelling;
        atRoot = false;
    }
    if (!listNew)
        return std::nullopt; // found in the listings: the disk decides, as below
    if (!matched || !isPresent(folder))
        return missing();
    if (spelled == whole)
        return present(folder);
    Lookup lookup;
    lookup.result = Lookup::Result::OtherCase;
    lookup.path = std::move(folder);
    // The shared folder's own spelling is shown only when it differs.
    const bool prefixSame = spelled.compare(0, prefix.size(), prefix) == 0;
    lookup.onDisk = prefixSame ? spelled.substr(prefix.size()) : spelled;
    return lookup;
}

} // namespace meshprobe
