// The generated support of the unbounded structures that carry strings and sequences (the
// property, the binary property and the data holder), over the shared body of
// generated_struct_codec.h. Their codecs add what the fixed-size structures lack: initialization
// with the allocation parameters (allocate-memory set makes empty strings and sequences, clear only
// empties what is there), finalization that frees, an unbounded maximum size and a minimum size
// apart from it.
//
// A codec here provides, beside what generated_struct_codec.h asks:
//   initialize(T *, const DDS_TypeAllocationParams_t *) -> bool, the element initialization;
//   zero(T *), the initialization with allocate-memory clear (what deserialization starts with);
//   minSize(a) -> bytes from a of the smallest sample.
#pragma once

#include <cstdint>
#include <new>

#include "api/builtin/builtin_common.h"
#include "api/builtin/generated_struct_codec.h"
#include "cdr/nonprimitive_collection.h"
#include "cdr/type_string.h"
#include "types/serialized_size.h"

namespace dds_unbounded_struct {

inline constexpr uint32_t kUnboundedBound = 0x7FFFFFFFu;
inline constexpr uint32_t kSequenceMaxCount = 0x7FFFFFFEu;

// What reading the members gave: all read, a member failure (forgiven as an older, shorter form
// when fewer than 4 bytes remain) or a failure that is never forgiven (a sequence count the stream
// cannot hold, a sequence that cannot be sized).
enum class ReadOutcome { ok, memberFailed, sequenceFailed };

template <typename C>
struct Ops {
  using T = typename C::Type;
  using Base = dds_generated_struct::Ops<C>;

