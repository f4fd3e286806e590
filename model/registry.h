// The descriptor type names, their type codes and the readers of their bodies.
#pragma once

#include <memory>
#include <string_view>

#include "model/byte_stream.h"
#include "model/graph.h"

namespace NR2003 {

class ObjectData;

// Reads one body of a type from the graph's file, positioned at its first
// byte; returns nothing for the types without a body.
using ObjectFactory = std::shared_ptr<ObjectData> (*)(SceneGraph& graph, ByteReader& in);

// One table of 29 rows for the whole program; the row index is the TypeCode.
class DescriptorRegistry {
public:
    static constexpr TypeCode rowCount = 29;

    // Fills the table on the first call; later calls do nothing.
    static void ensureFilled();
    static bool isFilled();
    // The code of the first row whose name has exactly these bytes; 0 when none has.
    static TypeCode lookup(std::string_view name);
    static ObjectFactory factory(TypeCode code);
    static std::string_view name(TypeCode code);
};

} // namespace NR2003
