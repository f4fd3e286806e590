// Every consistency rule of every node type, broken once on a valid body: the
// first broken rule names its code, its field and the values it compared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "frontend/consistency.h"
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
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

using fixture::Bytes;
using namespace NR2003;

// The bound that the rows for MP4029 and MP4030 expect. It is compared exactly, as a double, so it
// has to match the checker's limit to the last bit.
constexpr double kMaxAngle = 1.0471975511965976;
// Ordered comparisons with this value are all false, so it passes any rule written as "refuse if
// less" and fails any rule that demands equality. The W Section rows rely on both effects.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cast is unchecked: the caller must name the body's own type or a base of it, and the node
// must be an object that has a body. Rows use the base BaseVertexList to reach a vertex count
// without naming the kind of list. The result refers into the graph, so a write through it changes
// what the checker sees.
template <class Body>
Body& bodyOf(const NodeRef& node)
{
    return static_cast<Body&>(*node->object()->data());
}

// Works only for files whose root is an object, which holds for every builder below.
template <class Body>
Body& root(SceneGraph& graph)
{
    return bodyOf<Body>(graph.root);
}

// One valid file per node type; each rule's row changes one field of its root.
Bytes geometry()
{
    // Indices 0 to 2 on three vertices are the tightest valid fit. With the count lowered to 1,
    // both 1 and 2 are out of range, and the row expects 2: the largest index is reported, not the
    // first bad one.
    Bytes file;
    return fixture::geometry(file, 3, { 0, 1, 2 });
}

Bytes stripGeometry()
{
    // The vertex list has to be written before the strip, since the geometry's child references
    // are read in that order. The path expected for a bad strip index is indexList[0].indices,
    // while a bad tri list index is reported on indexList itself.
    Bytes file;
    fixture::geometryStart(file);
    fixture::plainVertexList(file, 3);
    return fixture::triStrip(file, { 0, 1, 2 });
}

Bytes shape()
{
    Bytes file;
    return fixture::shape(file);
}

Bytes portal()
{
    // Four vertices and the indices 0 to 3, so a count of 3 already puts the last index out of
    // range: value 3, bound 3.
    Bytes file;
    return fixture::portal(file, 4, { 0, 1, 2, 3 });
}

Bytes pointLight()
{
    Bytes file;
    return fixture::pointLight(file, 1.0);
}

Bytes group()
{
    // The start announces one child and the app node supplies it; leaving out the second call
    // would end the file inside the group. The row later empties the loaded list, so the count in
    // the file plays no part in the broken rule.
    Bytes file;
    fixture::groupStart(file, 1);
    return fixture::appNodeObject(file);
}

Bytes appNode()
{
    Bytes file;
    return fixture::appNodeObject(file);
}

Bytes transform()
{
    // The start stops where the child belongs, so the next object written becomes the child that
    // the row replaces with the null node.
    Bytes file;
    fixture::transformStart(file);
    return fixture::appNodeObject(file);
}

Bytes animated()
{
    // The child sits between the start and the frames, so the three calls cannot be reordered. The
    // keys 1, 2, 3 rise strictly; the row sets the last to 2, equal to the one before it, which
    // shows that a repeated key is refused too.
    Bytes file;
    fixture::animatedTransformStart(file);
    fixture::appNodeObject(file);
    return fixture::animatedTransformEnd(file, "spin", { 1, 2, 3 });
}

Bytes selfLighting()
{
    // Any value that is not negative would do here; the row then makes one light value -1 and
    // expects the bound 0.
    Bytes file;
    fixture::selfLightingStart(file, 0.5);
    return fixture::appNodeObject(file);
}

Bytes plainList()
{
    Bytes file;
    return fixture::plainVertexList(file, 3);
}

Bytes morphList()
{
    // Three vertices and two regions. Rows empty parts of regions[1], so the checker must get past
    // a sound regions[0] and report the right index. Lowering the vertex count to 2 instead trips
    // regions[0], whose index 2 is then out of range.
    Bytes file;
    return fixture::regionMorphVertexList(file, 3, 2);
}

