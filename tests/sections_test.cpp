// X and F sections: reading checks, which fields follow an appearance, the
// bytes they are written back as, and their consistency rules.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "model/sections.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using fixture::rootBody;
using namespace NR2003;

// The mode decides how much of an extension xSection writes: mode 0 is the mode byte alone, so
// extraAngle is dropped. Any other mode adds four bytes and the angle, and mode 2 adds two more
// bytes after that.
struct Extension {
    std::uint8_t mode = 0;
    float extraAngle = 0.0F;
};

// An X section with these angles and extensions; the positions are 1 and 2.
Bytes xSection(float angleA, Extension extA = {}, float angleB = 0.0F, Extension extB = {})
{
    Bytes file;
    file.object("X_SectionDescriptor").u32(3);
    // Each side takes 16 bytes: position, eight filler bytes, angle. The fillers start from
    // different values for A and B, so swapped or shifted fields would show when the bytes are
    // compared.
    file.f32(1.0F).fill(8, 0xA1).f32(angleA);
    file.f32(2.0F).fill(8, 0xB1).f32(angleB);
    file.u8(0x5A);
    for (const Extension& ext : { extA, extB }) {
        file.u8(ext.mode);
        if (ext.mode != 0)
            file.fill(4, 0xC1).f32(ext.extraAngle);
        if (ext.mode == 2)
            file.u8(0xC2).u8(0xC3);
    }
    return file;
}

// An appearance whose slots hold textures where the mask says: bit 0 diffuse,
// bit 2 light map, bit 5 mask.
Bytes& appearanceWith(Bytes& file, unsigned slots)
{
    // Texture nodes take numbers in the order they are written. In a file whose root is an F
    // section, the root object is 1, its descriptor 2, the appearance 3, its descriptor 4 and the
    // first texture 5, which is what ref(5) in the tests relies on.
    fixture::appearanceStart(file);
    for (unsigned slot = 0; slot < 7; ++slot) {
        // The shift binds tighter than the mask. With slots = 5 (binary 101), slots 0 and 2 get
        // t0.mip and t2.mip, and the other five get null references.
        if ((slots >> slot & 1) != 0)
            fixture::texture(file, "t" + std::to_string(slot) + ".mip");
        else
            file.null();
    }
    return fixture::appearanceEnd(file);
}

constexpr unsigned kDiffuse = 1;
constexpr unsigned kLightMap = 4;
constexpr unsigned kMask = 32;