  static DDS_Boolean initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *params) {
    if (sample == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
    return C::initialize(sample, params) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  static DDS_Boolean initialize_ex(T *sample, DDS_Boolean allocatePointers, DDS_Boolean allocateMemory) {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = allocatePointers;
    params.allocate_optional_members = DDS_BOOLEAN_FALSE;
    params.allocate_memory = allocateMemory;
    return initialize_w_params(sample, &params);
  }
  static void finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {
    if (sample == nullptr) return;
    DDS_TypeDeallocationParams_t defaults;
    C::finalizeMembers(sample, params != nullptr ? params : &defaults);
  }
  static void finalize_ex(T *sample, DDS_Boolean deletePointers) {
    DDS_TypeDeallocationParams_t params;
    params.delete_pointers = deletePointers;
    params.delete_optional_members = DDS_BOOLEAN_TRUE;
    finalize_w_params(sample, &params);
  }

  static T *create_data_w_params(const DDS_TypeAllocationParams_t *params) {
    return Base::create([&](T *s) {
      if (initialize_w_params(s, params)) return true;
      DDS_TypeDeallocationParams_t defaults;
      C::finalizeMembers(s, &defaults);
      return false;
    });
  }
  static T *create_data_ex(DDS_Boolean allocatePointers) {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = allocatePointers;
    params.allocate_optional_members = DDS_BOOLEAN_FALSE;
    params.allocate_memory = DDS_BOOLEAN_TRUE;
    return create_data_w_params(&params);
  }

  // Deserialization: the sample is first reset with allocate-memory clear, then its members read.
  static DDS_Boolean deserialize_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s, DDS_Boolean encap,
                                        DDS_Boolean deserializeSample, void *qos) {
    if (s == nullptr && (encap || deserializeSample)) return DDS_BOOLEAN_FALSE;
    QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
    if (encap && !dds_generated_struct::readHeader(s, &origin)) return DDS_BOOLEAN_FALSE;
    if (deserializeSample) {
      if (sample == nullptr) return DDS_BOOLEAN_FALSE;
      C::zero(sample);
      const ReadOutcome r = C::read(ed, s, sample, qos);
      if (r == ReadOutcome::sequenceFailed) return DDS_BOOLEAN_FALSE;
      if (r == ReadOutcome::memberFailed && !dds_generated_struct::shorterForm(s)) return DDS_BOOLEAN_FALSE;
    }
    if (encap) QEXCdrStream_restoreAlignment(s, origin);
    return DDS_BOOLEAN_TRUE;
  }
  static DDS_Boolean deserialize(PRESTypePluginEndpointData ed, T **sample, QEXCdrStream *s, DDS_Boolean encap,
                                 DDS_Boolean deserializeSample, void *qos) {
    T *target = sample != nullptr ? *sample : nullptr;
    return dds_generated_struct::assignable(
        s, [&] { return deserialize_sample(ed, target, s, encap, deserializeSample, qos); });
  }
  // The key is the whole sample.
  static DDS_Boolean deserialize_key_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s,
                                            DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    return dds_generated_struct::readWithHeader(s, encap, deserializeKey, [&] {
      return deserialize_sample(ed, sample, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
    });
  }
  static DDS_Boolean deserialize_key(PRESTypePluginEndpointData ed, T **sample, QEXCdrStream *s, DDS_Boolean encap,
                                     DDS_Boolean deserializeKey, void *qos) {
    T *target = sample != nullptr ? *sample : nullptr;
    return dds_generated_struct::assignable(
        s, [&] { return deserialize_key_sample(ed, target, s, encap, deserializeKey, qos); });
  }
  static DDS_Boolean serialized_sample_to_key(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s,
                                              DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    if (s == nullptr) return DDS_BOOLEAN_FALSE;
    return deserialize_key_sample(ed, sample, s, encap, deserializeKey, qos);
  }
  static DDS_Boolean deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {
    if (buffer == nullptr) return DDS_BOOLEAN_FALSE;
    QEXCdrStream s{};
    dds_generated_struct::setBuffer(&s, buffer, length);
    Base::finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
    return deserialize_sample(nullptr, sample, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
  }

  static unsigned int unbounded(DDS_Boolean *overflow) {
    if (overflow != nullptr) *overflow = DDS_BOOLEAN_TRUE;
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int min_size(DDS_Boolean include, QEXEncapsulationId id, unsigned int a) {
    unsigned int e = 0;
    if (!Base::headerFirst(include, id, &a, &e)) return 1;
    return e + C::minSize(a);
  }
};

// The element functions that the stream's collection routines and the plug-in record take, over
// the typed operations of dds_generated_types.h.
template <typename T, DDS_Boolean (*F)(PRESTypePluginEndpointData, const T *, QEXCdrStream *, DDS_Boolean,
                                       QEXEncapsulationId, DDS_Boolean, void *)>
int serializeAs(PRESTypePluginEndpointData ed, const void *sample, QEXCdrStream *s, int encap, QEXEncapsulationId id,
                int flag, void *qos) {
  return F(ed, static_cast<const T *>(sample), s, encap ? 1 : 0, id, flag ? 1 : 0, qos);
}
template <typename T, DDS_Boolean (*F)(PRESTypePluginEndpointData, T *, QEXCdrStream *, DDS_Boolean, DDS_Boolean,
                                       void *)>
int deserializeAs(PRESTypePluginEndpointData ed, void *sample, QEXCdrStream *s, int encap, int flag, void *qos) {
  return F(ed, static_cast<T *>(sample), s, encap ? 1 : 0, flag ? 1 : 0, qos);
}
template <DDS_Boolean (*F)(PRESTypePluginEndpointData, QEXCdrStream *, DDS_Boolean, DDS_Boolean, void *)>
int skipAs(PRESTypePluginEndpointData ed, QEXCdrStream *s, int encap, int flag, void *qos) {
  return F(ed, s, encap ? 1 : 0, flag ? 1 : 0, qos);
}
template <typename T, unsigned int (*F)(PRESTypePluginEndpointData, DDS_Boolean, QEXEncapsulationId, unsigned int,
                                        const T *)>
uint32_t sizeAs(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a, const void *sample) {
  return F(ed, include ? 1 : 0, id, a, static_cast<const T *>(sample));
}
template <typename T, void (*F)(const T *, const char *, unsigned int)>
void printAs(const void *sample, const char *name, int indent) {
  F(static_cast<const T *>(sample), name, static_cast<unsigned int>(indent));
}

// Helpers of the member codecs. A string member: 4-byte length aligned to 4 and the characters
// with their zero (a null string is the length 0 alone).
inline bool writeString(QEXCdrStream *s, const char *text) {
  return QEXCdrStream_serializeString(s, text, kUnboundedBound) != 0;
}
inline bool readString(QEXCdrStream *s, char **text) {
  return QEXCdrStream_deserializeStringEx(s, text, kUnboundedBound, 1) != 0;
}
inline bool skipString(QEXCdrStream *s) { return QEXCdrStream_skipString(s, kUnboundedBound) != 0; }
inline unsigned int stringSize(const PRESTypePluginDefaultEndpointData *ed, unsigned int x, const char *text) {
  return dds_generated_struct::padFromBase(x, ed->_baseAlignment, 4) + 4 +
         (text != nullptr ? static_cast<unsigned int>(strlen(text)) + 1u : 0u);
}
// The smallest string from absolute alignment x: a length and an empty string.
inline unsigned int minStringEnd(unsigned int x) { return dds_generated_struct::alignUp(x, 4) + 5; }
// The smallest sequence from absolute alignment x: a zero count.
inline unsigned int minSequenceEnd(unsigned int x) { return dds_generated_struct::alignUp(x, 4) + 4; }

// Empties a string in place (a null one stays null).
inline void truncateString(char *text) {
  if (text != nullptr) text[0] = '\0';
}
inline void freeString(char *&text) { DDS_BuiltinType_freeStringI(text); }

// A sequence of constructed elements of Seq (contiguous or discontiguous) written as a count and
// the elements, each by elementSerialize.
template <typename Seq>
bool writeElements(QEXCdrStream *s, const Seq &seq, PRESTypePluginSerializeFunction elementSerialize,
                   QEXEncapsulationId id, PRESTypePluginEndpointData ed, void *qos) {
  using E = typename Seq::Element;
  const uint32_t length = seq._length;
  if (length == 0) {
    const uint32_t zero = 0;
    return dds_generated_struct::put4(s, &zero);
  }
  if (seq._discontiguous_buffer != nullptr) {
    return QEXCdrStream_serializeNonPrimitivePointerSequence(
               s, reinterpret_cast<const void *const *>(seq._discontiguous_buffer), length, kSequenceMaxCount,
               elementSerialize, 0, id, 1, ed, qos) != 0;
  }
  return QEXCdrStream_serializeNonPrimitiveSequence(s, seq._contiguous_buffer, length, kSequenceMaxCount, sizeof(E),
                                                    elementSerialize, 0, id, 1, ed, qos) != 0;
}

// Reads a count and the elements into seq: the count is peeked and believed only when the bytes
// left could hold that many elements of minElementSize, then the maximum becomes exactly the
// count and the elements are read by elementDeserialize; the length becomes the count.
template <typename Seq, typename SetMaximum, typename SetLength>
ReadOutcome readElements(QEXCdrStream *s, Seq &seq, uint32_t minElementSize,
                         PRESTypePluginDeserializeSampleFunction elementDeserialize, SetMaximum setMaximum,
                         SetLength setLength, PRESTypePluginEndpointData ed, void *qos) {
  uint32_t count = 0;
  if (!QEXCdrStream_lookUnsignedLong(s, &count)) return ReadOutcome::memberFailed;
  // The count word itself is part of what remains.
  if (!DDS_BuiltinType_countFitsI(s, count, minElementSize)) return ReadOutcome::sequenceFailed;
  if (!setMaximum(&seq, static_cast<DDS_Long>(count))) return ReadOutcome::sequenceFailed;
  uint32_t read = 0;
  bool ok;
  if (count == 0) {
    ok = dds_generated_struct::skipAligned(s, 4);
  } else if (seq._discontiguous_buffer != nullptr) {
    ok = QEXCdrStream_deserializeNonPrimitivePointerSequece(
             s, reinterpret_cast<void *const *>(seq._discontiguous_buffer), &read, seq._maximum, elementDeserialize,
             0, 1, ed, qos) != 0;
  } else {
    ok = QEXCdrStream_deserializeNonPrimitiveSequece(s, seq._contiguous_buffer, &read, seq._maximum,
                                                     sizeof(typename Seq::Element), elementDeserialize, 0, 1, ed,
                                                     qos) != 0;
  }
  if (!ok) return ReadOutcome::memberFailed;
  if (!setLength(&seq, static_cast<DDS_Long>(count))) return ReadOutcome::sequenceFailed;
  return ReadOutcome::ok;
}

// The serialized size from running position x of a sequence member: the aligned count and the
// elements' sizes. Nothing (0) when a size cannot be represented.
template <typename Seq>
unsigned int elementsSize(PRESTypePluginDefaultEndpointData *ed, unsigned int x, const Seq &seq,
                          PRESTypePluginGetSerializedSampleSizeFunction elementSize, QEXEncapsulationId id) {
  using E = typename Seq::Element;
  const unsigned int start = x;
  x += dds_generated_struct::padFromBase(x, ed->_baseAlignment, 4) + 4;
  if (seq._length == 0) return x - start;
  uint32_t bytes;
  if (seq._discontiguous_buffer != nullptr) {
    bytes = QEXCdrStream_getNonPrimitivePointerArraySerializedSize(
        x, seq._length, sizeof(E), elementSize, 0, id,
        reinterpret_cast<const void *const *>(seq._discontiguous_buffer), ed);
  } else {
    bytes = QEXCdrType_getNonPrimitiveArraySerializedSize(x, seq._length, sizeof(E), elementSize, 0, id,
                                                          seq._contiguous_buffer, ed);
  }
  if (bytes == 0) return 0;
  return x + bytes - start;
}

// Prints a sequence member as an array of elements.
template <typename Seq>
void printElements(const Seq &seq, QEXCdrTypePrintFunction print, const char *name, int level) {
  using E = typename Seq::Element;
  if (seq._discontiguous_buffer != nullptr) {
    QEXCdrType_printPointerArray(reinterpret_cast<const void *const *>(seq._discontiguous_buffer), seq._length,
                                 print, name, level);
  } else {
    QEXCdrType_printArray(seq._contiguous_buffer, seq._length, sizeof(E), print, name, level);
  }
}

}  // namespace dds_unbounded_struct

// The element operations of T over codec C.
#define DDS_UNBOUNDED_STRUCT_DEFINE_ELEMENT(T, C)                                                            \
  DDS_Boolean T##_copy(T *dst, const T *src) { return C::copyData(dst, src); }                               \
  void T##_finalize(T *sample) { T##_finalize_ex(sample, DDS_BOOLEAN_TRUE); }                                \
  void T##_finalize_ex(T *sample, DDS_Boolean delete_pointers) {                                             \
    dds_unbounded_struct::Ops<C>::finalize_ex(sample, delete_pointers);                                      \
  }                                                                                                          \
  void T##_finalize_optional_members(T *sample, DDS_Boolean delete_pointers) {                               \
    dds_generated_struct::Ops<C>::finalize_optional_members(sample, delete_pointers);                        \
  }                                                                                                          \
  void T##_finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {                \
    dds_unbounded_struct::Ops<C>::finalize_w_params(sample, dealloc_params);                                 \
  }                                                                                                          \
  DDS_Boolean T##_initialize(T *sample) { return T##_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); } \
  DDS_Boolean T##_initialize_ex(T *sample, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory) {     \
    return dds_unbounded_struct::Ops<C>::initialize_ex(sample, allocate_pointers, allocate_memory);          \
  }                                                                                                          \
  DDS_Boolean T##_initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *alloc_params) {           \
    return dds_unbounded_struct::Ops<C>::initialize_w_params(sample, alloc_params);                          \
  }

