// meshtool files: the references of every checked scene graph, looked for as
// check looks for them, and the files nearby that none of them names.
#include "frontend/files.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"
#include "platform/platform.h"

namespace meshprobe {

namespace fs = std::filesystem;
using namespace NR2003;

namespace {

// Compares the ending with A to Z folded by hand, so the locale plays no part and other bytes stay
// as they are: "Body.MIP" becomes "body.mip" and passes, "body.mip.bak" does not.
bool referable(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.ends_with(".mip") || lower.ends_with(".3do") || lower.ends_with(".pth") || lower.ends_with(".wav");
}

// The size of a regular file at `path`; none for anything else, so that a
// name that leads to a folder or a device counts as missing.
std::optional<std::uint64_t> regularSize(const std::string& path)
{
    const auto file = platform::InputFile::open(path);
    if (!file)
        return std::nullopt;
    return file->size();
}

// Lists the references of scene graphs; a 3DO file is loaded once for each
// path and shared flag, whoever names it.
class Lister {
public:
    // `finder` and `folder` are kept as references, so both must outlive the Lister.
    Lister(const FileFinder& finder, const fs::path& folder)
        : finder_(finder)
        , folder_(folder)
        , prefix_(folder.empty() ? std::string() : resolve(folder, ""))
    {
    }

    // Lists one checked graph. A failure becomes `error` instead of leaving here, so one bad file
    // does not stop the run; `references` is then empty, since the assignment is never reached.
    ObjectReferences graph(const std::string& shown, const std::string& opened)
    {
        // A graph printed as given relative to the run's folder has its
        // references printed so too; they are looked for from where it opens.
        strip_ = !prefix_.empty() && !fs::path(shown).is_absolute();
        ObjectReferences contents;
        try {
            const SceneGraph graph = loadGraph(opened);
            contents.references = references(graph, shown, fs::path(opened).parent_path(), false, true);
        } catch (const std::exception& error) {
            contents.error = error.what();
        }
        return contents;
    }

    // The ../shared/ folders that references were looked for in.
    const std::set<std::string>& sharedFolders() const { return sharedFolders_; }

private:
    // `top`: the graph was checked itself, and a track's references include
    // its track objects; a track object's textures are looked for from the
    // track's folder.
    std::vector<ReferencedFile> references(const SceneGraph& graph, const std::string& shown, const fs::path& base,
        bool inSharedFolder, bool top)
    {
        std::vector<ReferencedFile> list;
        // Objects loaded by trackObject come in with `top` false, so their own TSO nodes are
        // passed over. That bounds the nesting: a track, its objects, and their textures.
        const bool track = top && graph.root->typeCode() == Code::Track;
        for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
            const NodeRef& node = graph.nodes[i];
            switch (node->typeCode()) {
            case Code::Texture: {
                const auto& texture = static_cast<const Texture&>(*node->object()->data());
                const bool shared = texture.shared != 0;
                // A texture counts as shared by its own flag or because the track object holding
                // it is shared: flag 0 inside a shared object still means the shared folder.
                add(list, graph, shown, base, { FindingKind::MissingMip, texture.fileName.str(), shared, shared || inSharedFolder, i });
                break;
            }
            case Code::TSO: {
                if (!track)
                    break;
                const auto& tso = static_cast<const TSO&>(*node->object()->data());
                const bool shared = tso.shared != 0;
                ReferencedFile& file = add(list, graph, shown, base, { FindingKind::Missing3do, tso.fileName.str(), shared, shared, i });
                // A found entry without an object is one that add has just appended, which is why
                // opened_.back() is its path. For a repeated name the object is already set and
                // this is skipped. Loading the object fills another list, so `file` stays valid
                // meanwhile.
                if (!file.object && (file.status == ReferencedFile::Status::Found || file.status == ReferencedFile::Status::OtherCase))
                    file.object = trackObject(opened_.back(), shared, base);
                break;
            }
            case Code::TSOReference: {
                if (!track)
                    break;
                const auto& use = static_cast<const TSOReference&>(*node->object()->data());
                // The path file and the audio file are independent: a node can add both, one or
                // neither.
                if (use.withoutPath == 0) {
                    const std::string pathName = use.pathName();
                    add(list, graph, shown, base, { FindingKind::MissingPath, pathName, false, false, i });
                }
                if (!use.audioFileName.empty())
                    add(list, graph, shown, base, { FindingKind::MissingAudio, use.audioFileName.str(), false, false, i });
                break;
            }
            default:
                break;
            }
        }
        return list;
    }

