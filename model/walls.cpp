#include "model/walls.h"

#include <algorithm>

#include "model/surfaces.h"

namespace NR2003 {

namespace {

// The smallest texture segment in a file: its start and five null references.
constexpr std::uint64_t kMinTextureSegmentSize = 8 + 5 * 4;

// The first broken slot of the segment at `index`, its field named by the slot.
Verdict slotInconsistency(const TextureSegment& segment, std::size_t index)
{
    for (std::size_t slot = 0; slot < segment.wallTextures.size(); ++slot) {
        const WallTexture* wall = segment.wallTextures[slot];
        if (!wall)
            continue;
        if (Verdict verdict = wall->firstInconsistency()) {
            verdict->field = "textureSegments.wallTextures[" + std::to_string(slot) + "]" + "." + verdict->field;
            verdict->element = index;
            return verdict;
        }
    }
    return {};
}

} // namespace

WallTexture::WallTexture(SceneGraph& graph, ByteReader& in)
{
    appearance = readSectionAppearance(graph);
    const Appearance* look = appearanceBody(appearance);
    if (!hasMappedTexture(look))
        return;
    // Unlike an F section, a wall texture refuses null coordinates.
    NodeRef node = graph.readNodeRef();
    check(node->typeCode() == Code::TextureCoords, "Expected texture coords.");
    textureCoords = std::move(node);
    readMappings(in, *look, diffuseMapping, lightMapMapping);
}

void WallTexture::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    writeMappedAppearance(graph, out, counter, appearance, textureCoords, diffuseMapping, lightMapMapping);
}

Verdict WallTexture::firstInconsistency() const
{
    return mappedAppearanceInconsistency(appearance, textureCoords);
}

TextureSegment::TextureSegment(SceneGraph& graph, ByteReader& in)
    : start(in.f64())
{
    for (auto& slot : wallTextures) {
        // Read in place: most slots are empty, and only filled ones are kept.
        WallTexture wall(graph, in);
        if (wall.appearance->typeCode() == Code::Appearance)
            slot = graph.arena().make<WallTexture>(std::move(wall));
    }
}

W_Section::W_Section(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 7, "W Section version must be 7.");
    positionA = in.f32();
    positionB = in.f32();
    wByte = in.u8();
    wWordA = in.u32();
    for (auto& value : wValues)
        value = in.block<8>();
    vertical = in.u32() != 0;
    curved = in.u32() != 0;
    if (curved) {
        // Any value but -1.0 fails, a NaN included.
        check(in.f32() == -1.0F, "Expected -1 after vertical and curved flags.");
        curveWord = in.block<4>();
        curveBlockA = in.block<16>();
        curveBlockB = in.block<16>();
    }
    wWordB = in.u32();
    const std::uint32_t count = in.u32();
    check(count != 0, "W Sections require at least 1 texture segment.");
    // The count has no bound and no size word: the list grows as texture
    // segments arrive, and a count beyond the file ends where the bytes do.
    textureSegments = List<TextureSegment*>(in.memory());
    textureSegments.reserve(std::min<std::uint64_t>(count, in.remaining() / kMinTextureSegmentSize));
    for (std::uint32_t i = 0; i < count; ++i)
        textureSegments.push_back(graph.arena().make<TextureSegment>(graph, in));
}

void W_Section::collectNodes(SceneGraph& graph) const
{
    for (const auto& segment : textureSegments) {
        for (const auto& wall : segment->wallTextures) {
            if (!wall)
                continue;
            collectNodeRef(wall->appearance, graph);
            collectNodeRef(wall->textureCoords, graph);
        }
    }
}

void W_Section::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.f32(positionA);
    out.f32(positionB);
    out.u8(wByte);
    out.u32(wWordA);
    for (const auto& value : wValues)
        out.bytes(value);
    out.u32(vertical ? 1 : 0);
    out.u32(curved ? 1 : 0);
    if (curved) {
        out.f32(-1.0F);
        out.bytes(curveWord);
        out.bytes(curveBlockA);
        out.bytes(curveBlockB);
    }
    out.u32(wWordB);
    out.u32(static_cast<std::uint32_t>(textureSegments.size()));
    for (const auto& segment : textureSegments) {
        out.f64(segment->start);
        for (const auto& wall : segment->wallTextures) {
            // An empty slot is a reference to the null node, which reads back as empty.
            if (wall)
                wall->write(graph, out, counter);
            else
                out.u32(0);
        }
    }
}

Verdict W_Section::firstInconsistency() const
{
    if (wWordA > 5)
        return broken("MP4031", "The section's first word is {value}, above {bound}.", "wWordA", whole(wWordA), whole(5));
    if (wWordB < 0x801 || wWordB > 0x80B)
        return broken("MP4032", "The section's second word is {value}, outside {bound}.", "wWordB", whole(wWordB),
            std::string("2049..2059"));
    if (textureSegments.empty())
        return broken("MP4035", "The W section has no texture segments.", "textureSegments", whole(0), whole(1));
    const TextureSegment& first = *textureSegments.front();
    // A NaN start fails here, but passes the tests of the later segments.
    if (!(first.start == 0.0))
        return broken("MP4036", "The first texture segment starts at {value}, not at {bound}.", "textureSegments.start", first.start,
            0.0, 0);
    if (Verdict verdict = slotInconsistency(first, 0))
        return verdict;
    for (std::size_t i = 1; i < textureSegments.size(); ++i) {
        const double previous = textureSegments[i - 1]->start;
        const TextureSegment& segment = *textureSegments[i];
        if (previous >= segment.start)
            return broken("MP4037", "Texture segment {element} starts at {value}, not after the start {bound} before it.",
                "textureSegments.start", segment.start, previous, i);
        if (segment.start >= 1.0)
            return broken("MP4038", "Texture segment {element} starts at {value}, not below {bound}.", "textureSegments.start",
                segment.start, 1.0, i);
        if (segment.start < 0.0)
            return broken("MP4039", "Texture segment {element} starts at {value}, below {bound}.", "textureSegments.start",
                segment.start, 0.0, i);
        if (Verdict verdict = slotInconsistency(segment, i))
            return verdict;
    }
    return {};
}

} // namespace NR2003
