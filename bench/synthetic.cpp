/*
 * Builds scene graphs of a chosen shape and size in memory, then writes them to disk with the
 * files they refer to. Nodes are appended to one `Bytes` in depth-first order: a parent states its
 * number of children and the children follow at once, so each declared count has to match the
 * calls after it. `next()` gives the index of the coming object, which lets the pools repeat an
 * object as a reference. The content depends on the shape and the scale alone, with no randomness,
 * so runs at the same scale measure the same data. `write` ties it together: `make` picks the
 * builder, and the graph is saved before its companions.
 */
#include "bench/synthetic.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <stdexcept>

#include "tests/fixture/grouping.h"
#include "tests/fixture/mesh.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"
#include "tests/fixture/tso.h"

namespace bench {

using fixture::Bytes;

namespace {

// Rounds to the nearest whole number but not below `least`, so a tiny scale still gives a usable
// file: 200 at scale 0.001 rounds to 0 and becomes 1.
std::uint32_t scaled(double base, double scale, std::uint32_t least = 1)
{
    return std::max(least, static_cast<std::uint32_t>(std::lround(base * scale)));
}

// Objects written in full at their first use and referred to by index after
// it, as real files share textures, appearances and track objects.
class Pool {
public:
    // An index of 0 marks an entry not yet written. That works because entry 0 of the node table
    // is the null node, so no real object has it. The indices belong to one file: a pool must be
    // used with the same `Bytes` throughout.
    explicit Pool(std::size_t size)
        : index_(size, 0)
    {
    }

    std::size_t size() const { return index_.size(); }

    // Writes a reference to entry `k`: its index when it was written before,
    // otherwise the object itself, by `writeNew`.
    template <class WriteNew>
    void use(Bytes& file, std::size_t k, WriteNew writeNew)
    {
        if (index_[k] != 0) {
            file.ref(index_[k]);
            return;
        }
        // Taken before `writeNew` runs, as `next()` moves on with each object written. `writeNew`
        // must therefore start with the pooled object itself; objects nested in it get later
        // indices.
        index_[k] = file.next();
        writeNew();
    }

private:
    std::vector<std::uint32_t> index_;
};

// The textures and appearances a file shares between its shapes or sections.
// Every appearance has a diffuse texture; every third one a light map too.
class Surfaces {
public:
    // `textures` must be above 0, since `appearance` takes a remainder by it. The entry numbers
    // passed to `texture` and `appearance` are not range-checked; callers reduce them first.
    Surfaces(std::string prefix, std::size_t textures, std::size_t appearances)
        : prefix_(std::move(prefix))
        , textures_(textures)
        , appearances_(appearances)
    {
    }

    // Kept as one rule because the track builder has to write as many mappings as the appearance
    // has textures.
    static bool hasLightMap(std::size_t appearance) { return appearance % 3 == 0; }

    std::string textureName(std::size_t k) const { return prefix_ + std::to_string(k) + ".mip"; }
    std::size_t textureCount() const { return textures_.size(); }
    std::size_t appearanceCount() const { return appearances_.size(); }

    void texture(Bytes& file, std::size_t k)
    {
        // Textures 1, 8, 15 and so on are marked as shared. `addCompanions` repeats this test to
        // put their files in the shared folder, so the two must change together.
        textures_.use(file, k, [&] { fixture::texture(file, textureName(k), k % 7 == 1 ? 1 : 0); });
    }

    void appearance(Bytes& file, std::size_t k)
    {
        appearances_.use(file, k, [&] {
            fixture::appearanceStart(file);
            // The texture slots run in a fixed order: diffuse, an empty one, light map, four empty
            // ones. With 5 textures, appearance 0 writes textures 0 and 3; appearance 3 then
            // refers back to 3 for its diffuse and writes 4 as its light map.
            texture(file, k % textures_.size());
            file.null();
            if (hasLightMap(k))
                texture(file, (k * 7 + 3) % textures_.size());
            else
                file.null();
            file.null().null().null().null();
            // The mask keeps bits 0, 1 and 4 of `k`, which gives eight different values over the
            // appearances: 22 becomes 18.
            fixture::appearanceEnd(file, 0.75, static_cast<std::uint32_t>(k & 0x13));
        });
    }