    // The file `reference` names, looked for as check looks for it; one
    // entry for each file however many nodes name it.
    ReferencedFile& add(std::vector<ReferencedFile>& list, const SceneGraph& graph, const std::string& shown,
        const fs::path& base, const Reference& reference)
    {
        // Noted whether or not the file turns up, because listFiles later searches these folders
        // for files that nothing names.
        if (reference.inSharedFolder)
            sharedFolders_.insert(printed(resolve(base, sharedFolder)));
        std::vector<Finding> findings;
        const Lookup lookup = lookFor(reference, graph, base, finder_, findings);
        const std::string prefix = reference.inSharedFolder ? sharedFolder : "";
        const std::string probed = printed(resolve(base, prefix + reference.name));
        const FindingNode node = findingNode(graph, reference.node);
        const FileUse use { shown, node.index, node.descriptor };
        // Entries are told apart by kind and by the path looked for, not by the path found, so
        // missing files merge too. A repeat adds its use and keeps the first lookup's result.
        const auto same = std::find_if(list.begin(), list.end(),
            [&](const ReferencedFile& file) { return file.kind == reference.missing && file.probed == probed; });
        if (same != list.end()) {
            same->uses.push_back(use);
            return *same;
        }
        ReferencedFile file;
        file.kind = reference.missing;
        file.name = reference.name;
        file.probed = probed;
        file.uses.push_back(use);
        // lookFor reports through `findings` as well as its result; the first finding is what can
        // tell that the file lies elsewhere.
        const Finding* finding = findings.empty() ? nullptr : &findings.front();
        if (lookup.found()) {
            file.path = lookup.path;
            file.status = lookup.result == Lookup::Result::Found ? ReferencedFile::Status::Found : ReferencedFile::Status::OtherCase;
        } else if (finding && !finding->elsewhere.empty()) {
            file.path = finding->elsewhere;
            file.status = ReferencedFile::Status::Elsewhere;
        } else {
            // The status is left at its default, Missing; the candidates are the names that the
            // report offers as near matches.
            file.candidates = lookup.candidates;
        }
        if (file.status != ReferencedFile::Status::Missing) {
            // A name can be found and yet lead to a folder or a device. It then falls back to
            // Missing with an empty path, so a path is present exactly when the status is not
            // Missing.
            const std::optional<std::uint64_t> size = regularSize(file.path);
            if (size) {
                file.size = *size;
            } else {
                file.status = ReferencedFile::Status::Missing;
                file.path.clear();
            }
        }
        // The path has to be saved before the next line shortens it for printing, since the
        // printed form may not open from the current directory. Missing files add an empty string,
        // which keeps one element for each entry added.
        opened_.push_back(file.path);
        file.path = printed(file.path);
        list.push_back(std::move(file));
        // The reference holds until `list` grows again, so callers must finish with it before the
        // next add to the same list.
        return list.back();
    }

    // `opened` may refer to an element of opened_, which grows while references() runs. It is
    // therefore used for the key, the load and the printed name beforehand, and must not be read
    // after that call.
    std::shared_ptr<const ObjectReferences> trackObject(const std::string& opened, bool inSharedFolder, const fs::path& base)
    {
        // `base` belongs to the key because the object's textures are looked for from the track's
        // folder: one object used by tracks in two folders can have two different results.
        const auto key = std::tuple { samePlace(folder_, opened), inSharedFolder, platform::genericName(base) };
        if (const auto found = objects_.find(key); found != objects_.end())
            return found->second;
        auto contents = std::make_shared<ObjectReferences>();
        try {
            const SceneGraph graph = loadGraph(opened);
            contents->references = references(graph, printed(opened), base, inSharedFolder, false);
        } catch (const std::exception& error) {
            contents->error = error.what();
        }
        // Failed loads are stored as well, so a broken object is not loaded again for the next
        // track that names it with the same key.
        objects_.emplace(key, contents);
        return contents;
    }

