// The DynamicData buffer: growth by the settings (steps, doubling, limits, requests near 2^32),
// bound and handed-in memory, owned copies, copies between samples, deserialization sizing, the
// two-section format and streams over its sections; and the check of the growth settings.
#include "api/dynamic_data/dynamic_data_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_property.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "korvane/dds_dynamic_data_property.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::Types;

// The arguments follow the order initial, max, increment, which the tables below rely on. Fields
// not set here keep the record's own defaults. A max of -1 means no limit and an increment of 0
// means doubling, so growth(0, -1, 0) doubles without bound.
DDS_DynamicDataProperty_t growth(DDS_Long initial, DDS_Long max, DDS_Long increment) {
  DDS_DynamicDataProperty_t p;
  p.initial_count = initial;
  p.max_count = max;
  p.incremental_count = increment;
  return p;
}

// A buffer initialized with a property, finalized when the test's scope ends.
struct Buffer {
  // A null property is passed on as it is, so a test can reach the all-zero settings that init
  // gives without one.
  explicit Buffer(const DDS_DynamicDataProperty_t *property = &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY) {
    DDS_DynamicDataBuffer_init(&b, property);
  }
  // Runs at the end of each scope, also when an ASSERT leaves the test early, so owned storage is
  // released before the fixture looks at the heap.
  ~Buffer() { DDS_DynamicDataBuffer_finalize(&b); }
  // A copy would hold the same _buffer pointer, and both destructors would finalize it.
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  // Gives the tests the raw fields, such as _size and _format, that the get_ functions do not show
  // directly. The API calls take get() instead.
  DDS_DynamicDataBuffer *operator->() { return &b; }
  DDS_DynamicDataBuffer *get() { return &b; }
  DDS_DynamicDataBuffer b;
};

class DynamicDataBufferTest : public HeapCheckedTest {};

TEST_F(DynamicDataBufferTest, PropertyRecordsHoldTheDefaults) {
  // A const object without an initializer compiles only while the record supplies its own
  // defaults, so this line also checks that a plain declaration is enough.
  const DDS_DynamicDataProperty_t p;
  EXPECT_EQ(p.initial_count, 0);
  EXPECT_EQ(p.max_count, -1);
  EXPECT_EQ(p.incremental_count, 1024);
  EXPECT_EQ(p.reserved_flag, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(p.reserved_value, 1);
  EXPECT_EQ(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY.max_count, DDS_LENGTH_UNLIMITED);
  EXPECT_EQ(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY.incremental_count, 1024);
  const DDS_DynamicDataTypeProperty_t t;
  EXPECT_EQ(t.data.incremental_count, 1024);
  EXPECT_EQ(t.serialization.alignment_includes_header, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(t.serialization.max_size_serialized, 0xFFFFFFFFu);
  EXPECT_EQ(t.serialization.min_size_serialized, 0xFFFFFFFFu);
  EXPECT_EQ(t.serialization.trim_to_size, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(t.serialization.keep_serialized_form, DDS_BOOLEAN_FALSE);
  // The sample's property copy is one assignment of the whole record.
  DDS_DynamicDataTypeProperty_t copy;
  // 7, 700 and 70 all differ from the defaults 0, -1 and 1024, so a field that the assignment
  // missed would show its default.
  copy.data = growth(7, 700, 70);
  copy.serialization.trim_to_size = DDS_BOOLEAN_TRUE;
  DDS_DynamicDataTypeProperty_t other;
  // The target is built first and assigned afterwards, so the assignment operator is tested and
  // not the copy constructor.
  other = copy;
  EXPECT_EQ(other.data.max_count, 700);
  EXPECT_EQ(other.serialization.trim_to_size, DDS_BOOLEAN_TRUE);
}

TEST_F(DynamicDataBufferTest, InitializedBufferIsEmptyAndOwning) {
  const DDS_DynamicDataProperty_t property = growth(16, 4096, 64);
  Buffer buffer(&property);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
  // This size is the capacity behind the alignment bytes, while the data size above is the part in
  // use. Both start at 0 because init allocates nothing, even with an initial_count of 16.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 0u);
  EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get()));
  EXPECT_FALSE(DDS_DynamicDataBuffer_has_data(buffer.get()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(buffer.get()), DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 0);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(buffer.get()), nullptr);
  // One section exists from the start, though its kind is not chosen yet. A second one appears
  // only when a sparse section follows a compact one.
  EXPECT_EQ(buffer->_format.section_count, 1);
  EXPECT_EQ(buffer->_property.data.initial_count, 16);
  EXPECT_EQ(buffer->_property.data.max_count, 4096);
  // Init is handed the growth settings only, so the serialization part of the buffer's property
  // keeps its defaults.
  EXPECT_EQ(buffer->_property.serialization.min_size_serialized, 0xFFFFFFFFu);

  // Without a property every growth setting is 0.
  Buffer none(nullptr);
  EXPECT_EQ(none->_property.data.initial_count, 0);
  // 0 here is not the unlimited -1 of the default property: a missing property clears the whole
  // growth record and does not fall back to the defaults.
  EXPECT_EQ(none->_property.data.max_count, 0);
  EXPECT_EQ(none->_property.data.incremental_count, 0);
  EXPECT_EQ(none->_property.data.reserved_flag, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(none->_property.data.reserved_value, 0);
}

// Growth: each row starts from an empty buffer with the given alignment and settings and makes a
// series of requests; after each, the block size and the capacity.
TEST_F(DynamicDataBufferTest, GrowthFollowsTheSettings) {
  // A request counts data bytes only, while block is the expected _size with the alignment bytes
  // included. A refused request is checked too: its block is the one held before.
  struct Step {
    DDS_UnsignedLong request;
    bool ok;
    DDS_UnsignedLong block;
  };
  struct Case {
    const char *name;
    DDS_Long alignment;
    DDS_DynamicDataProperty_t property;
    // The steps run in order on one buffer, so each starts from the block that the step before it
    // left.
    std::vector<Step> steps;
  };
  // With 3 alignment bytes, 1021 + 3 = 1024 still fits one step, while 1022 + 3 = 1025 takes a
  // second. Under max_count 100 the request for 101 fails on an empty buffer, but passes once 100
  // has brought a 1024-byte block, because a request that fits needs no growth. Doubling at
  // alignment 1 turns 2 + 1 = 3 into 4 and 4 + 1 = 5 into 8. An initial_count of 8 is too small
  // for 10, so one increment makes it 12.
  const Case cases[] = {
      {"default steps of 1024 after 3 alignment bytes", 3, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY,
       {{10, true, 1024}, {1021, true, 1024}, {1022, true, 2048}}},
      {"max_count limits the request, not the block", 0, growth(0, 100, 1024),
       {{101, false, 0}, {100, true, 1024}, {101, true, 1024}}},
      {"doubling from nothing", 0, growth(0, -1, 0), {{1, true, 2}, {3, true, 4}, {5, true, 8}, {9, true, 16}}},
      {"doubling counts the alignment bytes", 1, growth(0, -1, 0), {{2, true, 4}, {4, true, 8}}},
      {"first allocation of initial_count", 0, growth(500, -1, 100), {{10, true, 500}, {501, true, 600}}},
      {"initial_count below the request grows on", 0, growth(8, -1, 4), {{10, true, 12}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buffer(&c.property);
    // This has to come before the first ensure_size, because the setter refuses to change the
    // alignment of a buffer that holds storage.
    DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), c.alignment);
    for (const Step &s : c.steps) {
      EXPECT_EQ(DDS_DynamicDataBuffer_ensure_size(buffer.get(), s.request), s.ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE)
          << "request " << s.request;
      EXPECT_EQ(buffer->_size, s.block) << "request " << s.request;
      // The subtraction is unsigned, so a block no larger than the alignment must give 0 here and
      // not a wrapped value near 2^32.
      const DDS_UnsignedLong capacity = s.block > static_cast<DDS_UnsignedLong>(c.alignment)
                                            ? s.block - static_cast<DDS_UnsignedLong>(c.alignment)
                                            : 0;
      EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), capacity) << "request " << s.request;
    }
    if (buffer->_buffer != nullptr) {
      // The block itself sits on an 8-byte boundary and the data begins alignment bytes into it.
      // At alignment 3 the first data byte therefore has an address of 3 modulo 8.
      EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(buffer.get()), buffer->_buffer + c.alignment);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->_buffer) % 8, 0u) << "owned storage is 8-aligned";
    }
  }
}

