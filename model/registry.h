// The table of node types: the descriptor name of each, its type code and
// the body it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/byte_stream.h"
#include "model/graph.h"

namespace NR2003 {

// What an object's header holds before its body is read.
struct ObjectHeader {
    Text name;
    NodeRef descriptorNode;
    std::uint64_t offset = 0; // of the reference that introduces the object
};

// Reads the body of an object whose header has just been read and returns
// the object's node; nullptr for the types that have no body reader.
using BodyReader = NodeRef (*)(SceneGraph& graph, ByteReader& in, ObjectHeader&& header);

// One constant table of 29 rows for the whole program; the row index is the
// TypeCode. It needs no filling, so any thread may consult it at any time.
class DescriptorRegistry {
public:
    static constexpr TypeCode rowCount = 29;

    // The code of the first row whose name has exactly these bytes; 0 when none has.
    static TypeCode lookup(std::string_view name);
    static BodyReader reader(TypeCode code);
    static std::string_view name(TypeCode code);
    // Whether a descriptor name block of `length` bytes can hold a name of
    // the table and its zero byte exactly.
    static bool isPermittedNameLength(std::uint32_t length);
};

} // namespace NR2003
