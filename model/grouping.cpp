#include "model/grouping.h"

#include <algorithm>

#include "model/factories.h"

namespace NR2003 {

bool isContainerChild(const NodeRef& node)
{
    if (!node || node->kind != NodeKind::Object)
        return false;
    switch (node->typeCode()) {
    case Code::AnimatedTransform:
    case Code::AppNode:
    case Code::Billboard:
    case Code::Empty:
    case Code::Group:
    case Code::LodSwitch:
    case Code::PointLight:
    case Code::Portal:
    case Code::SelfLighting:
    case Code::Shape:
    case Code::StateSwitch:
    case Code::Transform:
        return true;
    default:
        return false;
    }
}

Group::Group(SceneGraph& graph, ByteReader& in)
    : BoundingBox(in)
{
    check(trailingWord == 1 && version == 1, "Group version not 1 or expected 1 after bounding box.");
    const std::uint32_t count = in.u32();
    check(count != 0, "Expected at least 1 child in group.");
    check(count <= 0x3FFFFFFF, "Too many children.");
    // The size counts 4 bytes per reference, not the objects that follow
    // inline; it is tested, never used to skip.
    check(in.u32() / count == 4, "Size of array of child list pointers is not a multiple of 4 bytes.");
    children.reserve(std::min<std::uint64_t>(count, in.remaining() / 4));
    for (std::uint32_t i = 0; i < count; ++i) {
        NodeRef child = graph.readNodeRef();
        check(isContainerChild(child), "Child node type is not allowed.");
        children.push_back(std::move(child));
    }
}

void Group::collectNodes(SceneGraph& graph) const
{
    for (const NodeRef& child : children)
        collectNodeRef(child, graph);
}

void Group::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.u32(static_cast<std::uint32_t>(children.size()));
    out.u32(static_cast<std::uint32_t>(children.size() * 4));
    for (const NodeRef& child : children)
        graph.writeNodeRef(child, counter);
}

bool Group::isValid() const
{
    return !children.empty();
}

AppNode::AppNode(ByteReader& in)
    : BoundingBox(in)
{
    check(trailingWord == 1 && version == 1, "App node version not 1 or expected 1 after bounding box.");
    check(in.u32() == 1, "Expected 1 followed by 1 after bounding box.");
    appName = in.text(in.u32());
}

void AppNode::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.u32(1);
    out.text(appName);
}

bool AppNode::isValid() const
{
    return !appName.empty();
}

std::shared_ptr<ObjectData> readGroup(SceneGraph& graph, ByteReader& in)
{
    return std::make_shared<Group>(graph, in);
}

std::shared_ptr<ObjectData> readAppNode(SceneGraph&, ByteReader& in)
{
    return std::make_shared<AppNode>(in);
}

// Not built yet: these bodies are refused.
std::shared_ptr<ObjectData> readAnimatedTransform(SceneGraph&, ByteReader&)
{
    throw FormatError("AnimatedTransform bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readBillboard(SceneGraph&, ByteReader&)
{
    throw FormatError("Billboard bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readSelfLighting(SceneGraph&, ByteReader&)
{
    throw FormatError("SelfLighting bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTransform(SceneGraph&, ByteReader&)
{
    throw FormatError("Transform bodies are not supported yet.");
}

} // namespace NR2003