    // A MIP file for every texture but the last, which the report misses.
    void addCompanions(std::vector<Companion>& companions) const
    {
        // `k + 1 < size` rather than `k < size - 1`, which would wrap around for an empty pool.
        // With 5 textures, files 0 to 3 are added and number 1 goes to the shared folder.
        for (std::size_t k = 0; k + 1 < textures_.size(); ++k) {
            const std::string name = (k % 7 == 1 ? "../shared/" : "") + textureName(k);
            companions.push_back({ name, Bytes {}.raw("MIP") });
        }
    }

private:
    std::string prefix_;
    Pool textures_;
    Pool appearances_;
};

// --- bulk: a few large meshes ----------------------------------------------

Bytes& doubles(Bytes& file, const std::vector<double>& values)
{
    // The prefix is a length in bytes, not a count: 1024 values give 8192. The values are copied
    // straight from memory, so they have the byte order of the machine that runs this.
    file.u32(static_cast<std::uint32_t>(values.size() * 8));
    return file.raw(std::span(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 8));
}

// Unlike `doubles`, this states both the count and the byte length: six indices are preceded by 6
// and 24.
Bytes& packedIndexList(Bytes& file, const std::vector<std::uint32_t>& indices)
{
    const auto count = static_cast<std::uint32_t>(indices.size());
    file.u32(count).u32(4 * count);
    return file.raw(std::span(reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size() * 4));
}

// A width x height grid of vertices on a gently waved surface.
struct Grid {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t count() const { return width * height; }
};

// The width is fixed, so the vertex count is rounded down to whole rows: 460000 gives 898 rows and
// 459776 vertices. At least two rows are made, as one row has no cells and `channels` divides by
// the height less one.
Grid gridOf(std::uint32_t vertices)
{
    const std::uint32_t width = 512;
    return { width, std::max<std::uint32_t>(2, vertices / width) };
}

// The three position and three normal arrays of a grid, seeded so that no two
// meshes hold the same numbers.
Bytes& vertexBlock(Bytes& file, Grid grid, double seed)
{
    const std::uint32_t count = grid.count();
    file.u32(count);
    std::vector<double> x(count), y(count), z(count), nx(count), ny(count), nz(count);
    for (std::uint32_t j = 0; j < grid.height; ++j) {
        for (std::uint32_t i = 0; i < grid.width; ++i) {
            // Row by row, the numbering that `triangles` and `strip` rely on. The product is taken
            // in `size_t` to keep it from overflowing 32 bits.
            const std::size_t v = std::size_t { j } * grid.width + i;
            const double u = 0.25 * i + seed;
            const double w = 0.25 * j - seed;
            x[v] = u;
            y[v] = 0.5 * std::sin(0.1 * u) * std::cos(0.1 * w);
            z[v] = w;
            // The normal is (-dy/du, 1, -dy/dw) for the height y above, divided by its length. The
            // factor 0.05 is the amplitude 0.5 times the frequency 0.1; change either and these
            // two lines must follow.
            const double gx = -0.05 * std::cos(0.1 * u) * std::cos(0.1 * w);
            const double gz = 0.05 * std::sin(0.1 * u) * std::sin(0.1 * w);
            const double length = std::sqrt(gx * gx + 1.0 + gz * gz);
            nx[v] = gx / length;
            ny[v] = 1.0 / length;
            nz[v] = gz / length;
        }
    }
    doubles(file, x);
    doubles(file, y);
    doubles(file, z);
    file.u32(0);
    doubles(file, nx);
    doubles(file, ny);
    return doubles(file, nz);
}

// Channel 0 holds the diffuse U and V, channel 1 the light-map U and V; the
// other ten are empty.
Bytes& channels(Bytes& file, Grid grid)
{
    const std::uint32_t count = grid.count();
    std::vector<double> u(count), v(count);
    for (std::uint32_t j = 0; j < grid.height; ++j) {
        for (std::uint32_t i = 0; i < grid.width; ++i) {
            // Dividing by the size less one makes the coordinates run from 0 to 1 inclusive. Width
            // and height must both be at least 2, or this becomes 0/0.
            u[std::size_t { j } * grid.width + i] = static_cast<double>(i) / (grid.width - 1);
            v[std::size_t { j } * grid.width + i] = static_cast<double>(j) / (grid.height - 1);
        }
    }
    for (int channel = 0; channel < 2; ++channel)
        doubles(doubles(file, u), v);
    // Twelve channels of two arrays make 24, and the loop above wrote the first four. An empty
    // array is just a zero length.
    for (int array = 4; array < 24; ++array)
        file.u32(0);
    return file;
}

Bytes& plainVertexList(Bytes& file, Grid grid, double seed)
{
    file.object("PlainVertexListDescriptor").u32(1).u32(1);
    vertexBlock(file, grid, seed).u32(3);
    return channels(file, grid);
}

// Two triangles per grid cell.
std::vector<std::uint32_t> triangles(Grid grid, std::uint32_t firstRow, std::uint32_t rows)
{
    // Row j uses the vertices of row j + 1, so `firstRow + rows` must stay below the grid's
    // height. At width 512 the first cell gives 0, 1, 512 and 1, 513, 512, both turning the same
    // way; one row of cells gives 511 * 6 = 3066 indices.
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t { rows } * (grid.width - 1) * 6);
    for (std::uint32_t j = firstRow; j < firstRow + rows; ++j) {
        for (std::uint32_t i = 0; i + 1 < grid.width; ++i) {
            const std::uint32_t a = j * grid.width + i;
            const std::uint32_t c = a + grid.width;
            indices.insert(indices.end(), { a, a + 1, c, a + 1, c + 1, c });
        }
    }
    return indices;
}

// One strip over a band of rows, the rows joined by degenerate triangles.
std::vector<std::uint32_t> strip(Grid grid, std::uint32_t firstRow, std::uint32_t rows)
{
    // The last index of a row is repeated, and so is the first of the next. At width 3 two rows
    // give 0 3 1 4 2 5 5, then 3 3 6 4 7 5 8 8. The two extra indices make an even number per
    // join, so the next row starts at an even position and its triangles keep their winding.
    std::vector<std::uint32_t> indices;
    for (std::uint32_t j = firstRow; j < firstRow + rows; ++j) {
        if (j != firstRow)
            indices.push_back(j * grid.width);
        for (std::uint32_t i = 0; i < grid.width; ++i)
            indices.insert(indices.end(), { j * grid.width + i, (j + 1) * grid.width + i });
        indices.push_back((j + 1) * grid.width + grid.width - 1);
    }
    return indices;
}

// The indices must come in whole threes, which `triangles` ensures by adding six per cell.
Bytes& packedTriList(Bytes& file, const std::vector<std::uint32_t>& indices)
{
    file.object("TriListDescriptor").u32(1).u32(0).u32(1);
    return packedIndexList(file, indices);
}

// A chain of strips, each the child of the one before, ending in a tri list
// over the last rows.
Bytes& stripChain(Bytes& file, Grid grid, std::uint32_t strips)
{
    // The rows are split into `strips` + 1 bands, and the tri list takes the remainder. At scale 1
    // the 897 cell rows give bands of 99: eight strips cover 792 and the tri list the last 105.
    const std::uint32_t cellRows = grid.height - 1;
    const std::uint32_t band = std::max<std::uint32_t>(1, cellRows / (strips + 1));
    std::uint32_t row = 0;
    std::vector<std::vector<std::uint32_t>> ends;
    // The strict comparison leaves at least one row for the tri list. A grid of two rows has one
    // row of cells, so it gets no strip at all.
    for (std::uint32_t s = 0; s < strips && row + band < cellRows; ++s) {
        fixture::triStripStart(file);
        ends.push_back(strip(grid, row, band));
        row += band;
    }
    packedTriList(file, triangles(grid, row, cellRows - row));
    // A strip's own indices come after its child, so they are held back until the whole chain is
    // open and then written from the innermost strip outwards.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
        packedIndexList(file.u32(1), *end);
    return file;
}

Bytes& regionMorphVertexList(Bytes& file, Grid grid, std::uint32_t regions)
{
    file.object("RegionMorphVertexListDescriptor").u32(1).u32(1);
    vertexBlock(file, grid, 7.0).u32(0).u32(3);
    channels(file, grid).u32(regions);
    // The regions together move about an eighth of the vertices: at scale 1, 229888 / 64 = 3592
    // each. `regions` must not be 0.
    const std::uint32_t moved = std::max<std::uint32_t>(1, grid.count() / (8 * regions));
    for (std::uint32_t r = 0; r < regions; ++r) {
        file.text("morph" + std::to_string(r)).u32(8).u32(r);
        vertexBlock(file, { moved, 1 }, 0.5 * r).u32(0);
        std::vector<std::uint32_t> indices(moved);
        for (std::uint32_t k = 0; k < moved; ++k)
            indices[k] = (r * moved + k * 7) % grid.count();
        // No count here, only the byte length: the vertex block before it has already given the
        // number of vertices.
        file.u32(4 * moved).raw(std::span(reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size() * 4));
    }
    return file;
}

SyntheticFile makeBulk(double scale)
{
    SyntheticFile out;
    Bytes& file = out.bytes;
    Surfaces surfaces("bulk", 5, 5);
    // The least of 1024 is two full rows of 512. The morph grid has half the vertices, but
    // `gridOf` raises it to two rows as well when that falls short.
    const Grid grid = gridOf(scaled(460000, scale, 1024));
    const Grid morphGrid = gridOf(grid.count() / 2);

    // Seven children: the four plain meshes, the morphing one, the portal and the app node.
    fixture::groupStart(file, 7, "bulk");
    for (std::uint32_t g = 0; g < 4; ++g) {
        fixture::shapeStart(file);
        surfaces.appearance(file, g);
        fixture::geometryStart(file);
        plainVertexList(file, grid, 3.0 * g);
        if (g < 2)
            packedTriList(file, triangles(grid, 0, grid.height - 1));
        else
            stripChain(file, grid, 8);
    }
    fixture::shapeStart(file);
    surfaces.appearance(file, 4);
    fixture::geometryStart(file);
    regionMorphVertexList(file, morphGrid, 8);
    packedTriList(file, triangles(morphGrid, 0, morphGrid.height - 1));

    file.object("PortalDescriptor").u32(1).u32(1);
    plainVertexList(file, { 2, 2 }, 0.0);
    // The vertices of a 2 x 2 grid are numbered row by row, so 0, 1, 3, 2 goes round the outline
    // instead of crossing it.
    fixture::indexList(file, { 0, 1, 3, 2 });
    fixture::appNodeObject(file, "bulk");

    surfaces.addCompanions(out.companions);
    // `next()` is one past the last index in use, and indices start at 1 after the null node, so
    // this is the number of nodes written.
    out.nodes = file.next() - 1;
    return out;
}

// --- nodes: a wide and deep hierarchy of small nodes ------------------------

class NodeTree {
public:
    explicit NodeTree(Bytes& file)
        : file_(file)
    {
    }

