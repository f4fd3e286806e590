#include "model/registry.h"

#include <array>
#include <cassert>
#include <type_traits>

#include "model/geometry.h"
#include "model/grouping.h"
#include "model/index_lists.h"
#include "model/sections.h"
#include "model/segment.h"
#include "model/surfaces.h"
#include "model/switches.h"
#include "model/track.h"
#include "model/tso.h"
#include "model/vertex_lists.h"
#include "model/walls.h"

namespace NR2003 {

namespace {

// A node, its object and, for the types that have one, its body, side by
// side in the graph's arena: Object::data() finds the body right after the
// object.
template <class Body>
struct ObjectBlock {
    ObjectNode head;
    Body body;

    template <class... Args>
    ObjectBlock(ObjectHeader&& header, TypeCode code, Args&... args)
        : head { { NodeKind::Object, true, static_cast<std::int16_t>(code), 0 }, { std::move(header.name), header.descriptorNode, header.offset } }
        , body(args...)
    {
        assert(head.object.data() == static_cast<ObjectData*>(&body));
    }
};

template <>
struct ObjectBlock<void> {
    ObjectNode head;

    ObjectBlock(ObjectHeader&& header, TypeCode code)
        : head { { NodeKind::Object, false, static_cast<std::int16_t>(code), 0 }, { std::move(header.name), header.descriptorNode, header.offset } }
    {
    }
};

// Nothing carved from a graph's arena is ever destroyed, so a body, and every
// record a body keeps there, must own nothing outside the arena: no member
// may hold heap memory (a std::string, a std::vector) or a count of shared
// ownership. A type that is trivially destructible holds only such members,
// arena types (Text, List, Values) included.
template <class T>
inline constexpr bool kOwnsNothing = std::is_trivially_destructible_v<T>;

// The records that bodies keep in the arena beside them.
constexpr bool kRecordsOwnNothing = kOwnsNothing<AnimationFrame> && kOwnsNothing<ChannelTable::Channel>
    && kOwnsNothing<RegionMorphRegion> && kOwnsNothing<TextureSegment> && kOwnsNothing<WallTexture>
    && kOwnsNothing<TSOReferenceEntry> && kOwnsNothing<Track::bumpmap> && kOwnsNothing<Segment::bm_section>
    && kOwnsNothing<Segment::bs_section>;
static_assert(kRecordsOwnNothing, "a record in a graph's arena must own nothing: no destructor runs there");

// The body reader of a row: the body's reading constructor, given the graph
// when its body holds references.
template <class Body>
NodeRef readBody(SceneGraph& graph, ByteReader& in, ObjectHeader&& header)
{
    constexpr bool kBodyOwnsNothing = std::is_void_v<Body> || kOwnsNothing<Body>;
    static_assert(kBodyOwnsNothing, "a body in a graph's arena must own nothing: no destructor runs there");
    using Aligned = std::conditional_t<std::is_void_v<Body>, char, Body>;
    static_assert(alignof(Aligned) <= alignof(ObjectNode), "a body must start right after its object");
    const TypeCode code = header.descriptorNode->descriptor()->code;
    if constexpr (std::is_void_v<Body>)
        return &graph.arena().make<ObjectBlock<void>>(std::move(header), code)->head.node;
    else if constexpr (std::is_constructible_v<Body, SceneGraph&, ByteReader&>)
        return &graph.arena().make<ObjectBlock<Body>>(std::move(header), code, graph, in)->head.node;
    else
        return &graph.arena().make<ObjectBlock<Body>>(std::move(header), code, in)->head.node;
}

struct Row {
    TypeCode code;
    std::string_view name;
    BodyReader read;
};

// The codes are part of the format's vocabulary: readers and reports test
// children by these numbers. Code 0 stands for every name not in the table.
constexpr std::array<Row, DescriptorRegistry::rowCount> kRows {{
    { Code::Unknown, "", readBody<void> },
    { Code::AnimatedTransform, "AnimatedTransformDescriptor", readBody<AnimatedTransform> },
    { Code::Appearance, "AppearanceDescriptor", readBody<Appearance> },
    { Code::AppNode, "AppNodeDescriptor", readBody<AppNode> },
    { Code::Billboard, "BillboardDescriptor", readBody<Billboard> },
    { Code::Empty, "EmptyDescriptor", readBody<void> },
    { Code::F_Section, "F_SectionDescriptor", readBody<F_Section> },
    { Code::Geometry, "GeometryDescriptor", readBody<Geometry> },
    { Code::Group, "GroupDescriptor", readBody<Group> },
    { Code::LodSwitch, "LodSwitchDescriptor", readBody<LodSwitch> },
    { Code::PlainVertexList, "PlainVertexListDescriptor", readBody<PlainVertexList> },
    { Code::PointLight, "PointLightDescriptor", readBody<PointLight> },
    { Code::Portal, "PortalDescriptor", readBody<Portal> },
    { Code::RegionMorphVertexList, "RegionMorphVertexListDescriptor", readBody<RegionMorphVertexList> },
    { Code::Segment, "SegmentDescriptor", readBody<Segment> },
    { Code::SelfLighting, "SelfLightingDescriptor", readBody<SelfLighting> },
    { Code::Shape, "ShapeDescriptor", readBody<Shape> },
    { Code::StateSwitch, "StateSwitchDescriptor", readBody<StateSwitch> },
    { Code::Texture, "TextureDescriptor", readBody<Texture> },
    { Code::TextureCoords, "TextureCoordsDescriptor", readBody<TextureCoords> },
    { Code::Track, "TrackDescriptor", readBody<Track> },
    { Code::TrackDetail, "TrackDetailDescriptor", readBody<TrackDetail> },
    { Code::Transform, "TransformDescriptor", readBody<Transform> },
    { Code::TriList, "TriListDescriptor", readBody<TriList> },
    { Code::TriStrip, "TriStripDescriptor", readBody<TriStrip> },
    { Code::TSO, "TSODescriptor", readBody<TSO> },
    { Code::TSOReference, "TSOReferenceDescriptor", readBody<TSOReference> },
    { Code::W_Section, "W_SectionDescriptor", readBody<W_Section> },
    { Code::X_Section, "X_SectionDescriptor", readBody<X_Section> },
}};

// Proves at compile time that rowOf may index by code. Two swapped rows fail, and so does a row
// left out at the end, since its zeroed code does not equal its index.
constexpr bool codesAreRowIndices()
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].code != static_cast<TypeCode>(i))
            return false;
    }
    return true;
}
static_assert(codesAreRowIndices(), "each Code constant names its own row");

