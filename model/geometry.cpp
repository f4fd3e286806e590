#include "model/geometry.h"

#include <algorithm>

#include "model/vertex_lists.h"

namespace NR2003 {

namespace {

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

template <class Body>
const Body& bodyOf(const NodeRef& node)
{
    return static_cast<const Body&>(*node->object->data);
}

bool allBelow(const IndexList& indices, std::uint32_t vertexCount)
{
    // The largest index is known from the load: the indices may be in the file.
    return indices.empty() || indices.largest() < vertexCount;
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
    collectNodeRef(vertexList, graph);
    collectNodeRef(indexList, graph);
}

void Geometry::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    graph.writeNodeRef(vertexList, counter);
    graph.writeNodeRef(indexList, counter);
}

bool Geometry::isValid() const
{
    if (!isVertexList(vertexList) || !isTriangleList(indexList))
        return false;
    const std::uint32_t vertexCount = bodyOf<BaseVertexList>(vertexList).vertexCount();
    // Walked, not recursed: a chain of strips can be as long as the file allows.
    NodeRef node = indexList;
    while (node->typeCode() == Code::TriStrip) {
        const auto& strip = bodyOf<TriStrip>(node);
        if (!allBelow(strip.indices, vertexCount))
            return false;
        node = strip.child;
    }
    return node->typeCode() != Code::TriList || allBelow(bodyOf<TriList>(node).indices, vertexCount);
}

Shape::Shape(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Shape version not 1.");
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

bool Shape::isValid() const
{
    return appearance->typeCode() == Code::Appearance && geometry->typeCode() == Code::Geometry;
}

Portal::Portal(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Portal version not 1.");
    check(in.u32() == 1, "Expected 1 after version.");
    vertexList = graph.readNodeRef();
    check(vertexList->typeCode() == Code::PlainVertexList, "Portal child must be a plain vertex list.");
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

bool Portal::isValid() const
{
    return vertexList->typeCode() == Code::PlainVertexList && !indices.empty()
        && allBelow(indices, bodyOf<PlainVertexList>(vertexList).vertexCount());
}

PointLight::PointLight(ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Point light version must be 1.");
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

bool PointLight::isValid() const
{
    // A NaN is not less than 0 and -0.0 equals it: both pass. tripleC is not tested.
    const auto nonNegative = [](double value) { return !(value < 0.0); };
    return nonNegative(scalar) && std::all_of(tripleA.begin(), tripleA.end(), nonNegative)
        && std::all_of(tripleB.begin(), tripleB.end(), nonNegative);
}

} // namespace NR2003
