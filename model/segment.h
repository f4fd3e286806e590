// A segment of a track: its ordered X, F and W sections and its BM and BS
// section records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/node_data.h"

namespace NR2003 {

// Reads `count` records of plain bytes in one block. The records carry no
// checks of their own, so a count the bytes left cannot hold ends the file
// before anything is allocated.
template <class Record>
List<Record> readRecords(ByteReader& in, std::uint32_t count)
{
    in.need(std::uint64_t { count } * sizeof(Record));
    return in.readVector<Record>(count);
}

template <class Record>
void writeRecords(ByteWriter& out, const List<Record>& records)
{
    out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(records.data()), records.size() * sizeof(Record)));
}

class Segment : public ObjectData {
public:
    // Names one of the track's bumpmaps at a position along the segment.
    struct bm_section {
        float position = 0.0F;
        std::array<std::uint8_t, 4> bmWord {};
        std::uint32_t bumpmapIndex = 0;
    };

    struct bs_section {
        float position = 0.0F;
        std::array<std::uint8_t, 4> bsWord {};
        float bsValueA = 0.0F;
        float bsValueB = 0.0F;
    };

    Segment(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    List<NodeRef> xSections;
    List<NodeRef> fSections;
    List<NodeRef> wSections;
    bool segmentFlag = false;
    std::array<std::uint8_t, 16> firstBlock {};
    std::array<std::uint8_t, 8> firstValue {};
    std::array<std::uint8_t, 16> secondBlock {};
    std::array<std::uint8_t, 8> secondValue {};
    std::uint8_t firstByte = 0;
    std::uint8_t secondByte = 0;
    List<bm_section> bmSections;
    List<bs_section> bsSections;
};

// The records are read and written as the bytes of the file.
static_assert(sizeof(Segment::bm_section) == 12);
static_assert(sizeof(Segment::bs_section) == 16);

} // namespace NR2003
