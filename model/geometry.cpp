/*
 * Loads, writes back and checks the bodies of four node types. Each constructor reads its fields
 * in the order its write emits them; readNodeRef loads a new child object in full before it
 * returns, so loading nests through the constructors. The constructors test versions, fixed words
 * and child types, while index ranges and the signs of numbers are left to firstInconsistency,
 * which stops at the first broken rule. For a save, collectNodes numbers the children and enters
 * them in the graph's table, in the order in which write then refers to them.
 */
#include "model/geometry.h"

#include "model/vertex_lists.h"

namespace NR2003 {

namespace {

// Reads through the reference, so it needs a node to point at. A reference with index 0 leads to
// the shared null node, whose code matches neither case and is refused.
bool isVertexList(const NodeRef& node)
{
    const TypeCode code = node->typeCode();
    return code == Code::PlainVertexList || code == Code::RegionMorphVertexList;
}

bool isTriangleList(const NodeRef& node)
{
    const TypeCode code = node->typeCode();
    return code == Code::TriList || code == Code::TriStrip;
}

// The cast is unchecked: the caller must have tested the type code first. A node that is not an
// object has no object() to follow, and codes 0 and 5 have no body.
template <class Body>
const Body& bodyOf(const NodeRef& node)
{
    return static_cast<const Body&>(*node->object()->data());
}

// One comparison covers the whole list: with 4 vertices a largest index of 3 passes and 4 fails.
// An empty list passes even when there are no vertices.
bool allBelow(const IndexList& indices, std::uint32_t vertexCount)
{
    // The largest index is known from the load: the indices may be in the file.
    return indices.empty() || indices.largest() < vertexCount;
}

// Asks for the largest index again, so it is meant for a list that allBelow has refused, which
// cannot be empty.
Verdict indexPastEnd(const char* code, const char* text, const char* field, const IndexList& indices,
    std::uint32_t vertexCount, std::optional<std::uint64_t> element = {})
{
    return broken(code, text, field, whole(indices.largest()), whole(vertexCount), element);
}

} // namespace

Geometry::Geometry(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Geometry version not 1.");
    vertexList = graph.readNodeRef();
    check(isVertexList(vertexList), "Vertex list is not a valid vertex list.");
    indexList = graph.readNodeRef();
    check(isTriangleList(indexList), "Index list is not a valid index list.");
}

void Geometry::collectNodes(SceneGraph& graph) const
{
    // The same order as in write: this pass sets the table positions that the written references
    // rely on.
    collectNodeRef(vertexList, graph);
    collectNodeRef(indexList, graph);
}

void Geometry::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    graph.writeNodeRef(vertexList, counter);
    graph.writeNodeRef(indexList, counter);
}

Verdict Geometry::firstInconsistency() const
{
    // The fields are public and may have changed since the load, so both types are tested again
    // before bodyOf casts on the strength of them.
    if (!isVertexList(vertexList))
        return broken("MP4002", "The vertex list reference names {value}, not a vertex list.", "vertexList",
            descriptorOf(vertexList));
    if (!isTriangleList(indexList))
        return broken("MP4003", "The index list reference names {value}, not a tri list or tri strip.", "indexList",
            descriptorOf(indexList));
    const std::uint32_t vertexCount = bodyOf<BaseVertexList>(vertexList).vertexCount();
    // Walked, not recursed: a chain of strips can be as long as the file allows.
    NodeRef node = indexList;
    // Counts strips from 0 at indexList itself. If the third strip of a chain breaks the rule,
    // element is 2 and fieldPath gives "indexList[2].indices".
    std::uint64_t depth = 0;
    while (node->typeCode() == Code::TriStrip) {
        const auto& strip = bodyOf<TriStrip>(node);
        if (!allBelow(strip.indices, vertexCount))
            return indexPastEnd("MP4004",
                "The largest index of tri strip {element} of the chain is {value}, not below the vertex count {bound}.",
                "indexList.indices", strip.indices, vertexCount, depth);
        node = strip.child;
        ++depth;
    }
    // The node here is the first one that is not a strip: indexList itself or the end of its
    // chain. Either way the report names "indexList" without an element.
    if (node->typeCode() == Code::TriList && !allBelow(bodyOf<TriList>(node).indices, vertexCount))
        return indexPastEnd("MP4005", "The largest index of the tri list is {value}, not below the vertex count {bound}.",
            "indexList", bodyOf<TriList>(node).indices, vertexCount);
    return {};
}

