// Large scene-graph files shaped like real ones, built with the test fixture
// builders, for the benchmarks and the timing script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixture/bytes.h"

namespace bench {

// The three kinds of large file that meshprobe meets:
// bulk   an object file whose bytes are mostly vertex arrays and index lists;
// nodes  an object file of about a million small nodes;
// track  a track of tens of thousands of segments with all their sections;
// reuse  a small track whose 200 track objects all name one 20 MB object
//        file: the report inspects that file for every object.
enum class Shape { Bulk, Nodes, Track, Reuse };

inline constexpr Shape allShapes[] = { Shape::Bulk, Shape::Nodes, Shape::Track, Shape::Reuse };

std::string_view shapeName(Shape shape);
// The file name the shape is written under: "bulk.3do", "nodes.3do",
// "track.ptf", "reuse.ptf".
std::string fileName(Shape shape);

// A file on disk besides the scene graph: a MIP texture, a track object's 3DO
// file, a path or an audio file.
struct Companion {
    std::string name;
    fixture::Bytes bytes;
};

struct SyntheticFile {
    fixture::Bytes bytes;
    // Entries of the node table after the null node: objects and descriptors.
    std::uint32_t nodes = 0;
    // Every file the graph refers to but one, so that the report has a line to
    // print and otherwise probes files that are there, as in a real folder.
    std::vector<Companion> companions;
};

// At scale 1: bulk about 200 MB, nodes about a million nodes, track about
// 30000 segments, reuse 200 track objects over one object file of about
// 20 MB. Sizes grow in proportion to the scale.
SyntheticFile make(Shape shape, double scale);

struct WrittenFile {
    Shape shape;
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    std::uint32_t nodes = 0;
};

// Writes the shape's file and its companions into `folder`; the companions
// that a file marks as shared go into `folder`/../shared, where meshprobe
// looks for them.
WrittenFile write(Shape shape, double scale, const std::filesystem::path& folder);

} // namespace bench
