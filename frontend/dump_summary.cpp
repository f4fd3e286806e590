// meshtool dump's one-line summaries of node bodies: counts, names of
// referenced files, and the values that tell nodes of one type apart.
#include <algorithm>
#include <sstream>

#include "frontend/meshtool.h"
#include "model/registry.h"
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

namespace meshprobe {

using namespace NR2003;

namespace {

// The registry's rows as an enum, so that the switch in describe, which has
// no default, makes the compiler name a type that it lacks (-Wswitch). Each
// value is its Code constant; a row added to the registry moves the last
// code or adds one after it, and the assertion below asks for it here.
enum class Type : TypeCode {
    Unknown = Code::Unknown,
    AnimatedTransform = Code::AnimatedTransform,
    Appearance = Code::Appearance,
    AppNode = Code::AppNode,
    Billboard = Code::Billboard,
    Empty = Code::Empty,
    F_Section = Code::F_Section,
    Geometry = Code::Geometry,
    Group = Code::Group,
    LodSwitch = Code::LodSwitch,
    PlainVertexList = Code::PlainVertexList,
    PointLight = Code::PointLight,
    Portal = Code::Portal,
    RegionMorphVertexList = Code::RegionMorphVertexList,
    Segment = Code::Segment,
    SelfLighting = Code::SelfLighting,
    Shape = Code::Shape,
    StateSwitch = Code::StateSwitch,
    Texture = Code::Texture,
    TextureCoords = Code::TextureCoords,
    Track = Code::Track,
    TrackDetail = Code::TrackDetail,
    Transform = Code::Transform,
    TriList = Code::TriList,
    TriStrip = Code::TriStrip,
    TSO = Code::TSO,
    TSOReference = Code::TSOReference,
    W_Section = Code::W_Section,
    X_Section = Code::X_Section,
};
static_assert(static_cast<TypeCode>(Type::X_Section) + 1 == DescriptorRegistry::rowCount,
    "a node type was added to the registry: add it to Type and describe it in describe()");

// Appends ", " and the parts, the way every summary is built.
class Line {
public:
    // The version comes first and without a comma, so add can put ", " before its parts without
    // asking whether anything stands there yet.
    explicit Line(std::uint32_t version) { text_ << "version " << version; }

    // The parts of one call run together with nothing between them; each call is one item. After
    // version 7, add(3, " children") makes "version 7, 3 children". Returning the line lets calls
    // be chained.
    template <class... Parts>
    Line& add(const Parts&... parts)
    {
        text_ << ", ";
        (text_ << ... << parts);
        return *this;
    }

