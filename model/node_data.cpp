/*
 * Finds the body stored behind an object, asks it for the first rule it breaks, and reads and
 * writes the leading fields bodies share.
 */
#include "model/node_data.h"

#include <cstddef>
#include <new>

namespace NR2003 {

ObjectData* Object::data() const noexcept
{
    if (!node().hasBody)
        return nullptr;
    // The body is built right after the object; the registry checks that the
    // body's ObjectData part is where this finds it.
    auto* body = reinterpret_cast<const std::byte*>(this) + sizeof(Object);
    // The pointer comes from address arithmetic on the object, so launder is needed to reach the
    // separate body living there.
    return std::launder(reinterpret_cast<ObjectData*>(const_cast<std::byte*>(body)));
}

void ObjectData::collectNodes(SceneGraph&) const { }

Measure descriptorOf(const NodeRef& node)
{
    // The tests run left to right, so object() is asked only of object nodes.
    if (!node || node->kind != NodeKind::Object || !node->object()->descriptorNode)
        return std::string("null");
    return std::string(node->object()->descriptorNode->descriptor()->name.view());
}

Verdict inconsistencyOf(const GraphNode& node)
{
    if (node.kind != NodeKind::Object || !node.object()->data())
        return {};
    Verdict verdict = node.object()->data()->firstInconsistency();
    // ObjectData holds no offset, so the object's is filled in here.
    if (verdict)
        verdict->offset = node.object()->offset;
    return verdict;
}

void ObjectData::write(SceneGraph&, ByteWriter& out, std::int32_t&) const
{
    out.u32(version);
}

BoundingBox::BoundingBox(ByteReader& in)
    : ObjectData(in)
{
    // The base has read the version, making 4 + 4 + 24 + 24 + 4 = 60 bytes in all.
    check(in.u32() == 1, "Expected 1 before bounding box.");
    boxHalf1 = in.block<24>();
    boxHalf2 = in.block<24>();
    trailingWord = in.u32();
}

void BoundingBox::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    // The marker has no field, since reading checks that it is 1.
    out.u32(1);
    out.bytes(boxHalf1);
    out.bytes(boxHalf2);
    out.u32(trailingWord);
}

} // namespace NR2003