Shape::Shape(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Shape version not 1.");
    // The word is not stored; write puts the same constant back, and a file with another value is
    // refused.
    check(in.u32() == 1, "Expected 1 after the version");
    appearance = graph.readNodeRef();
    check(appearance->typeCode() == Code::Appearance, "Expected appearance node.");
    geometry = graph.readNodeRef();
    check(geometry->typeCode() == Code::Geometry, "Expected geometry node.");
}

void Shape::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(appearance, graph);
    collectNodeRef(geometry, graph);
}

void Shape::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(1);
    graph.writeNodeRef(appearance, counter);
    graph.writeNodeRef(geometry, counter);
}

// Tests the types of the two direct children and does not descend into them: the geometry's index
// ranges are its own body's rule.
Verdict Shape::firstInconsistency() const
{
    if (appearance->typeCode() != Code::Appearance)
        return broken("MP4006", "The appearance reference names {value}, not an appearance.", "appearance",
            descriptorOf(appearance));
    if (geometry->typeCode() != Code::Geometry)
        return broken("MP4007", "The geometry reference names {value}, not a geometry.", "geometry",
            descriptorOf(geometry));
    return {};
}

Portal::Portal(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Portal version not 1.");
    check(in.u32() == 1, "Expected 1 after version.");
    vertexList = graph.readNodeRef();
    // Narrower than Geometry, which also takes a region morph vertex list.
    check(vertexList->typeCode() == Code::PlainVertexList, "Portal child must be a plain vertex list.");
    // The indices are part of the portal's own body, not a child node, so collectNodes has just
    // the vertex list to pass on.
    indices = readIndexList(in);
}

void Portal::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(vertexList, graph);
}

void Portal::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(1);
    graph.writeNodeRef(vertexList, counter);
    writeIndexList(out, indices);
}

Verdict Portal::firstInconsistency() const
{
    if (vertexList->typeCode() != Code::PlainVertexList)
        return broken("MP4008", "The vertex list reference names {value}, not a plain vertex list.", "vertexList",
            descriptorOf(vertexList));
    // Must be tested apart, because allBelow passes an empty list. The report gives 0 as the value
    // and 1 as the least count accepted.
    if (indices.empty())
        return broken("MP4009", "The portal has no indices.", "indices", whole(0), whole(1));
    const std::uint32_t vertexCount = bodyOf<PlainVertexList>(vertexList).vertexCount();
    if (!allBelow(indices, vertexCount))
        return indexPastEnd("MP4010", "The largest index of the portal is {value}, not below the vertex count {bound}.",
            "indices", indices, vertexCount);
    return {};
}

PointLight::PointLight(ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Point light version must be 1.");
    // Checked but not kept, so write emits the literal 3 again.
    check(in.u32() == 3, "Expected 3 after version.");
    scalar = in.f64();
    in.readArray(std::span(tripleA));
    in.readArray(std::span(tripleB));
    in.readArray(std::span(tripleC));
}

void PointLight::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(3);
    out.f64(scalar);
    out.array(std::span<const double, 3>(tripleA));
    out.array(std::span<const double, 3>(tripleB));
    out.array(std::span<const double, 3>(tripleC));
}

Verdict PointLight::firstInconsistency() const
{
    // A NaN is not less than 0 and -0.0 equals it: both pass. tripleC is not tested.
    if (scalar < 0.0)
        return broken("MP4011", "The point light's first value is {value}, below {bound}.", "scalar", scalar, 0.0);
    // Stops at the first negative entry: for 1, -2, -3 the report holds element 1 and value -2,
    // and fieldPath gives "tripleA[1]".
    for (std::size_t i = 0; i < 3; ++i) {
        if (tripleA[i] < 0.0)
            return broken("MP4012", "Value {element} of the point light's first triple is {value}, below {bound}.",
                "tripleA", tripleA[i], 0.0, i);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (tripleB[i] < 0.0)
            return broken("MP4013", "Value {element} of the point light's second triple is {value}, below {bound}.",
                "tripleB", tripleB[i], 0.0, i);
    }
    return {};
}

} // namespace NR2003
