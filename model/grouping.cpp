/*
 * Turns the hierarchy nodes of an object file into objects and back. Each constructor consumes its
 * fields in file order and checks them as it goes, after the BoundingBox part has taken the
 * version, the box and the trailing word. Each write puts its base part out first and then the
 * fields in that same order. Where a node has children, collectNodes visits them in the order
 * write uses, because the numbering pass and the writing pass have to agree. Some of what the
 * constructors check is tested again by firstInconsistency, since the public fields can change
 * after loading.
 */
#include "model/grouping.h"

#include <algorithm>


namespace NR2003 {

namespace {

// The frame size test further down shifts by 5, which is a division by this width, so the two have
// to change together.
constexpr std::size_t kFrameWidth = 32;

// A frame list whose size has been checked against the count. A frame is held
// as its 32 bytes in the file, the key little-endian as the file has it.
List<AnimationFrame> readFrames(ByteReader& in, std::uint32_t count)
{
    // Whole elements are read, so the struct must match the file's record exactly: 4 bytes of key
    // and 28 of data, with no padding.
    static_assert(sizeof(AnimationFrame) == kFrameWidth);
    return in.readVector<AnimationFrame>(count);
}

} // namespace

bool isContainerChild(const NodeRef& node)
{
    // A missing reference and a node of another kind are turned away before the type code is
    // looked at.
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
    // Besides refusing an empty group, this keeps the division below from dividing by zero.
    check(count != 0, "Expected at least 1 child in group.");
    // Four times this limit is 0xFFFFFFFC, the largest multiple of 4 that the 32-bit size word can
    // hold.
    check(count <= 0x3FFFFFFF, "Too many children.");
    // The size counts 4 bytes per reference, not the objects that follow
    // inline; it is tested, never used to skip. Its quotient by the count
    // must be 4, so a few bytes beyond 4 per child pass.
    check(in.u32() / count == 4, "Size of array of child list pointers is not a multiple of 4 bytes.");
    children = graph.readNodeRefs(count, isContainerChild, "Child node type is not allowed.");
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
    // The size is always written as exactly 4 per child, so 3 children give 12 even if the word
    // read was 13 or 14.
    out.u32(static_cast<std::uint32_t>(children.size() * 4));
    for (const NodeRef& child : children)
        graph.writeNodeRef(child, counter);
}

Verdict Group::firstInconsistency() const
{
    // The constructor refuses a count of 0, so this catches a list emptied after loading.
    if (children.empty())
        return broken("MP4014", "The group has no children.", "children", whole(0), whole(1));
    return {};
}

AppNode::AppNode(ByteReader& in)
    : BoundingBox(in)
{
    check(trailingWord == 1 && version == 1, "App node version not 1 or expected 1 after bounding box.");
    // A second 1, separate from the trailing word of the box that was tested above.
    check(in.u32() == 1, "Expected 1 followed by 1 after bounding box.");
    appName = in.text(in.u32());
}

void AppNode::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.u32(1);
    out.text(appName);
}

Verdict AppNode::firstInconsistency() const
{
    // The constructor makes no test of its own on the name; an empty one is reported here.
    if (appName.empty())
        return broken("MP4015", "The app name is empty.", "appName", std::string());
    return {};
}

BlocksAndChild::BlocksAndChild(SceneGraph& graph, ByteReader& in, const char* versionMessage)
    : BoundingBox(in)
{
    // The message comes from the derived type, so that a failure names the node being read and not
    // this shared body.
    check(trailingWord == 1 && version == 1, versionMessage);
    blockA = in.block<24>();
    blockB = in.block<24>();
    child = graph.readNodeRef();
    // A single reference is read without a type test, so the rule that Group hands to readNodeRefs
    // is applied here by hand.
    check(isContainerChild(child), "Child node type is not allowed.");
}

void BlocksAndChild::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(child, graph);
}

void BlocksAndChild::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.bytes(blockA);
    out.bytes(blockB);
    graph.writeNodeRef(child, counter);
}

Verdict BlocksAndChild::firstInconsistency() const
{
    // The same rule as on reading, repeated because child can be reassigned. descriptorOf copes
    // with an empty reference, so the message can be built for that case too.
    if (!isContainerChild(child))
        return broken("MP4016", "The child reference names {value}, which a container may not hold.", "child",
            descriptorOf(child));
    return {};
}

