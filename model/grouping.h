// The nodes that build the scene hierarchy of an object file.
#pragma once

#include <string>
#include <vector>

#include "model/node_data.h"

namespace NR2003 {

// Whether a node may stand under a grouping or switch node: an object of one
// of the twelve hierarchy types.
bool isContainerChild(const NodeRef& node);

class Group : public BoundingBox {
public:
    Group(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    bool isValid() const override;

    std::vector<NodeRef> children;
};

class AppNode : public BoundingBox {
public:
    explicit AppNode(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    bool isValid() const override;

    std::string appName;
};

} // namespace NR2003