TEST_F(DynamicDataBufferTest, GrowthKeepsTheDataAndZeroesTheNewTail) {
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 100));
  ASSERT_EQ(buffer->_size, 1024u);
  // The whole 1024-byte block is filled, not just the 100 bytes requested. The mask keeps the
  // values within 0 to 127, so they compare equal whether char is signed or not.
  for (DDS_UnsignedLong i = 0; i < buffer->_size; ++i) buffer->_buffer[i] = static_cast<char>(i & 0x7F);
  // Counts the full block as data, so the growth below has to carry over all of it and
  // increase_size has 1024 to start from.
  DDS_DynamicDataBuffer_set_data_size(buffer.get(), 1024);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 3000));
  // 3000 bytes need three steps of 1024, which leaves 2048 new bytes behind the old data.
  ASSERT_EQ(buffer->_size, 3072u);
  for (DDS_UnsignedLong i = 0; i < 1024; ++i) ASSERT_EQ(buffer->_buffer[i], static_cast<char>(i & 0x7F)) << i;
  for (DDS_UnsignedLong i = 1024; i < 3072; ++i) ASSERT_EQ(buffer->_buffer[i], 0) << i;
  // Growing changes the capacity alone. The data size moves only when a caller sets it or a
  // section is added.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 1024u);
  // increase_size counts from the data size.
  EXPECT_TRUE(DDS_DynamicDataBuffer_increase_size(buffer.get(), 2048));
  // 1024 bytes of data plus 2048 extra make exactly 3072, so the block is left as it is.
  EXPECT_EQ(buffer->_size, 3072u);
  EXPECT_TRUE(DDS_DynamicDataBuffer_increase_size(buffer.get(), 2049));
  // One byte more, 1024 + 2049 = 3073, no longer fits and adds one step of 1024.
  EXPECT_EQ(buffer->_size, 4096u);
}

