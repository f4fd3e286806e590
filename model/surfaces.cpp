/*
 * Reads, writes and checks textures, the appearances that refer to them and the texture
 * coordinates used with them. An appearance holds a fixed row of slots, each the null node or a
 * texture, and code that reads an appearance reference asks its diffuse and light-map slots
 * whether coordinates and mappings follow. Reading rejects wrong versions, sizes and node types;
 * the firstInconsistency methods judge the values afterwards. Slot order and block sizes are not
 * stored in the stream, so each constructor and its write method must agree on them.
 */
#include "model/surfaces.h"

namespace NR2003 {

namespace {

// Coordinate values are never interpreted: read and written bit for bit. The
// four are read as one block and copied straight to where they are kept.
void readValues(ByteReader& in, TextureCoords::Values& values)
{
    in.readBlock<sizeof(TextureCoords::Values)>([&values](const std::uint8_t* at) { copyBlocks(at, values); });
}

// One set: a U size of 32 or 0, the U values, a V size equal to it, the V values.
bool readSet(ByteReader& in, TextureCoords::Values& u, TextureCoords::Values& v)
{
    // Sizes are in bytes, and both size words are there even for an absent set: a present set
    // takes 4 + 32 + 4 + 32 = 72 bytes, an absent one 8. readValues consumes sizeof(Values), which
    // must therefore be 32.
    const std::uint32_t uSize = in.u32();
    check(uSize == 32 || uSize == 0, "Coord size must be 32 or 0.");
    if (uSize == 32)
        readValues(in, u);
    // The V size is compared before any V value is read, so a set with only U or only V values is
    // refused.
    check(in.u32() == uSize, "U and V coord sizes must match.");
    if (uSize == 32)
        readValues(in, v);
    return uSize == 32;
}

// One set as readSet reads it: two zero sizes when it is absent.
void writeSet(ByteWriter& out, bool present, const TextureCoords::Values& u, const TextureCoords::Values& v)
{
    if (!present) {
        // One 64-bit zero stands for the two 32-bit zero sizes.
        out.u64(0);
        return;
    }
    for (const TextureCoords::Values* values : { &u, &v }) {
        out.u32(sizeof(TextureCoords::Values));
        out.bytes(std::span<const std::uint8_t, sizeof(TextureCoords::Values)>(reinterpret_cast<const std::uint8_t*>(values), sizeof(TextureCoords::Values)));
    }
}

bool isTextureSlot(const NodeRef& node)
{
    // The null node marks an empty slot, so it is as valid as a texture.
    const TypeCode code = node->typeCode();
    return code == Code::Null || code == Code::Texture;
}

} // namespace

Texture::Texture(ByteReader& in)
    : ObjectData(in)
{
    check(version == 2, "Texture version is not 2.");
    const std::uint32_t length = in.u32();
    // The length is tested before the text is read, so 0 and 1 never reach it.
    check(length >= 2, "Length of path string is invalid.");
    fileName = in.text(length);
    shared = in.u8();
}

void Texture::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    // No length is written separately here; the text call has to supply the length word that the
    // constructor reads first.
    out.text(fileName);
    out.u8(shared);
}

Verdict Texture::firstInconsistency() const
{
    if (fileName.empty())
        return broken("MP4026", "The texture's file name is empty.", "fileName", std::string());
    return {};
}

Appearance::Appearance(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 2, "Appearance version is not 2.");
    const auto slot = [&](const char* message) {
        NodeRef node = graph.readNodeRef();
        check(isTextureSlot(node), message);
        return node;
    };
    // Each call consumes the next reference, so these statements must stay in stream order. The
    // loops in collectNodes and write list the slots in the same order.
    diffuseTexture = slot("Diffuse texture is not a texture node.");
    unknownTexture1 = slot("Unknown texture 1 is not a texture node.");
    lightMapTexture = slot("Light map texture is not a texture node.");
    shinenessMapTexture = slot("Shineness map texture is not a texture node.");
    environmentMapTexture = slot("Environment map texture is not a texture node.");
    maskTexture = slot("Mask texture is not a texture node.");
    unknownTexture2 = slot("Unknown texture 2 is not a texture node.");
    in.readArray(std::span(factors));
    // Only bits 0, 1 and 4 are kept. A word of 0x17 sets all three flags and is written back as
    // 0x13.
    const std::uint32_t flags = in.u32();
    flag0 = (flags & 0x01) != 0;
    flag1 = (flags & 0x02) != 0;
    flag4 = (flags & 0x10) != 0;
}

void Appearance::collectNodes(SceneGraph& graph) const
{
    for (const NodeRef* slot : { &diffuseTexture, &unknownTexture1, &lightMapTexture, &shinenessMapTexture,
             &environmentMapTexture, &maskTexture, &unknownTexture2 })
        collectNodeRef(*slot, graph);
}

void Appearance::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    for (const NodeRef* slot : { &diffuseTexture, &unknownTexture1, &lightMapTexture, &shinenessMapTexture,
             &environmentMapTexture, &maskTexture, &unknownTexture2 })
        graph.writeNodeRef(*slot, counter);
    // The count of 12 is fixed by the format and not written.
    out.array(std::span<const double, 12>(factors));
    out.u32((flag0 ? 0x01u : 0u) | (flag1 ? 0x02u : 0u) | (flag4 ? 0x10u : 0u));
}

Verdict Appearance::firstInconsistency() const
{
    for (std::size_t i = 0; i < factors.size(); ++i) {
        // Zero passes, and so does a NaN, since it does not compare below zero. With 0.5, -1 and
        // -2 in front, element 1 is reported and the search ends.
        if (factors[i] < 0.0)
            return broken("MP4027", "Factor {element} of the appearance is {value}, below {bound}.", "factors",
                factors[i], 0.0, i);
    }
    return {};
}

bool Appearance::hasDiffuseTexture() const
{
    // An empty slot holds the null node, not a null pointer, so its type code can be asked without
    // a test.
    return diffuseTexture->typeCode() == Code::Texture;
}

bool Appearance::hasLightMapTexture() const
{
    return lightMapTexture->typeCode() == Code::Texture;
}

TextureCoords::TextureCoords(ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Texture coords version must be 1.");
    const std::uint32_t first = in.u32();
    const std::uint32_t second = in.u32();
    check(first == 4 && second == 3, "Expected 4 and 3 in that order after version.");
    set1Present = readSet(in, set1U, set1V);
    // The reserved blocks are there whether or not the set before them is. After the words 4 and 3
    // come 72 + 56 + 72 + 24 = 224 bytes with both sets, or 8 + 56 + 8 + 24 = 96 with neither.
    in.skip(56);
    set2Present = readSet(in, set2U, set2V);
    in.skip(24);
}

void TextureCoords::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(4);
    out.u32(3);
    // The reserved blocks after each set (56 and 24 bytes) are not kept:
    // written as zeros.
    writeSet(out, set1Present, set1U, set1V);
    out.zeros(56);
    writeSet(out, set2Present, set2U, set2V);
    out.zeros(24);
}

Verdict TextureCoords::firstInconsistency() const
{
    // One set is enough, whichever it is. Coordinates with neither can still be read and written;
    // only this check reports them.
    if (!set1Present && !set2Present)
        return broken("MP4028", "The texture coords hold neither coordinate set.", "set1Present");
    return {};
}

} // namespace NR2003
