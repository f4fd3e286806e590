// One-line summaries of bodies for the meshtool listing: counts, names of
// referenced files, and the values that tell nodes of one type apart.
#include <algorithm>
#include <sstream>

#include "frontend/meshtool.h"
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

// Appends ", " and the parts, the way every summary is built.
class Line {
public:
    // The version goes in without a comma, so every later item can begin with ", ".
    explicit Line(std::uint32_t version) { text_ << "version " << version; }

    // All the parts of one call form a single item: add(3, " children") appends ", 3 children".
    // Returning the line lets calls be chained, each call starting a new item.
    template <class... Parts>
    Line& add(const Parts&... parts)
    {
        text_ << ", ";
        (text_ << ... << parts);
        return *this;
    }

    std::string str() const { return text_.str(); }

private:
    // Default stream formatting applies: a floating-point part is shown with six significant
    // digits, so 1234.5678 reads 1234.57.
    std::ostringstream text_;
};

// Quotes inside the text are not escaped. An empty name still shows, as a pair of quotes.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

// Counts the channels marked present, not the length of the list of marks.
std::size_t channelCount(const BaseVertexList& list)
{
    return static_cast<std::size_t>(std::count(list.channelPresent.begin(), list.channelPresent.end(), true));
}

// The first cast that succeeds decides, so a derived type must be tested before its base. A body
// that matches no branch adds nothing, and its summary is the version alone.
void describe(Line& line, const ObjectData& body)
{
    if (const auto* group = dynamic_cast<const Group*>(&body)) {
        line.add(group->children.size(), " children");
    } else if (const auto* animated = dynamic_cast<const AnimatedTransform*>(&body)) {
        line.add("animation ", quoted(animated->animationName)).add(animated->frames.size(), " frames");
    } else if (dynamic_cast<const BlocksAndChild*>(&body)) {
        line.add("one child");
    } else if (const auto* lighting = dynamic_cast<const SelfLighting*>(&body)) {
        line.add("light ", lighting->lightValues[0], " ", lighting->lightValues[1], " ", lighting->lightValues[2]);
    } else if (const auto* app = dynamic_cast<const AppNode*>(&body)) {
        line.add("name ", quoted(app->appName));
    } else if (const auto* lod = dynamic_cast<const LodSwitch*>(&body)) {
        line.add(lod->children.size(), " levels");
    } else if (const auto* state = dynamic_cast<const StateSwitch*>(&body)) {
        line.add("variable ", quoted(state->variableName)).add(state->children.size(), " children");
    } else if (const auto* morph = dynamic_cast<const RegionMorphVertexList*>(&body)) {
        // This type is also a BaseVertexList: placed after that branch, it would be described
        // there and its regions would never be shown.
        line.add(morph->vertexCount(), " vertices").add(channelCount(*morph), " channels").add(morph->regions.size(), " regions");
    } else if (const auto* vertices = dynamic_cast<const BaseVertexList*>(&body)) {
        line.add(vertices->vertexCount(), " vertices").add(channelCount(*vertices), " channels");
    } else if (const auto* triangles = dynamic_cast<const TriList*>(&body)) {
        // The figure is the length of the index list, not a number of triangles; the strip and
        // portal branches count the same way.
        line.add(triangles->indices.size(), " indices");
    } else if (const auto* strip = dynamic_cast<const TriStrip*>(&body)) {
        line.add(strip->indices.size(), " indices");
    } else if (const auto* portal = dynamic_cast<const Portal*>(&body)) {
        line.add(portal->indices.size(), " indices");
    } else if (dynamic_cast<const PointLight*>(&body) || dynamic_cast<const Geometry*>(&body) || dynamic_cast<const Shape*>(&body)) {
        // what they join is in the tree
    } else if (const auto* texture = dynamic_cast<const Texture*>(&body)) {
        line.add("file ", quoted(texture->fileName));
        // Any nonzero value counts as shared. The word appears only when it applies, unlike the
        // yes and no items below, which are always printed.
        if (texture->shared != 0)
            line.add("shared");
    } else if (const auto* appearance = dynamic_cast<const Appearance*>(&body)) {
        line.add("diffuse texture ", yesNo(appearance->hasDiffuseTexture()))
            .add("light map ", yesNo(appearance->hasLightMapTexture()));
    } else if (const auto* coords = dynamic_cast<const TextureCoords*>(&body)) {
        line.add("set 1 ", yesNo(coords->set1Present)).add("set 2 ", yesNo(coords->set2Present));
    } else if (const auto* tso = dynamic_cast<const TSO*>(&body)) {
        line.add("file ", quoted(tso->fileName)).add("description ", quoted(tso->description));
        if (tso->shared != 0)
            line.add("shared");
    } else if (const auto* use = dynamic_cast<const TSOReference*>(&body)) {
        // The path is asked for and shown only when the `withoutPath` field is zero; otherwise the
        // item is left out rather than shown empty.
        if (use->withoutPath == 0)
            line.add("path ", quoted(use->pathName()));
        // An empty audio name likewise gives no item, while the entry count is printed even when
        // it is 0.
        if (!use->audioFileName.empty())
            line.add("audio ", quoted(use->audioFileName));
        line.add(use->entries.size(), " entries");
    } else if (const auto* track = dynamic_cast<const Track*>(&body)) {
        line.add(track->segments.size(), " segments").add(track->decals.size(), " decals").add(track->objects.size(), " objects").add(track->bumpmaps.size(), " bumpmaps");
    } else if (const auto* segment = dynamic_cast<const Segment*>(&body)) {
        // The inner commas belong to the parts, so two calls read as five counts: "3 X, 2 F, 1 W
        // sections, 0 BM, 4 BS records".
        line.add(segment->xSections.size(), " X, ", segment->fSections.size(), " F, ", segment->wSections.size(), " W sections")
            .add(segment->bmSections.size(), " BM, ", segment->bsSections.size(), " BS records");
    } else if (const auto* x = dynamic_cast<const X_Section*>(&body)) {
        line.add("sides at ", x->sideA.position, " and ", x->sideB.position);
    } else if (const auto* f = dynamic_cast<const F_Section*>(&body)) {
        line.add("from ", f->positionA, " to ", f->positionB);
    } else if (const auto* w = dynamic_cast<const W_Section*>(&body)) {
        // The texture segments are a separate item after the range, and "curved" follows only for
        // a section that has it set.
        line.add("from ", w->positionA, " to ", w->positionB).add(w->textureSegments.size(), " texture segments");
        if (w->curved)
            line.add("curved");
    }
}

} // namespace

// The version always leads and the type's own items follow. A shared texture of version 1 with the
// file a.mip gives: version 1, file "a.mip", shared. The type's name is not part of the text.
std::string summarize(const ObjectData& body)
{
    Line line(body.version);
    describe(line, body);
    return line.str();
}

} // namespace meshprobe
