// W sections: the walls of a track segment, with their texture segments and
// wall textures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/sections.h"

namespace NR2003 {

// Wall textures carry three trailing mapping values.
using WallMapping = TextureMapping<3>;

// An appearance and, when it has a diffuse or light-map texture, texture
// coordinates and one mapping per such texture.
class WallTexture {
public:
    WallTexture(SceneGraph& graph, ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const;
    Verdict firstInconsistency() const;
    bool isValid() const { return !firstInconsistency(); }

    NodeRef appearance = nullNode();
    NodeRef textureCoords = nullNode();
    WallMapping diffuseMapping;
    WallMapping lightMapMapping;
};

// Where along the section its wall textures start, and up to five of them.
class TextureSegment {
public:
    TextureSegment(SceneGraph& graph, ByteReader& in);

    double start = 0.0;
    // A slot is empty when its wall texture was read with the null node as appearance.
    std::array<WallTexture*, 5> wallTextures {};
};

class W_Section : public ObjectData {
public:
    W_Section(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    float positionA = 0.0F;
    float positionB = 0.0F;
    std::uint8_t wByte = 0;
    std::uint32_t wWordA = 0;
    std::array<std::array<std::uint8_t, 8>, 6> wValues {};
    bool vertical = false;
    bool curved = false;
    // All zero unless curved.
    std::array<std::uint8_t, 4> curveWord {};
    std::array<std::uint8_t, 16> curveBlockA {};
    std::array<std::uint8_t, 16> curveBlockB {};
    std::uint32_t wWordB = 0;
    List<TextureSegment*> textureSegments;
};

} // namespace NR2003