Transform::Transform(SceneGraph& graph, ByteReader& in)
    : BlocksAndChild(graph, in, "Transform version not 1 or expected 1 after bounding box.")
{
}

Billboard::Billboard(SceneGraph& graph, ByteReader& in)
    : BlocksAndChild(graph, in, "Billboard version not 1 or expected 1 after bounding box.")
{
}

// The version is tested by the Transform part, under its message.
AnimatedTransform::AnimatedTransform(SceneGraph& graph, ByteReader& in)
    : Transform(graph, in)
{
    // The base constructor has already consumed the box, both blocks and the child, so this word
    // is the first one after the child.
    check(in.u32() == 1, "Expected 1 after child node.");
    animationName = in.text(in.u32());
    const std::uint32_t count = in.u32();
    check(count != 0, "Frame count is 0.");
    // At 32 bytes a frame this limit gives 0xFFFFFFE0, which still fits the 32-bit size word.
    check(count <= 0x7FFFFFF, "Too many frames.");
    // Up to 31 bytes beyond the frames pass; the frames alone are read and
    // the next field follows them.
    check(in.u32() >> 5 == count, "Insufficient bytes allocated to the frame list.");
    // With 5 frames, size words from 160 to 191 pass the test above, yet 160 bytes are read here.
    frames = readFrames(in, count);
}

void AnimatedTransform::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    Transform::write(graph, out, counter);
    out.u32(1);
    out.text(animationName);
    out.u32(static_cast<std::uint32_t>(frames.size()));
    // Derived from the frames held, so any surplus in the size word that was read is not carried
    // over.
    out.u32(static_cast<std::uint32_t>(frames.size() * kFrameWidth));
    for (const AnimationFrame& frame : frames) {
        out.u32(frame.key);
        out.bytes(frame.frameData);
    }
}

Verdict AnimatedTransform::firstInconsistency() const
{
    // The child rule of the base goes first, so a frame fault is reported only when the child is
    // in order.
    if (Verdict verdict = Transform::firstInconsistency())
        return verdict;
    if (frames.empty())
        return broken("MP4017", "The animated transform has no frames.", "frames", whole(0), whole(1));
    // Starts at 1 because each key is compared with the one before it; a single frame passes. Keys
    // must rise strictly: 0, 10, 10 gives a verdict for element 2, with value 10 and bound 10.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].key <= frames[i - 1].key)
            return broken("MP4018", "The key of frame {element} is {value}, not above the key {bound} before it.",
                "frames.key", whole(frames[i].key), whole(frames[i - 1].key), i);
    }
    return {};
}

SelfLighting::SelfLighting(SceneGraph& graph, ByteReader& in)
    : BoundingBox(in)
{
    check(trailingWord == 1 && version == 1, "Self lighting version not 1 or expected 1 after bounding box.");
    in.skip(3); // not kept; written back as 00 00 01
    // Three doubles, 24 bytes, which is half of what the next skip passes over.
    in.readArray(std::span(lightValues));
    in.skip(48); // two more blocks of three values, dropped; the writer repeats the first
    child = graph.readNodeRef();
    check(isContainerChild(child), "Child node type is not allowed.");
}

void SelfLighting::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(child, graph);
}

void SelfLighting::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.u8(0);
    out.u8(0);
    out.u8(1);
    // Three copies of 24 bytes fill the 72 bytes that the constructor takes as one block of values
    // and a skip of 48.
    for (int copy = 0; copy < 3; ++copy)
        out.array(std::span<const double, 3>(lightValues));
    graph.writeNodeRef(child, counter);
}

Verdict SelfLighting::firstInconsistency() const
{
    if (!isContainerChild(child))
        return broken("MP4016", "The child reference names {value}, which a container may not hold.", "child",
            descriptorOf(child));
    // A NaN is not less than 0.0 and passes.
    for (std::size_t i = 0; i < lightValues.size(); ++i) {
        // Values of 0.5, -1 and -2 give a verdict for element 1 alone, as the first hit returns.
        // Negative zero is not below 0.0 and passes.
        if (lightValues[i] < 0.0)
            return broken("MP4019", "Light value {element} is {value}, below {bound}.", "lightValues", lightValues[i],
                0.0, i);
    }
    return {};
}

} // namespace NR2003
