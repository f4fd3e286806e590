// Writes the bundled example files, built with the test fixture builders:
//
//   objects/pit_building.3do   an object file whose textures are all there but one
//   track/millbrook/           a track with its textures, track objects, path and
//                              audio files, some left out on purpose
//   track/shared/              the shared folder beside it
//
// Each referenced file lies where meshprobe looks for it when it runs in the
// folder that holds the inspected file. Textures, path and audio files are
// placeholders: meshprobe only checks that they exist.
//
//   make_examples FOLDER       writes the files under FOLDER (examples/)
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

constexpr std::string_view kPlaceholder = "Placeholder: meshprobe only checks that this file exists.\n";

class Folder {
public:
    explicit Folder(fs::path path)
        : path_(std::move(path))
    {
        fs::create_directories(path_);
    }

    void write(const std::string& name, std::string_view bytes) const
    {
        std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::runtime_error("cannot write " + (path_ / name).string());
    }
    void write(const std::string& name, const Bytes& bytes) const { write(name, std::string_view(bytes.str())); }

    void placeholders(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            write(name, kPlaceholder);
    }

private:
    fs::path path_;
};

// A shape over a geometry of `vertexCount` vertices whose triangles a new tri
// list gives.
Bytes& meshShape(Bytes& file, std::string_view diffuse, std::string_view lightMap, std::uint32_t vertexCount,
    const fixture::Indices& triangles)
{
    fixture::shapeStart(file);
    fixture::appearance(file, diffuse, lightMap);
    return fixture::geometry(file, vertexCount, triangles);
}

// A group of shapes, one per texture, each over one triangle.
Bytes objectOfShapes(std::string_view name, std::initializer_list<std::string_view> textures)
{
    Bytes file;
    fixture::groupStart(file, static_cast<std::uint32_t>(textures.size()), name);
    for (std::string_view texture : textures)
        fixture::shape(file, texture);
    return file;
}

// A pit building: two levels of detail under a transform, a sign whose texture
// is missing, and an application hook for the pit crew.
void writeObjects(const Folder& objects)
{
    Bytes file;
    fixture::groupStart(file, 3, "pit_building");
    fixture::transformStart(file);
    fixture::lodSwitchStart(file, { 0.0, 150.0 });
    fixture::groupStart(file, 2, "near");
    meshShape(file, "pit_wall.mip", "pit_wall_lm.mip", 8, { 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7 });
    fixture::shapeStart(file);
    fixture::appearance(file, "pit_roof.mip");
    fixture::geometryStart(file);
    fixture::plainVertexList(file, 6);
    fixture::triStripStart(file).null();
    fixture::triStripEnd(file, { 0, 1, 2, 3, 4, 5 });
    meshShape(file, "pit_far.mip", {}, 4, { 0, 1, 2, 2, 1, 3 });
    meshShape(file, "pit_sign.mip", {}, 4, { 0, 1, 2, 2, 1, 3 });
    fixture::appNodeObject(file, "pit_crew");

    objects.write("pit_building.3do", file);
    objects.placeholders({ "pit_wall.mip", "pit_wall_lm.mip", "pit_roof.mip", "pit_far.mip" });
}

// An appearance whose diffuse texture may lie in the shared folder.
Bytes& surface(Bytes& file, std::string_view texture, std::uint8_t shared)
{
    fixture::appearanceStart(file);
    fixture::texture(file, texture, shared);
    file.null().null().null().null().null().null();
    return fixture::appearanceEnd(file);
}

struct Floor {
    fixture::Position at;
    std::string texture;
    std::uint8_t shared = 0;
};

struct Wall {
    fixture::Position at;
    // The start of each texture segment and the texture of its first slot.
    std::vector<std::pair<double, std::string>> textures;
    bool curved = false;
};

struct Piece {
    std::vector<fixture::Position> x;
    std::vector<Floor> floors {};
    std::vector<Wall> walls {};
    std::vector<fixture::BmRecord> bm {};
    std::vector<fixture::BsRecord> bs {};
};

Bytes& trackSegment(Bytes& file, const Piece& piece)
{
    const auto count = [](const auto& list) { return static_cast<std::uint32_t>(list.size()); };
    file.object("SegmentDescriptor").u32(2);
    file.u32(count(piece.x)).u32(4 * count(piece.x));
    for (const fixture::Position& x : piece.x)
        fixture::xSection(file, x.a, x.b);
    fixture::countAndSize(file, count(piece.floors), 4);
    for (const Floor& floor : piece.floors) {
        fixture::fSectionStart(file, floor.at.a, floor.at.b);
        surface(file, floor.texture, floor.shared);
        fixture::textureCoords(file);
        fixture::mapping(file, 4);
    }
    fixture::countAndSize(file, count(piece.walls), 4);
    for (const Wall& wall : piece.walls) {
        fixture::wSectionStart(file, wall.at.a, wall.at.b, count(wall.textures), wall.curved);
        for (const auto& [start, texture] : wall.textures)
            fixture::textureSegment(file, start, texture);
    }
    file.u32(1).zeros(16).f64(120.0).zeros(16).f64(14.0).u8(0).u8(0);
    fixture::countAndSize(file, count(piece.bm), 12);
    for (const fixture::BmRecord& r : piece.bm)
        file.f32(r.position).zeros(4).u32(r.bumpmapIndex);
    fixture::countAndSize(file, count(piece.bs), 16);
    for (const fixture::BsRecord& r : piece.bs)
        file.f32(r.position).zeros(4).f32(r.valueA).f32(r.valueB);
    return file;
}

