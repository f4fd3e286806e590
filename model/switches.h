// Switch nodes: alternative children and the data that tells them apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/node_data.h"

namespace NR2003 {

// One child per level of detail, chosen by distance.
class LodSwitch : public BoundingBox {
public:
    LodSwitch(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::array<std::uint8_t, 24> lodBlock {};
    std::uint8_t lodByte = 0;
    // One per child: 0.0 first, then strictly increasing.
    List<double> distances;
    List<NodeRef> children;
};

// Children chosen by a named state variable.
class StateSwitch : public BoundingBox {
public:
    StateSwitch(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    Text variableName;
    double stateParameter = 0.0;
    // One more than there are children.
    List<double> stateValues;
    List<NodeRef> children;
};

} // namespace NR2003