// A request whose block would pass INT32_MAX bytes fails at once and allocates nothing, however
// the settings grow (with 32-bit arithmetic these requests wrapped into an endless loop or a
// 2 GiB block).
TEST_F(DynamicDataBufferTest, RequestsBeyondTheLargestBlockFailAtOnce) {
  struct Case {
    DDS_UnsignedLong request;
    DDS_Long alignment;
  };
  // Each pair passes INT32_MAX in its own way. 0xFFFFFFF8 + 7 is 0xFFFFFFFF, which still fits 32
  // bits but has no room left for rounding up. 0x7FFFFFFF is within the limit until its 4
  // alignment bytes are added. 0xFFFFFFFF is the largest request there is, and 0x80000000 is the
  // first value past the limit.
  const Case requests[] = {{0xFFFFFFF8u, 7}, {0x7FFFFFFFu, 4}, {0xFFFFFFFFu, 0}, {0x80000000u, 0}};
  const DDS_DynamicDataProperty_t doubling = growth(0, -1, 0);
  // One property grows by steps and the other by doubling, and neither has a max_count, so the
  // refusals come from the block limit and not from the settings.
  const DDS_DynamicDataProperty_t *properties[] = {&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY, &doubling};
  for (const DDS_DynamicDataProperty_t *property : properties) {
    for (const Case &c : requests) {
      SCOPED_TRACE(::testing::Message() << "increment " << property->incremental_count << ", request " << c.request
                                        << " at alignment " << c.alignment);
      Buffer buffer(property);
      DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), c.alignment);
      // Read after the buffer is set up, so the comparison covers the refused request alone.
      const int64_t before = allocationsSinceStart();
      EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), c.request));
      EXPECT_EQ(allocationsSinceStart(), before);
      EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get()));
      // A buffer that holds storage refuses alike and keeps it.
      ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 16));
      // Kept for comparison: an unchanged pointer shows that the refused request did not move or
      // replace the block.
      char *storage = buffer->_buffer;
      const int64_t held = allocationsSinceStart();
      EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), c.request));
      EXPECT_EQ(allocationsSinceStart(), held);
      EXPECT_EQ(buffer->_buffer, storage);
    }
  }
  // The data size plus the extra bytes are added in 64 bits too.
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // The data size can be set without any storage, which lets the test reach a sum near the limit
  // without allocating 2 GiB.
  DDS_DynamicDataBuffer_set_data_size(buffer.get(), 0x7FFFFF00);
  const int64_t before = allocationsSinceStart();
  // 0x7FFFFF00 + 0x200 is 0x80000100, just past INT32_MAX.
  EXPECT_FALSE(DDS_DynamicDataBuffer_increase_size(buffer.get(), 0x200));
  // In 32 bits this sum would wrap to 0x7FFFFEFF, which is below the limit and would look like a
  // request that can be met.
  EXPECT_FALSE(DDS_DynamicDataBuffer_increase_size(buffer.get(), 0xFFFFFFFFu));
  EXPECT_EQ(allocationsSinceStart(), before);
}

TEST_F(DynamicDataBufferTest, BoundMemoryIsNeverGrownOrFreed) {
  // A 16-byte region four bytes into a parent's bytes: the block starts at the parent's byte 0.
  std::vector<char> parent(32, 0x11);
  char *region = parent.data() + 4;
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 8));  // owned storage, freed by the bind
  // The length of 16 counts from the region on, and the alignment of 4 tells how many bytes of the
  // parent lie before it. The block start is thus region - 4.
  ASSERT_TRUE(DDS_DynamicDataBuffer_bind_buffer(buffer.get(), region, 16, 4, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT,
                                                DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(buffer.get()), region);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_buffer_start(buffer.get()), parent.data());
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 16u);
  // For bound memory capacity and data size are both the bound length, with the 4 alignment bytes
  // left out of both.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 16u);
  EXPECT_FALSE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_has_data(buffer.get()));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(buffer.get()), DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND);
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);

  const int64_t before = allocationsSinceStart();
  // A request that fits succeeds without touching the memory. One byte more fails, though the
  // default property has no limit, because only owned storage may grow.
  EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 16));
  EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 17));
  // Sizing for deserialization keeps the same rule: 100 bytes do not fit the 16 that are bound,
  // and nothing is allocated in their place.
  EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 4, 100));
  EXPECT_EQ(allocationsSinceStart(), before);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(buffer.get()), region);

  // Unbinding returns the buffer to its empty, owning state, ready to allocate or bind again.
  DDS_DynamicDataBuffer_unbind_buffer(buffer.get());
  EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
  // The parent's byte at the start of the region still has its value, so unbinding did not clear
  // it.
  EXPECT_EQ(parent[4], 0x11);

  // Refused binds.
  ApiLogCapture log;
  // Null memory is refused quietly, while a negative size or a bad alignment is also logged as a
  // precondition. The count of 0 checks that difference, so it has to come before the calls that
  // do log.
  EXPECT_FALSE(DDS_DynamicDataBuffer_bind_buffer(buffer.get(), nullptr, 16, 0, 2, 1));
  EXPECT_EQ(log.count("precondition"), 0);
  EXPECT_FALSE(DDS_DynamicDataBuffer_bind_buffer(buffer.get(), region, -1, 0, 2, 1));
  EXPECT_TRUE(log.contains("self == (0) || buffer_size < 0"));
  // Valid alignments run from 0 to 7, so 8 is the first one refused.
  EXPECT_FALSE(DDS_DynamicDataBuffer_bind_buffer(buffer.get(), region, 8, 8, 2, 1));
  EXPECT_TRUE(log.contains("initial_alignment > 7"));
  EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get()));
}

