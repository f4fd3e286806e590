/*
 * Loads, saves and checks the root data of a track and its decals. The constructors read the
 * fields in file order and stop at counts, sizes or versions they don't accept; write emits the
 * same order, taking each count and size word from the list it describes. Child nodes are read and
 * written through the graph, and collectNodes hands the same references to it. Changing the order
 * in a constructor therefore means changing write too. firstInconsistency tests the values in
 * memory and returns the first broken rule, including one that spans nodes: the bump map indices
 * in segments must fit the track's own list.
 */
#include "model/track.h"

#include <algorithm>

#include "model/segment.h"

namespace NR2003 {

namespace {

// Filled by position at the calls below, so the order of the three texts matters: multiple-of-4
// failure, quotient failure, wrong node type.
struct ListMessages {
    const char* multiple;
    const char* times;
    const char* expected;
};

// The size word counts 4 bytes per reference, not the objects that follow
// inline. Its quotient by the count must be 4, so sizes up to a few bytes per
// reference beyond the exact one pass as well.
List<NodeRef> readReferences(SceneGraph& graph, ByteReader& in, std::uint32_t count, TypeCode code,
    const ListMessages& messages)
{
    // The count must not be 0, as it divides the size below. Track tests this before each call: a
    // zero segment count is refused, and empty decal or object lists skip the call.
    const std::uint32_t size = in.u32();
    check(size % 4 == 0, messages.multiple);
    check(size / count == 4, messages.times);
    return graph.readNodeRefs(count, code, messages.expected);
}

// A list whose count 0 stands alone, without size word or references.
void writeOptionalList(SceneGraph& graph, ByteWriter& out, std::int32_t& counter, const List<NodeRef>& list)
{
    // Mirrors the constructor, which takes the word after a zero count as the next field; a size
    // word of 0 here would shift everything that follows.
    out.u32(static_cast<std::uint32_t>(list.size()));
    if (list.empty())
        return;
    out.u32(static_cast<std::uint32_t>(list.size() * 4));
    for (const NodeRef& node : list)
        graph.writeNodeRef(node, counter);
}

} // namespace

Track::Track(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 8, "Track version must be 8.");
    // The segments themselves come last, after every other field.
    const std::uint32_t segmentCount = in.u32();
    check(segmentCount != 0, "At least one segment is required.");
    // Keeps the byte size within 32 bits: even 0x3FFFFFFF references take 0xFFFFFFFC bytes.
    check(segmentCount < 0x3FFFFFFF, "Too many segments.");
    headerByte = in.u8();
    headerBlock = in.block<24>();
    headerWord = in.block<4>();

    const std::uint32_t bumpmapCount = in.u32();
    check(bumpmapCount != 0, "At least one bumpmap is required.");
    const std::uint32_t bumpmapSize = in.u32();
    check(bumpmapSize % 48 == 0, "Size of bumpmap array in bytes must be a multiple of 48.");
    // The division rounds down: for 2 bumpmaps only 96 passes, while for 50 both 2400 and 2448 do.
    // The write computes the exact size again.
    check(bumpmapSize / bumpmapCount == 48, "Size of bumpmap array in bytes must be 48 times the number of bumpmaps.");
    // Exactly the counted records, whatever extra the size word allows.
    bumpmaps = readRecords<bumpmap>(in, bumpmapCount);
    in.u32(); // a word that nothing reads; written back as 0

    const std::uint32_t decalCount = in.u32();
    if (decalCount != 0) {
        check(decalCount <= 0x3FFFFFFF, "Too many decals.");
        decals = readReferences(graph, in, decalCount, Code::TrackDetail,
            { "Size of decal array in bytes must be a multiple of 4.",
                "Size of decal array in bytes must be 4 times the number of decals.", "Expected Track Detail." });
    }

    const std::uint32_t objectCount = in.u32();
    if (objectCount != 0) {
        check(objectCount <= 0x3FFFFFFF, "Too many objects.");
        // The size message names decals, though it is about objects.
        objects = readReferences(graph, in, objectCount, Code::TSOReference,
            { "Size of object array in bytes must be a multiple of 4.",
                "Size of object array in bytes must be 4 times the number of decals.", "Expected TSO Reference." });
    }

    // Uses the count read near the start, so only the size word and the references stand here.
    segments = readReferences(graph, in, segmentCount, Code::Segment,
        { "Size of segment array in bytes must be a multiple of 4.",
            "Size of segment array in bytes must be 4 times the number of decals.", "Expected segment." });
}

