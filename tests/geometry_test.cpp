// Geometry, Shape, Portal and PointLight: the references each accepts, the
// order of their checks, their writing, and the consistency rules that hold
// indices against vertex counts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "model/geometry.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"

namespace {

using fixture::Bytes;
using fixture::Indices;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// Writes one reference at the place a body tests it.
using Ref = std::function<void(Bytes&)>;

// Each of these writes one reference and what follows it, so a case can put a wrong node at any
// place a body reads one. The callee decides nothing about validity; the parent under test does.
// Both vertex lists hold 4 vertices, so index 3 is the highest that fits.
const Ref nullRef = [](Bytes& f) { f.null(); };
const Ref emptyObject = [](Bytes& f) { f.object("EmptyDescriptor"); };
// Has the length of the real name and differs in its last letter alone, so the refusal comes from
// the name, not from its length.
const Ref unknownObject = [](Bytes& f) { f.object("GeometryDescriptoR"); };
// The root object is node 1 and its descriptor node 2, so 2 names a descriptor where an object is
// wanted. This fails as a reference, before the parent can test the type.
const Ref ownDescriptor = [](Bytes& f) { f.ref(2); };
const Ref plainList = [](Bytes& f) { fixture::plainVertexList(f, 4); };
const Ref morphList = [](Bytes& f) { fixture::regionMorphVertexList(f, 4); };
const Ref triList = [](Bytes& f) { fixture::triList(f, { 0, 1, 2 }); };
const Ref triStrip = [](Bytes& f) { fixture::triStrip(f, { 0, 1, 2 }); };
const Ref appearance = [](Bytes& f) { fixture::appearance(f, "a.mip"); };
const Ref geometry = [](Bytes& f) { fixture::geometry(f); };
const Ref texture = [](Bytes& f) { fixture::texture(f, "a.mip"); };

// Writes the vertex list before the index list, the order in which the reader meets them. With
// both wrong, the vertex list's message would come first. The root takes numbers 1 and 2, so the
// vertex list is node 3, which one case refers back to.
Bytes geometryOf(const Ref& vertexList, const Ref& indexList, std::uint32_t version = 1)
{
    Bytes file;
    file.object("GeometryDescriptor").u32(version);
    vertexList(file);
    indexList(file);
    return file;
}

// The marker is the word after the version; a case that passes 2 here tests it with valid
// references behind it.
Bytes shapeOf(const Ref& appearanceRef, const Ref& geometryRef, std::uint32_t marker = 1)
{
    Bytes file;
    file.object("ShapeDescriptor").u32(1).u32(marker);
    appearanceRef(file);
    geometryRef(file);
    return file;
}

// Stops before the index array, so a case can append a count and a size that disagree, which the
// index list helper is not used for.
Bytes portalHead(const Ref& vertexList, std::uint32_t version = 1, std::uint32_t marker = 1)
{
    Bytes file;
    file.object("PortalDescriptor").u32(version).u32(marker);
    vertexList(file);
    return file;
}

// Completes the head with a well-formed index array. An empty list is allowed here, for the case
// that expects the refusal of a portal without indices.
Bytes portalOf(const Ref& vertexList, const Indices& indices, std::uint32_t version = 1, std::uint32_t marker = 1)
{
    Bytes file = portalHead(vertexList, version, marker);
    return fixture::indexList(file, indices);
}

// Ten doubles follow the two words, 80 bytes in all. In the body they become the scalar (value 0),
// then the triples; value 1 is the first of tripleA and value 9 the last of tripleC.
Bytes pointLightOf(const std::array<double, 10>& values)
{
    Bytes file;
    file.object("PointLightDescriptor").u32(1).u32(3);
    for (double value : values)
        file.f64(value);
    return file;
}

// Each file has one fault, or none, and the exact message shows which check saw it. Comparing text
// rather than just failure catches a check that runs too early or too late.
TEST(Geometry, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const char* notVertexList = "Vertex list is not a valid vertex list.";
    const char* notIndexList = "Index list is not a valid index list.";
    const char* notAppearance = "Expected appearance node.";
    const char* notGeometry = "Expected geometry node.";
    const char* notPlain = "Portal child must be a plain vertex list.";
    // Some files stop at the failing word, which proves that the check does not wait for later
    // fields. A child's own fault keeps the child's message, since the child is read to its end
    // before the parent tests its type. The faulty tri list counts 2 indices in 8 bytes, so its
    // size agrees and only the multiple of 3 fails. The portal's size 5 fails against 4-byte
    // indices, and 79 bytes are one short of ten doubles.
    const Case cases[] {
        { "geometry over a plain list and a tri list", geometryOf(plainList, triList), "(loaded)" },
        { "geometry over a region morph list and a strip", geometryOf(morphList, triStrip), "(loaded)" },
        { "geometry version", geometryOf(plainList, triList, 2), "Geometry version not 1." },
        { "geometry version, nothing after it", Bytes {}.object("GeometryDescriptor").u32(0), "Geometry version not 1." },
        { "vertex list: null", geometryOf(nullRef, triList), notVertexList },
        { "vertex list: empty object", geometryOf(emptyObject, triList), notVertexList },
        { "vertex list: unknown descriptor", geometryOf(unknownObject, triList), notVertexList },
        { "vertex list: a tri list", geometryOf(triList, triList), notVertexList },
        { "vertex list: a descriptor", geometryOf(ownDescriptor, triList), "Reference to object node references descriptor node" },
        { "vertex list's own fault", geometryOf([](Bytes& f) { f.object("PlainVertexListDescriptor").u32(2); }, triList), "Vertex list version is not 1." },
        { "index list: null", geometryOf(plainList, nullRef), notIndexList },
        { "index list: empty object", geometryOf(plainList, emptyObject), notIndexList },
        { "index list: unknown descriptor", geometryOf(plainList, unknownObject), notIndexList },
        { "index list: the vertex list again", geometryOf(plainList, [](Bytes& f) { f.ref(3); }), notIndexList },
        { "index list's own fault", geometryOf(plainList, [](Bytes& f) { f.object("TriListDescriptor").u32(1).u32(0).u32(1).u32(2).u32(8).u32(0).u32(1); }), "Indices must be a multiple of 3." },

        { "shape", shapeOf(appearance, geometry), "(loaded)" },
        { "shape version", Bytes {}.object("ShapeDescriptor").u32(2).u32(1), "Shape version not 1." },
        { "shape marker 2", shapeOf(appearance, geometry, 2), "Expected 1 after the version" },
        { "appearance: null", shapeOf(nullRef, geometry), notAppearance },
        { "appearance: a texture", shapeOf(texture, geometry), notAppearance },
        { "appearance: empty object", shapeOf(emptyObject, geometry), notAppearance },
        { "appearance: a descriptor", shapeOf(ownDescriptor, geometry), "Reference to object node references descriptor node" },
        { "geometry: null", shapeOf(appearance, nullRef), notGeometry },
        { "geometry: a tri list", shapeOf(appearance, triList), notGeometry },
        { "geometry: unknown descriptor", shapeOf(appearance, unknownObject), notGeometry },
        { "geometry's own fault", shapeOf(appearance, [](Bytes& f) { f.object("GeometryDescriptor").u32(1).null(); }), notVertexList },

        { "portal of two indices", portalOf(plainList, { 0, 1 }), "(loaded)" },
        { "portal version", portalOf(plainList, { 0 }, 2), "Portal version not 1." },
        { "portal marker", portalOf(plainList, { 0 }, 1, 0), "Expected 1 after version." },
        { "portal over a region morph list", portalOf(morphList, { 0 }), notPlain },
        { "portal over null", portalOf(nullRef, { 0 }), notPlain },
        { "portal over unknown descriptor", portalOf(unknownObject, { 0 }), notPlain },
        { "portal without indices", portalOf(plainList, {}), "Must have at least one index." },
        { "portal index size", portalHead(plainList).u32(1).u32(5), "Size of index array in bytes is not a multiple of 4." },

        { "point light", pointLightOf({}), "(loaded)" },
        { "point light version", Bytes {}.object("PointLightDescriptor").u32(2).u32(3), "Point light version must be 1." },
        { "point light marker", Bytes {}.object("PointLightDescriptor").u32(1).u32(1), "Expected 3 after version." },
        { "point light cut short", Bytes {}.object("PointLightDescriptor").u32(1).u32(3).zeros(79), "Unexpected end of file." },
    };
    // A good file gives the text "(loaded)", so passing and failing cases share one comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// A group of every mesh type: a shape over a region morph list and a strip
// chain, a second shape sharing the first one's appearance and geometry, a
// portal and a point light.
Bytes meshGroup()
{
    Bytes file;
    // Four children follow, so the size word is 4 times 4, or 16. Adding a child means changing
    // both words.
    file.object("GroupDescriptor").box(1, 1).u32(4).u32(16);
    fixture::shapeStart(file);
    // The number must be taken before the node is written, because writing it moves the counter
    // on.
    const std::uint32_t sharedAppearance = file.next();
    fixture::appearance(file, "diffuse.mip", "light.mip");
    const std::uint32_t sharedGeometry = file.next();
    fixture::geometryStart(file);
    fixture::regionMorphVertexList(file, 5, 2);
    // A strip's indices come after its reference to the next list, so the two strips open first,
    // the tri list sits innermost, and the strips close in reverse: the first end belongs to the
    // inner strip, the second to the outer. With 5 vertices, index 4 is the highest that fits.
    fixture::triStripStart(file);
    fixture::triStripStart(file);
    fixture::triList(file, { 0, 1, 2 });
    fixture::triStripEnd(file, { 1, 2, 3, 4 });
    fixture::triStripEnd(file, { 4, 3, 2 });
    // Only references are written here, so the graph must keep sharing the first shape's nodes and
    // write them back as references, not as copies.
    fixture::shapeStart(file).ref(sharedAppearance).ref(sharedGeometry);
    fixture::portal(file, 4, { 3, 2 });
    fixture::pointLight(file, 0.5);
    return file;
}

// The input is already in the form the writer uses, so the output can be held against it byte for
// byte.
TEST(Geometry, WrittenFieldForField)
{
    const Bytes file = meshGroup();
    SceneGraph graph = fixture::load(file);
    EXPECT_EQ(graph.serialize(), file.str());

    // Point-light values come back bit for bit: a signalling NaN, -0.0, a
    // subnormal, and tripleC's negative value.
    const std::array<double, 10> values { std::bit_cast<double>(0x7FF0000000000001ull), -0.0,
        std::numeric_limits<double>::denorm_min(), 1.0, 2.0, 3.0, 4.0, -5.0, 1e300, -7.25 };
    const Bytes light = pointLightOf(values);
    graph = fixture::load(light);
    const auto& body = rootBody<PointLight>(graph);
    // A NaN is unequal even to itself, so the bits are compared; this also shows that the
    // signalling NaN was not turned into a quiet one.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(body.scalar), 0x7FF0000000000001ull);
    // -0.0 equals 0.0 in a comparison, so the sign bit is tested instead.
    EXPECT_TRUE(std::signbit(body.tripleA[0]));
    EXPECT_EQ(body.tripleC[2], -7.25);
    EXPECT_EQ(graph.serialize(), light.str());
}

// Every proper prefix of a valid file ends the load at the end of the file,
// never at a check: each check runs on bytes that are present.
TEST(Geometry, EveryCutEndsAtTheEndOfTheFile)
{
    const Bytes file = meshGroup();
    const std::string bytes = file.str();
    // Starts at the empty file and stops one byte short of the whole, which would load.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string cut = bytes.substr(0, size);
        try {
            SceneGraph::fromMemory(std::span(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()));
            ADD_FAILURE() << "loaded at " << size;
        } catch (const FormatError& error) {
            // Leaves the test at the first wrong message, so one misplaced check does not report a
            // failure for every later cut.
            ASSERT_STREQ(error.what(), "Unexpected end of file.") << "cut at " << size;
        }
    }
}

// These files all load; an index out of range is found by isValid(), not by the reader. The rule
// is index < vertex count, applied to every list in a strip chain.
TEST(Geometry, IndicesAgainstTheVertexCount)
{
    // A strip over a strip over the list or the null node, with these indices.
    const auto chain = [](const Indices& outer, const Indices& inner, const Indices* last) {
        // Copies both index lists into the writer but keeps only the pointer for the last list, so
        // what it points to must live until the writer has run.
        return [=](Bytes& f) {
            fixture::triStripStart(f);
            fixture::triStripStart(f);
            // A null pointer ends the chain in the null node. The casts give both branches the
            // same type, void, whatever the helpers return.
            last ? (void)fixture::triList(f, *last) : (void)f.null();
            // The inner strip closes first, since its fields stand inside the outer strip's
            // reference.
            fixture::triStripEnd(f, inner);
            fixture::triStripEnd(f, outer);
        };
    };
    // Against 4 vertices, 3 is the last index that fits and 4, the count itself, the first that
    // does not.
    const Indices below { 0, 1, 3 };
    const Indices at { 0, 4, 1 };
    struct Case {
        const char* what;
        Bytes file;
        bool valid;
    };
    // One list at a time is at fault in the chains, so a walk that stopped early or skipped a link
    // would fail a case. Indices with the top bit set must count as large: compared as signed
    // numbers they would be negative and pass as below 4.
    const Case cases[] {
        { "tri list below 4", geometryOf(plainList, [](Bytes& f) { fixture::triList(f, { 0, 1, 3 }); }), true },
        { "tri list with 4", geometryOf(plainList, [](Bytes& f) { fixture::triList(f, { 0, 1, 4 }); }), false },
        { "tri list with the top bit set", geometryOf(plainList, [](Bytes& f) { fixture::triList(f, { 0x80000000, 1, 2 }); }), false },
        { "region morph list of 4", geometryOf(morphList, [](Bytes& f) { fixture::triList(f, { 3, 3, 3 }); }), true },
        { "region morph list of 4, index 4", geometryOf(morphList, [](Bytes& f) { fixture::triList(f, { 4, 3, 3 }); }), false },
        { "chain to a tri list", geometryOf(plainList, chain(below, below, &below)), true },
        { "chain, tri list at fault", geometryOf(plainList, chain(below, below, &at)), false },
        { "chain, inner strip at fault", geometryOf(plainList, chain(below, at, &below)), false },
        { "chain, outer strip at fault", geometryOf(plainList, chain(at, below, &below)), false },
        { "chain to the null node", geometryOf(plainList, chain(below, below, nullptr)), true },
        { "chain to the null node, inner strip at fault", geometryOf(plainList, chain(below, at, nullptr)), false },
        { "portal below 4", portalOf(plainList, { 3, 0 }), true },
        { "portal with 4", portalOf(plainList, { 3, 4 }), false },
        { "portal with the top bit set", portalOf(plainList, { 0xFFFFFFFF }), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary graph lives until the end of the expression, so its body still exists
        // while isValid() runs.
        EXPECT_EQ(fixture::load(c.file).root->object()->data()->isValid(), c.valid);
    }
}

// The reader refuses a shape without geometry, so this state can only be reached by changing a
// loaded one.
TEST(Geometry, ShapeConsistency)
{
    SceneGraph graph = fixture::load(shapeOf(appearance, geometry));
    auto& shape = static_cast<Shape&>(*graph.root->object()->data());
    EXPECT_TRUE(shape.isValid());
    shape.geometry = nullNode();
    EXPECT_FALSE(shape.isValid());
}

// Values 0 to 6 must not be below zero, while 7 to 9 may be. -0.0 and NaN pass, because neither
// compares as less than zero.
TEST(Geometry, PointLightSigns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::size_t at;
        double value;
        bool valid;
    };
    std::vector<Case> cases { { 0, -0.0, true }, { 0, nan, true }, { 4, -0.0, true }, { 9, -5.0, true }, { 7, -5.0, true } };
    // Tries each of the seven places on its own, so a rule that left one out would show.
    for (std::size_t at = 0; at < 7; ++at)
        cases.push_back({ at, -0.001, false });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " at " << c.at);
        std::array<double, 10> values {};
        // The other nine values are valid, so the one under test alone decides the result.
        values.fill(1.0);
        values[c.at] = c.value;
        EXPECT_EQ(rootBody<PointLight>(fixture::load(pointLightOf(values))).isValid(), c.valid);
    }
}

} // namespace
