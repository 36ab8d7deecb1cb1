// Test helpers of the message types (property, binary property, data holder, generic message):
// byte vectors, streams over them, filling samples and the heap's peak during a call.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/tests/builtin/bheap_support.h"
#include "cdr/stream.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {

using Bytes = std::vector<uint8_t>;

// Parts are joined in list order with nothing put between them, so each part must bring its own
// padding. With word(1, false) and cdrString("ab", false) the result is 4 + 8 = 12 bytes.
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A 4-byte word in the given byte order.
inline Bytes word(uint32_t v, bool big) {
  // The shifts pick the bytes by value, so the result doesn't depend on the host: 0x01020304 gives
  // 01 02 03 04 here and 04 03 02 01 below.
  if (big) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
  }
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// A CDR string at an aligned position: its length word, characters, zero and the padding to 4.
inline Bytes cdrString(const std::string &text, bool big, bool pad = true) {
  // The length word counts the terminating zero, so "abcd" announces 5. Padding is measured from
  // the string's own start: 4 + 4 + 1 = 9 bytes grow to 12, or stay 9 when pad is false.
  Bytes out = word(static_cast<uint32_t>(text.size() + 1), big);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  while (pad && out.size() % 4 != 0) out.push_back(0);
  return out;
}

// The stream points into b instead of copying it, so b must outlive the stream and must not be
// resized while the stream is in use.
inline QEXCdrStream streamOver(Bytes &b, bool big) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(b.data()), static_cast<int32_t>(b.size()));
  QEXCdrStream_setZeroOnAlign(&s, 1);
  s._endian = big ? QEX_CDR_BIG_ENDIAN : QEX_CDR_LITTLE_ENDIAN;
  // The byte order was assigned straight to the field above, so the swap flag has to be worked out
  // here as well. On a little-endian host it is 1 for big and 0 otherwise.
  s._needByteSwap = s._endian != s._nativeEndian ? 1 : 0;
  return s;
}

// Copies the bytes before the stream's current position; s must be a stream over this same b, or
// the offset has no meaning for it.
inline Bytes written(const Bytes &b, const QEXCdrStream &s) {
  return Bytes(b.begin(), b.begin() + QEXCdrStream_getCurrentPositionOffset(&s));
}

// The old string is freed before the new one is duplicated, so text must not point into target,
// and target must be null or a DDS string. A null text leaves target null.
inline void setString(char *&target, const char *text) {
  if (target != nullptr) DDS_String_free(target);
  target = text != nullptr ? DDS_String_dup(text) : nullptr;
}

inline void setOctets(DDS_OctetSeq &seq, const Bytes &octets) {
  // A fatal assertion returns from this helper alone, and the caller carries on. The length is set
  // first because the loop takes a reference to elements 0 to size - 1.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&seq, static_cast<DDS_Long>(octets.size()),
                                         static_cast<DDS_Long>(octets.size())));
  for (size_t i = 0; i < octets.size(); ++i) *DDS_OctetSeq_get_reference(&seq, static_cast<DDS_Long>(i)) = octets[i];
}

// Appends one element: with n = 2 the list grows to 3 and index 2 is filled. The reference is
// taken after the growth, since growing may move the elements.
inline void addProperty(DDS_DataHolder &h, const char *name, const char *value, bool propagate = false) {
  const DDS_Long n = DDS_PropertySeq_get_length(&h.properties);
  ASSERT_TRUE(DDS_PropertySeq_ensure_length(&h.properties, n + 1, n + 1));
  DDS_Property_t *p = DDS_PropertySeq_get_reference(&h.properties, n);
  setString(p->name, name);
  setString(p->value, value);
  p->propagate = propagate ? 1 : 0;
}

// Appends in the same way as addProperty, but the value goes through setOctets, which copies it
// byte by byte, so the caller's vector may end afterwards.
inline void addBinaryProperty(DDS_DataHolder &h, const char *name, const Bytes &value, bool propagate = false) {
  const DDS_Long n = DDS_BinaryPropertySeq_get_length(&h.binary_properties);
  ASSERT_TRUE(DDS_BinaryPropertySeq_ensure_length(&h.binary_properties, n + 1, n + 1));
  DDS_BinaryProperty_t *p = DDS_BinaryPropertySeq_get_reference(&h.binary_properties, n);
  setString(p->name, name);
  setOctets(p->value, value);
  p->propagate = propagate ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

inline std::string text(const char *s) { return s != nullptr ? std::string(s) : std::string("<null>"); }

// Reads the contiguous buffer directly, so the octets must be stored there. With length 0 the
// buffer isn't touched and may be null.
inline Bytes octetsOf(const DDS_OctetSeq &seq) {
  Bytes out;
  for (uint32_t i = 0; i < seq._length; ++i) out.push_back(static_cast<const uint8_t *>(seq._contiguous_buffer)[i]);
  return out;
}

// Field by field: class id, names and values of both lists (the propagate flags when asked).
inline void expectHoldersEqual(const DDS_DataHolder &a, const DDS_DataHolder &b, bool propagate = true) {
  EXPECT_EQ(text(a.class_id), text(b.class_id));
  // The lengths must match before the loop, which indexes both buffers by a's length; a mismatch
  // ends the comparison here, before the binary list.
  ASSERT_EQ(a.properties._length, b.properties._length);
  for (uint32_t i = 0; i < a.properties._length; ++i) {
    const auto *pa = static_cast<const DDS_Property_t *>(a.properties._contiguous_buffer) + i;
    const auto *pb = static_cast<const DDS_Property_t *>(b.properties._contiguous_buffer) + i;
    EXPECT_EQ(text(pa->name), text(pb->name)) << i;
    EXPECT_EQ(text(pa->value), text(pb->value)) << i;
    if (propagate) {
      EXPECT_EQ(pa->propagate, pb->propagate) << i;
    }
  }
  ASSERT_EQ(a.binary_properties._length, b.binary_properties._length);
  for (uint32_t i = 0; i < a.binary_properties._length; ++i) {
    const auto *pa = static_cast<const DDS_BinaryProperty_t *>(a.binary_properties._contiguous_buffer) + i;
    const auto *pb = static_cast<const DDS_BinaryProperty_t *>(b.binary_properties._contiguous_buffer) + i;
    EXPECT_EQ(text(pa->name), text(pb->name)) << i;
    EXPECT_EQ(octetsOf(pa->value), octetsOf(pb->value)) << i;
    if (propagate) {
      EXPECT_EQ(pa->propagate, pb->propagate) << i;
    }
  }
}

}  // namespace korvane::test
