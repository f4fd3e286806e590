// Writes the synthetic files for the timing script and prints one line per
// file: its shape, path, size in bytes and number of nodes.
//
//   make_bench_files FOLDER SCALE [bulk|nodes|track ...]
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "bench/synthetic.h"

// The arguments are checked before the first write, so a bad scale or a misspelt shape exits with
// 2 and leaves the folder untouched.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: make_bench_files FOLDER SCALE [bulk|nodes|track ...]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    double scale = 0;
    const std::string scaleText = argv[2];
    const auto parsed = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
    // The whole text must parse: "1.5x" stops at the x and is refused. The negated comparison also
    // refuses a NaN, which `scale <= 0` would let through.
    if (parsed.ec != std::errc {} || parsed.ptr != scaleText.data() + scaleText.size() || !(scale > 0)) {
        std::cerr << "make_bench_files: the scale must be a number above 0\n";
        return 2;
    }
    std::vector<bench::Shape> shapes;
    for (int i = 3; i < argc; ++i) {
        bool known = false;
        for (bench::Shape shape : bench::allShapes) {
            if (bench::shapeName(shape) == argv[i]) {
                shapes.push_back(shape);
                known = true;
            }
        }
        if (!known) {
            std::cerr << "make_bench_files: unknown shape " << argv[i] << "\n";
            return 2;
        }
    }
    // Without names all four shapes are written, reuse included; given names keep their order, and
    // a repeated one is written again.
    if (shapes.empty())
        shapes.assign(std::begin(bench::allShapes), std::end(bench::allShapes));
    for (bench::Shape shape : shapes) {
        const bench::WrittenFile file = bench::write(shape, scale, folder);
        // The flush shows a reader of the pipe each line as soon as its file is complete.
        std::cout << bench::shapeName(shape) << ' ' << file.path.string() << ' ' << file.bytes << ' ' << file.nodes
                  << std::endl;
    }
    return 0;
}