    Surfaces surfaces { "node", 256, 1024 };

    // One top-level subtree: six levels of grouping and switch nodes over 48
    // leaf clusters; every sixteenth starts with a chain of 64 transforms.
    void subtree()
    {
        // Each transform takes the node after it as its child, so 64 starts in a row nest, with
        // the group of `level(0)` innermost. The chain still counts as one child of the root.
        if (subtrees_++ % 16 == 0) {
            for (int i = 0; i < 64; ++i)
                fixture::transformStart(file_);
        }
        level(0);
    }

private:
    void level(int depth)
    {
        // Each case writes its node and then exactly the children it declared, by going one level
        // down: 4 * 3 * 2 * 2 leads to the 48 clusters.
        switch (depth) {
        case 0:
            fixture::groupStart(file_, 4);
            for (int i = 0; i < 4; ++i)
                level(1);
            return;
        case 1:
            // `counter_` is also advanced by case 5 and by `leafCluster`. One pass through this
            // case uses 25 numbers, so transforms and billboards still alternate, starting from 0,
            // 25, 50 and 75 in the first subtree.
            if (counter_++ % 2 == 0)
                fixture::transformStart(file_);
            else
                fixture::billboardStart(file_);
            return level(2);
        case 2:
            fixture::lodSwitchStart(file_, { 0.0, 50.0, 200.0 });
            for (int i = 0; i < 3; ++i)
                level(3);
            return;
        case 3:
            fixture::groupStart(file_, 2);
            for (int i = 0; i < 2; ++i)
                level(4);
            return;
        case 4:
            fixture::stateSwitchStart(file_, "damage", { 0.0, 0.5, 1.0 });
            // Two children for three values, whereas the LOD switch above has a child for each
            // distance.
            for (int i = 0; i < 2; ++i)
                level(5);
            return;
        case 5:
            // Two numbers go by between these tests, so under a transform they are odd and this is
            // not taken. Under a billboard they are even and every second one passes: 12 animated
            // transforms in each subtree, 36 self-lighting nodes.
            if (counter_++ % 4 == 0) {
                fixture::animatedTransformStart(file_);
                leafCluster();
                // The animation data follows the child in the file, so it has to be written after
                // the cluster.
                fixture::animatedTransformEnd(file_, "spin", { 0, 10, 20, 30 });
                return;
            }
            fixture::selfLightingStart(file_, 0.25);
            return leafCluster();
        default:
            return leafCluster();
        }
    }

