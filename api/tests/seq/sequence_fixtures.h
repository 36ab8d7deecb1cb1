// Fixtures of the sequence tests: a log capture with the function interface's masks open, a
// sequence type with counting element hooks that can be told to fail, and per-type traits that
// turn elements into numbers and back, so that one table of cases runs over every kind of element.
// Included once per test program (it defines the counting sequence's operations).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/seq/primitive_sequences.h"
#include "api/seq/sequence_template.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_log.h"
#include "platform/heap.h"
#include "platform/tests/log_capture.h"

namespace seqtest {

// Every submodule and level of the function interface, beside the OS layer's.
class ApiLogCapture : public korvane::test::LogCapture {
 public:
  ApiLogCapture() { openModule(&DDS_Log_get_bitmaps, &DDS_Log_set_bitmaps); }
  // Whether a line "<method>:<text>" was logged.
  bool logged(const std::string &method, const std::string &text) const { return contains(method + ":" + text); }
};

// Heap blocks handed out and not yet released, process-wide.
inline int64_t outstandingBlocks() { return QEXOsapiHeap_g_outstandingAllocations.load(); }

// An element that owns a heap string, with hooks that count their calls and fail on request.
struct CountedItem {
  char *text;
};

struct HookCounts {
  int initialized = 0;
  int copied = 0;
  int finalized = 0;
  int failInitializeAt = -1;  // the call (counted from 0) that fails
  int failCopyAt = -1;
  void reset() { *this = HookCounts(); }
};
inline HookCounts g_hooks;

inline bool CountedItem_initialize(CountedItem *slot) {
  const int call = g_hooks.initialized++;
  slot->text = nullptr;
  return call != g_hooks.failInitializeAt;
}
inline CountedItem *CountedItem_copy(CountedItem *dst, const CountedItem *src) {
  const int call = g_hooks.copied++;
  if (call == g_hooks.failCopyAt) return nullptr;
  if (src->text == nullptr) {
    QEXOsapiHeap_freeString(dst->text);
    dst->text = nullptr;
    return dst;
  }
  const size_t n = std::strlen(src->text);
  char *fresh = nullptr;
  if (QEXOsapiHeap_allocateString(&fresh, n) == nullptr) return nullptr;
  std::memcpy(fresh, src->text, n + 1);
  QEXOsapiHeap_freeString(dst->text);
  dst->text = fresh;
  return dst;
}
inline void CountedItem_finalize(CountedItem *slot) {
  ++g_hooks.finalized;
  QEXOsapiHeap_freeString(slot->text);
  slot->text = nullptr;
}

}  // namespace seqtest

DDS_SEQUENCE_DECLARE(CountedItemSeq, DDSHookedElement<seqtest::CountedItem, &seqtest::CountedItem_initialize,
                                                      &seqtest::CountedItem_copy, &seqtest::CountedItem_finalize>);
DDS_SEQUENCE_DECLARE_INTERNAL(CountedItemSeq);
DDS_SEQUENCE_DEFINE(CountedItemSeq);

namespace seqtest {

// A test that must release all it makes: the heap's blocks are counted before and after, and
// neither a failure injection nor the hook counters outlive it.
class HeapCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hooks.reset();
    blocks_ = outstandingBlocks();
  }
  void TearDown() override {
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(blocks_, outstandingBlocks()) << "heap blocks left behind";
  }
  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

// Elements as numbers: make gives an element that owns what it holds (release frees it), read
// gives its number (kBlank for a fresh slot), store replaces a slot's element in place.
template <typename S>
struct Traits;

template <>
struct Traits<DDS_LongSeq> {
  static constexpr int kBlank = 0;
  static DDS_Long make(int v) { return v; }
  static void release(DDS_Long &) {}
  static int read(const DDS_Long &e) { return e; }
  static void store(DDS_Long *slot, int v) { *slot = v; }
};