Bytes triList()
{
    // A list that is its own root has no vertex list to be measured against, so only emptiness can
    // be broken here. The range of the indices is tested through the geometry builders.
    Bytes file;
    return fixture::triList(file, { 0, 1, 2 });
}

Bytes triStrip()
{
    Bytes file;
    return fixture::triStrip(file, { 0, 1, 2 });
}

Bytes texture()
{
    Bytes file;
    return fixture::texture(file, "a.mip");
}

Bytes appearance()
{
    Bytes file;
    return fixture::appearance(file, "a.mip");
}

Bytes coords()
{
    Bytes file;
    return fixture::textureCoords(file);
}

Bytes xSection()
{
    Bytes file;
    return fixture::xSection(file, 1.0F, 2.0F);
}

Bytes fSection()
{
    Bytes file;
    return fixture::fSection(file, 1.0F, 2.0F, "f.mip");
}

// Starts 0, 0.5 and 0.75; the first slot of the first segment is textured.
Bytes wSection()
{
    // Three segments are announced and three must follow. The starts meet every rule at once: the
    // first is 0, each is above the one before, and all are below 1. The rows break these one at a
    // time.
    Bytes file;
    fixture::wSectionStart(file, 1.0F, 2.0F, 3);
    fixture::textureSegment(file, 0.0, "w.mip");
    fixture::textureSegment(file, 0.5);
    return fixture::textureSegment(file, 0.75);
}

Bytes lodSwitch()
{
    // Two distances with two children. The first distance must be exactly 0 and the second must be
    // above it: the rows use 1 for the first and 0 for the second.
    Bytes file;
    fixture::lodSwitchStart(file, { 0.0, 10.0 });
    fixture::appNodeObject(file);
    return fixture::appNodeObject(file);
}

Bytes stateSwitch()
{
    // The two values are followed by one child object. The values rise from 0 to 1, and the row
    // sets the second to -1 to break the rise against the first.
    Bytes file;
    fixture::stateSwitchStart(file, "gear", { 0.0, 1.0 });
    return fixture::appNodeObject(file);
}

Bytes tso()
{
    Bytes file;
    return fixture::tso(file, "object.3do");
}

Bytes tsoReference()
{
    // The entries come from the fixture, which must supply at least two of them because a row
    // writes to entries[1].
    Bytes file;
    return fixture::tsoReference(file, "object.3do", "path.txt");
}

// One segment with a BM Section naming bump map 0.
Bytes track()
{
    // The default layout must already hold a segment, since the next line but one writes into its
    // first. The bump map index 0 is the only valid one: the row raises it to 1 and expects the
    // bound 1.
    Bytes file;
    fixture::TrackLayout layout;
    layout.segments[0].bm = { { 5.0F, 0 } };
    return fixture::track(file, layout);
}

Bytes trackDetail()
{
    // Its appearance rule shares the code MP4006 with the shape's, so the code alone does not tell
    // which type was at fault.
    Bytes file;
    return fixture::trackDetail(file);
}

// X Sections at 0, 5 and 10; F and W Sections at -2, 2 and 12 (only the
// inner one is placed); a BM and a BS Section at 5.
Bytes segment()
{
    // The outer F and W Sections lie beyond the X Sections on purpose: they widen the room between
    // neighbours to -2 to 12. An inner section can then leave the X range of 0 to 10 without
    // breaking the order rule first, which is what lets the rows reach MP4059 and MP4061.
    Bytes file;
    fixture::SegmentLayout layout;
    layout.x = { { 0, 0 }, { 5, 5 }, { 10, 10 } };
    layout.f = { { -2, -2 }, { 2, 2 }, { 12, 12 } };
    // The same positions serve both lists, so an order row can be written for either kind with the
    // same neighbours, (-2, -2) and (12, 12).
    layout.w = layout.f;
    layout.bm = { { 5.0F, 0 } };
    layout.bs = { { 5.0F, 1.0F, 1.0F } };
    return fixture::segment(file, layout);
}

Segment& segmentOf(SceneGraph& graph)
{
    return root<Segment>(graph);
}