    // `path` as printed: without the run's folder when the graph was given relative to it.
    std::string printed(const std::string& path) const
    {
        // With prefix_ "run/" and strip_ set, "run/cars/a.mip" is printed as "cars/a.mip"; a path
        // outside the folder is left whole.
        return strip_ && path.starts_with(prefix_) ? path.substr(prefix_.size()) : path;
    }

    const FileFinder& finder_;
    const fs::path& folder_;
    std::string prefix_; // the run's folder, ending in '/'
    bool strip_ = false;
    std::vector<std::string> opened_; // the path that opens each file added, in order
    std::set<std::string> sharedFolders_;
    std::map<std::tuple<std::string, bool, std::string>, std::shared_ptr<const ObjectReferences>> objects_;
};

// Every place the game would load a file from, through `contents`.
void collectUsed(const ObjectReferences& contents, const fs::path& folder, std::set<std::string>& used)
{
    for (const ReferencedFile& file : contents.references) {
        // A file found elsewhere counts as used here, so it is not also listed as unreferenced.
        // collectNeeded and the byte count leave such files out.
        if (file.status == ReferencedFile::Status::Found || file.status == ReferencedFile::Status::OtherCase
            || file.status == ReferencedFile::Status::Elsewhere)
            used.insert(samePlace(folder, file.path));
        if (file.object)
            collectUsed(*file.object, folder, used);
    }
}

// The files of a referable kind in `shown` (a folder as printed, opened as
// `opened`), below it too when `deep`; links to folders are not followed.
void referableFiles(const std::string& opened, const std::string& shown, bool deep, std::vector<UnreferencedFile>& into,
    std::size_t& unreadable, std::ostream& err)
{
    std::error_code error;
    fs::directory_iterator entries(opened, error);
    if (error) {
        // Shared folders are searched with `deep` false and may simply not exist, so failing to
        // open one is passed over quietly. A folder the user gave, or one below it, is reported
        // and counted.
        if (deep) {
            err << "meshtool files: cannot read " << shown << ": " << error.message() << '\n';
            ++unreadable;
        }
        return;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const std::string name = platform::genericName(entry.path().filename());
        // Builds the printed path without a leading "./" or a doubled slash: "a.mip" under "."
        // stays "a.mip", and under "cars" or "cars/" it becomes "cars/a.mip".
        const std::string below = shown.empty() || shown == "." ? name : shown.ends_with('/') ? shown + name : shown + "/" + name;
        // symlink_status looks at the link itself, so a link to a folder is not seen as a
        // directory and cannot lead the recursion in a circle. A link to a file goes on to
        // regularSize, which opens its target.
        const fs::file_status own = entry.symlink_status(error);
        if (error) {
            error.clear();
            continue;
        }
        if (own.type() == fs::file_type::directory) {
            if (deep)
                referableFiles(platform::genericName(entry.path()), below, deep, into, unreadable, err);
            continue;
        }
        if (!referable(name))
            continue;
        const std::optional<std::uint64_t> size = regularSize(platform::genericName(entry.path()));
        if (size)
            into.push_back({ below, *size });
    }
}

// The words carry their own leading space: 1 gives "1 byte", while 0 and 2 give "0 bytes" and "2
// bytes".
std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

std::string bytes(std::uint64_t size)
{
    return plural(size, " byte", " bytes");
}

// A path as printed, without "." and the "x/.." that climbing to the shared
// folder puts in it.
std::string tidy(const std::string& path)
{
    // Works on the text alone, without touching the disk: "cars/../shared/a.mip" becomes
    // "shared/a.mip".
    return platform::genericName(fs::path(path).lexically_normal());
}

// Writes one line for each file and, two spaces further in, the lines of the object it leads to.
// An object that failed to load shows its error there instead.
void appendReferences(std::string& text, const ObjectReferences& contents, std::size_t indent)
{
    const std::string pad(indent, ' ');
    if (contents.error)
        text += pad + "cannot be loaded: " + *contents.error + "\n";
    for (const ReferencedFile& file : contents.references) {
        text += pad + fileTypeName(file.kind) + "  " + tidy(file.probed) + "  ";
        switch (file.status) {
        case ReferencedFile::Status::Found:
            text += "found, " + bytes(file.size);
            break;
        case ReferencedFile::Status::OtherCase:
            text += "found as " + tidy(file.path) + ", " + bytes(file.size);
            break;
        case ReferencedFile::Status::Elsewhere:
            text += "missing, found elsewhere: " + tidy(file.path);
            break;
        case ReferencedFile::Status::Missing:
            text += "missing";
            // The first candidate opens the bracket and the others follow after commas, as in
            // "missing (matches in other letter case: A.mip, a.MIP)". The bracket is closed below
            // under the same condition, that there is a candidate.
            for (std::size_t i = 0; i < file.candidates.size(); ++i)
                text += (i == 0 ? " (matches in other letter case: " : ", ") + file.candidates[i];
            if (!file.candidates.empty())
                text += ")";
            break;
        }
        text += "  (";
        for (std::size_t i = 0; i < file.uses.size(); ++i)
            text += (i == 0 ? "node " : ", node ") + std::to_string(file.uses[i].node) + " " + file.uses[i].descriptor;
        text += ")\n";
        if (file.object)
            appendReferences(text, *file.object, indent + 2);
    }
}

struct Counts {
    std::size_t references = 0;
    // Indexed by the value of ReferencedFile::Status: 0 Found, 1 OtherCase, 2 Elsewhere, 3
    // Missing. filesText, filesJson and filesStatus read it by those numbers, so a change to the
    // enum's order or size must be carried through to them.
    std::size_t byStatus[4] = {};
    std::uint64_t foundBytes = 0; // each file once, however often it is named
    std::set<std::string> found;
};

void countReferences(const ObjectReferences& contents, Counts& counts)
{
    for (const ReferencedFile& file : contents.references) {
        ++counts.references;
        ++counts.byStatus[static_cast<int>(file.status)];
        const bool present = file.status == ReferencedFile::Status::Found || file.status == ReferencedFile::Status::OtherCase;
        // insert tells whether the path is new. A 100-byte texture reached from two graphs counts
        // as two references but adds 100 bytes once; tidy lets spellings that differ by an "x/.."
        // count as the same file.
        if (present && counts.found.insert(tidy(file.path)).second)
            counts.foundBytes += file.size;
        // An object shared by several graphs is walked again for each of them, so its references
        // are counted each time.
        if (file.object)
            countReferences(*file.object, counts);
    }
}

Counts countAll(const FilesReport& report)
{
    Counts counts;
    for (const ListedGraph& graph : report.graphs)
        countReferences(graph.contents, counts);
    return counts;
}

std::uint64_t unreferencedBytes(const FilesReport& report)
{
    std::uint64_t total = 0;
    for (const UnreferencedFile& file : report.unreferenced)
        total += file.size;
    return total;
}

using Json = nlohmann::ordered_json;

// Keys come out in the order they are added here, because Json is the ordered kind. Strings go
// through latin1ToUtf8 first, since dump throws on text that is not valid UTF-8.
Json referencesJson(const ObjectReferences& contents)
{
    Json list = Json::array();
    for (const ReferencedFile& file : contents.references) {
        Json json { { "kind", fileTypeName(file.kind) }, { "name", latin1ToUtf8(file.name) },
            { "probed", latin1ToUtf8(tidy(file.probed)) }, { "status", statusName(file.status) } };
        // `path` and `size` are left out for a missing file, so a reader must not expect them on
        // every entry.
        if (file.status != ReferencedFile::Status::Missing) {
            json["path"] = latin1ToUtf8(tidy(file.path));
            json["size"] = file.size;
        }
        if (!file.candidates.empty()) {
            Json candidates = Json::array();
            for (const std::string& candidate : file.candidates)
                candidates.push_back(latin1ToUtf8(candidate));
            json["candidates"] = std::move(candidates);
        }
        Json uses = Json::array();
        for (const FileUse& use : file.uses)
            uses.push_back({ { "file", latin1ToUtf8(tidy(use.file)) }, { "node", use.node }, { "descriptor", latin1ToUtf8(use.descriptor) } });
        json["by"] = std::move(uses);
        if (file.object) {
            // The object's load error is put on the entry that names the object, next to an empty
            // `references` list.
            if (file.object->error)
                json["error"] = latin1ToUtf8(*file.object->error);
            json["references"] = referencesJson(*file.object);
        }
        list.push_back(std::move(json));
    }
    return list;
}

// Gathers paths as they are printed; filesNeeded resolves and normalizes them afterwards. Files
// found elsewhere are left out because the game does not look there.
void collectNeeded(const ObjectReferences& contents, std::set<std::string>& needed)
{
    for (const ReferencedFile& file : contents.references) {
        if (file.status != ReferencedFile::Status::Found && file.status != ReferencedFile::Status::OtherCase)
            continue;
        needed.insert(file.path);
        if (file.object)
            collectNeeded(*file.object, needed);
    }
}

} // namespace

