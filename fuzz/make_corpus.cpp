// Writes the seed corpus into a folder, one file per seed.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/fixture/seeds.h"

// Writes every fixture seed to the folder given as sole argument, and reports an oversized one
// through the exit status without stopping.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_corpus FOLDER\n";
        return 2;
    }
    // Small seeds keep the mutations cheap.
    constexpr std::size_t largestSeed = 4096;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int status = 0;
    for (const fixture::Seed& seed : fixture::seedFiles()) {
        const auto& bytes = seed.file.bytes();
        // The limit itself counts as too large: 4095 bytes pass, 4096 set status 1. The seed is
        // still written.
        if (bytes.size() >= largestSeed) {
            std::cerr << "make_corpus: seed " << seed.name << " takes " << bytes.size() << " bytes\n";
            status = 1;
        }
        // Binary mode keeps the bytes exact; an existing file of that name is replaced.
        std::ofstream(folder / seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return status;
}