TEST_F(DynamicDataBufferTest, HandedInMemory) {
  // Declared outside the scopes below so that it outlives each buffer that refers to it.
  std::vector<char> memory(64, 0x22);
  {
    // Without memory: a size fails; an owning buffer only takes the lock flag.
    Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 8));
    char *storage = buffer->_buffer;
    // A data size of 5 makes it visible that taking the lock flag leaves the data alone.
    DDS_DynamicDataBuffer_set_data_size(buffer.get(), 5);
    // A size without memory contradicts itself and is refused, whereas null with size 0 is a valid
    // call.
    EXPECT_FALSE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), nullptr, 5, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
    EXPECT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), nullptr, 0, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE));
    EXPECT_EQ(buffer->_locked, DDS_BOOLEAN_TRUE);
    EXPECT_EQ(buffer->_buffer, storage);
    EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 5u);
    // Memory of size 0 is refused.
    EXPECT_FALSE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), memory.data(), 0, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
    EXPECT_EQ(buffer->_buffer, storage);
  }
  {
    // Caller memory, locked: it holds serialized data from the first data byte on.
    Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    // Locked memory counts as already filled, so the data size follows from its length: 40 bytes
    // less an alignment of 0.
    ASSERT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), memory.data(), 40, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE));
    EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 40u);
    EXPECT_FALSE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
    // Handed-in memory that the buffer does not own has a fixed size, just like bound memory.
    EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 41));
    // No memory now: the caller's memory is forgotten, not freed.
    EXPECT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), nullptr, 0, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
    // The same null call kept the storage of the owning buffer above. Here the storage belongs to
    // the caller, so the buffer lets go of it and owns its storage again.
    EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get()));
    EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
    EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
    // Unlocked: no data yet.
    ASSERT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), memory.data(), 40, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
    EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
    EXPECT_EQ(buffer->_locked, DDS_BOOLEAN_FALSE);
  }
  {
    // Owned memory from the aligned-buffer allocator: the buffer frees it (the heap check sees it).
    void *block = nullptr;
    // The block must come from this allocator because the buffer takes it over and later releases
    // it as its own.
    ASSERT_NE(QEXOsapiHeap_allocateBufferAligned(&block, 48, 8), nullptr);
    Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), static_cast<char *>(block), 48, DDS_BOOLEAN_TRUE,
                                                 DDS_BOOLEAN_FALSE));
    EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 100));  // and may grow it
    // Steps are added to the present size and not rounded to multiples of the increment: 48 + 1024
    // = 1072.
    EXPECT_EQ(buffer->_size, 1072u);
  }
}

// The data starts initial-alignment bytes into handed-in memory: a size that does not reach past
// them is refused (it gave ~4 GiB of room), and a locked buffer's data ends with the memory.
TEST_F(DynamicDataBufferTest, HandedInMemoryMustReachPastTheInitialAlignment) {
  std::vector<char> memory(16, 0x33);
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), 4);
  // Size 4 is refused along with the smaller ones, since 4 bytes minus an alignment of 4 leave no
  // data byte at all.
  for (DDS_Long size : {1, 2, 3, 4}) {
    EXPECT_FALSE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), memory.data(), size, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE))
        << "size " << size;
    EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(buffer.get())) << "size " << size;
    EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 0u) << "size " << size;
  }
  // Of the 12 bytes the first 4 are alignment, which leaves 8 for data. Being locked, the buffer
  // counts all 8 as data.
  ASSERT_TRUE(DDS_DynamicDataBuffer_set_buffer(buffer.get(), memory.data(), 12, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(buffer.get()), memory.data() + 4);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 8u);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 8u);
  // A stream over the data stays inside the memory.
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // Handing in memory does not choose a section kind, so there is no compact section to find yet.
  EXPECT_EQ(DDS_DynamicDataBuffer_use_compact_section_for_stream(buffer.get(), &stream), -1);
  // Set by hand to let the stream find the section. Its end already matches the data size of 8.
  buffer->_format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  ASSERT_EQ(DDS_DynamicDataBuffer_use_compact_section_for_stream(buffer.get(), &stream), 0);
  // The stream starts at byte 4 and is 8 long, so it ends at byte 12, exactly where the memory
  // does.
  EXPECT_EQ(QEXCdrStream_getBuffer(&stream) + QEXCdrStream_getBufferLength(&stream), memory.data() + 12);
  // An alignment moved past the end of the storage leaves no capacity, never a wrapped one.
  DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer.get(), 13);
  // The storage has 12 bytes, and 12 - 13 in unsigned arithmetic would give nearly 4 GiB of
  // capacity.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 0u);
}

