// The cross sections and F sections of a track segment, and the texture
// mapping block that F sections and wall textures share.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>

#include "model/node_data.h"
#include "model/surfaces.h"

namespace NR2003 {

// The body of `node` when it is an Appearance object, else null. Sections and
// wall textures decide by its diffuse and light-map slots which fields follow it.
const Appearance* appearanceBody(const NodeRef& node);

// Whether an appearance carries texture coordinates and mappings after it.
bool hasMappedTexture(const Appearance* appearance);

// Places one texture: a flag byte and, only when the flag is 0, the fields
// that follow it. None of them is interpreted.
template <std::size_t ValueCount>
struct TextureMapping {
    std::uint8_t mappingFlag = 0;
    std::uint8_t mapByteA = 0;
    std::array<std::uint8_t, 8> mapValue {};
    std::uint8_t mapByteB = 0;
    std::array<std::array<std::uint8_t, 8>, ValueCount> mapValues {};

    // Reads a mapping in place of this one.
    void read(ByteReader& in)
    {
        *this = {};
        mappingFlag = in.u8();
        if (mappingFlag != 0)
            return;
        // The rest is one block, copied field by field.
        in.readBlock<2 + sizeof(mapValue) + sizeof(mapValues)>([this](const std::uint8_t* at) {
            mapByteA = *at++;
            std::memcpy(mapValue.data(), at, mapValue.size());
            at += mapValue.size();
            mapByteB = *at++;
            copyBlocks(at, mapValues);
        });
    }

    void write(ByteWriter& out) const
    {
        out.u8(mappingFlag);
        if (mappingFlag != 0)
            return;
        out.fill(2 + sizeof(mapValue) + sizeof(mapValues), [this](std::uint8_t* at) {
            *at++ = mapByteA;
            std::memcpy(at, mapValue.data(), mapValue.size());
            at += mapValue.size();
            *at++ = mapByteB;
            copyBlocks(mapValues, at);
        });
    }
};

// Reads the appearance reference that F sections and wall textures share:
// the null node or an Appearance object.
NodeRef readSectionAppearance(SceneGraph& graph);

// The rules on an F Section's or a wall texture's appearance: null or an
// appearance, and texture coordinates when it maps a texture.
Verdict mappedAppearanceInconsistency(const NodeRef& appearance, const NodeRef& textureCoords);

// Reads one mapping per texture of `look` that carries one, diffuse first.
template <std::size_t ValueCount>
void readMappings(ByteReader& in, const Appearance& look, TextureMapping<ValueCount>& diffuse,
    TextureMapping<ValueCount>& lightMap)
{
    if (look.hasDiffuseTexture())
        diffuse.read(in);
    if (look.hasLightMapTexture())
        lightMap.read(in);
}

// Writes an appearance reference and what follows it: when the appearance has
// a diffuse or light-map texture, the texture coordinates and one mapping per
// such texture.
template <std::size_t ValueCount>
void writeMappedAppearance(SceneGraph& graph, ByteWriter& out, std::int32_t& counter, const NodeRef& appearance,
    const NodeRef& textureCoords, const TextureMapping<ValueCount>& diffuse, const TextureMapping<ValueCount>& lightMap)
{
    graph.writeNodeRef(appearance, counter);
    const Appearance* look = appearanceBody(appearance);
    if (!hasMappedTexture(look))
        return;
    graph.writeNodeRef(textureCoords, counter);
    if (look->hasDiffuseTexture())
        diffuse.write(out);
    if (look->hasLightMapTexture())
        lightMap.write(out);
}

// F sections carry four trailing mapping values.
using SectionMapping = TextureMapping<4>;

struct XSide {
    float position = 0.0F;
    std::array<std::uint8_t, 8> sideData {};
    float angle = 0.0F;
};

// Mode 0: no extension; 2: with the two extra bytes; any other value reads
// and writes like 1.
struct XExtension {
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 4> extWord {};
    float extraAngle = 0.0F;
    std::uint8_t extByteA = 0;
    std::uint8_t extByteB = 0;
};

// A cross section: a position and an angle on each side, each side with an
// optional extension.
class X_Section : public ObjectData {
public:
    explicit X_Section(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::uint8_t xByte = 0;
    XSide sideA;
    XSide sideB;
    XExtension extA;
    XExtension extB;
};

// A pair of positions, a few values and an optional appearance with its
// texture coordinates and mappings.
class F_Section : public ObjectData {
public:
    F_Section(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    float positionA = 0.0F;
    float positionB = 0.0F;
    std::uint8_t fByte = 0;
    std::uint32_t fWordA = 0;
    std::uint32_t fWordB = 0;
    NodeRef appearance = nullNode();
    NodeRef textureCoords = nullNode();
    SectionMapping diffuseMapping;
    SectionMapping lightMapMapping;
};

} // namespace NR2003