// One use of a track object, with a new TSO for it.
Bytes& use(Bytes& file, std::string_view object, std::string_view description, std::uint8_t shared = 0,
    std::string_view path = {}, std::string_view audio = {})
{
    fixture::tsoReferenceStart(file);
    fixture::tso(file, object, shared, description);
    return fixture::tsoReferenceEnd(file, path, audio);
}

// Millbrook: three segments with floors and walls, one decal, and ten uses of
// track objects, one of them in the shared folder. Left out: a wall texture, a
// shared floor texture, two track objects, a texture of two others, a path
// file and an audio file; one track object breaks its format and one has
// nothing to show.
void writeTrack(const Folder& track, const Folder& shared)
{
    Bytes file;
    const std::vector<Piece> pieces {
        { .x = { { 0, 0 }, { 20, 20 } },
            .floors = { { { 0, 0 }, "asphalt.mip" }, { { 8, 8 }, "kerb.mip" }, { { 20, 20 }, "grass.mip", 1 } },
            .walls = { { { 0, 0 }, { { 0.0, "wall.mip" }, { 0.5, "advert_wall.mip" } } }, { { 20, 20 }, { { 0.0, "fence.mip" } } } } },
        { .x = { { 0, 0 }, { 10, 12 }, { 20, 24 } },
            .floors = { { { 0, 0 }, "asphalt.mip" }, { { 20, 24 }, "grass.mip", 1 } },
            .walls = { { { 0, 0 }, { { 0.0, "wall.mip" } }, true } },
            .bm = { { 5, 0 }, { 15, 1 } },
            .bs = { { 10, 0.5F, 0.25F } } },
        { .x = { { 0, 0 }, { 30, 30 } },
            .floors = { { { 0, 0 }, "asphalt.mip" }, { { 15, 15 }, "gravel.mip", 1 }, { { 30, 30 }, "grass.mip", 1 } } },
    };
    fixture::trackStart(file, static_cast<std::uint32_t>(pieces.size()), 2);
    fixture::countAndSize(file, 1, 4);
    fixture::trackDetail(file, "skidmarks.mip");

    fixture::countAndSize(file, 10, 4);
    fixture::tsoReferenceStart(file);
    const std::uint32_t grandstand = file.next();
    fixture::tso(file, "grandstand.3do", 0, "Main grandstand");
    fixture::tsoReferenceEnd(file);
    // The second grandstand is the same track object placed again.
    fixture::tsoReferenceStart(file).ref(grandstand);
    fixture::tsoReferenceEnd(file);
    use(file, "crowd.3do", "Crowd", 0, {}, "crowd.wav");
    use(file, "floodlight.3do", "Floodlight");
    use(file, "advert.3do", "Advertising hoarding");
    use(file, "tyrewall.3do", "Tyre wall");
    use(file, "flagpole.3do", "Flag pole", 1);
    use(file, "cone.3do", "Cone", 1);
    use(file, "pacecar.3do", "Pace car", 0, "pacecar.pth", "engine.wav");
    use(file, "helicopter.3do", "Helicopter", 0, "helicopter.pth", "rotor.wav");

    file.u32(4 * static_cast<std::uint32_t>(pieces.size()));
    for (const Piece& piece : pieces)
        trackSegment(file, piece);
    track.write("millbrook.ptf", file);
    track.placeholders({ "asphalt.mip", "kerb.mip", "wall.mip", "advert_wall.mip", "skidmarks.mip" });

    track.write("grandstand.3do", objectOfShapes("grandstand", { "grandstand.mip", "seats.mip" }));
    track.write("crowd.3do", objectOfShapes("crowd", { "crowd.mip", "crowd_flags.mip" }));
    Bytes floodlight;
    track.write("floodlight.3do", fixture::pointLight(floodlight, 0.8));
    // Four indices cannot make whole triangles.
    Bytes advert;
    fixture::groupStart(advert, 1, "advert");
    meshShape(advert, "advert.mip", {}, 4, { 0, 1, 2, 3 });
    track.write("advert.3do", advert);
    track.write("pacecar.3do", objectOfShapes("pacecar", { "pacecar.mip" }));
    Bytes helicopter;
    fixture::transformStart(helicopter);
    fixture::shape(helicopter, "helicopter.mip");
    track.write("helicopter.3do", helicopter);
    track.placeholders({ "grandstand.mip", "seats.mip", "crowd.mip", "advert.mip", "pacecar.mip",
        "helicopter.mip", "crowd.wav", "pacecar.pth", "engine.wav" });

    // A shared track object's textures are looked for in the shared folder too.
    shared.write("flagpole.3do", objectOfShapes("flagpole", { "pole.mip", "flag.mip" }));
    shared.placeholders({ "grass.mip", "pole.mip" });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_examples FOLDER\n";
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        writeObjects(Folder(folder / "objects"));
        writeTrack(Folder(folder / "track" / "millbrook"), Folder(folder / "track" / "shared"));
    } catch (const std::exception& error) {
        std::cerr << "make_examples: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