TEST_F(DynamicDataBufferTest, CloneMakesAnOwnedCopyOfBoundMemory) {
  std::vector<char> parent(40);
  // Each byte holds its own index, so the checks below can tell from which offset a byte was
  // copied.
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<char>(i);
  const DDS_DynamicDataProperty_t property = growth(0, -1, 32);
  Buffer buffer(&property);
  ASSERT_TRUE(DDS_DynamicDataBuffer_bind_buffer(buffer.get(), parent.data() + 6, 20, 6,
                                                DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE, 0));
  // Set only to show that cloning carries over the section's details and not just the bytes.
  buffer->_format.sections[0].max_member_id = 3;
  // Cloning replaces the bound memory by a block of the buffer's own. The alignment stays at 6, so
  // the data has the same offset modulo 8 as in the parent.
  ASSERT_TRUE(DDS_DynamicDataBuffer_clone_buffer(buffer.get()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
  EXPECT_EQ(buffer->_size, 32u);  // 20 + 6 bytes, by the growth settings
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 6);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 20u);
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  EXPECT_EQ(buffer->_format.sections[0].max_member_id, 3);
  EXPECT_EQ(0, memcmp(DDS_DynamicDataBuffer_get_storage(buffer.get()), parent.data() + 6, 20));
  DDS_DynamicDataBuffer_get_storage(buffer.get())[0] = 0x55;
  // The first cloned byte came from parent[6]. Writing 0x55 to the clone must leave the 6 there.
  EXPECT_EQ(parent[6], 6) << "the copy is the buffer's own";
  // Owned storage is the buffer's own already.
  char *storage = buffer->_buffer;
  // With owned storage there is nothing to copy: the call succeeds and keeps the block.
  EXPECT_TRUE(DDS_DynamicDataBuffer_clone_buffer(buffer.get()));
  EXPECT_EQ(buffer->_buffer, storage);

  // A failed clone leaves the buffer empty and the parent's memory alone.
  const DDS_DynamicDataProperty_t small = growth(0, 8, 8);
  Buffer limited(&small);
  // Binding 20 bytes works under a max_count of 8, since the limit applies to growth and not to
  // memory handed over.
  ASSERT_TRUE(DDS_DynamicDataBuffer_bind_buffer(limited.get(), parent.data(), 20, 0, 2, 1));
  // The clone has to allocate, and there the 20 bytes exceed max_count.
  EXPECT_FALSE(DDS_DynamicDataBuffer_clone_buffer(limited.get()));
  EXPECT_FALSE(DDS_DynamicDataBuffer_has_storage(limited.get()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(limited.get()));
}

TEST_F(DynamicDataBufferTest, CopyBetweenBuffers) {
  Buffer src(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(src.get(), 24));
  for (int i = 0; i < 24; ++i) DDS_DynamicDataBuffer_get_storage(src.get())[i] = static_cast<char>(0x40 + i);
  src->_format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  src->_format.sections[0].end = 13;
  src->_format.sections[0].max_member_id = 2;
  // The sparse section gets index 1 and starts at 16, the next multiple of 4 after the compact end
  // of 13. It is empty so far.
  ASSERT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(src.get(), 7), 1);
  // The data size is the end of the last section. Set after the sparse section exists, it
  // stretches that section to 16..24 and leaves the compact end at 13.
  DDS_DynamicDataBuffer_set_data_size(src.get(), 24);
  src->_format.encapsulation_kind = DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND;
  src->_member_count = 2;

  Buffer dst(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // A different alignment from the source's 0 puts the data at another offset in the block, so the
  // copy must go by the data start and not by the block start.
  DDS_DynamicDataBuffer_set_initial_alignmentI(dst.get(), 4);
  // The copy does not allocate: the destination needs enough capacity beforehand, or it is refused
  // as shown below.
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(dst.get(), DDS_DynamicDataBuffer_get_data_size(src.get())));
  DDS_DynamicDataBuffer_copy(dst.get(), src.get());
  EXPECT_EQ(0, memcmp(DDS_DynamicDataBuffer_get_storage(dst.get()), DDS_DynamicDataBuffer_get_storage(src.get()), 24));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(dst.get()), 24u);
  EXPECT_EQ(dst->_format.section_count, 2);
  EXPECT_EQ(dst->_format.sections[1].min_member_id, 7);
  EXPECT_EQ(dst->_format.encapsulation_kind, DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND);
  EXPECT_EQ(dst->_member_count, 2);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(dst.get()), 4) << "the destination keeps its alignment";

  // Refused: no storage to copy into, and too little of it.
  ApiLogCapture log;
  Buffer empty(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // The copy returns nothing, so a refusal shows only in the log and in the untouched destination.
  DDS_DynamicDataBuffer_copy(empty.get(), src.get());
  EXPECT_TRUE(log.contains("self_buffer == (0) && src_buffer != (0)"));
  EXPECT_EQ(empty->_member_count, 0);
  const DDS_DynamicDataProperty_t tiny = growth(0, -1, 8);
  Buffer small(&tiny);
  // Steps of 8 give a block of exactly 8 bytes, too few for the 24 of the source.
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(small.get(), 8));
  DDS_DynamicDataBuffer_copy(small.get(), src.get());
  EXPECT_TRUE(log.contains("src_size > self_size"));
  // A refused copy changes no sizes either: it does not copy the part that would fit.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(small.get()), 0u);
  DDS_DynamicDataBuffer_copy(small.get(), nullptr);
  EXPECT_TRUE(log.contains("self == (0) || src == (0)"));
}

