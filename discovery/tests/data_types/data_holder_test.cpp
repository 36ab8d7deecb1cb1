// Security tokens: their wire form, exact sizes, and the one-block reading from a pool or the heap.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

Bytes write(const PRESDataHolder *dh) {
  Stream s(4096, true);
  if (!DISCBuiltin_serializeDataHolder(nullptr, dh, &s.s, 0, 0, 1, nullptr)) return {};
  return s.written();
}

uint32_t blockSize(const Bytes &bytes) {
  Window w(bytes);
  uint32_t size = 0;
  EXPECT_TRUE(DISCBuiltin_getDataHolderDeserializedSize(&size, &w.s));
  return size;
}

int32_t kindOf(const PRESDataHolder &dh) {
  int32_t kind = -1;
  memcpy(&kind, dh.classId - 4, 4);
  return kind;
}

class DataHolder : public ::testing::Test {
 protected:
  LogCapture log;
  REDAFastBufferPool *pool = nullptr;
  void SetUp() override {
    REDAFastBufferPoolProperty property{{1, 2, -1}, 0, 0, 0};
    pool = REDAFastBufferPool_new(512, 8, &property);
  }
  void TearDown() override { REDAFastBufferPool_delete(pool); }
};

}  // namespace

TEST_F(DataHolder, SmallestToken) {
  char classId[] = "abc";
  PRESDataHolder dh{};
  dh.classId = classId;
  Bytes bytes = write(&dh);
  EXPECT_EQ("04000000" "61626300" "00000000" "00000000", hex(bytes));
  EXPECT_EQ(16u, DISCBuiltin_getDataHolderSerializedSize(&dh));
  EXPECT_EQ(8u, blockSize(bytes));
}

// Entries that are not propagated are neither counted nor written nor sized.
TEST_F(DataHolder, OnlyPropagatedEntriesTravel) {
  FullParticipant full;
  PRESDataHolder dh = full.p.identityToken;
  dh.properties._buffer[1].propagate = 0;
  Bytes bytes = write(&dh);
  EXPECT_EQ(bytes.size(), DISCBuiltin_getDataHolderSerializedSize(&dh));
  EXPECT_EQ(0u, DISCBuiltin_getPropertySerializedSize(0, &dh.properties._buffer[1]));
  pl::Param param{0x1001, false, bytes};
  while (param.value.size() % 4) param.value.push_back(0);
  std::optional<pl::DataHolder> read = pl::dataHolder(&param, true);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(1u, read->properties.size());
  EXPECT_EQ(1u, read->binaryProperties.size());
}

// A block that fits the pool's buffers takes one (kind 0); a larger one comes from the heap
// (kind 1); each goes back where it came from.
TEST_F(DataHolder, PoolBlockAndHeapBlock) {
  for (size_t value : {size_t(400), size_t(600)}) {
    SCOPED_TRACE(value);
    pl::Writer w(true);
    w.string("DDS:Auth:PKI-DH:1.0").u32(1).string("p").string(std::string(value, 'v')).u32(1).string("b");
    w.octetSequence(Bytes(3, 1));
    const uint32_t size = blockSize(w.bytes);
    PRESDataHolder dh{};
    Window win(w.bytes);
    ASSERT_TRUE(DISCBuiltin_deserializeDataHolder(&dh, pool, &win.s));
    EXPECT_STREQ("DDS:Auth:PKI-DH:1.0", dh.classId);
    EXPECT_EQ(value, strlen(dh.properties._buffer[0].value));
    EXPECT_EQ(3u, dh.binaryProperties._buffer[0].value._length);
    EXPECT_EQ(size <= 512 ? 0 : 1, kindOf(dh));
    EXPECT_EQ(size <= 512 ? 1 : 0, inUse(pool));
    // The token reads back into what it was written from.
    EXPECT_EQ(hex(w.bytes), hex(write(&dh)));
    ASSERT_TRUE(DISCBuiltin_deleteDataHolder(pool, &dh));
    EXPECT_EQ(nullptr, dh.classId);
    EXPECT_EQ(0, inUse(pool));
  }
  PRESDataHolder empty{};
  EXPECT_TRUE(DISCBuiltin_deleteDataHolder(pool, &empty));
}

// A token that runs out of octets is no token, also when fewer than 4 octets are left: its block
// goes back and the DataHolder stays empty.
TEST_F(DataHolder, TruncatedTokensFail) {
  FullParticipant full;
  Bytes whole = write(&full.p.identityToken);
  for (size_t cut : {size_t(1), size_t(3), size_t(4), size_t(9)}) {
    SCOPED_TRACE(cut);
    Bytes bytes(whole.begin(), whole.end() - static_cast<long>(cut));
    PRESDataHolder dh{};
    Window w(bytes);
    EXPECT_FALSE(DISCBuiltin_deserializeDataHolder(&dh, pool, &w.s));
    EXPECT_TRUE(PRESDataHolder_isEmpty(&dh));
    EXPECT_EQ(0, inUse(pool));
  }
  // A count the octets cannot carry is refused before anything is sized.
  pl::Writer huge(true);
  huge.string("c").u32(0x7FFFFFFF);
  Window w(huge.bytes);
  uint32_t size = 0;
  EXPECT_FALSE(DISCBuiltin_getDataHolderDeserializedSize(&size, &w.s));
}

TEST_F(DataHolder, UnknownAllocationKindIsNotReleased) {
  char block[16] = {7, 0, 0, 0, 'c', 0};
  PRESDataHolder dh{};
  dh.classId = block + 4;
  EXPECT_FALSE(DISCBuiltin_deleteDataHolder(pool, &dh));
  EXPECT_TRUE(log.contains("unexpected allocationKind"));
  EXPECT_EQ(block + 4, dh.classId);
}

// The reader over a laid-out block refuses a token whose octets end early, however few are left:
// the block's unread strings would otherwise stand for values (pool blocks are not zeroed).
TEST_F(DataHolder, ReaderRefusesATokenThatEndsEarly) {
  FullParticipant full;
  Bytes whole = write(&full.p.identityToken);
  std::vector<char> block(blockSize(whole) + 8, '\x5A');
  REDABufferManager manager;
  REDABufferManager_init(&manager, block.data(), static_cast<int32_t>(block.size()));
  PRESDataHolder dh{};
  Window layout(whole);
  ASSERT_TRUE(DISCBuiltin_initializeDataHolderDeserializationBufferPointersFromStream(&dh, &manager, &layout.s));
  // Cut inside the last binary value, and inside its length word.
  for (size_t cut : {size_t(1), size_t(3), size_t(5)}) {
    SCOPED_TRACE(cut);
    Window truncated(Bytes(whole.begin(), whole.end() - static_cast<long>(cut)));
    EXPECT_FALSE(DISCBuiltin_deserializeDataHolderNoAlloc(&dh, &truncated.s));
  }
  Window all(whole);
  EXPECT_TRUE(DISCBuiltin_deserializeDataHolderNoAlloc(&dh, &all.s));
  EXPECT_EQ(hex(whole), hex(write(&dh)));
}
