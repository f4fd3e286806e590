// The bases of every object body.
#pragma once

#include <array>
#include <cstdint>

#include "model/byte_stream.h"
#include "model/consistency.h"
#include "model/graph.h"

namespace NR2003 {

// The body of an object node. Every body begins with its version word; each
// type tests it against its own expected value and writes it back unchanged.
class ObjectData {
public:

    // The writer's numbering pass: collectNodeRef on every reference the body
    // holds, in the order write writes them. Bodies without references keep
    // this one, which does nothing.
    virtual void collectNodes(SceneGraph& graph) const;
    // Writes the body in the layout its reader reads. This one writes the version.
    virtual void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const;
    // The first of its type's consistency rules that the body breaks, tested
    // in a fixed order; none when it keeps them all.
    virtual Verdict firstInconsistency() const = 0;
    // Whether the body is consistent by its type's own rules.
    bool isValid() const { return !firstInconsistency(); }

    std::uint32_t version = 0;

protected:
    explicit ObjectData(ByteReader& in)
        : version(in.u32())
    {
    }
    // A body lives in its graph's arena and is never destroyed on its own:
    // the destructor does nothing, and nothing deletes a body through this
    // class. Each body type is checked to own nothing (see the registry).
    ~ObjectData() = default;
    ObjectData(const ObjectData&) = default;
    ObjectData& operator=(const ObjectData&) = default;
};

// What a reference names, for a rule about the type of its node: the node's
// descriptor name, or "null".
Measure descriptorOf(const NodeRef& node);

// The first rule that the body of `node` breaks, with the node's offset; none
// for a consistent node and for one without a body.
Verdict inconsistencyOf(const GraphNode& node);

// The base of the grouping and switch nodes: the version, a marker, a box kept
// byte for byte and a trailing word that each derived type tests.
class BoundingBox : public ObjectData {
public:
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;

    std::array<std::uint8_t, 24> boxHalf1 {};
    std::array<std::uint8_t, 24> boxHalf2 {};
    std::uint32_t trailingWord = 0;

protected:
    explicit BoundingBox(ByteReader& in);
};

} // namespace NR2003
