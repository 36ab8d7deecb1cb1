// Fixtures of the whole-sample and reserialization tests: the Ref type and its golden vectors, a
// sample made from stored bytes in either byte order, a CDR stream over a target buffer, and
// readers of stored member values that go through the stream cursor only.
//
//   Ref  struct { @key long id; string<8> name; sequence<short,10> pts; octet flag; double x; }
//        = {7, "ab", [1, -2], 0xFF, 1.5}
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"

namespace korvane::test::ws {

using korvane::test::dd::Bytes;

// The plain CDR of Ref's value, written out by hand.
inline const std::vector<uint8_t> REF_LE = {0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00,
                                            0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
// Both vectors share one layout: id at offset 0, the name's length at 4 (3, terminator included),
// its characters at 8, the count at 12, the shorts at 16, flag at 20 and x at 24. Offsets 11 and
// 21 to 23 are zero padding, for 32 bytes in all.
inline const std::vector<uint8_t> REF_BE = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0xFF, 0xFE, 0xFF, 0x00,
                                            0x00, 0x00, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The Ref type (and whatever else a test makes), deleted with the fixture.
struct RefTypes {
  // The golden vectors follow the order of the add calls, and a test reaches id by its number 1,
  // so reordering them breaks both.
  RefTypes() {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    string8 = keep(DDS_TypeCodeFactory_create_string_tc(ddtest::factory(), 8, &ex));
    shortSeq10 = keep(DDS_TypeCodeFactory_create_sequence_tc(ddtest::factory(), 10, &DDS_g_tc_short, &ex));
    ref = keep(DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "Ref", nullptr, &ex));
    ddtest::add(ref, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
    ddtest::add(ref, "name", ddtest::NEXT_ID, string8, ddtest::REQUIRED);
    ddtest::add(ref, "pts", ddtest::NEXT_ID, shortSeq10, ddtest::REQUIRED);
    ddtest::add(ref, "flag", ddtest::NEXT_ID, &DDS_g_tc_octet, ddtest::REQUIRED);
    ddtest::add(ref, "x", ddtest::NEXT_ID, &DDS_g_tc_double, ddtest::REQUIRED);
  }
  // Deletes the last type made first, so a struct or sequence goes before the types it was built
  // from.
  ~RefTypes() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      DDS_TypeCodeFactory_delete_tc(ddtest::factory(), *it, nullptr);
    }
  }
  RefTypes(const RefTypes &) = delete;
  RefTypes &operator=(const RefTypes &) = delete;
  // Takes over a type code for deletion. A null is reported as a non-fatal failure and passed on
  // to the caller, but not stored, so the destructor only meets real types.
  DDS_TypeCode *keep(DDS_TypeCode *tc) {
    EXPECT_NE(tc, nullptr);
    if (tc != nullptr) made.push_back(tc);
    return tc;
  }
  // Members are added in list order. Keys are matched by name, and a key name that equals no
  // member is silently ignored.
  DDS_TypeCode *structure(const char *name, std::initializer_list<std::pair<const char *, const DDS_TypeCode *>> members,
                          std::initializer_list<const char *> keys = {}) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *tc = keep(DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), name, nullptr, &ex));
    for (const auto &m : members) {
      bool key = false;
      for (const char *k : keys) key = key || std::strcmp(k, m.first) == 0;
      ddtest::add(tc, m.first, ddtest::NEXT_ID, m.second, key ? ddtest::KEY : ddtest::REQUIRED);
    }
    return tc;
  }
  DDS_TypeCode *sequence(DDS_UnsignedLong bound, const DDS_TypeCode *element) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_sequence_tc(ddtest::factory(), bound, element, &ex));
  }
  DDS_TypeCode *array(DDS_UnsignedLong count, const DDS_TypeCode *element) {
    return keep(ddtest::arrayOf({count}, element));
  }
  // The bound counts characters without the terminator: with bound 8, an encoded length of up to 9
  // is within it.
  DDS_TypeCode *string(DDS_UnsignedLong bound) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    return keep(DDS_TypeCodeFactory_create_string_tc(ddtest::factory(), bound, &ex));
  }
  DDS_TypeCode *string8 = nullptr;
  DDS_TypeCode *shortSeq10 = nullptr;
  DDS_TypeCode *ref = nullptr;
  // The owning list. string8, shortSeq10 and ref only point at entries of it.
  std::vector<DDS_TypeCode *> made;
};

