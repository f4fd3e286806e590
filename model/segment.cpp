#include "model/segment.h"

#include <algorithm>
#include <charconv>

#include "model/sections.h"
#include "model/walls.h"

namespace NR2003 {

namespace {

struct ListMessages {
    const char* multiple;
    const char* exact;
    const char* expected;
};

// The size word counts 4 bytes per reference, not the objects that follow
// inline; unlike the track's, it must be exactly 4 times the count.
List<NodeRef> readSectionList(SceneGraph& graph, ByteReader& in, std::uint32_t count, TypeCode code,
    const ListMessages& messages)
{
    const std::uint32_t size = in.u32();
    check(size % 4 == 0, messages.multiple);
    check(size / 4 == count, messages.exact);
    return graph.readNodeRefs(count, code, messages.expected);
}

// The size word and the references; the count is the caller's.
void writeSectionList(SceneGraph& graph, ByteWriter& out, std::int32_t& counter, const List<NodeRef>& list)
{
    out.u32(static_cast<std::uint32_t>(list.size() * 4));
    for (const NodeRef& node : list)
        graph.writeNodeRef(node, counter);
}

// The two positions of a section: of its sides for an X section, its own for
// F and W sections.
struct Place {
    float a = 0.0F;
    float b = 0.0F;
};

Place placeOf(const X_Section& x)
{
    return { x.sideA.position, x.sideB.position };
}

Place placeOf(const F_Section& f)
{
    return { f.positionA, f.positionB };
}

Place placeOf(const W_Section& w)
{
    return { w.positionA, w.positionB };
}

std::string numberText(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A place as a report shows it: "(0.25, 0.5)".
std::string placeText(Place place)
{
    // Appended piece by piece: GCC 12 takes "literal" + std::string for an
    // overlapping copy at -O3 and warns (-Wrestrict, GCC bug 105329).
    std::string text = "(";
    text += numberText(place.a);
    text += ", ";
    text += numberText(place.b);
    text += ')';
    return text;
}

std::string spanText(Place from, Place to)
{
    return placeText(from) + " to " + placeText(to);
}

// An inconsistency when a node does not hold a body of the expected section
// type, which only a graph built in memory can do.
template <class Section>
Verdict placesOf(const List<NodeRef>& list, std::vector<Place>& places, const char* field)
{
    places.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NodeRef& node = list[i];
        const auto* section = node->kind == NodeKind::Object
            ? dynamic_cast<const Section*>(node->object()->data())
            : nullptr;
        if (section == nullptr)
            return broken("MP4056", "Section reference {element} names {value}, not a section of its list.", field,
                descriptorOf(node), {}, i);
        places.push_back(placeOf(*section));
    }
    return {};
}

// Neither position goes back from p to c to n, and c equals neither neighbour
// in both. A NaN passes every test.
bool inOrder(Place p, Place c, Place n)
{
    if (p.a > c.a || p.b > c.b || (c.a == p.a && c.b == p.b))
        return false;
    if (c.a > n.a || c.b > n.b || (c.a == n.a && c.b == n.b))
        return false;
    return true;
}

Verdict outOfOrder(const std::vector<Place>& list, std::size_t i, const char* field)
{
    if (inOrder(list[i - 1], list[i], list[i + 1]))
        return {};
    return broken("MP4058", "Section {element} at {value} is not between its neighbours at {bound}.", field,
        placeText(list[i]), spanText(list[i - 1], list[i + 1]), i);
}

// Orders the inner sections of `list` and places each between two neighbouring
// X sections, walking the X sections forward only. The first and the last
// section of the list are only neighbours. W sections may not touch the next X
// section in one position while crossing it in the other.
Verdict placedBetween(const std::vector<Place>& x, const std::vector<Place>& list, bool wall, const char* field)
{
    std::size_t j = 0;
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        const Place c = list[i];
        if (Verdict verdict = outOfOrder(list, i, field))
            return verdict;
        for (;;) {
            const Place low = x[j];
            const Place high = x[j + 1];
            if (low.a > c.a || low.b > c.b)
                return broken("MP4059", "Section {element} at {value} starts before the X section at {bound}.", field,
                    placeText(c), placeText(low), i);
            const bool crosses = wall ? (c.a > high.a && high.b >= c.b) || (high.a >= c.a && c.b > high.b)
                                      : (c.a > high.a && high.b > c.b) || (high.a > c.a && c.b > high.b);
            if (crosses)
                return broken("MP4060", "Section {element} at {value} crosses the X section at {bound}.", field,
                    placeText(c), placeText(high), i);
            if (!(c.a >= high.a && c.b >= high.b))
                break; // placed before the next X section
            ++j;
            if (j == x.size() - 1)
                return broken("MP4061", "Section {element} at {value} lies past the last X section at {bound}.", field,
                    placeText(c), placeText(high), i);
        }
    }
    return {};
}

// A record's position lies within the first and the last X section.
bool withinEnds(float position, Place first, Place last)
{
    return !(first.a > position) && !(first.b > position) && !(position > last.a) && !(position > last.b);
}

} // namespace

