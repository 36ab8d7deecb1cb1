#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "types/fuzz/type_object_input.h"

namespace {

using korvane::type_object_input::Block;

std::vector<char> fileBytes(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The TypeObject written again in one fixed form (little-endian parameter list), to compare what
// two inputs mean.
std::vector<char> rewritten(const QEXCdrTypeObject *to) {
  std::vector<char> out(QEXCdrTypeObjectPlugin_get_serialized_sample_size(nullptr, 1, 3, 0, to));
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
  EXPECT_NE(0, QEXCdrTypeObjectPlugin_serialize(nullptr, to, &s, 1, 3, 1, nullptr));
  out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPosition(&s) - out.data()));
  return out;
}

// Every committed seed of the TypeObject fuzz target reaches its deserializer in the byte order its
// header names, big-endian ones included, and a big-endian seed means what its little-endian twin
// means.
TEST(TypeObjectFuzzInput, EverySeedIsReadInTheByteOrderOfItsHeader) {
  const std::filesystem::path corpus =
      std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path().parent_path() / "fuzz/corpus/type_object";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  std::map<std::string, std::vector<char>> read;
  int bigEndian = 0;
  for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::vector<char> bytes = fileBytes(entry.path());
    ASSERT_GE(bytes.size(), 4u);
    const bool big = (static_cast<unsigned char>(bytes[1]) & 1) == 0;  // CDR_BE 0, PL_CDR_BE 2
    QEXCdrStream s{};
    QEXCdrStream_init(&s);
    std::unique_ptr<Block> block;
    uint32_t blockSize = 0;
    const QEXCdrTypeObject *to = korvane::type_object_input::readIntoBlock(&s, bytes.data(), bytes.size(), &block,
                                                                            &blockSize);
    ASSERT_NE(nullptr, to) << (big ? "big-endian" : "little-endian") << " seed not read";
    EXPECT_EQ(big ? QEX_CDR_BIG_ENDIAN : QEX_CDR_LITTLE_ENDIAN, QEXCdrStream_getEndian(&s));
    bigEndian += big;
    read[name] = rewritten(to);
  }
  EXPECT_GE(bigEndian, 2) << "the corpus keeps big-endian seeds";
  // A seed "<name>_be" has a little-endian twin "<name>_le" or "<name>".
  int twins = 0;
  for (const auto &[name, value] : read) {
    if (name.size() < 3 || name.compare(name.size() - 3, 3, "_be") != 0) continue;
    const std::string stem = name.substr(0, name.size() - 3);
    const auto twin = read.count(stem + "_le") != 0 ? read.find(stem + "_le") : read.find(stem);
    ASSERT_NE(read.end(), twin) << name << " has no little-endian twin";
    EXPECT_EQ(twin->second, value) << name << " and " << twin->first << " differ";
    ++twins;
  }
  EXPECT_GE(twins, 1);
}

// A peer's library element whose kind names no type (here a repeated discriminator member leaves
// kind 0) has no arm to write back: the reader refuses it, so every TypeObject it accepts writes a
// form that reads again.
TEST(TypeObjectFuzzInput, AnElementWhoseKindNamesNoTypeIsRefused) {
  std::vector<char> bytes =
      fileBytes(std::filesystem::path(KORVANE_TEST_DATA_DIR) / "type_object_element_of_no_type_kind.bin");
  ASSERT_EQ(bytes.size(), 1024u);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  std::unique_ptr<Block> block;
  uint32_t blockSize = 0;
  EXPECT_EQ(nullptr, korvane::type_object_input::readIntoBlock(&s, bytes.data(), bytes.size(), &block, &blockSize));
}

}  // namespace
