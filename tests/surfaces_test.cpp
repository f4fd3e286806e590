// Textures, appearances and texture coordinates: reading checks, the
// normal form they are written in, and their consistency rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/surfaces.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// Texture coordinates with both sets in the given sizes; values follow a size of 32.
Bytes coords(std::uint32_t u1, std::uint32_t v1, std::uint32_t u2 = 0, std::uint32_t v2 = 0,
    std::uint32_t first = 4, std::uint32_t second = 3, std::uint32_t version = 1)
{
    Bytes file;
    file.object("TextureCoordsDescriptor").u32(version).u32(first).u32(second);
    // Values follow only a size of 32, so coords(16, 16) or coords(32, 0) runs straight on to the
    // next field after such a size word.
    const auto size = [&](std::uint32_t s) {
        file.u32(s);
        if (s == 32)
            file.fill(32, 0x11);
    };
    size(u1);
    size(v1);
    // This 56-byte block and the 24-byte one at the end hold a non-zero byte, so the round trip
    // can tell a zeroed block from a copied one.
    file.fill(56, 0xEE);
    size(u2);
    size(v2);
    file.fill(24, 0xEE);
    return file;
}

TEST(Surfaces, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Writes seven slots, null except for slot `wrong`, which gets an object that is no texture.
    // With `alsoLast` slot 6 is wrong as well, so the light map case passes only if the earlier
    // bad slot is the one reported.
    const auto appearanceWithSlot = [](int wrong, bool alsoLast) {
        Bytes file;
        fixture::appearanceStart(file);
        for (int slot = 0; slot < 7; ++slot) {
            if (slot == wrong || (alsoLast && slot == 6))
                file.object("EmptyDescriptor");
            else
                file.null();
        }
        return fixture::appearanceEnd(file);
    };
    // The sizes are equal in the 16/16 and 8/8 cases, so the match rule cannot be what refuses
    // them, while 32/16 breaks both size rules and must give the match message. In the case where
    // a slot names a descriptor, position 2 is the appearance's own descriptor node.
    std::vector<Case> cases {
        { "texture version", Bytes {}.object("TextureDescriptor").u32(1).text("a.mip").u8(0), "Texture version is not 2." },
        { "texture name length 0", Bytes {}.object("TextureDescriptor").u32(2).u32(0), "Length of path string is invalid." },
        { "texture name length 1", Bytes {}.object("TextureDescriptor").u32(2).u32(1).u8(0), "Length of path string is invalid." },
        { "texture name past the end", Bytes {}.object("TextureDescriptor").u32(2).u32(0xFFFFFFFF).raw("a"), "Unexpected end of file." },
        { "appearance version", Bytes {}.object("AppearanceDescriptor").u32(1), "Appearance version is not 2." },
        { "diffuse slot", appearanceWithSlot(0, false), "Diffuse texture is not a texture node." },
        { "unknown 1 slot", appearanceWithSlot(1, false), "Unknown texture 1 is not a texture node." },
        { "light map slot, last slot wrong too", appearanceWithSlot(2, true), "Light map texture is not a texture node." },
        { "shineness slot", appearanceWithSlot(3, false), "Shineness map texture is not a texture node." },
        { "environment slot", appearanceWithSlot(4, false), "Environment map texture is not a texture node." },
        { "mask slot", appearanceWithSlot(5, false), "Mask texture is not a texture node." },
        { "unknown 2 slot", appearanceWithSlot(6, false), "Unknown texture 2 is not a texture node." },
        { "slot names a descriptor", Bytes {}.object("AppearanceDescriptor").u32(2).ref(2), "Reference to object node references descriptor node" },
        { "coords version", coords(0, 0, 0, 0, 4, 3, 2), "Texture coords version must be 1." },
        { "coords markers swapped", coords(0, 0, 0, 0, 3, 4), "Expected 4 and 3 in that order after version." },
        { "coords first marker", Bytes {}.object("TextureCoordsDescriptor").u32(1).u32(5).u32(3), "Expected 4 and 3 in that order after version." },
        { "U size 16", coords(16, 16), "Coord size must be 32 or 0." },
        { "U 32, V 0", coords(32, 0), "U and V coord sizes must match." },
        { "U 32, V 16", coords(32, 16), "U and V coord sizes must match." },
        { "U 0, V 32", coords(0, 32), "U and V coord sizes must match." },
        { "second set U size", coords(32, 32, 8, 8), "Coord size must be 32 or 0." },
        { "second set sizes differ", coords(0, 0, 32, 0), "U and V coord sizes must match." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(Surfaces, TextureNames)
{
    Bytes file;
    // The explicit length 6 is needed, as a string_view made from the literal alone would stop at
    // the first zero byte. The loader cuts the name there too and keeps "ab", while the shared
    // byte 2 stays 2 and is not turned into 1.
    file.object("TextureDescriptor").u32(2).u32(6).raw(std::string_view("ab\0cd\0", 6)).u8(2);
    SceneGraph graph = fixture::load(file);
    const auto& texture = rootBody<Texture>(graph);
    EXPECT_EQ(texture.fileName, "ab");
    EXPECT_EQ(texture.shared, 2);
    EXPECT_TRUE(texture.isValid());
    Bytes expected;
    fixture::texture(expected, "ab", 2);
    EXPECT_EQ(graph.serialize(), expected.str());

    // Two zero bytes: an empty name, not valid, written back with length 1.
    Bytes empty;
    empty.object("TextureDescriptor").u32(2).u32(2).zeros(2).u8(0);
    graph = fixture::load(empty);
    // The assignment above replaces the graph that `texture` was taken from, so the body is looked
    // up again after each load.
    EXPECT_EQ(rootBody<Texture>(graph).fileName, "");
    EXPECT_FALSE(rootBody<Texture>(graph).isValid());
    EXPECT_EQ(graph.serialize(), Bytes {}.object("TextureDescriptor").u32(2).u32(1).u8(0).u8(0).str());

    // Length 2, one character and its zero byte, is the shortest that holds a name; ReadingChecks
    // has 0 and 1 refused.
    graph = fixture::load(Bytes {}.object("TextureDescriptor").u32(2).u32(2).raw("a").u8(0).u8(0));
    EXPECT_EQ(rootBody<Texture>(graph).fileName, "a");
}

TEST(Surfaces, AppearanceRoundTripAndFlags)
{
    Bytes file;
    fixture::appearanceStart(file);
    fixture::texture(file, "diffuse.mip");
    file.null();
    fixture::texture(file, "light.mip", 1);
    // Positions count nodes in file order: the appearance is 1, its descriptor 2 and the diffuse
    // texture 3.
    file.ref(3).null().null().null(); // the diffuse texture again, as the shineness map
    fixture::appearanceEnd(file, 0.5, 0x13);
    SceneGraph graph = fixture::load(file);
    const auto& appearance = rootBody<Appearance>(graph);
    EXPECT_TRUE(appearance.hasDiffuseTexture());
    EXPECT_TRUE(appearance.hasLightMapTexture());
    EXPECT_EQ(appearance.shinenessMapTexture, appearance.diffuseTexture);
    EXPECT_TRUE(appearance.flag0 && appearance.flag1 && appearance.flag4);
    EXPECT_EQ(graph.serialize(), file.str());

    // Only bits 0, 1 and 4 survive, and 0x01 + 0x02 + 0x10 gives 0x13. A word of all ones is
    // therefore written as 0x13, and 0x04, a bit with no flag, as 0.
    for (const auto& [flags, written] : std::vector<std::pair<std::uint32_t, std::uint32_t>> { { 0xFFFFFFFF, 0x13 }, { 0x04, 0 }, { 0x10, 0x10 } }) {
        SCOPED_TRACE(flags);
        Bytes in;
        fixture::appearanceStart(in).null().null().null().null().null().null().null();
        fixture::appearanceEnd(in, 1.0, flags);
        Bytes out;
        fixture::appearanceStart(out).null().null().null().null().null().null().null();
        fixture::appearanceEnd(out, 1.0, written);
        graph = fixture::load(in);
        EXPECT_FALSE(rootBody<Appearance>(graph).hasDiffuseTexture());
        EXPECT_EQ(graph.serialize(), out.str());
    }
}

TEST(Surfaces, TextureCoordsRoundTripZeroesReservedBlocks)
{
    const Bytes file = coords(32, 32, 0, 0);
    SceneGraph graph = fixture::load(file);
    EXPECT_TRUE(rootBody<TextureCoords>(graph).set1Present);
    EXPECT_FALSE(rootBody<TextureCoords>(graph).set2Present);
    std::string expected = file.str();
    // Finds the first run of 0x11, the U values, and steps over them (32), the V size word (4) and
    // the V values (32), 68 bytes in all, to reach the 56-byte block.
    const std::size_t body = expected.find(std::string(32, '\x11')) + 64 + 4; // after set 1
    expected.replace(body, 56, 56, '\0');
    // The second reserved block ends the file, so it is located from the end.
    expected.replace(expected.size() - 24, 24, 24, '\0');
    EXPECT_EQ(graph.serialize(), expected);
}

TEST(Surfaces, Consistency)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double factor;
        bool valid;
    };
    // Only a factor below zero makes the appearance invalid. NaN compares false with everything,
    // so a check rewritten as `factor >= 0` would start to refuse it. All five files load, since
    // this rule belongs to isValid and not to the reader.
    for (const Case& c : { Case { 0.0, true }, Case { -0.0, true }, Case { nan, true }, Case { 2.0, true }, Case { -1.0, false } }) {
        SCOPED_TRACE(c.factor);
        Bytes file;
        fixture::appearanceStart(file).null().null().null().null().null().null().null();
        for (int i = 0; i < 11; ++i)
            file.f64(1.0);
        file.f64(c.factor).u32(0);
        EXPECT_EQ(rootBody<Appearance>(fixture::load(file)).isValid(), c.valid);
    }
    // One set is enough, and it may be the second; with neither the body is invalid.
    EXPECT_FALSE(rootBody<TextureCoords>(fixture::load(coords(0, 0, 0, 0))).isValid());
    EXPECT_TRUE(rootBody<TextureCoords>(fixture::load(coords(0, 0, 32, 32))).isValid());
}

} // namespace
