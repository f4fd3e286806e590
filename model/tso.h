// Track objects: the object a track places and each use the track makes of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/node_data.h"

namespace NR2003 {

// Names the 3DO file that holds the model of one track object.
class TSO : public ObjectData {
public:
    explicit TSO(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    Text fileName;
    Text description;
    // Nonzero: the 3DO file lies in the shared folder. Kept as read.
    std::uint8_t shared = 0;
};

// One 40-byte record of a track object use, kept as read.
struct TSOReferenceEntry {
    std::array<std::uint8_t, 32> block {};
    std::uint32_t word = 0;
    float value = 0.0f;
};

// One use of a track object by the track: the object, an optional path file
// with its values, a list of records and an optional audio file.
class TSOReference : public ObjectData {
public:
    TSOReference(SceneGraph& graph, ByteReader& in);
    void collectNodes(SceneGraph& graph) const override;
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    // The path file's name: the path block up to its first zero byte.
    std::string pathName() const;

    std::array<std::uint8_t, 24> blockA {};
    std::array<std::uint8_t, 24> blockB {};
    NodeRef tso;
    bool flag = false;
    // Nonzero: the body has no path part. Kept as read.
    std::uint8_t withoutPath = 0;
    // The path part, all zero when there is none.
    std::array<std::uint8_t, 32> pathFileName {};
    std::uint32_t pathWord = 0;
    float pathValue = 0.0f;
    std::uint32_t pathSwitch = 0;
    List<TSOReferenceEntry> entries;
    Text audioFileName;
};

} // namespace NR2003
