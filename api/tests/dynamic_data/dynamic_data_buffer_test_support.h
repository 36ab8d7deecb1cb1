// Test helpers for the DynamicData buffer and layout tests: a fixture that checks the heap is back
// where it started after every test, a stream over test bytes, a writer of CDR bytes in either
// byte order, and type codes built through the factory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/typecode/tcindex_support.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test::dd {

using tcindex::factory;
using tcindex::primitive;

// Heap monitoring must start before the first block: the test programs turn it on while they load.
inline const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

inline QEXOsapiHeapStat heapStat() {
  QEXOsapiHeapStat s{};
  QEXOsapiHeap_statGet(&s);
  return s;
}

// Every test leaves the heap as it found it: the same usage and no block outstanding.
class HeapCheckedTest : public ::testing::Test {
 protected:
  // A derived fixture that overrides SetUp must call this one first, or the baselines stay zero
  // and TearDown compares against nothing useful. A failed assertion here makes gtest skip the
  // test body.
  void SetUp() override {
    ASSERT_TRUE(g_heapMonitoring) << "heap monitoring could not be turned on";
    start_ = heapStat();
    outstanding_ = QEXOsapiHeap_g_outstandingAllocations.load();
  }
  // Runs after the test body's locals are destroyed but before the fixture's own members are.
  // Blocks that a test frees through a local are therefore gone by now, while blocks a fixture
  // member acquired during the test and still holds count as left over.
  void TearDown() override {
    EXPECT_EQ(heapStat().currentUsage, start_.currentUsage) << "heap usage not back at its start";
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), outstanding_) << "blocks left allocated";
  }
  // Blocks allocated since the test began (reallocations included).
  int64_t allocationsSinceStart() const { return heapStat().allocCount - start_.allocCount; }

 private:
  QEXOsapiHeapStat start_{};
  int64_t outstanding_ = 0;
};

// Uses WithParamInterface rather than TestWithParam, because the latter derives from Test itself
// and would add a second Test base beside the one in HeapCheckedTest.
template <typename P>
class HeapCheckedParamTest : public HeapCheckedTest, public ::testing::WithParamInterface<P> {};

// CDR bytes written by hand in one byte order, aligned from the first byte (or from an offset).
class Bytes {
 public:
  // The origin only shifts the alignment arithmetic and stores no bytes. With origin 4, a first
  // u64 is preceded by 4 padding bytes, since (0 + 4) % 8 is 4.
  explicit Bytes(uint8_t endian = QEX_CDR_LITTLE_ENDIAN, size_t origin = 0) : endian_(endian), origin_(origin) {}
  Bytes &u8(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes &u16(uint16_t v) { return put(v, 2); }
  Bytes &u32(uint32_t v) { return put(v, 4); }
  Bytes &u64(uint64_t v) { return put(v, 8); }
  // Takes the bit pattern through memcpy, so put can order it like an integer. 1.5 is
  // 0x3FF8000000000000, which starts with 3F F8 in big endian and ends with F8 3F in little
  // endian.
  Bytes &f64(double d) {
    uint64_t v = 0;
    memcpy(&v, &d, 8);
    return put(v, 8);
  }
  // The length written counts the terminating zero: "ab" gives the length 3, then 'a', 'b' and 0.
  // A u32 that follows at origin 0 gets one padding byte first.
  Bytes &str(const std::string &s) {
    u32(static_cast<uint32_t>(s.size() + 1));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back('\0');
    return *this;
  }
  // The boundary must not be zero, because it is the divisor.
  Bytes &align(size_t a) {
    while ((bytes_.size() + origin_) % a != 0) bytes_.push_back('\0');
    return *this;
  }
  Bytes &fill(size_t n, uint8_t v) {
    bytes_.insert(bytes_.end(), n, static_cast<char>(v));
    return *this;
  }
  size_t size() const { return bytes_.size(); }
  const std::vector<char> &bytes() const { return bytes_; }
  uint8_t endian() const { return endian_; }

 private:
  // Pads to the value's own size, then writes its low n bytes. For 0x0102 with n = 2, big endian
  // shifts by 8 then 0 and gives 01 02; little endian shifts by 0 then 8 and gives 02 01.
  Bytes &put(uint64_t v, size_t n) {
    align(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t shift = endian_ == QEX_CDR_BIG_ENDIAN ? (n - 1 - i) * 8 : i * 8;
      bytes_.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    return *this;
  }
  uint8_t endian_;
  size_t origin_;
  std::vector<char> bytes_;
};

// A CDR stream over its own copy of test bytes.
struct Stream {
  explicit Stream(const Bytes &b) : Stream(b.bytes(), b.endian()) {}
  // The stream is set on the storage of bytes, so bytes must not be resized or reassigned while
  // the stream is in use.
  Stream(std::vector<char> b, uint8_t endian) : bytes(std::move(b)) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&stream, endian);
  }
  int32_t position() const { return QEXCdrStream_getCurrentPositionOffset(&stream); }
  // The offset counts from the first byte of the buffer, not from the current position, and is not
  // range-checked here.
  void seek(int32_t offset) { QEXCdrStream_setCurrentPosition(&stream, bytes.data() + offset); }
  std::vector<char> bytes;
  QEXCdrStream stream{};
};