TEST_F(DynamicDataBufferTest, RawFillAndReplacedStorage) {
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  const char bytes[] = {1, 2, 3, 4, 5};
  {
    ApiLogCapture log;
    // Without storage the bytes are refused and not allocated for, so ensure_size has to come
    // first.
    DDS_DynamicDataBuffer_copy_from(buffer.get(), bytes, 5, 3, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT, 0);
    EXPECT_TRUE(log.contains("self_buffer == (0) && src_storage != (0)"));
  }
  DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), 3);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 5));
  // A data size other than 0 beforehand shows that the fill resets it.
  DDS_DynamicDataBuffer_set_data_size(buffer.get(), 5);
  DDS_DynamicDataBuffer_copy_from(buffer.get(), bytes, 5, 3, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT,
                                  DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND);
  // The bytes land behind the 3 alignment bytes, not at the start of the block.
  EXPECT_EQ(0, memcmp(buffer->_buffer + 3, bytes, 5));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u) << "the caller sets the data size";
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);
  EXPECT_EQ(buffer->_format.encapsulation_kind, DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND);
  {
    // More bytes than the storage holds are refused, never copied past it.
    ApiLogCapture log;
    std::vector<char> large(2000, 7);
    // The block has 1024 bytes, of which 1021 remain behind the alignment, so 2000 are too many.
    DDS_DynamicDataBuffer_copy_from(buffer.get(), large.data(), 2000, 3, 2, 1);
    EXPECT_TRUE(log.contains("length > self_size"));
  }

  // A replacement block is adopted, the old storage freed (the heap check sees both).
  void *block = nullptr;
  ASSERT_NE(QEXOsapiHeap_allocateBufferAligned(&block, 256, 8), nullptr);
  // Ownership of the block passes to the buffer with this call, so the test must not free it.
  DDS_DynamicDataBuffer_replace_owned_buffer(buffer.get(), static_cast<char *>(block), 256,
                                             DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE, DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT);
  EXPECT_EQ(buffer->_buffer, block);
  EXPECT_EQ(buffer->_size, 256u);
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(buffer.get()));
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  // The default kind is not stored as given but resolved to a real encapsulation, here little
  // endian.
  EXPECT_EQ(buffer->_format.encapsulation_kind, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  // The alignment outlives the replacement, so the new block's data also starts at byte 3.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 3);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
}

TEST_F(DynamicDataBufferTest, DeserializationSizing) {
  {
    // Trim off, needed below the capacity: only the alignment changes (13 modulo 8).
    Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 100));
    char *storage = buffer->_buffer;
    // 50 bytes fit the 1024 - 5 = 1019 that remain at the new alignment, so the block is used
    // again. Unlike set_initial_alignmentI, this call may change the alignment while storage is
    // held.
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 13, 50));
    EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 5);
    EXPECT_EQ(buffer->_buffer, storage);
    EXPECT_EQ(buffer->_size, 1024u);
    // Needed above the capacity: exactly needed + alignment bytes, whatever the settings say.
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 4, 2000));
    // The growth settings would have made this 2048, but sizing for deserialization takes 2000 + 4
    // and no more.
    EXPECT_EQ(buffer->_size, 2004u);
    EXPECT_EQ(DDS_DynamicDataBuffer_get_size(buffer.get()), 2000u);
    // Beyond the largest block: refused, nothing allocated, the storage kept.
    const int64_t before = allocationsSinceStart();
    // The request is within INT32_MAX by itself, but its 4 alignment bytes take the block past it.
    EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 4, 0x7FFFFFFF));
    EXPECT_EQ(allocationsSinceStart(), before);
    EXPECT_EQ(buffer->_size, 2004u);
  }
  {
    // Trim on: a buffer grown past min_size_serialized is made again at the size needed (or the
    // minimum, whichever is larger).
    Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    // Set on the buffer after init, since init accepts only the growth settings.
    buffer->_property.serialization.trim_to_size = DDS_BOOLEAN_TRUE;
    buffer->_property.serialization.min_size_serialized = 64;
    ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 0, 500));
    EXPECT_EQ(buffer->_size, 500u);
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 2, 40));
    // The minimum of 64 is larger than the 40 needed, and the 2 alignment bytes come on top: 64 +
    // 2 = 66. The old block of 500 is not kept.
    EXPECT_EQ(buffer->_size, 66u);
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 0, 100));
    // 100 bytes do not fit the block of 66, so this is ordinary growth to the exact size.
    EXPECT_EQ(buffer->_size, 100u);
    EXPECT_TRUE(DDS_DynamicDataBuffer_ensure_deserialization_size(buffer.get(), 0, 80));
    // The block of 100 would hold 80 bytes, but it is larger than the minimum of 64 and is
    // therefore made again. Without trimming it would stay at 100.
    EXPECT_EQ(buffer->_size, 80u);
  }
}

TEST_F(DynamicDataBufferTest, SparseSectionAfterTheCompactOne) {
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // A reference into the buffer, so the checks below read the state each call leaves behind and
  // not a copy of it.
  DDS_DynamicDataFormat &f = buffer->_format;
  f.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  f.sections[0].max_member_id = 4;
  f.sections[0].end = 13;
  // The result is the index of the section to use. Member 2 lies below the compact maximum of 4,
  // so the new section covers 2 to 4: it starts from the id given and takes over the highest id so
  // far.
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(buffer.get(), 2), 1);
  EXPECT_EQ(f.section_count, 2);
  EXPECT_EQ(f.sections[1].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  EXPECT_EQ(f.sections[1].min_member_id, 2);
  EXPECT_EQ(f.sections[1].max_member_id, 4);
  EXPECT_EQ(f.sections[1].end, 16u) << "an empty section on the next multiple of 4";
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 16u);
  // The section exists now, so a further call only widens its id range: 9 raises the maximum, and
  // 1 below lowers the minimum.
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(buffer.get(), 9), 1);
  EXPECT_EQ(f.sections[1].max_member_id, 9);
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(buffer.get(), 1), 1);
  EXPECT_EQ(f.sections[1].min_member_id, 1);
  EXPECT_EQ(f.sections[1].max_member_id, 9);

  // A sample held wholly sparse uses its one section.
  Buffer sparse(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  sparse->_format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE;
  // The last section is sparse already, so index 0 is returned and no second section is added.
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(sparse.get(), 5), 0);
  EXPECT_EQ(sparse->_format.section_count, 1);
  EXPECT_EQ(sparse->_format.sections[0].max_member_id, 5);

  // Two sections in use, the last compact: no room for a sparse one.
  f.sections[1].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  // The format has room for two sections, and a compact one cannot take sparse members, so the
  // result is -1.
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(buffer.get(), 3), -1);

  // Goes back to one section without a kind and a data size of 0, also clearing the second section
  // that was in use.
  DDS_DynamicDataBuffer_reset(buffer.get());
  EXPECT_EQ(f.section_count, 1);
  EXPECT_EQ(f.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_NONE);
  EXPECT_EQ(f.sections[1].kind, DDS_DYNAMIC_DATA_SECTION_KIND_NONE);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(buffer.get()), 0u);
}