// The member pointer picks the list and the template argument names the type of its sections; the
// two must agree, because the cast behind bodyOf is unchecked. The list is only read, but the
// section returned can be changed.
template <class Section>
Section& sectionOf(SceneGraph& graph, const List<NodeRef> Segment::*list, std::size_t i)
{
    return bodyOf<Section>((segmentOf(graph).*list)[i]);
}

// One broken rule: a valid file, the edit that breaks it and the verdict expected. The edit is
// made on the loaded graph rather than on the bytes, so the loader always sees a sound file and
// only the checker is under test.
struct Rule {
    // Shown by the scoped trace when a check fails, the only hint at which row it was.
    const char* what;
    Bytes file;
    // Should break the named rule and none that is tested earlier, since the checker reports just
    // the first it meets.
    std::function<void(SceneGraph&)> change;
    const char* code;
    // The full path with its indices, as fieldPath gives it, not the bare field name.
    const char* field;
    // The kind held counts as well as the number: a 4-byte -1.0F and an 8-byte -1.0 are different
    // measures, so each row must use the type of the field. Node rules give the type name found,
    // or "null".
    Measure value;
    // Left empty where a rule has nothing to compare against, such as a missing child or an empty
    // name. Otherwise it is a limit, a neighbouring value or a range written as text.
    Measure bound;
};