    // A group of five leaves: a new shape, a second use of an earlier shape,
    // an app node, a point light and an empty object.
    void leafCluster()
    {
        fixture::groupStart(file_, 5);
        const std::size_t k = counter_++;
        // Noted before the shape is written, while `next()` still gives its index.
        const std::uint32_t shape = file_.next();
        fixture::shapeStart(file_);
        surfaces.appearance(file_, (k * 31) % surfaces.appearanceCount());
        fixture::geometry(file_, 4, { 0, 1, 2, 2, 1, 3 });
        // Refers to the shape of the cluster before. The first cluster has none, so it refers to
        // its own, which is already written at this point.
        file_.ref(lastShape_ != 0 ? lastShape_ : shape);
        lastShape_ = shape;
        fixture::appNodeObject(file_, "app");
        fixture::pointLight(file_, 0.5);
        file_.object("EmptyDescriptor");
    }

    Bytes& file_;
    std::size_t counter_ = 0;
    std::size_t subtrees_ = 0;
    std::uint32_t lastShape_ = 0;
};

SyntheticFile makeNodes(double scale)
{
    SyntheticFile out;
    // The root declares this count up front, so `subtree` must run exactly that often and add one
    // top-level node each time.
    const std::uint32_t subtrees = scaled(2000, scale);
    fixture::groupStart(out.bytes, subtrees, "nodes");
    NodeTree tree(out.bytes);
    for (std::uint32_t i = 0; i < subtrees; ++i)
        tree.subtree();
    tree.surfaces.addCompanions(out.companions);
    out.nodes = out.bytes.next() - 1;
    return out;
}

// --- track: many segments with all their sections --------------------------

// A small object file for a track object: a shape with its own texture.
Bytes trackObjectFile(std::size_t k)
{
    // A separate `Bytes` with its own numbering, so no index from the track may be used here.
    // `makeTrack` adds the texture file under the same name.
    Bytes file;
    fixture::groupStart(file, 1);
    fixture::shapeStart(file);
    fixture::appearance(file, "tso" + std::to_string(k) + ".mip");
    fixture::geometry(file);
    return file;
}

class TrackBuilder {
public:
    explicit TrackBuilder(Bytes& file)
        : file_(file)
    {
    }

