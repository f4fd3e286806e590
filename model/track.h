// The root of a track file and its decals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/node_data.h"

namespace NR2003 {

// The track-wide data: a header kept verbatim, the bumpmaps, and the lists of
// decals, track object uses and segments.
class Track : public ObjectData {
public:
    struct bumpmap {
        std::array<std::uint8_t, 16> head {};
        std::array<float, 4> quadA {};
        std::array<float, 4> quadB {};
    };

    Track(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::uint8_t headerByte = 0;
    std::array<std::uint8_t, 24> headerBlock {};
    std::array<std::uint8_t, 4> headerWord {};
    List<bumpmap> bumpmaps;
    List<NodeRef> decals;
    List<NodeRef> objects;
    List<NodeRef> segments;
};

// Read and written as the 48 bytes of the file.
static_assert(sizeof(Track::bumpmap) == 48);

// One decal: an appearance, five values and four U and four V coordinates,
// all kept verbatim.
class TrackDetail : public ObjectData {
public:
    TrackDetail(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    using Value = std::array<std::uint8_t, 8>;
    NodeRef appearance = nullNode();
    std::array<Value, 5> params {};
    std::array<Value, 4> uCoords {};
    std::array<Value, 4> vCoords {};
};

} // namespace NR2003