inline std::vector<uint8_t> toBytes(const Bytes &b) {
  return std::vector<uint8_t>(b.bytes().begin(), b.bytes().end());
}

// Ref's value as Bytes in one byte order.
inline Bytes refBytes(uint8_t endian) {
  // 0xFFFE is the 16-bit pattern of -2.
  return Bytes(endian).u32(7).str("ab").u32(2).u16(1).u16(0xFFFE).u8(0xFF).f64(1.5);
}

// A sample deleted with the scope; with bytes, they are its stored value (encapsulation kind from
// their byte order, first byte at alignment phase).
struct Owned {
  // The type may be null, which gives a sample without one. Failure is non-fatal, hence the null
  // checks in the other constructor and the destructor.
  explicit Owned(const DDS_TypeCode *type) : data(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY)) {
    EXPECT_NE(data, nullptr);
  }
  // The phase must be the one the bytes were laid out with, since it decides where padding is
  // expected. Pass the sparse section kind when the bytes are id and size records instead of plain
  // CDR.
  Owned(const DDS_TypeCode *type, const std::vector<uint8_t> &bytes, uint8_t endian, DDS_Long phase = 0,
        DDS_Long section = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT)
      : Owned(type) {
    if (data != nullptr) {
      EXPECT_EQ(DDS_DynamicData_initialize_from_bufferI(
                    data, reinterpret_cast<const char *>(bytes.data()), static_cast<DDS_Long>(bytes.size()), phase,
                    endian == QEX_CDR_LITTLE_ENDIAN ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                                                    : DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND,
                    section),
                DDS_RETCODE_OK);
    }
  }
  ~Owned() {
    if (data != nullptr) DDS_DynamicData_delete(data);
  }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  DDS_DynamicData *operator->() const { return data; }
  // Returns a snapshot of the raw storage, so it shows padding and byte order as they are and
  // stays valid when the sample changes.
  std::vector<uint8_t> stored() const {
    const char *p = DDS_DynamicDataBuffer_get_storage(&data->_buffer);
    return std::vector<uint8_t>(p, p + DDS_DynamicDataBuffer_get_data_size(&data->_buffer));
  }
  DDS_DynamicData *data;
};

// A plain CDR stream over its own buffer (written to, or holding bytes to read), positioned
// phase bytes past an aligned origin.
struct Plain {
  // The stream is told of capacity bytes only; the last 8 are spare. A starting phase counts
  // against the capacity.
  explicit Plain(uint8_t endian, size_t capacity = 256, int32_t phase = 0) : buffer(capacity + 8, 0) {
    init(endian, phase);
  }
  // The bytes are placed at offset phase, so phase may be at most the 8 spare bytes.
  Plain(const std::vector<uint8_t> &bytes, uint8_t endian, int32_t phase = 0) : buffer(bytes.size() + 8, 0) {
    if (!bytes.empty()) std::memcpy(buffer.data() + phase, bytes.data(), bytes.size());
    init(endian, phase);
    // Must follow init, which sets a length without the phase. 32 bytes at phase 4 end at 36, and
    // reading stops there instead of running into the spare bytes.
    stream._bufferLength = static_cast<int32_t>(bytes.size()) + phase;
  }
  // The encapsulation kind is set by hand to agree with the byte order, because the conversions
  // look at it. The phase is skipped last, once the stream has its buffer.
  void init(uint8_t endian, int32_t phase) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, buffer.data(), static_cast<int32_t>(buffer.size() - 8));
    QEXCdrStream_setEndian(&stream, endian);
    stream._encapsulationKind = endian == QEX_CDR_LITTLE_ENDIAN ? 1 : 0;
    QEXCdrStream_incrementCurrentPosition(&stream, phase);
    start = phase;
  }
  // What was written after the starting phase.
  std::vector<uint8_t> written() const {
    // The end offset counts from the start of the buffer, phase included, so the phase is cut off
    // at the front only.
    const int32_t end = QEXCdrStream_getCurrentPositionOffset(&stream);
    return std::vector<uint8_t>(buffer.begin() + start, buffer.begin() + end);
  }
  // The stream points into this storage: don't resize it, and don't copy a Plain, whose stream
  // would still refer to the first one's buffer.
  std::vector<char> buffer;
  QEXCdrStream stream{};
  int32_t start = 0;
};

