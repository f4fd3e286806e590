// The fuzzers' dictionary against the registry: each node type's record
// (its name's length word, the name, the zero byte) is there, once, with the
// length the reader permits, and no other descriptor record is.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <string_view>

#include <gtest/gtest.h>

#include "model/registry.h"

namespace {

using NR2003::DescriptorRegistry;
using NR2003::TypeCode;
using namespace std::string_view_literals;

// A dictionary entry's bytes: its quoted text with \xHH and \\ escapes undone.
std::string entryBytes(const std::string& quoted)
{
    std::string bytes;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (quoted[i] == '\\' && i + 1 < quoted.size()) {
            bytes += quoted[++i];
        } else {
            bytes += quoted[i];
        }
    }
    return bytes;
}

TEST(FuzzDictionary, HoldsEveryDescriptorRecordWithItsLength)
{
    std::ifstream file(MESHPROBE_FUZZ_DIR "/scene_graph.dict");
    ASSERT_TRUE(file) << "fuzz/scene_graph.dict";
    std::map<std::string, std::uint32_t> records; // name -> length word
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() < 2 || line.front() != '"' || line.back() != '"')
            continue;
        const std::string bytes = entryBytes(line.substr(1, line.size() - 2));
        if (bytes.size() < 5 || !bytes.ends_with("Descriptor\0"sv))
            continue;
        const auto length = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
        const std::string name = bytes.substr(4, bytes.size() - 5);
        EXPECT_TRUE(records.emplace(name, length).second) << name << " twice";
        EXPECT_EQ(length, bytes.size() - 4) << name << ": the length word counts the name and its zero byte";
    }
    std::map<std::string, std::uint32_t> expected;
    for (TypeCode code = 1; code < DescriptorRegistry::rowCount; ++code) {
        const std::string name(DescriptorRegistry::name(code));
        expected.emplace(name, static_cast<std::uint32_t>(name.size() + 1));
        EXPECT_TRUE(DescriptorRegistry::isPermittedNameLength(static_cast<std::uint32_t>(name.size() + 1))) << name;
    }
    EXPECT_EQ(records, expected);
}

} // namespace