TEST_F(DynamicDataBufferTest, StreamsOverTheSections) {
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), 3);
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 40));
  DDS_DynamicDataFormat &f = buffer->_format;
  f.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  f.sections[0].end = 13;
  // Comes after the compact end is set, because the sparse section starts at that end rounded up:
  // 13 becomes 16.
  ASSERT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(buffer.get(), 4), 1);
  // Ends the sparse section at 28, so it holds 28 - 16 = 12 bytes.
  DDS_DynamicDataBuffer_set_data_size(buffer.get(), 28);
  char *storage = DDS_DynamicDataBuffer_get_storage(buffer.get());

  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // Marked dirty beforehand to show that attaching a section clears the mark.
  QEXCdrStream_setDirtyBit(&stream, 1);
  ASSERT_EQ(DDS_DynamicDataBuffer_use_compact_section_for_stream(buffer.get(), &stream), 0);
  EXPECT_EQ(QEXCdrStream_getBuffer(&stream), storage);
  // The length stops at the section's end of 13. The 3 padding bytes before the sparse section
  // belong to neither stream.
  EXPECT_EQ(QEXCdrStream_getBufferLength(&stream), 13);
  EXPECT_EQ(QEXCdrStream_getRelativeCurrentPositionOffset(&stream), 3) << "the first byte counts as offset 3";
  EXPECT_FALSE(QEXCdrStream_isDirty(&stream));
  // A long at the start is aligned to offset 4: one padding byte.
  ASSERT_TRUE(QEXCdrStream_align(&stream, 4));
  EXPECT_EQ(QEXCdrStream_getCurrentPosition(&stream), storage + 1);

  // The same stream is pointed at the other section, and the result is that section's index.
  ASSERT_EQ(DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer.get(), &stream), 1);
  EXPECT_EQ(QEXCdrStream_getBuffer(&stream), storage + 16);
  EXPECT_EQ(QEXCdrStream_getBufferLength(&stream), 12);
  // The offset starts at the initial alignment again and does not go on from the compact section,
  // where byte 16 would count as 19. Members in the sparse section are aligned relative to its own
  // start.
  EXPECT_EQ(QEXCdrStream_getRelativeCurrentPositionOffset(&stream), 3);

  // No compact section: -1 and the stream untouched.
  Buffer sparse(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  sparse->_format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE;
  EXPECT_EQ(DDS_DynamicDataBuffer_use_compact_section_for_stream(sparse.get(), &stream), -1);
  // The stream still points at the sparse section of the first buffer, so a failed call leaves a
  // caller's stream usable as it was.
  EXPECT_EQ(QEXCdrStream_getBuffer(&stream), storage + 16);
  Buffer compact(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  compact->_format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  EXPECT_EQ(DDS_DynamicDataBuffer_use_sparse_section_for_stream(compact.get(), &stream), -1);
  EXPECT_EQ(QEXCdrStream_getBuffer(&stream), storage + 16);

  ApiLogCapture log;
  // Section indexes are 0 and 1, so 2 is the first one out of range.
  DDS_DynamicDataBuffer_use_section_for_stream(buffer.get(), 2, &stream);
  EXPECT_TRUE(log.contains("self == (0) || cdr_stream == (0) || (section < 0 || section >= 2)"));
  EXPECT_EQ(DDS_DynamicDataBuffer_use_sparse_section_for_stream(buffer.get(), nullptr), -1);
  EXPECT_TRUE(log.contains("self == (0) || cdr_stream == (0)"));
}

TEST_F(DynamicDataBufferTest, EncapsulationAndAlignmentChangeOnlyWithoutStorage) {
  ApiLogCapture log;
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicDataBuffer_set_encapsulation_kindI(buffer.get(), DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND);
  DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), 0x10005);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(buffer.get()), 0);
  // 0x10005 does not fit 16 bits. Its high part is dropped and 5 remains.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 5) << "the low 16 bits";
  ASSERT_TRUE(DDS_DynamicDataBuffer_ensure_size(buffer.get(), 8));
  DDS_DynamicDataBuffer_set_encapsulation_kindI(buffer.get(), 1);
  DDS_DynamicDataBuffer_set_initial_alignmentI(buffer.get(), 2);
  // Both setters refuse while storage is held, one message each. The two calls before ensure_size
  // must not have logged this.
  EXPECT_EQ(log.count("self == (0) || self->_buffer != (0)"), 2);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(buffer.get()), 0);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 5);
  // This variant skips the check for storage. It moves the data start within the existing block,
  // so it also changes the capacity.
  DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer.get(), 2);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(buffer.get()), 2);
  // A reset keeps the encapsulation kind (the default kind held as 1 stays 1).
  DDS_DynamicDataBuffer_reset(buffer.get());
  // The kind is still the big endian one set at the start, so the reset did not go back to the
  // default of 1.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(buffer.get()), 0);
}