template <>
struct Traits<DDS_LongDoubleSeq> {
  static constexpr int kBlank = 0;
  static DDS_LongDouble make(int v) {
    DDS_LongDouble e{};
    std::memcpy(e.bytes, &v, sizeof v);
    e.bytes[15] = static_cast<char>(v & 0x7F);  // the last byte travels too
    return e;
  }
  static void release(DDS_LongDouble &) {}
  static int read(const DDS_LongDouble &e) {
    int v = 0;
    std::memcpy(&v, e.bytes, sizeof v);
    return e.bytes[15] == static_cast<char>(v & 0x7F) ? v : -999;
  }
  static void store(DDS_LongDouble *slot, int v) { *slot = make(v); }
};

template <>
struct Traits<CountedItemSeq> {
  static constexpr int kBlank = -1;
  static CountedItem make(int v) {
    CountedItem e{nullptr};
    const std::string s = std::to_string(v);
    QEXOsapiHeap_allocateString(&e.text, s.size());
    std::memcpy(e.text, s.c_str(), s.size() + 1);
    return e;
  }
  static void release(CountedItem &e) {
    QEXOsapiHeap_freeString(e.text);
    e.text = nullptr;
  }
  static int read(const CountedItem &e) { return e.text == nullptr ? kBlank : std::atoi(e.text); }
  static void store(CountedItem *slot, int v) {
    release(*slot);
    *slot = make(v);
  }
};

template <>
struct Traits<DDS_StringSeq> {
  static constexpr int kBlank = -1;
  static char *make(int v) { return DDS_String_dup(std::to_string(v).c_str()); }
  static void release(char *&e) {
    DDS_String_free(e);
    e = nullptr;
  }
  static int read(const char *e) { return e == nullptr ? kBlank : std::atoi(e); }
  static void store(char **slot, int v) { ASSERT_NE(nullptr, DDS_String_replace(slot, std::to_string(v).c_str())); }
};

// The numbers of a sequence's elements, 0 to its length.
template <typename S>
std::vector<int> contents(const S &s) {
  std::vector<int> out;
  for (uint32_t i = 0; i < s._length && i < s._maximum; ++i) {
    const typename S::Element *e = s._discontiguous_buffer != nullptr
                                       ? reinterpret_cast<typename S::Element *const *>(s._discontiguous_buffer)[i]
                                       : &static_cast<const typename S::Element *>(s._contiguous_buffer)[i];
    out.push_back(Traits<S>::read(*e));
  }
  return out;
}

// Fills an owning sequence with the numbers (length and maximum their count).
template <typename S>
void fill(S &s, const std::vector<int> &values) {
  ASSERT_TRUE(DDSSequenceOps<S>::set_length(&s, static_cast<DDS_Long>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) {
    Traits<S>::store(DDSSequenceOps<S>::get_reference(&s, static_cast<DDS_Long>(i)), values[i]);
  }
}

// A plain snapshot of a header, for "nothing changed".
inline std::vector<uint8_t> headerBytes(const QEXCdrSequenceHeader &h) {
  std::vector<uint8_t> b;
  auto put = [&](const void *p, size_t n) {
    const uint8_t *c = static_cast<const uint8_t *>(p);
    b.insert(b.end(), c, c + n);
  };
  put(&h._owned, sizeof h._owned);
  put(&h._contiguous_buffer, sizeof h._contiguous_buffer);
  put(&h._discontiguous_buffer, sizeof h._discontiguous_buffer);
  put(&h._maximum, sizeof h._maximum);
  put(&h._length, sizeof h._length);
  put(&h._sequence_init, sizeof h._sequence_init);
  put(&h._read_token1, sizeof h._read_token1);
  put(&h._read_token2, sizeof h._read_token2);
  put(&h._elementAllocParams, sizeof h._elementAllocParams);
  put(&h._elementDeallocParams, sizeof h._elementDeallocParams);
  put(&h._absolute_maximum, sizeof h._absolute_maximum);
  return b;
}


}  // namespace seqtest
