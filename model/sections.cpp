/*
 * Reads X and F sections from a byte stream, writes them back in the same field order and checks
 * their values. Reading stops on a wrong version or node type, while angles, number ranges and
 * missing coordinates are left to the firstInconsistency methods, which return the first broken
 * rule. Optional fields depend on something read earlier: the mode byte of an extension, or the
 * texture slots of an appearance. Reader and writer must take the same branch on it, or the fields
 * that follow shift.
 */
#include "model/sections.h"

#include "model/surfaces.h"

namespace NR2003 {

namespace {

// The largest angle a side may have, with or without its extension: pi / 3.
constexpr double kMaxAngle = 1.0471975511965976;

// A NaN is within the bound: it is neither greater nor less.
bool withinAngle(double angle)
{
    // The largest float that passes is about 1.04719746; the next one up, about 1.04719758, is
    // already beyond the bound once widened to double.
    return !(angle > kMaxAngle) && !(angle < -kMaxAngle);
}

XSide readSide(ByteReader& in)
{
    XSide side;
    side.position = in.f32();
    side.sideData = in.block<8>();
    side.angle = in.f32();
    return side;
}

void writeSide(ByteWriter& out, const XSide& side)
{
    out.f32(side.position);
    out.bytes(side.sideData);
    out.f32(side.angle);
}

XExtension readExtension(ByteReader& in)
{
    XExtension ext;
    ext.mode = in.u8();
    // The mode alone sets the length: mode 0 takes 1 byte, mode 2 takes 1 + 4 + 4 + 2 = 11, and
    // any other mode takes 9. Fields not read keep their zero defaults.
    if (ext.mode == 0)
        return ext;
    ext.extWord = in.block<4>();
    ext.extraAngle = in.f32();
    if (ext.mode != 2)
        return ext;
    ext.extByteA = in.u8();
    ext.extByteB = in.u8();
    return ext;
}

void writeExtension(ByteWriter& out, const XExtension& ext)
{
    out.u8(ext.mode);
    // Values still held for a mode that lacks them are dropped here, so that readExtension finds
    // what it expects.
    if (ext.mode == 0)
        return;
    out.bytes(ext.extWord);
    out.f32(ext.extraAngle);
    if (ext.mode != 2)
        return;
    out.u8(ext.extByteA);
    out.u8(ext.extByteB);
}

Verdict sideAngleBeyond(const XSide& side, const char* field)
{
    // An empty verdict means the rule holds; callers test the verdict as a condition.
    if (withinAngle(side.angle))
        return {};
    return broken("MP4029", "The side's angle is {value}, beyond {bound} either way.", field,
        side.angle, kMaxAngle);
}

Verdict sideInconsistency(const XSide& side, const XExtension& ext, const char* angleField, const char* extField)
{
    switch (ext.mode) {
    case 0:
        return sideAngleBeyond(side, angleField);
    case 1:
    case 2: {
        // Both floats are widened first, so the sum is not rounded to float. Angles of 0.6 and 0.6
        // each pass alone, but their sum of 1.2 does not.
        const double sum = static_cast<double>(ext.extraAngle) + static_cast<double>(side.angle);
        if (!withinAngle(sum))
            return broken("MP4030", "The side's angle with its extension's is {value}, beyond {bound} either way.",
                extField, sum, kMaxAngle);
        // A good sum does not excuse the side itself: 1.2 with an extension of -0.5 sums to 0.7,
        // yet 1.2 alone is beyond the bound.
        return sideAngleBeyond(side, angleField);
    }
    default:
        // Read like mode 1, but no rule covers these modes.
        return {};
    }
}

} // namespace

const Appearance* appearanceBody(const NodeRef& node)
{
    // The registry gives every Appearance object an Appearance body.
    if (node->typeCode() != Code::Appearance)
        return nullptr;
    return static_cast<const Appearance*>(node->object()->data());
}

bool hasMappedTexture(const Appearance* appearance)
{
    // Null gives false, so the result of appearanceBody can be passed straight in, and a true
    // result means the pointer may be dereferenced.
    return appearance != nullptr && (appearance->hasDiffuseTexture() || appearance->hasLightMapTexture());
}

NodeRef readSectionAppearance(SceneGraph& graph)
{
    NodeRef node = graph.readNodeRef();
    const TypeCode code = node->typeCode();
    check(code == Code::Null || code == Code::Appearance, "Expected appearance or null node.");
    return node;
}

Verdict mappedAppearanceInconsistency(const NodeRef& appearance, const NodeRef& textureCoords)
{
    // The type is tested first because appearanceBody returns null for a foreign node too, which
    // would then pass as an appearance without textures.
    const TypeCode code = appearance->typeCode();
    if (code != Code::Null && code != Code::Appearance)
        return broken("MP4033", "The appearance reference names {value}, not an appearance or null.", "appearance",
            descriptorOf(appearance));
    // An F Section's reading lets null coordinates pass; a consistent section has them.
    if (hasMappedTexture(appearanceBody(appearance)) && textureCoords->typeCode() != Code::TextureCoords)
        return broken("MP4034", "The appearance maps a texture, but the texture coords reference names {value}.",
            "textureCoords", descriptorOf(textureCoords));
    return {};
}

X_Section::X_Section(ByteReader& in)
    : ObjectData(in)
{
    check(version == 3, "X Section version must be 3.");
    // Both sides come before both extensions; an extension does not follow its own side.
    sideA = readSide(in);
    sideB = readSide(in);
    xByte = in.u8();
    extA = readExtension(in);
    extB = readExtension(in);
}

void X_Section::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    writeSide(out, sideA);
    writeSide(out, sideB);
    out.u8(xByte);
    writeExtension(out, extA);
    writeExtension(out, extB);
}