// The lengths of the names plus their zero byte, as a bit set (a name too
// long for it would stop the build here).
constexpr std::uint64_t permittedNameLengths()
{
    std::uint64_t lengths = 0;
    // Starts at 1 so that the nameless first row adds no length. GroupDescriptor has 15 characters
    // and sets bit 16; names of equal length, such as ShapeDescriptor, share a bit.
    for (std::size_t i = 1; i < kRows.size(); ++i)
        lengths |= std::uint64_t { 1 } << (kRows[i].name.size() + 1);
    return lengths;
}
constexpr std::uint64_t kPermittedNameLengths = permittedNameLengths();

const Row& rowOf(TypeCode code)
{
    // Negative codes are refused before the cast below, which would turn them into huge indices.
    if (code < 0 || code >= DescriptorRegistry::rowCount)
        throw std::out_of_range("no registry row for this type code");
    return kRows[static_cast<std::size_t>(code)];
}

} // namespace

TypeCode DescriptorRegistry::lookup(std::string_view name)
{
    // Whole names are compared, case included. A name not found gives Unknown, which has a row of
    // its own, so asking for its reader does not throw and yields an object without a body.
    for (const Row& row : kRows) {
        if (row.name == name)
            return row.code;
    }
    return Code::Unknown;
}

BodyReader DescriptorRegistry::reader(TypeCode code)
{
    return rowOf(code).read;
}

std::string_view DescriptorRegistry::name(TypeCode code)
{
    return rowOf(code).name;
}

bool DescriptorRegistry::isPermittedNameLength(std::uint32_t length)
{
    // The limit is tested first because shifting a 64-bit value by 64 or more is undefined. The
    // shift binds tighter than the mask, so this picks the bit numbered by length. The length
    // includes the zero byte: 16 passes, while 15 does not, as no name has 14 characters. A pass
    // says only that some name has this length.
    return length < 64 && (kPermittedNameLengths >> length & 1) != 0;
}

} // namespace NR2003
