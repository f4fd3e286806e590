// Surfaces: textures, the appearances that gather them, and texture coordinates.
#pragma once

#include <array>
#include <string>

#include "model/node_data.h"

namespace NR2003 {

// Names one MIP texture file.
class Texture : public ObjectData {
public:
    explicit Texture(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    // Nonzero: the file lies in the shared folder. Kept as read.
    std::uint8_t shared = 0;
    Text fileName;
};

// Up to seven textures in fixed roles, twelve factors and three flags.
class Appearance : public ObjectData {
public:
    Appearance(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    // Whether the diffuse or the light-map slot holds a texture; section and
    // wall readers decide by it which fields follow an appearance.
    bool hasDiffuseTexture() const;
    bool hasLightMapTexture() const;

    NodeRef diffuseTexture;
    NodeRef unknownTexture1;
    NodeRef lightMapTexture;
    NodeRef shinenessMapTexture;
    NodeRef environmentMapTexture;
    NodeRef maskTexture;
    NodeRef unknownTexture2;
    std::array<double, 12> factors {};
    bool flag0 = false;
    bool flag1 = false;
    bool flag4 = false;
};

// Two optional sets of four U and four V values, kept bit for bit.
class TextureCoords : public ObjectData {
public:
    explicit TextureCoords(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    using Values = std::array<std::array<std::uint8_t, 8>, 4>;
    bool set1Present = false;
    Values set1U {};
    Values set1V {};
    bool set2Present = false;
    Values set2U {};
    Values set2V {};
};

} // namespace NR2003