// Each row is loaded, found consistent, broken and checked again, so a verdict can only come from
// the row's own edit.
TEST(Consistency, EachRuleNamesItsFieldAndValues)
{
    const Rule rules[] {
        { "geometry: vertex list", geometry(), [](SceneGraph& g) { root<Geometry>(g).vertexList = nullNode(); },
            "MP4002", "vertexList", std::string("null"), {} },
        { "geometry: index list", geometry(),
            [](SceneGraph& g) { root<Geometry>(g).indexList = root<Geometry>(g).vertexList; }, "MP4003", "indexList",
            std::string("PlainVertexListDescriptor"), {} },
        { "geometry: strip index", stripGeometry(),
            [](SceneGraph& g) { bodyOf<BaseVertexList>(root<Geometry>(g).vertexList).vertices.vertexCount = 2; },
            "MP4004", "indexList[0].indices", std::int64_t { 2 }, std::int64_t { 2 } },
        { "geometry: tri list index", geometry(),
            [](SceneGraph& g) { bodyOf<BaseVertexList>(root<Geometry>(g).vertexList).vertices.vertexCount = 1; },
            "MP4005", "indexList", std::int64_t { 2 }, std::int64_t { 1 } },
        { "shape: appearance", shape(), [](SceneGraph& g) { root<Shape>(g).appearance = nullNode(); }, "MP4006",
            "appearance", std::string("null"), {} },
        { "shape: geometry", shape(), [](SceneGraph& g) { root<Shape>(g).geometry = root<Shape>(g).appearance; },
            "MP4007", "geometry", std::string("AppearanceDescriptor"), {} },
        { "portal: vertex list", portal(), [](SceneGraph& g) { root<Portal>(g).vertexList = nullNode(); }, "MP4008",
            "vertexList", std::string("null"), {} },
        { "portal: no indices", portal(), [](SceneGraph& g) { root<Portal>(g).indices.clear(); }, "MP4009", "indices",
            std::int64_t { 0 }, std::int64_t { 1 } },
        { "portal: index", portal(),
            [](SceneGraph& g) { bodyOf<BaseVertexList>(root<Portal>(g).vertexList).vertices.vertexCount = 3; },
            "MP4010", "indices", std::int64_t { 3 }, std::int64_t { 3 } },
        { "point light: first value", pointLight(), [](SceneGraph& g) { root<PointLight>(g).scalar = -1.0; },
            "MP4011", "scalar", -1.0, 0.0 },
        { "point light: first triple", pointLight(), [](SceneGraph& g) { root<PointLight>(g).tripleA[1] = -0.5; },
            "MP4012", "tripleA[1]", -0.5, 0.0 },
        { "point light: second triple", pointLight(), [](SceneGraph& g) { root<PointLight>(g).tripleB[2] = -2.0; },
            "MP4013", "tripleB[2]", -2.0, 0.0 },
        { "group: children", group(), [](SceneGraph& g) { root<Group>(g).children.clear(); }, "MP4014", "children",
            std::int64_t { 0 }, std::int64_t { 1 } },
        { "app node: name", appNode(), [](SceneGraph& g) { root<AppNode>(g).appName.clear(); }, "MP4015", "appName",
            std::string(), {} },
        { "transform: child", transform(), [](SceneGraph& g) { root<Transform>(g).child = nullNode(); }, "MP4016",
            "child", std::string("null"), {} },
        { "animated transform: child", animated(),
            [](SceneGraph& g) { root<AnimatedTransform>(g).child = nullNode(); }, "MP4016", "child",
            std::string("null"), {} },
        { "animated transform: frames", animated(), [](SceneGraph& g) { root<AnimatedTransform>(g).frames.clear(); },
            "MP4017", "frames", std::int64_t { 0 }, std::int64_t { 1 } },
        { "animated transform: keys", animated(),
            [](SceneGraph& g) { root<AnimatedTransform>(g).frames[2].key = 2; }, "MP4018", "frames[2].key",
            std::int64_t { 2 }, std::int64_t { 2 } },
        { "self lighting: child", selfLighting(), [](SceneGraph& g) { root<SelfLighting>(g).child = nullNode(); },
            "MP4016", "child", std::string("null"), {} },
        { "self lighting: light", selfLighting(),
            [](SceneGraph& g) { root<SelfLighting>(g).lightValues[1] = -1.0; }, "MP4019", "lightValues[1]", -1.0,
            0.0 },
        { "plain vertex list: count", plainList(),
            [](SceneGraph& g) { root<BaseVertexList>(g).vertices.vertexCount = 0; }, "MP4020", "vertexCount",
            std::int64_t { 0 }, std::int64_t { 1 } },
        { "region morph list: count", morphList(),
            [](SceneGraph& g) { root<BaseVertexList>(g).vertices.vertexCount = 0; }, "MP4020", "vertexCount",
            std::int64_t { 0 }, std::int64_t { 1 } },
        { "region morph list: regions", morphList(),
            [](SceneGraph& g) { root<RegionMorphVertexList>(g).regions.clear(); }, "MP4021", "regions",
            std::int64_t { 0 }, std::int64_t { 1 } },
        { "region morph list: region name", morphList(),
            [](SceneGraph& g) { root<RegionMorphVertexList>(g).regions[1]->regionName.clear(); }, "MP4022",
            "regions[1].regionName", std::string(), {} },
        { "region morph list: region indices", morphList(),
            [](SceneGraph& g) { root<RegionMorphVertexList>(g).regions[1]->vertexIndices.clear(); }, "MP4023",
            "regions[1].vertexIndices", std::int64_t { 0 }, std::int64_t { 1 } },
        { "region morph list: region index", morphList(),
            [](SceneGraph& g) { root<RegionMorphVertexList>(g).vertices.vertexCount = 2; }, "MP4024",
            "regions[0].vertexIndices", std::int64_t { 2 }, std::int64_t { 2 } },
        { "tri list: indices", triList(), [](SceneGraph& g) { root<TriList>(g).indices.clear(); }, "MP4025",
            "indices", std::int64_t { 0 }, std::int64_t { 1 } },
        { "tri strip: indices", triStrip(), [](SceneGraph& g) { root<TriStrip>(g).indices.clear(); }, "MP4025",
            "indices", std::int64_t { 0 }, std::int64_t { 1 } },
        { "texture: name", texture(), [](SceneGraph& g) { root<Texture>(g).fileName.clear(); }, "MP4026", "fileName",
            std::string(), {} },
        { "appearance: factor", appearance(), [](SceneGraph& g) { root<Appearance>(g).factors[3] = -1.0; }, "MP4027",
            "factors[3]", -1.0, 0.0 },
        { "texture coords: sets", coords(),
            [](SceneGraph& g) { root<TextureCoords>(g).set1Present = root<TextureCoords>(g).set2Present = false; },
            "MP4028", "set1Present", {}, {} },
        { "X section: side A angle", xSection(), [](SceneGraph& g) { root<X_Section>(g).sideA.angle = 2.0F; },
            "MP4029", "sideA.angle", 2.0F, kMaxAngle },
        { "X section: side B angle", xSection(), [](SceneGraph& g) { root<X_Section>(g).sideB.angle = -2.0F; },
            "MP4029", "sideB.angle", -2.0F, kMaxAngle },
        { "X section: extended angle", xSection(),
            [](SceneGraph& g) {
                // The expected value is 1.25, not the 1.0 stored below, so the quantity compared
                // includes a further 0.25 from the valid section. The stored 1.0 by itself would
                // stay under the limit of about 1.047.
                root<X_Section>(g).extB.mode = 1;
                root<X_Section>(g).extB.extraAngle = 1.0F;
            },
            "MP4030", "extB.extraAngle", 1.25, kMaxAngle },
        { "F section: first word", fSection(), [](SceneGraph& g) { root<F_Section>(g).fWordA = 6; }, "MP4031",
            "fWordA", std::int64_t { 6 }, std::int64_t { 5 } },
        { "F section: second word", fSection(), [](SceneGraph& g) { root<F_Section>(g).fWordB = 13; }, "MP4032",
            "fWordB", std::int64_t { 13 }, std::string("1..12") },
        { "F section: appearance", fSection(),
            [](SceneGraph& g) { root<F_Section>(g).appearance = root<F_Section>(g).textureCoords; }, "MP4033",
            "appearance", std::string("TextureCoordsDescriptor"), {} },
        { "F section: coordinates", fSection(), [](SceneGraph& g) { root<F_Section>(g).textureCoords = nullNode(); },
            "MP4034", "textureCoords", std::string("null"), {} },
        { "W section: first word", wSection(), [](SceneGraph& g) { root<W_Section>(g).wWordA = 6; }, "MP4031",
            "wWordA", std::int64_t { 6 }, std::int64_t { 5 } },
        { "W section: second word", wSection(), [](SceneGraph& g) { root<W_Section>(g).wWordB = 0x800; }, "MP4032",
            "wWordB", std::int64_t { 0x800 }, std::string("2049..2059") },
        { "W section: segments", wSection(), [](SceneGraph& g) { root<W_Section>(g).textureSegments.clear(); },
            "MP4035", "textureSegments", std::int64_t { 0 }, std::int64_t { 1 } },
        { "W section: first start", wSection(),
            [](SceneGraph& g) { root<W_Section>(g).textureSegments[0]->start = kNaN; }, "MP4036",
            "textureSegments[0].start", kNaN, 0.0 },
        { "W section: slot appearance", wSection(),
            [](SceneGraph& g) {
                // Taken by reference so that the edit reaches the graph. Only the first slot of
                // the first segment is textured, so the row has to use this one.
                WallTexture& wall = *root<W_Section>(g).textureSegments[0]->wallTextures[0];
                // The slot now holds a node that exists but has the wrong type, so the verdict
                // names that type. The row after this one covers the null node.
                wall.appearance = wall.textureCoords;
            },
            "MP4033", "textureSegments[0].wallTextures[0].appearance", std::string("TextureCoordsDescriptor"), {} },
        { "W section: slot coordinates", wSection(),
            [](SceneGraph& g) { root<W_Section>(g).textureSegments[0]->wallTextures[0]->textureCoords = nullNode(); },
            "MP4034", "textureSegments[0].wallTextures[0].textureCoords", std::string("null"), {} },
        { "W section: starts rise", wSection(),
            [](SceneGraph& g) { root<W_Section>(g).textureSegments[2]->start = 0.5; }, "MP4037",
            "textureSegments[2].start", 0.5, 0.5 },
        { "W section: start below 1", wSection(),
            [](SceneGraph& g) { root<W_Section>(g).textureSegments[2]->start = 1.0; }, "MP4038",
            "textureSegments[2].start", 1.0, 1.0 },
        { "W section: start not negative", wSection(),
            [](SceneGraph& g) {
                // With the valid 0.5 left here, a following -0.5 would be reported as MP4037 for
                // not rising. Against NaN neither neighbour compares as out of order, and NaN is
                // not caught as 1 or more either.
                root<W_Section>(g).textureSegments[1]->start = kNaN; // lets the next one through the rise
                // Now the only start that a rule can object to: below 1, past the rise check, but
                // under 0.
                root<W_Section>(g).textureSegments[2]->start = -0.5;
            },
            "MP4039", "textureSegments[2].start", -0.5, 0.0 },
        { "LOD switch: children", lodSwitch(), [](SceneGraph& g) { root<LodSwitch>(g).children.clear(); }, "MP4040",
            "children", std::int64_t { 0 }, std::int64_t { 1 } },
        { "LOD switch: distances", lodSwitch(), [](SceneGraph& g) { root<LodSwitch>(g).distances.clear(); }, "MP4041",
            "distances", std::int64_t { 0 }, std::int64_t { 1 } },
        { "LOD switch: first distance", lodSwitch(), [](SceneGraph& g) { root<LodSwitch>(g).distances[0] = 1.0; },
            "MP4042", "distances[0]", 1.0, 0.0 },
        { "LOD switch: distances rise", lodSwitch(), [](SceneGraph& g) { root<LodSwitch>(g).distances[1] = 0.0; },
            "MP4043", "distances[1]", 0.0, 0.0 },
        { "state switch: children", stateSwitch(), [](SceneGraph& g) { root<StateSwitch>(g).children.clear(); },
            "MP4040", "children", std::int64_t { 0 }, std::int64_t { 1 } },
        { "state switch: variable", stateSwitch(), [](SceneGraph& g) { root<StateSwitch>(g).variableName.clear(); },
            "MP4044", "variableName", std::string(), {} },
        { "state switch: parameter", stateSwitch(),
            [](SceneGraph& g) { root<StateSwitch>(g).stateParameter = -1.0; }, "MP4045", "stateParameter", -1.0,
            0.0 },
        { "state switch: values rise", stateSwitch(),
            [](SceneGraph& g) { root<StateSwitch>(g).stateValues[1] = -1.0; }, "MP4046", "stateValues[1]", -1.0,
            0.0 },
        { "TSO: file name", tso(), [](SceneGraph& g) { root<TSO>(g).fileName.clear(); }, "MP4047", "fileName",
            std::string(), {} },
        { "TSO: description", tso(), [](SceneGraph& g) { root<TSO>(g).description.clear(); }, "MP4048",
            "description", std::string(), {} },
        { "TSO reference: path value", tsoReference(),
            [](SceneGraph& g) { root<TSOReference>(g).pathValue = -1.0F; }, "MP4049", "pathValue", -1.0F, 0.0 },
        { "TSO reference: path switch", tsoReference(),
            [](SceneGraph& g) { root<TSOReference>(g).pathSwitch = 2; }, "MP4050", "pathSwitch", std::int64_t { 2 },
            std::int64_t { 1 } },
        { "TSO reference: entry", tsoReference(),
            [](SceneGraph& g) { root<TSOReference>(g).entries[1].value = -1.0F; }, "MP4051", "entries[1].value", -1.0F,
            0.0 },
        { "track: bump map value", track(), [](SceneGraph& g) { root<Track>(g).bumpmaps[0].quadA[2] = -1.0F; },
            "MP4052", "bumpmaps[0].quadA[2]", -1.0F, 0.0 },
        { "track: bump map rise", track(), [](SceneGraph& g) { root<Track>(g).bumpmaps[0].quadB[3] = 3.0F; },
            "MP4053", "bumpmaps[0].quadB[3]", 3.0F, 3.0F },
        { "track: segment", track(), [](SceneGraph& g) { root<Track>(g).segments[0] = nullNode(); }, "MP4054",
            "segments[0]", std::string("null"), {} },
        { "track: BM Section's bump map", track(),
            [](SceneGraph& g) { bodyOf<Segment>(root<Track>(g).segments[0]).bmSections[0].bumpmapIndex = 1; },
            "MP4055", "segments[0].bmSections[0].bumpmapIndex", std::int64_t { 1 }, std::int64_t { 1 } },
        { "track detail: appearance", trackDetail(), [](SceneGraph& g) { root<TrackDetail>(g).appearance = nullNode(); },
            "MP4006", "appearance", std::string("null"), {} },
        { "segment: section type", segment(), [](SceneGraph& g) { segmentOf(g).fSections[1] = nullNode(); },
            "MP4056", "fSections[1]", std::string("null"), {} },
        { "segment: two X Sections", segment(), [](SceneGraph& g) { segmentOf(g).xSections.resize(1); }, "MP4057",
            "xSections", std::int64_t { 1 }, std::int64_t { 2 } },
        { "segment: X Section order", segment(),
            [](SceneGraph& g) { sectionOf<X_Section>(g, &Segment::xSections, 1).sideA.position = 20.0F; }, "MP4058",
            "xSections[1]", std::string("(20, 5)"), std::string("(0, 0) to (10, 10)") },
        { "segment: W Section order", segment(),
            [](SceneGraph& g) { sectionOf<W_Section>(g, &Segment::wSections, 1).positionB = -3.0F; }, "MP4058",
            "wSections[1]", std::string("(2, -3)"), std::string("(-2, -2) to (12, 12)") },
        { "segment: F Section before", segment(),
            [](SceneGraph& g) { sectionOf<F_Section>(g, &Segment::fSections, 1).positionA = -1.0F; }, "MP4059",
            "fSections[1]", std::string("(-1, 2)"), std::string("(0, 0)") },
        { "segment: F Section crossing", segment(),
            [](SceneGraph& g) { sectionOf<F_Section>(g, &Segment::fSections, 1).positionA = 7.0F; }, "MP4060",
            "fSections[1]", std::string("(7, 2)"), std::string("(5, 5)") },
        { "segment: F Section past the end", segment(),
            [](SceneGraph& g) {
                // Both sides move together. Moving one alone would leave the section on both sides
                // of the X Section at 5 and give the crossing code MP4060 instead.
                auto& f = sectionOf<F_Section>(g, &Segment::fSections, 1);
                // Exactly on the last X Section at 10, so the row also shows that equality counts
                // as past the end. The neighbours at -2 and 12 keep the order rule satisfied.
                f.positionA = f.positionB = 10.0F;
            },
            "MP4061", "fSections[1]", std::string("(10, 10)"), std::string("(10, 10)") },
        { "segment: BM Section", segment(), [](SceneGraph& g) { segmentOf(g).bmSections[0].position = 11.0F; },
            "MP4062", "bmSections[0].position", 11.0F, std::string("(0, 0) to (10, 10)") },
        { "segment: BS Section", segment(), [](SceneGraph& g) { segmentOf(g).bsSections[0].position = -1.0F; },
            "MP4063", "bsSections[0].position", -1.0F, std::string("(0, 0) to (10, 10)") },
        { "segment: BS first value", segment(), [](SceneGraph& g) { segmentOf(g).bsSections[0].bsValueA = -1.0F; },
            "MP4064", "bsSections[0].bsValueA", -1.0F, 0.0 },
        { "segment: BS second value", segment(), [](SceneGraph& g) { segmentOf(g).bsSections[0].bsValueB = -1.0F; },
            "MP4065", "bsSections[0].bsValueB", -1.0F, 0.0 },
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.what);
        // A fresh graph for each row, so no edit carries over to the next.
        SceneGraph graph = fixture::load(rule.file);
        // Guards the row's premise: if the fixture were already inconsistent, the verdict below
        // could come from it and not from the edit. Being an assertion, it ends the whole test,
        // and later rows do not run.
        ASSERT_FALSE(inconsistencyOf(*graph.root)) << "the valid body is not consistent";
        rule.change(graph);
        const Verdict found = inconsistencyOf(*graph.root);
        // Must stop here on failure, because the lines below read through the verdict.
        ASSERT_TRUE(found);
        // The body's own yes-or-no answer has to agree with the detailed verdict.
        EXPECT_FALSE(graph.root->object()->data()->isValid());
        EXPECT_EQ(found->code, rule.code);
        EXPECT_EQ(fieldPath(*found), rule.field);
        // A NaN equals nothing, itself included.
        const auto same = [](const Measure& a, const Measure& b) {
            // Null when the measure holds another kind, in which case the plain comparison decides
            // and differing kinds come out unequal.
            const double* x = std::get_if<double>(&a);
            const double* y = std::get_if<double>(&b);
            // The conjunction binds before the conditional: two doubles with a NaN on the left
            // match only if the right is NaN as well, and everything else goes through ==. The
            // MP4036 row, whose value is NaN, would fail without this.
            return x && y && std::isnan(*x) ? std::isnan(*y) : a == b;
        };
        EXPECT_TRUE(same(found->value, rule.value));
        EXPECT_TRUE(same(found->bound, rule.bound));
        // The offset is the root's even where the edit was made in a child, as with a lowered
        // vertex count: the node that states the rule is reported, not the one that was changed.
        EXPECT_EQ(found->offset, graph.root->object()->offset);
    }
}