const char* statusName(ReferencedFile::Status status)
{
    switch (status) {
    case ReferencedFile::Status::Found:
        return "found";
    case ReferencedFile::Status::OtherCase:
        return "other-case";
    case ReferencedFile::Status::Elsewhere:
        return "elsewhere";
    case ReferencedFile::Status::Missing:
        // Missing leaves the switch so that the function ends in a return for every value.
        break;
    }
    return "missing";
}

bool listFiles(const std::vector<std::string>& paths, const fs::path& folder, NameRule rule, std::ostream& err, FilesReport& report)
{
    std::vector<FoundFile> found;
    // A PATH that does not exist makes the result false, but the files that were found are still
    // listed.
    const bool allFound = findFiles(paths, folder, "files", err, found, report.unreadable);
    const FileFinder finder(rule);
    // One Lister serves all the graphs, so track objects loaded for one are reused by the next and
    // the shared folders of all are collected.
    Lister lister(finder, folder);
    std::set<std::string> used;
    for (const FoundFile& file : found) {
        ListedGraph graph;
        graph.path = file.path;
        graph.size = regularSize(file.opened).value_or(0);
        graph.contents = lister.graph(file.path, file.opened);
        collectUsed(graph.contents, folder, used);
        // A checked graph counts as used even when nothing names it, which keeps it out of the
        // unreferenced files.
        used.insert(samePlace(folder, file.path));
        report.graphs.push_back(std::move(graph));
    }

    // This search has to follow the loop above: until every graph has been read, neither the used
    // places nor the shared folders are complete.
    std::vector<UnreferencedFile> nearby;
    for (const std::string& given : paths) {
        std::error_code error;
        // A PATH that names a single file is not searched around. The error argument keeps a
        // missing PATH from throwing; it just counts as no directory.
        if (fs::is_directory(resolve(folder, given), error))
            referableFiles(resolve(folder, given), given == "./" ? "." : given, true, nearby, report.unreadable, err);
    }
    for (const std::string& shared : lister.sharedFolders())
        referableFiles(resolve(folder, shared), tidy(shared), false, nearby, report.unreadable, err);
    std::set<std::string> listed;
    for (UnreferencedFile& file : nearby) {
        const std::string place = samePlace(folder, file.path);
        // The same file can turn up twice, for instance when one PATH lies inside another or a
        // shared folder lies below a PATH. Inserting its place drops the second one.
        if (used.contains(place) || !listed.insert(place).second)
            continue;
        file.path = tidy(file.path);
        report.unreferenced.push_back(std::move(file));
    }
    // Directory iteration has no fixed order, so sorting is what makes the report come out the
    // same each time.
    std::sort(report.unreferenced.begin(), report.unreferenced.end(),
        [](const UnreferencedFile& a, const UnreferencedFile& b) { return checkOrder(a.path, b.path); });
    return allFound;
}

