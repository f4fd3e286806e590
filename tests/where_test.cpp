// The catalogue's `where` against the places messages really come from. Every
// load error (with the innermost node being read), every finding (with the
// node it is about) and every node that validate finds inconsistent must be
// listed in its entry, for the bundled examples, the fuzz corpus, the seed
// files bent one word at a time, and the broken bodies of every error table
// in this suite, which loadError notes as they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "frontend/findings.h"
#include "frontend/messages.h"
#include "frontend/reports.h"
#include "model/node_data.h"
#include "tests/fixture/seeds.h"
#include "tests/fixture/support.h"

namespace {

namespace fs = std::filesystem;
using namespace meshprobe;

// A code and the descriptor of the node it came from; none outside every node.
using Place = std::pair<std::string, std::optional<std::string>>;
// Each place met, with the first input that gave it.
using Places = std::map<Place, std::string>;

bool listed(const Place& place)
{
    const MessageEntry* entry = messageByCode(place.first);
    if (!entry)
        return false;
    for (const MessagePlace& listedPlace : entry->where) {
        if (std::string_view(listedPlace.descriptor) == anyNode || place.second == listedPlace.descriptor)
            return true;
    }
    return entry->where.size() == 0 && !place.second;
}

void expectListed(const Places& places)
{
    for (const auto& [place, source] : places) {
        EXPECT_TRUE(listed(place)) << place.first << " at " << place.second.value_or("no node") << " (" << source
                                   << ") is not in its entry's where";
    }
}

void noteError(Places& places, const LoadError& error, const std::string& source)
{
    std::optional<std::string> descriptor;
    if (!error.nodes.empty())
        descriptor = error.nodes.back().descriptorName;
    places.try_emplace({ codeOfError(error.message), descriptor }, source);
}

void noteFindings(Places& places, const std::vector<Finding>& findings, const std::string& source)
{
    for (const Finding& finding : findings) {
        std::optional<std::string> descriptor;
        if (finding.node)
            descriptor = finding.node->descriptor;
        places.try_emplace({ findingCode(finding), descriptor }, source);
        if (finding.object) {
            noteFindings(places, finding.object->findings, source);
            if (finding.object->error)
                noteError(places, *finding.object->error, source);
        }
    }
}

void noteInconsistent(Places& places, const NR2003::SceneGraph& graph, const std::string& source)
{
    for (const NR2003::NodeRef& node : graph.nodes) {
        if (const NR2003::Verdict found = NR2003::inconsistencyOf(*node)) {
            const std::string descriptor(node->object()->descriptorNode->descriptor()->name);
            places.try_emplace({ "MP4001", descriptor }, source);
            places.try_emplace({ found->code, descriptor }, source);
        }
    }
}

// A file on disk, its names looked for beside it as meshtool check does.
void noteFile(Places& places, const fs::path& path)
{
    const std::string source = path.string();
    const FileReport report = inspectFile(source, path.parent_path());
    noteFindings(places, report.findings, source);
    if (report.error) {
        noteError(places, *report.error, source);
        return;
    }
    noteInconsistent(places, NR2003::SceneGraph(source), source);
}

// A file in memory, its names looked for in `folder`.
void noteBytes(Places& places, std::span<const std::uint8_t> bytes, const fs::path& folder, const std::string& source)
{
    NR2003::LoadFailure failure;
    try {
        const NR2003::SceneGraph graph = NR2003::SceneGraph::fromMemory(bytes, &failure);
        noteFindings(places, findInFile(graph, folder), source);
        noteInconsistent(places, graph, source);
    } catch (const NR2003::FormatError& error) {
        noteError(places, LoadError(error.what(), failure), source);
    }
}

TEST(Catalogue, WhereListsEveryNodeAMessageComesFrom)
{
    Places places;
    for (const auto& entry : fs::recursive_directory_iterator(MESHPROBE_EXAMPLES_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".3do" || extension == ".ptf")
            noteFile(places, entry.path());
    }
    for (const char* folder : { "corpus", "regressions" }) {
        for (const auto& entry : fs::directory_iterator(fs::path(MESHPROBE_FUZZ_DIR) / folder)) {
            if (entry.path().extension() != ".md")
                noteFile(places, entry.path());
        }
    }
    // Each seed with one word after another set to a value that breaks a
    // count, a size, a marker, a version or a reference; the names are looked
    // for in an empty folder, so that every one is missing.
    const fixture::TempDir empty;
    for (const fixture::Seed& seed : fixture::seedFiles()) {
        const std::span<const std::uint8_t> original = seed.file.span();
        std::vector<std::uint8_t> bytes(original.begin(), original.end());
        for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
            std::uint32_t word = 0;
            for (std::size_t i = 0; i < 4; ++i)
                word |= std::uint32_t { original[at + i] } << (8 * i);
            for (const std::uint32_t value : { 0U, 1U, 0xFFFFFFFFU, word + 1 }) {
                for (std::size_t i = 0; i < 4; ++i)
                    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
                noteBytes(places, bytes, empty.path(), seed.name + " with " + std::to_string(value) + " at "
                    + std::to_string(at));
            }
            std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(at), 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    expectListed(places);
    // Each family of node messages is met somewhere, or the inputs have stopped reaching the readers.
    for (const char* code : { "MP1001", "MP2013", "MP2038", "MP2085", "MP2110", "MP3001", "MP3005", "MP4001" }) {
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const auto& met) { return met.first.first == code; }))
            << code;
    }
}

// The error tables of the suite run in their own processes; each process
// holds the errors that its tables met against the catalogue as it ends.
class TablesAreListed : public ::testing::Environment {
public:
    void TearDown() override
    {
        Places places;
        for (const fixture::SeenLoadError& error : fixture::loadErrorsSeen())
            places.try_emplace({ codeOfError(error.message), error.descriptor }, "an error table: " + error.message);
        expectListed(places);
    }
};

const ::testing::Environment* const tablesAreListed = ::testing::AddGlobalTestEnvironment(new TablesAreListed);

} // namespace
