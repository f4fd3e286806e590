/*
 * Reads, writes and checks triangle lists and strips, whose indices all pass through readIndexList
 * and writeIndexList. The layout tests sit in readIndexList, so each node adds only its own rule
 * on the count. A strip also has a child reference, which stands before its own indices both when
 * reading and when writing.
 */
#include "model/index_lists.h"


namespace NR2003 {

IndexList readIndexList(ByteReader& in)
{
    const std::uint32_t count = in.u32();
    check(count != 0, "Must have at least one index.");
    // Keeps four times the count within 32 bits: the limit itself gives 0xFFFFFFFC.
    check(count <= 0x3FFFFFFF, "Too many indices.");
    const std::uint32_t size = in.u32();
    check((size & 3) == 0, "Size of index array in bytes is not a multiple of 4.");
    // Together with the test before it, this makes the size exact. For 6 indices 24 passes, 26
    // fails the first test and 28 fails this one.
    check(size / 4 == count, "Size of index array in bytes is not 4 times the index count.");
    // All the bytes are asked for before the first value is read.
    in.need(size);
    return readValues<std::uint32_t>(in, count);
}

void writeIndexList(ByteWriter& out, const IndexList& indices)
{
    out.u32(static_cast<std::uint32_t>(indices.size()));
    out.u32(static_cast<std::uint32_t>(indices.size() * 4));
    indices.writeTo(out);
}

TriList::TriList(ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Tri list version must be 1.");
    const std::uint32_t first = in.u32();
    const std::uint32_t second = in.u32();
    check(first == 0 && second == 1, "Expected 0 and 1 in that order after version.");
    indices = readIndexList(in);
    // readIndexList has already refused an empty list, so the smallest one accepted is a single
    // triangle.
    check(indices.size() % 3 == 0, "Indices must be a multiple of 3.");
}

void TriList::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(0);
    out.u32(1);
    writeIndexList(out, indices);
}

Verdict TriList::firstInconsistency() const
{
    // This rule covers emptiness alone; the multiple of 3 is a condition of reading.
    if (indices.empty())
        return broken("MP4025", "The index list has no indices.", "indices", whole(0), whole(1));
    return {};
}

TriStrip::TriStrip(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    // A strip has no version message of its own.
    check(version == 1, "Tri list version must be 1.");
    child = graph.readNodeRef();
    const TypeCode code = child->typeCode();
    // The null node has a type code of its own, so a strip that nothing continues goes through the
    // same test.
    check(code == Code::TriList || code == Code::TriStrip || code == Code::Null,
        "Child must be a tri list, tri strip, or null node.");
    check(in.u32() == 1, "Expected 1 after the child.");
    indices = readIndexList(in);
    // A count of 0 has already failed in readIndexList; this refuses 1 and 2.
    check(indices.size() >= 3, "Must have at least 3 indices.");
}

void TriStrip::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(child, graph);
}

void TriStrip::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    graph.writeNodeRef(child, counter);
    out.u32(1);
    writeIndexList(out, indices);
}

Verdict TriStrip::firstInconsistency() const
{
    if (indices.empty())
        return broken("MP4025", "The index list has no indices.", "indices", whole(0), whole(1));
    return {};
}

} // namespace NR2003