Segment::Segment(SceneGraph& graph, ByteReader& in)
    : ObjectData(in)
{
    check(version == 2, "Segment version must be 2.");

    const std::uint32_t xCount = in.u32();
    check(xCount >= 2, "Must have at least 2 X Sections.");
    check(xCount < 0x3FFFFFFF, "Too many X Sections");
    xSections = readSectionList(graph, in, xCount, Code::X_Section,
        { "Size of X Section pointer array in bytes must be a multiple of 4.",
            "Size of X Section pointer array in bytes must be 4 times the number of X Sections.",
            "Expected X Section." });

    const std::uint32_t fCount = in.u32();
    check(fCount < 0x3FFFFFFF, "Too many F Sections");
    if (fCount != 0)
        fSections = readSectionList(graph, in, fCount, Code::F_Section,
            { "Size of F Section pointer array in bytes must be a multiple of 4.",
                "Size of F Section pointer array in bytes must be 4 times the number of F Sections.",
                "Expected F Section." });

    const std::uint32_t wCount = in.u32();
    check(wCount < 0x3FFFFFFF, "Too many W Sections");
    if (wCount != 0)
        wSections = readSectionList(graph, in, wCount, Code::W_Section,
            { "Size of W Section pointer array in bytes must be a multiple of 4.",
                "Size of W Section pointer array in bytes must be 4 times the number of W Sections.",
                "Expected W Section." });

    // Only the word 1 sets the flag.
    segmentFlag = in.u32() == 1;
    firstBlock = in.block<16>();
    firstValue = in.block<8>();
    secondBlock = in.block<16>();
    secondValue = in.block<8>();
    firstByte = in.u8();
    secondByte = in.u8();

    const std::uint32_t bmCount = in.u32();
    check(bmCount < 0x15555555, "Too many BM Sections");
    if (bmCount != 0) {
        const std::uint32_t size = in.u32();
        check(size % 12 == 0, "Size of BM Section pointer array in bytes must be a multiple of 12.");
        check(size / 12 == bmCount, "Size of BM Section pointer array in bytes must be 12 times the number of BM Sections.");
        bmSections = readRecords<bm_section>(in, bmCount);
    }

    const std::uint32_t bsCount = in.u32();
    check(bsCount < 0x0FFFFFFF, "Too many BS Sections");
    if (bsCount != 0) {
        const std::uint32_t size = in.u32();
        check(size % 16 == 0, "Size of BS Section pointer array in bytes must be a multiple of 16.");
        check(size / 16 == bsCount, "Size of BS Section pointer array in bytes must be 16 times the number of BS Sections.");
        bsSections = readRecords<bs_section>(in, bsCount);
    }
}

void Segment::collectNodes(SceneGraph& graph) const
{
    for (const auto* list : { &xSections, &fSections, &wSections }) {
        for (const NodeRef& node : *list)
            collectNodeRef(node, graph);
    }
}

void Segment::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(static_cast<std::uint32_t>(xSections.size()));
    writeSectionList(graph, out, counter, xSections);
    for (const auto* list : { &fSections, &wSections }) {
        out.u32(static_cast<std::uint32_t>(list->size()));
        if (!list->empty())
            writeSectionList(graph, out, counter, *list);
    }
    out.u32(segmentFlag ? 1 : 0);
    out.bytes(firstBlock);
    out.bytes(firstValue);
    out.bytes(secondBlock);
    out.bytes(secondValue);
    out.u8(firstByte);
    out.u8(secondByte);
    out.u32(static_cast<std::uint32_t>(bmSections.size()));
    if (!bmSections.empty()) {
        out.u32(static_cast<std::uint32_t>(bmSections.size() * sizeof(bm_section)));
        writeRecords(out, bmSections);
    }
    out.u32(static_cast<std::uint32_t>(bsSections.size()));
    if (!bsSections.empty()) {
        out.u32(static_cast<std::uint32_t>(bsSections.size() * sizeof(bs_section)));
        writeRecords(out, bsSections);
    }
}

Verdict Segment::firstInconsistency() const
{
    std::vector<Place> x;
    std::vector<Place> f;
    std::vector<Place> w;
    if (Verdict verdict = placesOf<X_Section>(xSections, x, "xSections"))
        return verdict;
    if (Verdict verdict = placesOf<F_Section>(fSections, f, "fSections"))
        return verdict;
    if (Verdict verdict = placesOf<W_Section>(wSections, w, "wSections"))
        return verdict;
    if (x.size() < 2)
        return broken("MP4057", "The segment has {value} X sections, fewer than {bound}.", "xSections", whole(x.size()),
            whole(2));
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        if (Verdict verdict = outOfOrder(x, i, "xSections"))
            return verdict;
    }
    if (Verdict verdict = placedBetween(x, f, false, "fSections"))
        return verdict;
    if (Verdict verdict = placedBetween(x, w, true, "wSections"))
        return verdict;
    const Place first = x.front();
    const Place last = x.back();
    for (std::size_t i = 0; i < bmSections.size(); ++i) {
        if (!withinEnds(bmSections[i].position, first, last))
            return broken("MP4062", "BM Section {element} at {value} lies outside the segment, from {bound}.",
                "bmSections.position", bmSections[i].position, spanText(first, last), i);
    }
    for (std::size_t i = 0; i < bsSections.size(); ++i) {
        const bs_section& bs = bsSections[i];
        if (!withinEnds(bs.position, first, last))
            return broken("MP4063", "BS Section {element} at {value} lies outside the segment, from {bound}.",
                "bsSections.position", bs.position, spanText(first, last), i);
        if (bs.bsValueA < 0.0F)
            return broken("MP4064", "The first value of BS Section {element} is {value}, below {bound}.", "bsSections.bsValueA",
                bs.bsValueA, 0.0, i);
        if (bs.bsValueB < 0.0F)
            return broken("MP4065", "The second value of BS Section {element} is {value}, below {bound}.",
                "bsSections.bsValueB", bs.bsValueB, 0.0, i);
    }
    return {};
}

} // namespace NR2003