std::string filesText(const FilesReport& report)
{
    std::string text = "Referenced files:\n";
    for (const ListedGraph& graph : report.graphs) {
        text += "  " + graph.path + " (" + bytes(graph.size) + ")\n";
        appendReferences(text, graph.contents, 4);
    }
    text += "Unreferenced files:\n";
    for (const UnreferencedFile& file : report.unreferenced)
        text += "  " + file.path + " (" + bytes(file.size) + ")\n";
    const Counts counts = countAll(report);
    // The numbers follow the order of the Status enum, and the byte total takes in just the files
    // found where the game looks, in either letter case.
    text += plural(report.graphs.size(), " scene graph", " scene graphs") + " with "
        + plural(counts.references, " reference", " references") + ": " + std::to_string(counts.byStatus[0])
        + " found, " + std::to_string(counts.byStatus[1]) + " found with other letter case, "
        + std::to_string(counts.byStatus[2]) + " found elsewhere, " + std::to_string(counts.byStatus[3])
        + " missing. The files found take " + bytes(counts.foundBytes) + ".\n";
    text += plural(report.unreferenced.size(), " unreferenced file", " unreferenced files") + ", "
        + bytes(unreferencedBytes(report)) + ".\n";
    return text;
}

std::string filesJson(const FilesReport& report)
{
    Json graphs = Json::array();
    for (const ListedGraph& graph : report.graphs) {
        Json json { { "path", latin1ToUtf8(graph.path) }, { "size", graph.size } };
        if (graph.contents.error)
            json["error"] = latin1ToUtf8(*graph.contents.error);
        json["references"] = referencesJson(graph.contents);
        graphs.push_back(std::move(json));
    }
    Json unreferenced = Json::array();
    for (const UnreferencedFile& file : report.unreferenced)
        unreferenced.push_back({ { "path", latin1ToUtf8(file.path) }, { "size", file.size } });
    const Counts counts = countAll(report);
    // The two arrays are moved into the document, so the summary takes its sizes from `report` and
    // not from them.
    const Json document {
        { "version", 1 },
        { "files", std::move(graphs) },
        { "unreferenced", std::move(unreferenced) },
        { "summary",
            { { "files", report.graphs.size() }, { "references", counts.references }, { "found", counts.byStatus[0] },
                { "otherCase", counts.byStatus[1] }, { "elsewhere", counts.byStatus[2] }, { "missing", counts.byStatus[3] },
                { "foundBytes", counts.foundBytes }, { "unreferenced", report.unreferenced.size() },
                { "unreferencedBytes", unreferencedBytes(report) }, { "unreadable", report.unreadable } } },
    };
    return document.dump(2) + "\n";
}