    Surfaces surfaces { "track", 128, 512 };
    // At scale 1 the 3000 uses write 60 track objects and refer back to them 2940 times.
    Pool trackObjects { 60 };

    // The references and the companions both take their names from these helpers, so that they
    // agree.
    static std::string objectName(std::size_t k) { return "tso" + std::to_string(k) + ".3do"; }
    static std::string pathName(std::size_t k) { return "path" + std::to_string(k) + ".pth"; }
    static std::string audioName(std::size_t k) { return "sound" + std::to_string(k) + ".wav"; }

    void decal(std::size_t k)
    {
        file_.object("TrackDetailDescriptor").u32(0);
        surfaces.appearance(file_, (k * 13) % surfaces.appearanceCount());
        for (int i = 0; i < 5; ++i)
            file_.f64(0.5 * i + static_cast<double>(k));
        // The byte length of the four doubles that follow.
        file_.u32(32);
        for (int i = 0; i < 4; ++i)
            file_.f64(0.25 * i);
        file_.u32(32);
        for (int i = 0; i < 4; ++i)
            file_.f64(1.0 - 0.25 * i);
    }

    void objectUse(std::size_t k)
    {
        fixture::tsoReferenceStart(file_);
        const std::size_t object = k % trackObjects.size();
        // Sits between the start and the end because the track object, new or referred to, comes
        // before the path and audio names. Use 8 names path8.pth and sound8.wav, use 4 only
        // path4.pth.
        trackObjects.use(file_, object, [&] { fixture::tso(file_, objectName(object), 0, "track object"); });
        fixture::tsoReferenceEnd(file_, k % 4 == 0 ? pathName(k % 50) : "", k % 8 == 0 ? audioName(k % 20) : "");
    }

