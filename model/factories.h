// The body reader of every registry row, defined by the source of its node family.
#pragma once

#include <memory>

#include "model/byte_stream.h"
#include "model/graph.h"

namespace NR2003 {

// Declares one reader for each type code from 1 to 28 except 5; codes 0 and 5 have no body and so
// no reader here. Each takes the graph being loaded and the stream at the object's body, and
// returns the body through the common base. They share one signature, so a caller can pick one by
// type code and treat every result alike. ObjectData may stay incomplete here, because a
// shared_ptr takes its deleter where the object is made.
class ObjectData;

std::shared_ptr<ObjectData> readAnimatedTransform(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readAppearance(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readAppNode(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readBillboard(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readF_Section(SceneGraph& graph, ByteReader& in);
// A geometry's body is two node references, and reading either may read a whole new object, so
// body readers nest.
std::shared_ptr<ObjectData> readGeometry(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readGroup(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readLodSwitch(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readPlainVertexList(SceneGraph& graph, ByteReader& in);
// The point light's constructor takes the reader alone, as its body holds no references; the graph
// is passed to keep the common signature.
std::shared_ptr<ObjectData> readPointLight(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readPortal(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readRegionMorphVertexList(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readSegment(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readSelfLighting(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readShape(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readStateSwitch(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTexture(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTextureCoords(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTrack(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTrackDetail(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTransform(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTriList(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTriStrip(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTSO(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readTSOReference(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readW_Section(SceneGraph& graph, ByteReader& in);
std::shared_ptr<ObjectData> readX_Section(SceneGraph& graph, ByteReader& in);

} // namespace NR2003