// Several rules broken at once: the first in the order of the tests decides.
TEST(Consistency, FirstBrokenRuleDecides)
{
    // The valid distances are 0 and 10, with two children, so each edit below breaks exactly one
    // more rule.
    SceneGraph graph = fixture::load(lodSwitch());
    auto& lod = root<LodSwitch>(graph);
    // Breaks the rise, MP4043. It is done before the first distance is touched, so the result
    // cannot depend on the order of the edits.
    lod.distances[1] = -1.0;
    lod.distances[0] = 1.0;
    EXPECT_EQ(inconsistencyOf(*graph.root)->code, "MP4042");
    // Both distance rules stay broken, yet the missing children win because they are tested first.
    lod.children.clear();
    EXPECT_EQ(inconsistencyOf(*graph.root)->code, "MP4040");
}

// What JSON lacks, NaN and the infinities, reports give as text; a 4-byte
// value keeps its own shortest digits.
TEST(Consistency, ReportsShowEveryValue)
{
    using meshprobe::InconsistentNode;
    // Builds a verdict by hand, without a graph, because a loaded body would not offer every kind
    // of measure in one field. The field and its index 0 are given apart, and the reports must
    // join them as textureSegments[0].start.
    const auto node = [](Measure value, Measure bound) {
        return InconsistentNode { 2, "W_SectionDescriptor",
            { "MP4036", "The first texture segment starts at {value}, not at {bound}.", "textureSegments.start", 0,
                std::move(value), std::move(bound), 96 } };
    };
    // The placeholders in the message take the two measures: NaN becomes "nan" and the double 0.0
    // becomes a bare "0".
    EXPECT_EQ(meshprobe::inconsistencyLine(node(kNaN, 0.0).found),
        "  at byte 96, field textureSegments[0].start: The first texture segment starts at nan, not at 0. [MP4036]\n");
    // The three nodes cover NaN, negative infinity and a 4-byte number as values, and a double and
    // a text as bounds.
    const std::string json = meshprobe::validateJson("w.3do",
        { node(kNaN, 0.0), node(-std::numeric_limits<double>::infinity(), 0.5), node(-1.1F, std::string("0..1")) });
    // The quotes matter, since a bare nan is not valid JSON. The line break right after the value,
    // with no comma, also pins it as the last member of its object.
    EXPECT_NE(json.find("\"value\": \"nan\"\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"value\": \"-inf\"\n"), std::string::npos) << json;
    // A finite number stays unquoted, and the comma shows that another member follows the bound.
    EXPECT_NE(json.find("\"bound\": 0.5,\n"), std::string::npos) << json;
    // Widened to 8 bytes, -1.1F would print as -1.10000002384; the short form shows that the
    // digits were chosen at the 4-byte width.
    EXPECT_NE(json.find("\"value\": -1.1\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"bound\": \"0..1\",\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"field\": \"textureSegments[0].start\""), std::string::npos) << json;
}

} // namespace