    void segment(std::size_t s)
    {
        file_.object("SegmentDescriptor").u32(2);
        // Each list starts with its count and its size in bytes, four per section here. They are
        // literals, so adding a position to a loop means changing both.
        file_.u32(3).u32(12);
        for (float p : { 0.0F, 5.0F, 10.0F })
            fixture::xSection(file_, p, p);
        file_.u32(3).u32(12);
        for (float p : { 1.0F, 3.0F, 7.0F })
            fSection(s, p);
        file_.u32(2).u32(8);
        for (float p : { 2.0F, 8.0F })
            wSection(s, p);
        file_.u32(1).fill(16, 0xD1).f64(2.5).fill(16, 0xD2).f64(3.5).u8(0xD3).u8(0xD4);
        file_.u32(2).u32(24);
        // Twelve bytes per record, as the size above says. The remainder keeps the index below the
        // 16 that `makeTrack` passes to `trackStart`: segment 15 gives 15 and 0.
        for (std::uint32_t i = 0; i < 2; ++i)
            file_.f32(4.0F * static_cast<float>(i + 1)).fill(4, 0xE1).u32(static_cast<std::uint32_t>((s + i) % 16));
        file_.u32(1).u32(16).f32(5.0F).fill(4, 0xE2).f32(0.5F).f32(1.5F);
    }

private:
    // An appearance from the pool, new texture coordinates, and one mapping per
    // texture the appearance maps: what F sections and wall textures share.
    void mappedSurface(std::size_t k, std::size_t mappingValues)
    {
        // The order matters: appearance, coordinates, then the mappings. Only the appearance is
        // pooled; the other two are written anew for each surface.
        surfaces.appearance(file_, k);
        fixture::textureCoords(file_);
        fixture::mapping(file_, mappingValues);
        if (Surfaces::hasLightMap(k))
            fixture::mapping(file_, mappingValues);
    }

    void fSection(std::size_t s, float p)
    {
        fixture::fSectionStart(file_, p, p);
        // The position goes into the choice, so the sections of one segment differ: segment 2
        // takes appearances 11, 13 and 17.
        mappedSurface((s * 5 + static_cast<std::size_t>(p)) % surfaces.appearanceCount(), 4);
    }

    // Two texture segments: the first with one wall texture, the second with two.
    void wSection(std::size_t s, float p)
    {
        fixture::wSectionStart(file_, p, p, 2, s % 4 == 0);
        for (int t = 0; t < 2; ++t) {
            file_.f64(0.5 * t);
            // A texture segment has five slots, and the unused ones are filled with nulls. The
            // choice leaves out `p`, so both walls of a segment share appearances: segment 1 uses
            // 3 and 20 in each.
            for (int slot = 0; slot < 5; ++slot) {
                if (slot <= t)
                    mappedSurface((s * 3 + static_cast<std::size_t>(slot) * 17) % surfaces.appearanceCount(), 3);
                else
                    file_.null();
            }
        }
    }