std::string filesNeeded(const FilesReport& report, const fs::path& folder)
{
    std::set<std::string> needed;
    for (const ListedGraph& graph : report.graphs) {
        // The graph itself is needed whether or not it loaded; a failed one simply adds no
        // references.
        needed.insert(graph.path);
        collectNeeded(graph.contents, needed);
    }
    std::error_code error;
    const fs::path here = fs::absolute(folder.empty() ? fs::path(".") : folder, error).lexically_normal();
    // Normalizing can turn two spellings into one path, so the lines go through a second set,
    // which also sorts them.
    std::set<std::string> lines;
    for (const std::string& path : needed) {
        const fs::path whole = fs::absolute(fs::path(resolve(folder, path)), error).lexically_normal();
        // With `here` as /run, "cars/../shared/a.mip" gives "shared/a.mip", and /shared/a.mip
        // gives "../shared/a.mip". The result is empty when no relative path exists, as between
        // two Windows drives, and the whole path is written instead.
        const fs::path relative = whole.lexically_relative(here);
        lines.insert(platform::genericName(relative.empty() ? whole : relative));
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

int filesStatus(const FilesReport& report)
{
    const Counts counts = countAll(report);
    const bool broken = std::any_of(report.graphs.begin(), report.graphs.end(), [](const ListedGraph& graph) { return graph.contents.error.has_value(); });
    // Files found with other letter case do not raise the status, and neither do unreferenced
    // files.
    return counts.byStatus[2] + counts.byStatus[3] == 0 && !broken && report.unreadable == 0 ? 0 : 1;
}

} // namespace meshprobe
