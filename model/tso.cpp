/*
 * Loads, writes back and checks two kinds of node body: a track object and one use of it by the
 * track. Each constructor takes its fields in file order once ObjectData has read its own part,
 * and write puts out the same fields in the same order, so the two must change together. Checks
 * made while reading concern the layout; firstInconsistency judges the values of a body already
 * built.
 */
#include "model/tso.h"

#include <algorithm>


namespace NR2003 {

TSO::TSO(ByteReader& in)
    : ObjectData(in)
{
    check(version == 3, "TSO version must be 3.");
    const std::uint32_t nameLength = in.u32();
    check(nameLength >= 2, "Path is too short.");
    fileName = in.text(nameLength);
    const std::uint32_t descriptionLength = in.u32();
    check(descriptionLength >= 2, "Description is too short.");
    description = in.text(descriptionLength);
    shared = in.u8();
}

void TSO::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.text(fileName);
    out.text(description);
    out.u8(shared);
}

Verdict TSO::firstInconsistency() const
{
    // Lengths 0 and 1 are refused on load, but the fields are public and may be emptied later, so
    // both are tested here too.
    if (fileName.empty())
        return broken("MP4047", "The track object's 3DO file name is empty.", "fileName", std::string());
    if (description.empty())
        return broken("MP4048", "The track object's description is empty.", "description", std::string());
    return {};
}

TSOReference::TSOReference(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 6, "TSO reference version must be 6.");
    blockA = in.block<24>();
    blockB = in.block<24>();
    tso = graph.readNodeRef();
    check(tso->typeCode() == Code::TSO, "TSO reference node must reference a TSO node.");
    // Any nonzero word becomes true and is written as 1, so a 5 comes back as 1, whereas
    // withoutPath keeps its exact byte.
    flag = in.u32() != 0;
    withoutPath = in.u8();
    if (withoutPath == 0) {
        pathFileName = in.block<32>();
        pathWord = in.u32();
        pathValue = in.f32();
        pathSwitch = in.u32();
    }
    // The count has no limit of its own: the list grows only as far as the
    // bytes left can hold, and a count past them ends with the file.
    const std::uint32_t count = in.u32();
    entries = List<TSOReferenceEntry>(in.memory());
    // A record takes 32 + 4 + 4 = 40 bytes, so a count of 1000000 with 400 bytes left reserves
    // room for 10 entries.
    entries.reserve(std::min<std::uint64_t>(count, in.remaining() / 40));
    for (std::uint32_t i = 0; i < count; ++i) {
        TSOReferenceEntry& entry = entries.emplace_back();
        entry.block = in.block<32>();
        entry.word = in.u32();
        entry.value = in.f32();
    }
    // A length of 0 stands for no name and no bytes.
    audioFileName = in.text(in.u32());
}

void TSOReference::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(tso, graph);
}

void TSOReference::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.bytes(blockA);
    out.bytes(blockB);
    graph.writeNodeRef(tso, counter);
    out.u32(flag ? 1 : 0);
    out.u8(withoutPath);
    // The 44 bytes of the path part depend on the same test as on load; otherwise all that follows
    // would be read from the wrong place.
    if (withoutPath == 0) {
        out.bytes(pathFileName);
        out.u32(pathWord);
        out.f32(pathValue);
        out.u32(pathSwitch);
    }
    out.u32(static_cast<std::uint32_t>(entries.size()));
    for (const TSOReferenceEntry& entry : entries) {
        out.bytes(entry.block);
        out.u32(entry.word);
        out.f32(entry.value);
    }
    // Always with its length and zero byte, also when empty.
    out.text(audioFileName);
}

Verdict TSOReference::firstInconsistency() const
{
    if (withoutPath == 0 && pathValue < 0.0f)
        return broken("MP4049", "The path value is {value}, below {bound}.", "pathValue", pathValue,
            0.0);
    if (withoutPath == 0 && pathSwitch > 1)
        return broken("MP4050", "The path switch is {value}, above {bound}.", "pathSwitch", whole(pathSwitch), whole(1));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value < 0.0f)
            return broken("MP4051", "The value of entry {element} is {value}, below {bound}.", "entries.value",
                entries[i].value, 0.0, i);
    }
    return {};
}

std::string TSOReference::pathName() const
{
    // A name that fills all 32 bytes has no zero byte: the search then stops at the block's end
    // and the whole block is the name.
    const auto end = std::find(pathFileName.begin(), pathFileName.end(), std::uint8_t { 0 });
    return std::string(pathFileName.begin(), end);
}

} // namespace NR2003