// Stored member values read through the cursor (no getter involved).
struct Read {
  explicit Read(DDS_DynamicData *sample) : sample(sample) {}
  // Sets the cursor up afresh on each call, so reads can come in any order. With a null name the
  // id selects the member.
  bool at(const char *member, DDS_Long id = 0) {
    DDS_DynamicDataStream_setup(&cursor, sample, DDS_BOOLEAN_TRUE);
    return DDS_DynamicDataStream_goto_member(&cursor, member, id) != 0;
  }
  QEXCdrStream *cdr() { return &cursor._cdr_stream; }
  // Reads a scalar of 1, 2, 4 or 8 bytes. When the member can't be reached it records a failure
  // and returns zero, so the test fails even where zero is expected.
  template <typename T>
  T value(const char *member, DDS_Long id = 0) {
    T v{};
    // Alignment comes before the size check because the padding uses up bytes too.
    if (!at(member, id) || !QEXCdrStream_align(cdr(), static_cast<int>(sizeof(T) > 8 ? 8 : sizeof(T))) ||
        !QEXCdrStream_checkSize(cdr(), static_cast<int32_t>(sizeof(T)))) {
      ADD_FAILURE() << "member " << (member != nullptr ? member : "") << " " << id << " not readable";
      return v;
    }
    switch (sizeof(T)) {
      case 1: QEXCdrStream_deserialize1ByteFast(cdr(), &v); break;
      case 2: QEXCdrStream_deserialize2ByteFast(cdr(), &v); break;
      case 4: QEXCdrStream_deserialize4ByteFast(cdr(), &v); break;
      default: QEXCdrStream_deserialize8ByteFast(cdr(), &v); break;
    }
    return v;
  }
  // Returns a marker text instead of failing, so the caller's comparison shows which step went
  // wrong. The stored length counts the terminator: 3 gives two characters, 1 gives an empty
  // string.
  std::string string(const char *member) {
    uint32_t length = 0;
    if (!at(member) || !QEXCdrStream_align(cdr(), 4) || !QEXCdrStream_checkSize(cdr(), 4)) return "<absent>";
    QEXCdrStream_deserialize4ByteFast(cdr(), &length);
    if (length == 0 || !QEXCdrStream_checkSize(cdr(), static_cast<int32_t>(length))) return "<bad>";
    return std::string(QEXCdrStream_getCurrentPosition(cdr()), length - 1);
  }
  // An unreachable member gives the single value -999, which keeps it apart from an empty
  // sequence.
  std::vector<int16_t> shorts(const char *member) {
    std::vector<int16_t> out;
    uint32_t length = 0;
    if (!at(member) || !QEXCdrStream_align(cdr(), 4) || !QEXCdrStream_checkSize(cdr(), 4)) return {-999};
    QEXCdrStream_deserialize4ByteFast(cdr(), &length);
    // The size check ends the loop when a count promises more than is stored; the shorter result
    // then fails the comparison.
    for (uint32_t i = 0; i < length && QEXCdrStream_checkSize(cdr(), 2); ++i) {
      int16_t v = 0;
      QEXCdrStream_align(cdr(), 2);
      QEXCdrStream_deserialize2ByteFast(cdr(), &v);
      out.push_back(v);
    }
    return out;
  }
  DDS_DynamicData *sample;
  DDS_DynamicDataStream cursor{};
};

// Every member of Ref's value, read back.
inline void expectRefValue(DDS_DynamicData *sample) {
  // One reader serves all five members, as each read repositions its cursor.
  Read r(sample);
  EXPECT_EQ(r.value<int32_t>("id"), 7);
  EXPECT_EQ(r.string("name"), "ab");
  EXPECT_EQ(r.shorts("pts"), (std::vector<int16_t>{1, -2}));
  EXPECT_EQ(r.value<uint8_t>("flag"), 0xFF);
  EXPECT_EQ(r.value<double>("x"), 1.5);
}

}  // namespace korvane::test::ws