// The plug-in support and plug-in operations of T over codec C.
#define DDS_UNBOUNDED_STRUCT_DEFINE_PLUGIN(T, C)                                                               \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src) { return C::copyData(dst, src); }               \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                          \
    return dds_unbounded_struct::Ops<C>::create_data_ex(allocate_pointers);                                    \
  }                                                                                                            \
  T *T##PluginSupport_create_data() { return T##PluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }              \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params) {                   \
    return dds_unbounded_struct::Ops<C>::create_data_w_params(alloc_params);                                   \
  }                                                                                                            \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers) {                              \
    T##_finalize_ex(sample, delete_pointers);                                                                  \
    dds_generated_struct::Ops<C>::destroy(sample);                                                             \
  }                                                                                                            \
  void T##PluginSupport_destroy_data(T *sample) { T##PluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE); } \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {  \
    T##_finalize_w_params(sample, dealloc_params);                                                             \
    dds_generated_struct::Ops<C>::destroy(sample);                                                             \
  }                                                                                                            \
  void T##PluginSupport_print_data(const T *sample, const char *desc, unsigned int indent) {                   \
    dds_generated_struct::Ops<C>::print_data(sample, desc, indent);                                            \
  }                                                                                                            \
  DDS_Boolean T##Plugin_copy_sample(PRESTypePluginEndpointData, T *dst, const T *src) {                        \
    return T##PluginSupport_copy_data(dst, src);                                                               \
  }                                                                                                            \
  DDS_Boolean T##Plugin_serialize(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *stream,       \
                                  DDS_Boolean encap, QEXEncapsulationId id, DDS_Boolean flag, void *qos) {     \
    return dds_generated_struct::Ops<C>::serialize(ed, sample, stream, encap, id, flag, qos);                  \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *stream,    \
                                           DDS_Boolean encap, DDS_Boolean flag, void *qos) {                   \
    return dds_unbounded_struct::Ops<C>::deserialize_sample(ed, sample, stream, encap, flag, qos);             \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,             \
                                    QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) {    \
    (void)drop;                                                                                                \
    return dds_unbounded_struct::Ops<C>::deserialize(ed, sample, stream, encap, flag, qos);                    \
  }                                                                                                            \
  DDS_Boolean T##Plugin_skip(PRESTypePluginEndpointData ed, QEXCdrStream *stream, DDS_Boolean encap,          \
                             DDS_Boolean flag, void *qos) {                                                    \
    return dds_generated_struct::Ops<C>::skip(ed, stream, encap, flag, qos);                                   \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData, DDS_Boolean *overflow, \
                                                           DDS_Boolean, QEXEncapsulationId, unsigned int) {    \
    return dds_unbounded_struct::Ops<C>::unbounded(overflow);                                                  \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_max_size(PRESTypePluginEndpointData, DDS_Boolean,              \
                                                        QEXEncapsulationId, unsigned int) {                    \
    return dds_unbounded_struct::Ops<C>::unbounded(nullptr);                                                   \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, DDS_Boolean include,      \
                                                        QEXEncapsulationId id, unsigned int a) {               \
    return dds_unbounded_struct::Ops<C>::min_size(include, id, a);                                             \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_size(PRESTypePluginEndpointData ed, DDS_Boolean include,       \
                                                    QEXEncapsulationId id, unsigned int a, const T *sample) {  \
    return dds_generated_struct::Ops<C>::sample_size(ed, include, id, a, sample);                              \
  }                                                                                                            \
  PRESTypePluginKeyKind T##Plugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }                            \
  DDS_Boolean T##Plugin_serialize_key(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *stream,   \
                                      DDS_Boolean encap, QEXEncapsulationId id, DDS_Boolean flag, void *qos) { \
    return dds_generated_struct::Ops<C>::serialize_key(ed, sample, stream, encap, id, flag, qos);              \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_key_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *stream, \
                                               DDS_Boolean encap, DDS_Boolean flag, void *qos) {               \
    return dds_unbounded_struct::Ops<C>::deserialize_key_sample(ed, sample, stream, encap, flag, qos);         \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_key(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,         \
                                        QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) { \
    (void)drop;                                                                                                \
    return dds_unbounded_struct::Ops<C>::deserialize_key(ed, sample, stream, encap, flag, qos);                \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData, DDS_Boolean *overflow,    \
                                                        DDS_Boolean, QEXEncapsulationId, unsigned int) {       \
    return dds_unbounded_struct::Ops<C>::unbounded(overflow);                                                  \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_key_max_size(PRESTypePluginEndpointData, DDS_Boolean,                 \
                                                     QEXEncapsulationId, unsigned int) {                       \
    return dds_unbounded_struct::Ops<C>::unbounded(nullptr);                                                   \
  }                                                                                                            \
  DDS_Boolean T##Plugin_serialized_sample_to_key(PRESTypePluginEndpointData ed, T *sample,                    \
                                                 QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag,    \
                                                 void *qos) {                                                  \
    return dds_unbounded_struct::Ops<C>::serialized_sample_to_key(ed, sample, stream, encap, flag, qos);       \
  }                                                                                                            \
  DDS_Boolean T##Plugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample) {         \
    return dds_generated_struct::Ops<C>::serialize_to_cdr_buffer(buffer, length, sample);                      \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {      \
    return dds_unbounded_struct::Ops<C>::deserialize_from_cdr_buffer(sample, buffer, length);                  \
  }
