// The nodes that build the scene hierarchy of an object file.
#pragma once

#include <array>
#include <cstdint>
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
    Verdict firstInconsistency() const override;

    List<NodeRef> children;
};

class AppNode : public BoundingBox {
public:
    explicit AppNode(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    Text appName;
};

// One child under two blocks that nothing interprets: the body that Transform
// and Billboard share, each under its own descriptor and version message.
class BlocksAndChild : public BoundingBox {
public:
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::array<std::uint8_t, 24> blockA {};
    std::array<std::uint8_t, 24> blockB {};
    NodeRef child;

protected:
    BlocksAndChild(SceneGraph& graph, ByteReader& in, const char* versionMessage);
};

class Transform : public BlocksAndChild {
public:
    Transform(SceneGraph& graph, ByteReader& in);
};

class Billboard : public BlocksAndChild {
public:
    Billboard(SceneGraph& graph, ByteReader& in);
};

// One 32-byte frame of an animation; only the key is ever interpreted.
struct AnimationFrame {
    std::uint32_t key = 0;
    std::array<std::uint8_t, 28> frameData {};
};

// A Transform followed by a named list of animation frames.
class AnimatedTransform : public Transform {
public:
    AnimatedTransform(SceneGraph& graph, ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    Text animationName;
    List<AnimationFrame> frames;
};

// One child lit by three values.
class SelfLighting : public BoundingBox {
public:
    SelfLighting(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::array<double, 3> lightValues {};
    NodeRef child;
};

} // namespace NR2003
