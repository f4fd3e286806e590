#include "model/registry.h"

#include <array>

#include "model/factories.h"

namespace NR2003 {

namespace {

struct Row {
    std::string_view name;
    ObjectFactory factory = nullptr;
};

std::shared_ptr<ObjectData> readNoBody(SceneGraph&, ByteReader&)
{
    return nullptr;
}

// The type names in the order of their codes. The codes are part of the
// format's vocabulary: readers and reports test children by these numbers.
constexpr std::array<Row, DescriptorRegistry::rowCount> kRows {{
    { "", readNoBody },
    { "AnimatedTransformDescriptor", readAnimatedTransform },
    { "AppearanceDescriptor", readAppearance },
    { "AppNodeDescriptor", readAppNode },
    { "BillboardDescriptor", readBillboard },
    { "EmptyDescriptor", readNoBody },
    { "F_SectionDescriptor", readF_Section },
    { "GeometryDescriptor", readGeometry },
    { "GroupDescriptor", readGroup },
    { "LodSwitchDescriptor", readLodSwitch },
    { "PlainVertexListDescriptor", readPlainVertexList },
    { "PointLightDescriptor", readPointLight },
    { "PortalDescriptor", readPortal },
    { "RegionMorphVertexListDescriptor", readRegionMorphVertexList },
    { "SegmentDescriptor", readSegment },
    { "SelfLightingDescriptor", readSelfLighting },
    { "ShapeDescriptor", readShape },
    { "StateSwitchDescriptor", readStateSwitch },
    { "TextureDescriptor", readTexture },
    { "TextureCoordsDescriptor", readTextureCoords },
    { "TrackDescriptor", readTrack },
    { "TrackDetailDescriptor", readTrackDetail },
    { "TransformDescriptor", readTransform },
    { "TriListDescriptor", readTriList },
    { "TriStripDescriptor", readTriStrip },
    { "TSODescriptor", readTSO },
    { "TSOReferenceDescriptor", readTSOReference },
    { "W_SectionDescriptor", readW_Section },
    { "X_SectionDescriptor", readX_Section },
}};

// The table the loader consults; filled from kRows by the first load.
std::array<Row, DescriptorRegistry::rowCount> rows;
bool filled = false;

} // namespace

void DescriptorRegistry::ensureFilled()
{
    if (filled)
        return;
    filled = true;
    rows = {};
    rows[0].factory = readNoBody;
    for (std::size_t code = 1; code < rows.size(); ++code)
        rows[code] = kRows[code];
}

bool DescriptorRegistry::isFilled()
{
    return filled;
}

TypeCode DescriptorRegistry::lookup(std::string_view name)
{
    ensureFilled();
    for (std::size_t code = 0; code < rows.size(); ++code) {
        if (rows[code].name == name)
            return static_cast<TypeCode>(code);
    }
    return Code::Unknown;
}

ObjectFactory DescriptorRegistry::factory(TypeCode code)
{
    ensureFilled();
    return rows.at(static_cast<std::size_t>(code)).factory;
}

std::string_view DescriptorRegistry::name(TypeCode code)
{
    ensureFilled();
    return rows.at(static_cast<std::size_t>(code)).name;
}

} // namespace NR2003
