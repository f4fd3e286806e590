// Writes the seed corpus: small valid files of every node type and every
// optional-field branch, built with the test fixtures.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/fixture/bytes.h"
#include "tests/fixture/surfaces.h"

namespace {

using fixture::Bytes;

void write(const std::filesystem::path& folder, const std::string& name, const Bytes& file)
{
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes().data()),
        static_cast<std::streamsize>(file.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_corpus FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    write(folder, "null", Bytes {}.null());
    write(folder, "empty", Bytes {}.object("EmptyDescriptor", "e"));
    {
        Bytes file;
        file.object("GroupDescriptor").box(1, 1).u32(3).u32(12);
        file.object("AppNodeDescriptor").box(1, 1).u32(1).text("app");
        file.object("EmptyDescriptor").ref(3);
        write(folder, "group", file);
    }
    {
        Bytes file;
        fixture::appearanceStart(file);
        fixture::texture(file, "a.mip");
        file.null();
        fixture::texture(file, "s.mip", 1);
        file.null().null().null().null();
        write(folder, "appearance", fixture::appearanceEnd(file, 0.5, 0x13));
    }
    {
        Bytes file;
        write(folder, "texture_coords", fixture::textureCoords(file));
    }
    return 0;
}