    Bytes& file_;
};

SyntheticFile makeTrack(double scale)
{
    SyntheticFile out;
    Bytes& file = out.bytes;
    TrackBuilder builder(file);
    // Scaled one by one, so the proportions shift at small scales: 0.001 gives 30 segments and 3
    // uses, but still 1 decal.
    const std::uint32_t segments = scaled(30000, scale);
    const std::uint32_t decals = scaled(200, scale);
    const std::uint32_t uses = scaled(3000, scale);

    fixture::trackStart(file, segments, 16);
    fixture::countAndSize(file, decals, 4);
    for (std::uint32_t k = 0; k < decals; ++k)
        builder.decal(k);
    fixture::countAndSize(file, uses, 4);
    for (std::uint32_t k = 0; k < uses; ++k)
        builder.objectUse(k);
    // Only the byte size, as `trackStart` has already been given the number of segments.
    file.u32(segments * 4);
    for (std::uint32_t s = 0; s < segments; ++s)
        builder.segment(s);

    builder.surfaces.addCompanions(out.companions);
    // The companions cover the whole pool at any scale, even where fewer track objects are used.
    for (std::size_t k = 0; k < builder.trackObjects.size(); ++k) {
        out.companions.push_back({ TrackBuilder::objectName(k), trackObjectFile(k) });
        out.companions.push_back({ "tso" + std::to_string(k) + ".mip", Bytes {}.raw("MIP") });
    }
    for (std::size_t k = 0; k < 50; ++k)
        out.companions.push_back({ TrackBuilder::pathName(k), Bytes {}.raw("path") });
    for (std::size_t k = 0; k < 20; ++k)
        out.companions.push_back({ TrackBuilder::audioName(k), Bytes {}.raw("audio") });
    out.nodes = file.next() - 1;
    return out;
}

// --- reuse: many track objects naming one large object file ----------------

// Each use brings its own TSO node, as separately placed objects of a real
// track do; all of them name the same file, a tenth of the bulk shape.
SyntheticFile makeReuse(double scale)
{
    SyntheticFile out;
    Bytes& file = out.bytes;
    const std::uint32_t uses = scaled(200, scale);
    fixture::trackStart(file, 1, 1);
    fixture::countAndSize(file, 0, 4);
    fixture::countAndSize(file, uses, 4);
    for (std::uint32_t k = 0; k < uses; ++k)
        fixture::tsoReference(file, "shared.3do");
    file.u32(4);
    fixture::segment(file);
    // The number of uses and the size of this file both follow the scale, so inspecting it once
    // per use grows with the square: half the scale means about a quarter of the work.
    out.companions.push_back({ "shared.3do", makeBulk(0.1 * scale).bytes });
    out.nodes = file.next() - 1;
    return out;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    // Makes the shared folder too, when a companion lies there. A bare file name has an empty
    // parent, which cannot be created.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.bytes().data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they reach the disk, so the stream is flushed before the
    // check; the destructor would drop such an error silently.
    if (!file.flush())
        throw std::runtime_error("could not write " + path.string());
}

} // namespace

std::string_view shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Bulk:
        return "bulk";
    case Shape::Nodes:
        return "nodes";
    case Shape::Track:
        return "track";
    case Shape::Reuse:
        return "reuse";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // about a shape added later but not handled.
    return "";
}

std::string fileName(Shape shape)
{
    return std::string(shapeName(shape)) + (shape == Shape::Track || shape == Shape::Reuse ? ".ptf" : ".3do");
}

SyntheticFile make(Shape shape, double scale)
{
    switch (shape) {
    case Shape::Bulk:
        return makeBulk(scale);
    case Shape::Nodes:
        return makeNodes(scale);
    case Shape::Track:
        return makeTrack(scale);
    case Shape::Reuse:
        return makeReuse(scale);
    }
    throw std::invalid_argument("unknown shape");
}

// The whole graph is in memory before anything is written. A failed write throws and leaves the
// files already written in place.
WrittenFile write(Shape shape, double scale, const std::filesystem::path& folder)
{
    SyntheticFile file = make(shape, scale);
    const std::filesystem::path path = folder / fileName(shape);
    writeBytes(path, file.bytes);
    // Normalising turns scene/../shared/bulk1.mip into shared/bulk1.mip by its text alone, without
    // looking at the disk.
    for (const Companion& companion : file.companions)
        writeBytes((folder / companion.name).lexically_normal(), companion.bytes);
    // The size is that of the graph file; companions are not counted.
    return { shape, path, file.bytes.size(), file.nodes };
}

} // namespace bench