    std::string str() const { return text_.str(); }

private:
    // Real numbers take the stream's default form of six significant digits: 0.1234567 shows as
    // 0.123457. Summaries are for reading, not for getting exact values back.
    std::ostringstream text_;
};

std::string quoted(std::string_view text)
{
    // The text goes in as it stands. The quotes keep an empty name visible, as "".
    std::string line = "\"";
    line += text;
    line += '"';
    return line;
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

std::size_t channelCount(const BaseVertexList& list)
{
    // Counts the channels flagged as present, whatever data the list holds for them. It takes the
    // base type, so both kinds of vertex list share it.
    return static_cast<std::size_t>(std::count(list.channelPresent.begin(), list.channelPresent.end(), true));
}

template <class Body>
const Body& as(const ObjectData& body)
{
    // Nothing is checked at run time: Body must be the type the object really has. In describe the
    // type code vouches for that, so each case may cast only to the type it names.
    return static_cast<const Body&>(body);
}

// The code chooses the case and the case chooses the cast, so `code` and `body` must come from the
// same object, as they do in summarize. Items are added in a fixed order for each type.
void describe(Line& line, TypeCode code, const ObjectData& body)
{
    // A code with no enumerator matches no case and adds nothing, which leaves the version alone
    // on the line.
    switch (static_cast<Type>(code)) {
    case Type::Group:
        line.add(as<Group>(body).children.size(), " children");
        break;
    case Type::AnimatedTransform: {
        const auto& animated = as<AnimatedTransform>(body);
        line.add("animation ", quoted(animated.animationName)).add(animated.frames.size(), " frames");
        break;
    }
    case Type::Transform:
    case Type::Billboard:
        // Fixed words: the body is not read for these two types.
        line.add("one child");
        break;
    case Type::SelfLighting: {
        const auto& lighting = as<SelfLighting>(body);
        // One call, so the three values stand together with spaces and no commas.
        line.add("light ", lighting.lightValues[0], " ", lighting.lightValues[1], " ", lighting.lightValues[2]);
        break;
    }
    case Type::AppNode:
        line.add("name ", quoted(as<AppNode>(body).appName));
        break;
    case Type::LodSwitch:
        // Each child of this switch is shown as a level, so the number is simply that of its
        // children.
        line.add(as<LodSwitch>(body).children.size(), " levels");
        break;
    case Type::StateSwitch: {
        const auto& state = as<StateSwitch>(body);
        line.add("variable ", quoted(state.variableName)).add(state.children.size(), " children");
        break;
    }
    case Type::RegionMorphVertexList: {
        const auto& morph = as<RegionMorphVertexList>(body);
        // The first two items match those of PlainVertexList below, so that the two kinds of list
        // can be compared; the regions come last.
        line.add(morph.vertexCount(), " vertices").add(channelCount(morph), " channels").add(morph.regions.size(), " regions");
        break;
    }
    case Type::PlainVertexList: {
        const auto& vertices = as<PlainVertexList>(body);
        line.add(vertices.vertexCount(), " vertices").add(channelCount(vertices), " channels");
        break;
    }
    // The three index types print the same words but stay separate cases, because each needs its
    // own cast.
    case Type::TriList:
        line.add(as<TriList>(body).indices.size(), " indices");
        break;
    case Type::TriStrip:
        line.add(as<TriStrip>(body).indices.size(), " indices");
        break;
    case Type::Portal:
        line.add(as<Portal>(body).indices.size(), " indices");
        break;
    case Type::Texture: {
        const auto& texture = as<Texture>(body);
        line.add("file ", quoted(texture.fileName));
        // The word appears only when the value is not zero; a line without it means zero. TSO
        // below does the same.
        if (texture.shared != 0)
            line.add("shared");
        break;
    }
    case Type::Appearance: {
        const auto& appearance = as<Appearance>(body);
        // Both answers are always printed, so a "no" can be told from an item left out.
        line.add("diffuse texture ", yesNo(appearance.hasDiffuseTexture()))
            .add("light map ", yesNo(appearance.hasLightMapTexture()));
        break;
    }
    case Type::TextureCoords: {
        const auto& coords = as<TextureCoords>(body);
        line.add("set 1 ", yesNo(coords.set1Present)).add("set 2 ", yesNo(coords.set2Present));
        break;
    }
    case Type::TSO: {
        const auto& tso = as<TSO>(body);
        line.add("file ", quoted(tso.fileName)).add("description ", quoted(tso.description));
        if (tso.shared != 0)
            line.add("shared");
        break;
    }
    case Type::TSOReference: {
        const auto& use = as<TSOReference>(body);
        // The flag is the negative one: zero means that there is a path, and only then is pathName
        // asked for.
        if (use.withoutPath == 0)
            line.add("path ", quoted(use.pathName()));
        if (!use.audioFileName.empty())
            line.add("audio ", quoted(use.audioFileName));
        // Printed even when it is 0, so a reference with neither path nor audio still shows "0
        // entries".
        line.add(use.entries.size(), " entries");
        break;
    }
    case Type::Track: {
        const auto& track = as<Track>(body);
        line.add(track.segments.size(), " segments").add(track.decals.size(), " decals").add(track.objects.size(), " objects").add(track.bumpmaps.size(), " bumpmaps");
        break;
    }
    case Type::Segment: {
        const auto& segment = as<Segment>(body);
        // The first call makes one item out of three counts, with commas of its own; the second
        // adds the records: "4 X, 3 F, 2 W sections, 5 BM, 0 BS records".
        line.add(segment.xSections.size(), " X, ", segment.fSections.size(), " F, ", segment.wSections.size(), " W sections")
            .add(segment.bmSections.size(), " BM, ", segment.bsSections.size(), " BS records");
        break;
    }
    case Type::X_Section: {
        const auto& x = as<X_Section>(body);
        // The two positions are shown in the order of the sides, A then B, and are not sorted.
        line.add("sides at ", x.sideA.position, " and ", x.sideB.position);
        break;
    }
    case Type::F_Section: {
        const auto& f = as<F_Section>(body);
        line.add("from ", f.positionA, " to ", f.positionB);
        break;
    }
    case Type::W_Section: {
        const auto& w = as<W_Section>(body);
        // The positions go from A to B as stored, so the first may be the larger one.
        line.add("from ", w.positionA, " to ", w.positionB).add(w.textureSegments.size(), " texture segments");
        if (w.curved)
            line.add("curved");
        break;
    }
    // Listed by name though they add nothing: without a default, a type left out here would bring
    // the compiler's warning.
    case Type::PointLight:
    case Type::Geometry:
    case Type::Shape:
    case Type::TrackDetail:
        // What they join is in the tree.
        break;
    case Type::Empty:
    case Type::Unknown: // an object of an unknown type has no body to describe
        break;
    }
}

} // namespace

std::string summarize(const Object& object)
{
    // The object must have its data and a descriptor node with a descriptor, since all of them are
    // followed without a test. The version is written here for every type, so describe adds only
    // what belongs to the type.
    Line line(object.data()->version);
    describe(line, object.descriptorNode->descriptor()->code, *object.data());
    return line.str();
}

} // namespace meshprobe