// The files that stop right after a wrong version must give the version message, not the
// end-of-file one. That holds only if the version is checked before the next field is read.
TEST(Sections, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // The deduced return type is a plain Bytes, so a copy leaves the lambda even if the helper
    // hands back a reference to the local file. The lambdas in the table below depend on the same
    // rule.
    const auto fStart = [] {
        Bytes file;
        return fixture::fSectionStart(file, 1.0F, 2.0F);
    };
    // Two cuts are exact. Twenty zeros after the X version cover the 16 bytes of side A and four
    // of side B. For the light map, diffuse flag 1 stands alone, then flag 0 announces 1 + 8 + 1 +
    // 32 = 42 more bytes, of which 41 are there.
    std::vector<Case> cases {
        { "X version, nothing after it", Bytes {}.object("X_SectionDescriptor").u32(2), "X Section version must be 3." },
        { "X cut inside side B", Bytes {}.object("X_SectionDescriptor").u32(3).zeros(20), "Unexpected end of file." },
        { "F version, nothing after it", Bytes {}.object("F_SectionDescriptor").u32(4), "F Section version must be 5." },
        { "F appearance is a texture", [&] { Bytes f = fStart(); return fixture::texture(f, "a.mip"); }(), "Expected appearance or null node." },
        { "F appearance is texture coordinates", [&] { Bytes f = fStart(); return fixture::textureCoords(f); }(), "Expected appearance or null node." },
        { "F appearance names a descriptor", fStart().ref(2), "Reference to object node references descriptor node" },
        { "F coordinates are an appearance", [&] { Bytes f = fStart(); appearanceWith(f, kDiffuse); return appearanceWith(f, 0); }(), "Expected texture coords node." },
        { "F coordinates are a texture", [&] { Bytes f = fStart(); appearanceWith(f, kLightMap); return f.ref(5); }(), "Expected texture coords node." },
        { "F mapping missing", [&] { Bytes f = fStart(); appearanceWith(f, kDiffuse); return f.null(); }(), "Unexpected end of file." },
        { "F light-map mapping cut", [&] { Bytes f = fStart(); appearanceWith(f, kDiffuse | kLightMap); return f.null().u8(1).u8(0).zeros(41); }(), "Unexpected end of file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(Sections, XSectionRoundTrip)
{
    struct Case {
        const char* what;
        Bytes file;
        std::size_t bodySize;
    };
    // The sizes include the version word: 4 + 2 × 16 + 1 + 2 mode bytes = 39. Two mode 2
    // extensions add 2 × (4 + 4 + 2) = 20, giving 59, and a single extension of mode 1 or 7 adds
    // 8, giving 47.
    const std::vector<Case> cases {
        { "no extensions", xSection(0.5F), 39 },
        { "both extensions with bytes", xSection(0.5F, { 2, 0.1F }, 0.5F, { 2, 0.2F }), 59 },
        { "mode 7 has no extension bytes", xSection(3.0F, { 7, 0.1F }), 47 },
        { "mode 1 on side B", xSection(0.5F, {}, 0.5F, { 1, 0.1F }), 47 },
    };
    const std::size_t header = Bytes {}.object("X_SectionDescriptor").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This tests the helper rather than the reader. If xSection wrote the wrong length for a
        // mode, the round trip below would prove less than it seems to.
        EXPECT_EQ(c.file.size() - header, c.bodySize);
        SceneGraph graph = fixture::load(c.file);
        EXPECT_EQ(graph.serialize(), c.file.str());
    }
    // Mode 7 has the extra angle but not the two bytes that mode 2 adds, so extByteA must keep its
    // zero. Side B has mode 0, so its extra angle must be zero too.
    const SceneGraph graph = fixture::load(xSection(0.5F, { 7, 0.1F }));
    const auto& x = rootBody<X_Section>(graph);
    EXPECT_EQ(x.sideA.position, 1.0F);
    EXPECT_EQ(x.sideB.position, 2.0F);
    EXPECT_EQ(x.extA.mode, 7);
    EXPECT_EQ(x.extA.extraAngle, 0.1F);
    EXPECT_EQ(x.extA.extByteA, 0);
    EXPECT_EQ(x.extB.extraAngle, 0.0F);
    EXPECT_EQ(x.xByte, 0x5A);
}

TEST(Sections, XSectionAngles)
{
    // Comparisons with NaN are false, so a rule written as "beyond the bound fails" lets NaN pass.
    // Turning it into "within the bound passes" would flip the two NaN cases.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // pi / 3 rounded to a float lies above the bound, which is compared in double.
    const float third = static_cast<float>(1.0471975511965976);
    struct Case {
        const char* what;
        Bytes file;
        bool valid;
    };
    // Both the angle alone and its sum with the extension must stay within pi / 3, about 1.047, on
    // either side of zero. So 1.0 + 0.1 fails by its sum, while 1.2 - 0.5 = 0.7 fails because 1.2
    // alone is too large. nextafter gives the neighbouring float towards zero, which is just
    // inside.
    const std::vector<Case> cases {
        { "small angles", xSection(0.5F, {}, -0.5F), true },
        { "1.0 without extension", xSection(1.0F), true },
        { "1.0 with extension 0.1", xSection(1.0F, { 1, 0.1F }), false },
        { "1.0 with mode 2 extension 0.1", xSection(1.0F, { 2, 0.1F }), false },
        { "sum within, angle alone beyond", xSection(1.2F, { 1, -0.5F }), false },
        { "sum within, both negative", xSection(-0.5F, { 2, -0.5F }), true },
        { "mode 7 is not tested", xSection(3.0F, { 7, 3.0F }), true },
        { "side B beyond", xSection(0.0F, {}, -1.1F), false },
        { "side B extension beyond", xSection(0.0F, {}, 0.9F, { 1, 0.2F }), false },
        { "pi/3 as a float", xSection(third), false },
        { "the float below pi/3", xSection(std::nextafter(third, 0.0F)), true },
        { "minus that float", xSection(-std::nextafter(third, 0.0F)), true },
        { "NaN angle", xSection(nan), true },
        { "NaN extension", xSection(0.5F, { 1, nan }), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loaded graph is a temporary that lives to the end of this full expression, so
        // isValid can still use the section. Keeping the reference for a later line would need a
        // named graph.
        EXPECT_EQ(rootBody<X_Section>(fixture::load(c.file)).isValid(), c.valid);
    }
}

TEST(Sections, FSectionLayoutFollowsTheAppearance)
{
    // Null appearance: 21 bytes, then the one reference.
    Bytes plain;
    fixture::fSectionStart(plain, 1.0F, 2.0F).null();
    EXPECT_EQ(plain.size() - Bytes {}.object("F_SectionDescriptor").size(), 25u);
    SceneGraph graph = fixture::load(plain);
    // Fields absent from the file still hold the null node, not an empty pointer. The loop below
    // relies on this when it calls typeCode() for the case with only a mask.
    EXPECT_EQ(rootBody<F_Section>(graph).textureCoords, nullNode());
    EXPECT_EQ(graph.serialize(), plain.str());

    struct Case {
        const char* what;
        unsigned slots;
        bool coords;
        // A flag of 0 means that a full mapping follows it, and any other value is a single byte
        // with nothing behind it. For the case with only a mask, the zeros are just the expected
        // defaults.
        std::uint8_t diffuseFlag;
        std::uint8_t lightMapFlag;
    };
    const std::vector<Case> cases {
        { "mask only: nothing follows", kMask, false, 0, 0 },
        { "diffuse: coordinates and one mapping", kDiffuse, true, 0, 0 },
        { "light map: coordinates and one mapping", kLightMap, true, 0, 0 },
        { "both, diffuse flag set: one byte, then the light map", kDiffuse | kLightMap, true, 1, 0 },
        { "both, light-map flag 2 kept", kDiffuse | kLightMap, true, 0, 2 },
        { "both, null coordinates", kDiffuse | kLightMap, false, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        fixture::fSectionStart(file, 1.0F, 2.0F);
        appearanceWith(file, c.slots);
        // Coordinates and mappings are in the file only if a diffuse or light-map texture is
        // present. A mask alone adds nothing, so writing a reference here would put bytes after
        // the end of the body.
        if ((c.slots & (kDiffuse | kLightMap)) != 0) {
            c.coords ? fixture::textureCoords(file) : file.null();
            // The order of the pairs is the order in the file: diffuse first, then light map. A
            // slot without a texture has no flag byte at all, so it is skipped rather than written
            // as 0.
            for (const auto& [slot, flag] : { std::pair { kDiffuse, c.diffuseFlag }, std::pair { kLightMap, c.lightMapFlag } }) {
                if ((c.slots & slot) == 0)
                    continue;
                flag == 0 ? fixture::mapping(file, 4) : file.u8(flag);
            }
        }
        // A trailing byte shows where the body ended: after the root nothing is read.
        file.u8(0xEE);
        graph = fixture::load(file);
        const auto& section = rootBody<F_Section>(graph);
        EXPECT_EQ(section.textureCoords->typeCode(), c.coords ? Code::TextureCoords : Code::Null);
        EXPECT_EQ(section.diffuseMapping.mappingFlag, c.diffuseFlag);
        EXPECT_EQ(section.lightMapMapping.mappingFlag, c.lightMapFlag);
        const std::string bytes = file.str();
        // The last byte, 0xEE, is cut off before comparing. A reader that took one byte too many
        // would carry it into the body and write it back, and the strings would differ.
        EXPECT_EQ(graph.serialize(), bytes.substr(0, bytes.size() - 1));
    }
}

TEST(Sections, FSectionMappingFields)
{
    Bytes file;
    fixture::fSectionStart(file, 1.0F, 2.0F);
    appearanceWith(file, kDiffuse);
    // Reference 5 is the diffuse texture written by appearanceWith. A complete mapping follows, so
    // running out of bytes cannot be the reason for the error.
    file.ref(5).u8(0).u8(0x11).f64(0.5).u8(0x22).f64(1).f64(2).f64(3).f64(4); // the texture as coordinates would fail
    EXPECT_EQ(loadError(file), "Expected texture coords node.");

    Bytes good;
    fixture::fSectionStart(good, 1.0F, 2.0F);
    appearanceWith(good, kDiffuse);
    fixture::textureCoords(good);
    // In order: flag 0, mapByteA, mapValue, mapByteB and the four mapValues. The two bytes differ
    // and the doubles count up, so a swap between the fields checked below shows.
    good.u8(0).u8(0x11).f64(0.5).u8(0x22).f64(1).f64(2).f64(3).f64(4);
    const SceneGraph graph = fixture::load(good);
    const SectionMapping& mapping = rootBody<F_Section>(graph).diffuseMapping;
    EXPECT_EQ(mapping.mapByteA, 0x11);
    EXPECT_EQ(mapping.mapByteB, 0x22);
    // The mapping values are compared through bit_cast, which needs a field of the same size as a
    // double and reads its bits unchanged, without a numeric conversion.
    EXPECT_EQ(std::bit_cast<double>(mapping.mapValue), 0.5);
    EXPECT_EQ(std::bit_cast<double>(mapping.mapValues[3]), 4.0);
}

TEST(Sections, FSectionConsistency)
{
    struct Case {
        const char* what;
        std::uint32_t fWordA;
        std::uint32_t fWordB;
        unsigned slots;
        bool coords;
        bool valid;
    };
    // The limits are tested on both sides: fWordA passes at 0 and 5 and fails at 6, and fWordB
    // passes at 1 and 12 and fails at 0 and 13. Null coordinates under a texture load without
    // error, so isValid has to refuse them.
    const std::vector<Case> cases {
        { "plain", 0, 1, 0, false, true },
        { "fWordA 5", 5, 12, 0, false, true },
        { "fWordA 6", 6, 1, 0, false, false },
        { "fWordB 0", 0, 0, 0, false, false },
        { "fWordB 13", 0, 13, 0, false, false },
        { "textured with coordinates", 0, 1, kDiffuse, true, true },
        { "textured, null coordinates", 0, 1, kDiffuse | kLightMap, false, false },
        { "mask only, no coordinates", 0, 1, kMask, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        fixture::fSectionStart(file, 1.0F, 2.0F, c.fWordA, c.fWordB);
        // Zero slots stands for a null appearance here, not for an appearance with seven empty
        // slots.
        if (c.slots == 0) {
            file.null();
        } else {
            appearanceWith(file, c.slots);
            if ((c.slots & (kDiffuse | kLightMap)) != 0) {
                c.coords ? fixture::textureCoords(file) : file.null();
                if ((c.slots & kDiffuse) != 0)
                    fixture::mapping(file, 4);
                if ((c.slots & kLightMap) != 0)
                    fixture::mapping(file, 4);
            }
        }
        EXPECT_EQ(rootBody<F_Section>(fixture::load(file)).isValid(), c.valid);
    }
}

} // namespace