Verdict X_Section::firstInconsistency() const
{
    // A finding on side A hides one on side B until it is resolved.
    if (Verdict verdict = sideInconsistency(sideA, extA, "sideA.angle", "extA.extraAngle"))
        return verdict;
    return sideInconsistency(sideB, extB, "sideB.angle", "extB.extraAngle");
}

F_Section::F_Section(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 5, "F Section version must be 5.");
    positionA = in.f32();
    positionB = in.f32();
    fByte = in.u8();
    fWordA = in.u32();
    fWordB = in.u32();
    appearance = readSectionAppearance(graph);
    const Appearance* look = appearanceBody(appearance);
    // Without a diffuse or light-map texture the section ends here, and the coordinates stay the
    // null node with default mappings.
    if (!hasMappedTexture(look))
        return;
    // Unlike a wall texture, an F section lets the coordinates be the null node.
    NodeRef node = graph.readNodeRef();
    const TypeCode coordsCode = node->typeCode();
    check(coordsCode == Code::Null || coordsCode == Code::TextureCoords, "Expected texture coords node.");
    textureCoords = std::move(node);
    readMappings(in, *look, diffuseMapping, lightMapMapping);
}

void F_Section::collectNodes(SceneGraph& graph) const
{
    collectNodeRef(appearance, graph);
    collectNodeRef(textureCoords, graph);
}

void F_Section::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.f32(positionA);
    out.f32(positionB);
    out.u8(fByte);
    out.u32(fWordA);
    out.u32(fWordB);
    // The appearance decides what follows: coordinates and mappings held beside one without a
    // mapped texture are not written.
    writeMappedAppearance(graph, out, counter, appearance, textureCoords, diffuseMapping, lightMapMapping);
}

Verdict F_Section::firstInconsistency() const
{
    // The constructor takes any value for both words; their ranges, 0 to 5 and 1 to 12, are
    // enforced only here.
    if (fWordA > 5)
        return broken("MP4031", "The section's first word is {value}, above {bound}.", "fWordA", whole(fWordA), whole(5));
    if (fWordB < 1 || fWordB > 12)
        return broken("MP4032", "The section's second word is {value}, outside {bound}.", "fWordB", whole(fWordB),
            std::string("1..12"));
    return mappedAppearanceInconsistency(appearance, textureCoords);
}

} // namespace NR2003
