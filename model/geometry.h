// Meshes and the leaves that join them to the hierarchy: geometry, shape,
// portal and point light.
#pragma once

#include <array>

#include "model/index_lists.h"
#include "model/node_data.h"

namespace NR2003 {

// A vertex list and the tri list or strip whose indices point into it.
class Geometry : public ObjectData {
public:
    Geometry(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    // Also holds every index of the whole strip chain against the vertex count.
    Verdict firstInconsistency() const override;

    NodeRef vertexList;
    NodeRef indexList;
};

// An appearance over a geometry: the only way a geometry enters the hierarchy.
class Shape : public ObjectData {
public:
    Shape(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    NodeRef appearance;
    NodeRef geometry;
};

// A plain vertex list and indices into it; any number of them, not triangles.
class Portal : public ObjectData {
public:
    Portal(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    NodeRef vertexList;
    IndexList indices;
};

// Ten numbers that nothing interprets beyond the sign test of isValid.
class PointLight : public ObjectData {
public:
    explicit PointLight(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    double scalar = 0.0;
    std::array<double, 3> tripleA {};
    std::array<double, 3> tripleB {};
    std::array<double, 3> tripleC {};
};

} // namespace NR2003