TEST_F(DynamicDataBufferTest, DefaultFormatFromTheType) {
  Types types;
  DDS_TypeCode *sparse = types.sparse("Sp", {{"a", 3}}, korvane::test::dd::primitive(DDS_TK_LONG));
  DDS_TypeCode *alias1 = types.alias("A1", sparse);
  // Two aliases on top of each other, so looking through just one would end at another alias and
  // not at the sparse type.
  DDS_TypeCode *alias2 = types.alias("A2", alias1);
  DDS_TypeCode *structure = types.structure("St", {{"x", korvane::test::dd::primitive(DDS_TK_LONG)}});
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicDataBuffer_set_format_default(buffer.get(), alias2);
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE);
  // The call overwrites the kind chosen before, so one buffer can be set up for one type after
  // another.
  DDS_DynamicDataBuffer_set_format_default(buffer.get(), structure);
  EXPECT_EQ(buffer->_format.sections[0].kind, DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);
  ApiLogCapture log;
  DDS_DynamicDataBuffer_set_format_default(buffer.get(), nullptr);
  EXPECT_TRUE(log.contains("self == (0) || type == (0)"));
}

TEST_F(DynamicDataBufferTest, NullBufferIsAPrecondition) {
  ApiLogCapture log;
  DDS_DynamicDataBuffer_init(nullptr, nullptr);
  DDS_DynamicDataBuffer_finalize(nullptr);
  EXPECT_FALSE(DDS_DynamicDataBuffer_ensure_size(nullptr, 1));
  EXPECT_FALSE(DDS_DynamicDataBuffer_clone_buffer(nullptr));
  EXPECT_EQ(DDS_DynamicDataBuffer_get_size(nullptr), 0u);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(nullptr), nullptr);
  // The getters have no error result of their own. This one answers with the default kind, and the
  // alignment getter with -1, which no valid alignment of 0 to 7 can be.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_encapsulation_kind(nullptr), 1);
  EXPECT_EQ(DDS_DynamicDataBuffer_get_initial_alignment(nullptr), -1);
  EXPECT_EQ(DDS_DynamicDataBuffer_assert_sparse_section(nullptr, 1), -1);
  EXPECT_FALSE(DDS_DynamicDataBuffer_set_buffer(nullptr, nullptr, 0, 0, 0));
  DDS_DynamicDataBuffer_set_data_size(nullptr, 1);
  // One message for each of the eleven calls above. Adding a null call before this line changes
  // the count.
  EXPECT_EQ(log.count("!precondition: self == (0)"), 11);
  EXPECT_TRUE(log.contains("DDS_DynamicDataBuffer_ensure_size:!precondition: self == (0)"));
  Buffer buffer(&DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // The size is signed in this setter, so a negative value is caught and not stored as a huge
  // unsigned size.
  DDS_DynamicDataBuffer_set_data_size(buffer.get(), -1);
  EXPECT_TRUE(log.contains("self == (0) || size < 0"));
}

// The growth settings: every refused setting names itself in its message, logged under the
// caller's name.
class DynamicDataPropertyTest : public HeapCheckedTest {};

TEST_F(DynamicDataPropertyTest, RefusedSettingsNameThemselves) {
  struct Case {
    DDS_Long initial, max, increment;
    // The text expected after the caller's name, including the name of the refused setting.
    const char *message;  // null: valid
  };
  // The second row holds the largest accepted values, 0x40000000 and 0x10000000, and rows further
  // down go one past each. A max_count equal to initial_count is valid, and one below it is
  // reported under both names. An increment of 4096 is well within its own bound but is refused
  // when max_count is 4096 too. Only max_count has an unlimited value: -1 is valid there, and
  // refused for the increment and for initial_count.
  const Case cases[] = {
      {0, -1, 1024, nullptr},
      {0x40000000, -1, 0x10000000, nullptr},
      {100, 100, 0, nullptr},
      {100, 50, 0, "properties inconsistent: max_count, initial_count"},
      {0, 4096, 4096, "property invalid: incremental_count"},
      {0, -1, -1, "property invalid: incremental_count"},
      {0, -1, 0x10000001, "property invalid: incremental_count"},
      {0, 0, 0, "property invalid: max_count"},
      {0, -2, 0, "property invalid: max_count"},
      {0, 0x40000001, 0, "property invalid: max_count"},
      {0x40000001, -1, 0, "property invalid: initial_count"},
      {-1, -1, 0, "property invalid: initial_count"},
  };
  for (const Case &c : cases) {
    // A new capture for each row, so the counts below cover one call only.
    ApiLogCapture log;
    const DDS_DynamicDataProperty_t p = growth(c.initial, c.max, c.increment);
    const bool valid = DDS_DynamicData_validate_property(&p, "TheCaller") != 0;
    EXPECT_EQ(valid, c.message == nullptr) << c.initial << ", " << c.max << ", " << c.increment;
    if (c.message != nullptr) {
      EXPECT_EQ(log.count(std::string("TheCaller:") + c.message), 1) << log.text();
      // The stem matches both "property invalid" and "properties inconsistent". Together with the
      // line above, it shows that the expected message is the only one logged.
      EXPECT_EQ(log.count("propert"), 1) << log.text();
    } else {
      EXPECT_EQ(log.count("propert"), 0) << log.text();
    }
  }
}

}  // namespace