// Type codes made for a test and deleted with it.
class Types {
 public:
  Types() = default;
  // Not copyable, because two owners would delete the same type codes twice.
  Types(const Types &) = delete;
  Types &operator=(const Types &) = delete;
  // Deletes newest first, so a type code goes before the earlier ones it was built from.
  ~Types() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
      tcindex::TypeCodeDeleter()(*it);
    }
  }
  // Takes over ownership, so a caller must not delete what it gets back. The check is an EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    EXPECT_NE(tc, nullptr);
    owned_.push_back(tc);
    return tc;
  }
  struct Member {
    const char *name;
    const DDS_TypeCode *type;
  };
  DDS_TypeCode *structure(const char *name, const std::vector<Member> &members,
                          DDS_ExtensibilityKind extensibility = DDS_FINAL_EXTENSIBILITY) {
    // Kept before the members are added, so the destructor covers it however the additions turn
    // out.
    DDS_TypeCode *tc = keep(tcindex::structType(name, extensibility));
    for (const Member &m : members) {
      tcindex::addMember(tc, m.name, 0x7FFFFFFF, m.type);
    }
    return tc;
  }
  DDS_TypeCode *value(const char *name, const DDS_TypeCode *base, const std::vector<Member> &members) {
    // The type is created with an empty member list; the loop below then adds the members in the
    // order given.
    DDS_ValueMemberSeq none;
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *tc = keep(DDS_TypeCodeFactory_create_value_tc_ex(factory(), name, DDS_FINAL_EXTENSIBILITY, 0,
                                                                   base, &none, &ex));
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    for (const Member &m : members) {
      tcindex::addMember(tc, m.name, 0x7FFFFFFF, m.type);
    }
    return tc;
  }
  DDS_TypeCode *sparse(const char *name, const std::vector<std::pair<const char *, DDS_Long>> &idsByName,
                       const DDS_TypeCode *memberType) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *tc = keep(DDS_TypeCodeFactory_create_sparse_tc(factory(), name, 0, nullptr, &ex));
    EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
    for (const auto &m : idsByName) {
      // The id comes from the pair here, whereas structure and value pass one fixed constant in
      // that position for every member.
      tcindex::addMember(tc, m.first, m.second, memberType, 0);
    }
    return tc;
  }
  DDS_TypeCode *unionOf(const char *name, DDS_Long defaultIndex, const std::vector<tcindex::UnionCase> &cases) {
    return keep(tcindex::unionType(name, defaultIndex, cases, DDS_FINAL_EXTENSIBILITY));
  }
  DDS_TypeCode *string(DDS_UnsignedLong bound) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_string_tc(factory(), bound, &ex));
  }
  DDS_TypeCode *wstring(DDS_UnsignedLong bound) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_wstring_tc(factory(), bound, &ex));
  }
  DDS_TypeCode *sequence(DDS_UnsignedLong bound, const DDS_TypeCode *element) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_sequence_tc(factory(), bound, element, &ex));
  }
  DDS_TypeCode *array(const std::vector<DDS_UnsignedLong> &dimensions, const DDS_TypeCode *element) {
    DDS_UnsignedLongSeq dims;
    // The length has to be set before the loop, which assigns to existing elements. Dimensions {2,
    // 3} give a length of 2 with dims[0] = 2 and dims[1] = 3.
    dims.ensure_length(static_cast<int32_t>(dimensions.size()), static_cast<int32_t>(dimensions.size()));
    for (size_t i = 0; i < dimensions.size(); ++i) dims[static_cast<int32_t>(i)] = dimensions[i];
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_array_tc(factory(), &dims, element, &ex));
  }
  DDS_TypeCode *alias(const char *name, const DDS_TypeCode *original) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_alias_tc(factory(), name, original, DDS_BOOLEAN_FALSE, &ex));
  }
  DDS_TypeCode *enumeration(const char *name, std::initializer_list<std::pair<const char *, DDS_Long>> e) {
    return keep(tcindex::enumType(name, e));
  }

 private:
  // In order of creation, which the destructor relies on when it walks backwards.
  std::vector<DDS_TypeCode *> owned_;
};

}  // namespace korvane::test::dd
