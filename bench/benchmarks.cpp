// In-process benchmarks of the model on the synthetic files: the load (with
// the release of the graph), the load from memory, the save, the isValid walk
// over the node table, the report, and the whole inspection as meshprobe
// runs it.
//
//   meshprobe_bench [--scale=S] [Google Benchmark flags]
//
// The files are written at that scale (default 1) into a fresh folder beside
// the executable, each before the first benchmark that reads it, and the
// folder is removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/synthetic.h"
#include "frontend/reports.h"
#include "model/graph.h"
#include "model/node_data.h"

namespace {

using NR2003::SceneGraph;

std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

void setRates(benchmark::State& state, const bench::WrittenFile& file)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.bytes));
    state.counters["nodes"] = benchmark::Counter(file.nodes);
    state.counters["nodes/s"] = benchmark::Counter(file.nodes, benchmark::Counter::kIsIterationInvariantRate);
}

// The files, written the first time a benchmark of their shape runs, so that
// a filtered run writes only what it reads.
class Files {
public:
    Files(std::filesystem::path folder, double scale)
        : folder_(std::move(folder))
        , scale_(scale)
    {
    }

    const bench::WrittenFile& get(bench::Shape shape)
    {
        auto& file = written_[static_cast<std::size_t>(shape)];
        if (!file) {
            file = bench::write(shape, scale_, folder_);
            std::cerr << "wrote " << file->path.filename().string() << ": " << file->bytes << " bytes, "
                      << file->nodes << " nodes\n";
        }
        return *file;
    }

private:
    std::filesystem::path folder_;
    double scale_;
    std::array<std::optional<bench::WrittenFile>, std::size(bench::allShapes)> written_;
};

// `folder` is the one the files are written to, and the base folder of the
// reports, as meshprobe's is the folder it runs in.
void registerShape(Files& files, bench::Shape shape, const std::filesystem::path& folder)
{
    const std::string name(bench::shapeName(shape));
    const std::string path = (folder / bench::fileName(shape)).string();

    benchmark::RegisterBenchmark(("load/" + name).c_str(), [&files, shape, path](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        for (auto _ : state) {
            SceneGraph graph(path);
            benchmark::DoNotOptimize(graph.nodes.data());
        }
        setRates(state, file);
    });

    benchmark::RegisterBenchmark(("load_from_memory/" + name).c_str(), [&files, shape, path](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        const std::vector<std::uint8_t> bytes = readAll(path);
        for (auto _ : state) {
            SceneGraph graph = SceneGraph::fromMemory(bytes);
            benchmark::DoNotOptimize(graph.nodes.data());
        }
        setRates(state, file);
    });

    benchmark::RegisterBenchmark(("save/" + name).c_str(), [&files, shape, path](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        SceneGraph graph(path);
        for (auto _ : state) {
            std::string bytes = graph.serialize();
            benchmark::DoNotOptimize(bytes.data());
        }
        setRates(state, file);
    });

    benchmark::RegisterBenchmark(("is_valid/" + name).c_str(), [&files, shape, path](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        SceneGraph graph(path);
        for (auto _ : state) {
            std::size_t inconsistent = 0;
            for (const NR2003::NodeRef& node : graph.nodes) {
                if (node->kind == NR2003::NodeKind::Object && node->object()->data() && !node->object()->data()->isValid())
                    ++inconsistent;
            }
            benchmark::DoNotOptimize(inconsistent);
        }
        setRates(state, file);
    });

    benchmark::RegisterBenchmark(("report/" + name).c_str(), [&files, shape, path, folder](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        SceneGraph graph(path);
        for (auto _ : state) {
            std::string text = meshprobe::findingsText(meshprobe::findInFile(graph, folder), false);
            benchmark::DoNotOptimize(text.data());
        }
        setRates(state, file);
    });

    // The whole of meshprobe's work on a file: load, report, release.
    benchmark::RegisterBenchmark(("inspect/" + name).c_str(), [&files, shape, path, folder](benchmark::State& state) {
        const bench::WrittenFile& file = files.get(shape);
        for (auto _ : state) {
            meshprobe::FileReport report = meshprobe::inspectFile(path, folder);
            benchmark::DoNotOptimize(report.text.data());
        }
        setRates(state, file);
    });
}

// Removes the folder of files however the run ends short of a crash.
struct Folder {
    std::filesystem::path root;
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

} // namespace

int main(int argc, char** argv)
{
    double scale = 1.0;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--scale=", 8) == 0) {
            const char* end = arg + std::strlen(arg);
            const auto parsed = std::from_chars(arg + 8, end, scale);
            if (parsed.ec != std::errc {} || parsed.ptr != end || !(scale > 0)) {
                std::cerr << "meshprobe_bench: --scale needs a number above 0\n";
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;

    std::error_code error;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
    Folder folder { (error ? std::filesystem::current_path() : exe.parent_path())
        / ("bench-files." + std::to_string(::getpid())) };
    const std::filesystem::path scene = folder.root / "scene";
    std::filesystem::create_directories(scene);
    Files files(scene, scale);
    // The reuse shape is a whole-process case of the track report: bench/run times it.
    for (bench::Shape shape : bench::allShapes) {
        if (shape != bench::Shape::Reuse)
            registerShape(files, shape, scene);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