void Track::collectNodes(SceneGraph& graph) const
{
    for (const auto* list : { &decals, &objects, &segments }) {
        for (const NodeRef& node : *list)
            collectNodeRef(node, graph);
    }
}

void Track::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(static_cast<std::uint32_t>(segments.size()));
    out.u8(headerByte);
    out.bytes(headerBlock);
    out.bytes(headerWord);
    out.u32(static_cast<std::uint32_t>(bumpmaps.size()));
    out.u32(static_cast<std::uint32_t>(bumpmaps.size() * sizeof(bumpmap)));
    writeRecords(out, bumpmaps);
    out.u32(0);
    writeOptionalList(graph, out, counter, decals);
    writeOptionalList(graph, out, counter, objects);
    // Not writeOptionalList, which would put the count here again; it already went out ahead of
    // the header.
    out.u32(static_cast<std::uint32_t>(segments.size() * 4));
    for (const NodeRef& node : segments)
        graph.writeNodeRef(node, counter);
}

Verdict Track::firstInconsistency() const
{
    // Each quadB strictly increasing, no value negative; a NaN passes every test.
    for (std::size_t i = 0; i < bumpmaps.size(); ++i) {
        const bumpmap& map = bumpmaps[i];
        for (std::size_t j = 0; j < 4; ++j) {
            for (const auto& [quad, name] : { std::pair { &map.quadA, "bumpmaps.quadA[" }, std::pair { &map.quadB, "bumpmaps.quadB[" } }) {
                if ((*quad)[j] < 0.0F)
                    return broken("MP4052", "A value of bump map {element} is {value}, below {bound}.",
                        name + std::to_string(j) + "]", (*quad)[j], 0.0, i);
            }
            // Equal neighbours fail as well: 0, 5, 5, 9 is reported at j = 2 with value 5 and
            // bound 5. The test on j keeps the first value from looking at one before it.
            if (j > 0 && map.quadB[j - 1] >= map.quadB[j])
                return broken("MP4053", "A last value of bump map {element} is {value}, not above the value {bound} before it.",
                    "bumpmaps.quadB[" + std::to_string(j) + "]", map.quadB[j],
                    map.quadB[j - 1], i);
        }
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const NodeRef& node = segments[i];
        // The kind is tested before the object is asked for its data. A reference of another kind,
        // or data of another type, both end as null and give MP4054.
        const auto* segment = node->kind == NodeKind::Object
            ? dynamic_cast<const Segment*>(node->object()->data())
            : nullptr;
        if (segment == nullptr)
            return broken("MP4054", "Segment reference {element} names {value}, not a segment.", "segments",
                descriptorOf(node), {}, i);
        for (std::size_t k = 0; k < segment->bmSections.size(); ++k) {
            const std::uint32_t index = segment->bmSections[k].bumpmapIndex;
            // Indices count from 0: with 3 bump maps, 0 to 2 pass and 3 is reported.
            if (index >= bumpmaps.size())
                return broken("MP4055", "A BM Section of segment {element} names bump map {value}, not below the track's {bound} bump maps.",
                    "segments.bmSections[" + std::to_string(k) + "].bumpmapIndex", whole(index),
                    whole(bumpmaps.size()), i);
        }
    }
    // An empty verdict means that no rule was broken.
    return {};
}

TrackDetail::TrackDetail(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 0, "Track detail version must be 0.");
    NodeRef node = graph.readNodeRef();
    check(node->typeCode() == Code::Appearance, "Appearance node is required.");
    appearance = std::move(node);
    for (Value& value : params)
        value = in.block<8>();
    // The size must be exact here, four values of 8 bytes, and no count precedes it.
    check(in.u32() == 32, "Size of U coordinate array in bytes must be 32.");
    for (Value& value : uCoords)
        value = in.block<8>();
    check(in.u32() == 32, "Size of V coordinate array in bytes must be 32.");
    for (Value& value : vCoords)
        value = in.block<8>();
}

void TrackDetail::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(appearance, graph);
}

void TrackDetail::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    graph.writeNodeRef(appearance, counter);
    for (const Value& value : params)
        out.bytes(value);
    out.u32(32);
    for (const Value& value : uCoords)
        out.bytes(value);
    out.u32(32);
    for (const Value& value : vCoords)
        out.bytes(value);
}

Verdict TrackDetail::firstInconsistency() const
{
    // Repeats the constructor's test because the field is public and may have been replaced since
    // the load.
    if (appearance->typeCode() != Code::Appearance)
        return broken("MP4006", "The appearance reference names {value}, not an appearance.", "appearance",
            descriptorOf(appearance));
    return {};
}

} // namespace NR2003
