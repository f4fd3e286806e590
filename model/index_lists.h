// Index lists and the triangle lists and strips built on them.
#pragma once

#include <vector>

#include "model/node_data.h"
#include "model/values.h"

namespace NR2003 {

// Vertex indices as a body holds them: a count, a byte size, the indices.
// Not a node of its own but part of tri lists, tri strips and portals.
using IndexList = Values<std::uint32_t>;

// Reads an index list of 1 to 0x3FFFFFFF indices.
IndexList readIndexList(ByteReader& in);
void writeIndexList(ByteWriter& out, const IndexList& indices);

// Separate triangles, three indices each.
class TriList : public ObjectData {
public:
    explicit TriList(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    IndexList indices;
};

// A strip of at least three indices, continued by its child: another strip,
// a tri list, or the null node.
class TriStrip : public ObjectData {
public:
    TriStrip(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    NodeRef child;
    IndexList indices;
};

} // namespace NR2003
