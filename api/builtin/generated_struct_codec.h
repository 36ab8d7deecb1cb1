// The shared body of the generated structure support: the encapsulation header, the element,
// plug-in support and plug-in operations written once over a member codec per type. A codec
// (generated_structs.cpp) gives the type's name, whether it is extensible, how to zero, copy and
// print it, and how its members are written, read, skipped and measured; DDS_GENERATED_STRUCT_DEFINE
// then defines the named functions of dds_generated_types.h over it.
#pragma once

#include <cstdint>
#include <new>

#include "cdr/type_print.h"
#include "korvane/dds_generated_types.h"
#include "platform/heap.h"
#include "platform/log.h"

namespace dds_generated_struct {

inline constexpr unsigned int kUnboundedSerializedSize = 0x7FFFFBFFu;

inline unsigned int alignUp(unsigned int x, unsigned int n) { return (x + n - 1u) & ~(n - 1u); }

// The padding before a member of size n at running position x, counted from the base alignment.
inline unsigned int padFromBase(unsigned int x, unsigned int base, unsigned int n) {
  const int64_t d = static_cast<int64_t>(x) - static_cast<int64_t>(base);
  const int64_t aligned = (d + static_cast<int64_t>(n) - 1) & ~static_cast<int64_t>(n - 1);
  return static_cast<unsigned int>(aligned - d);
}

inline bool knownEncapsulation(QEXEncapsulationId id) { return id <= ENCAPSULATION_ID_PL_CDR_LE; }

inline uint8_t endianOf(QEXEncapsulationId id) {
  return (id == ENCAPSULATION_ID_CDR_BE || id == ENCAPSULATION_ID_PL_CDR_BE) ? QEX_CDR_BIG_ENDIAN
                                                                              : QEX_CDR_LITTLE_ENDIAN;
}

inline void makeEndian(QEXCdrStream *s, uint8_t endian) {
  s->_endian = endian;
  s->_needByteSwap = endian != s->_nativeEndian ? 1 : 0;
}

// The size of the header at current alignment a (4 when a is even).
inline unsigned int headerSize(unsigned int a) { return alignUp(alignUp(a, 2) + 2, 2) + 2 - a; }

// Reads the identifier and the options (most significant byte first), takes the byte order of the
// identifier and moves the alignment origin to after the header; the replaced origin in *origin.
inline bool readHeader(QEXCdrStream *s, QEXCdrStreamOrigin *origin) {
  if (!QEXCdrStream_checkSize(s, 2)) return false;
  const auto *p = reinterpret_cast<const uint8_t *>(s->_currentPosition);
  const uint16_t id = static_cast<uint16_t>((p[0] << 8) | p[1]);
  s->_currentPosition += 2;
  s->_encapsulationKind = id;
  if (!QEXCdrStream_checkSize(s, 2)) return false;
  p = reinterpret_cast<const uint8_t *>(s->_currentPosition);
  s->_encapsulationOptions = static_cast<uint16_t>((p[0] << 8) | p[1]);
  s->_currentPosition += 2;
  if (!knownEncapsulation(id)) return false;
  makeEndian(s, endianOf(id));
  *origin = QEXCdrStream_resetAlignment(s);
  return true;
}

// One 16-bit word of the encapsulation header, most significant byte first in either byte order.
inline bool putHeaderWord(QEXCdrStream *s, uint16_t word) {
  if (!QEXCdrStream_checkSize(s, 2)) return false;
  auto *p = reinterpret_cast<uint8_t *>(s->_currentPosition);
  p[0] = static_cast<uint8_t>(word >> 8);
  p[1] = static_cast<uint8_t>(word);
  s->_currentPosition += 2;
  return true;
}

// Writes the header of identifier id with the stream's options; nothing is written for an
// identifier other than 0 to 3.
inline bool writeHeader(QEXCdrStream *s, QEXEncapsulationId id, QEXCdrStreamOrigin *origin) {
  if (!knownEncapsulation(id)) return false;
  s->_encapsulationKind = id;
  makeEndian(s, endianOf(id));
  if (!putHeaderWord(s, static_cast<uint16_t>(id)) || !putHeaderWord(s, s->_encapsulationOptions)) return false;
  *origin = QEXCdrStream_resetAlignment(s);
  return true;
}

// Single aligned values: one alignment and room check each, then the unchecked primitive.
inline bool alignedRoom(QEXCdrStream *s, int n) { return QEXCdrStream_align(s, n) && QEXCdrStream_checkSize(s, n); }
inline bool put4(QEXCdrStream *s, const void *v) {
  if (!alignedRoom(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, v);
  return true;
}
inline bool get4(QEXCdrStream *s, void *v) {
  if (!alignedRoom(s, 4)) return false;
  QEXCdrStream_deserialize4ByteFast(s, v);
  return true;
}
inline bool put8(QEXCdrStream *s, const void *v) {
  if (!alignedRoom(s, 8)) return false;
  QEXCdrStream_serialize8ByteFast(s, v);
  return true;
}
inline bool get8(QEXCdrStream *s, void *v) {
  if (!alignedRoom(s, 8)) return false;
  QEXCdrStream_deserialize8ByteFast(s, v);
  return true;
}
inline bool skipAligned(QEXCdrStream *s, int n) {
  if (!alignedRoom(s, n)) return false;
  QEXCdrStream_skipNByteFast(s, static_cast<uint32_t>(n));
  return true;
}

// A member that failed in an extensible type: an older, shorter form when the stream is at its
// end (fewer than 4 bytes left).
inline bool shorterForm(const QEXCdrStream *s) { return QEXCdrStream_getRemainder(s) < 4; }

inline PRESTypePluginDefaultEndpointData *defaultData(PRESTypePluginEndpointData ed) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(ed);
}

// The indent and the heading line of a sample's print-out; "NULL" and false where there is no
// sample, so that the caller prints its members only after true.
inline bool printHeading(const void *sample, const char *desc, int level) {
  QEXCdrType_printIndent(level);
  if (desc != nullptr) {
    QEXLog_printf("%s:\n", desc);
  } else {
    QEXLog_printf("\n");
  }
  if (sample == nullptr) {
    QEXLog_printf("NULL\n");
    return false;
  }
  return true;
}

// A deserialization through read that fails where the stream met an unassignable value.
template <typename Read>
DDS_Boolean assignable(QEXCdrStream *s, Read read) {
  if (s != nullptr) s->_unassignable = 0;
  DDS_Boolean ok = read();
  if (ok && s != nullptr && s->_unassignable) ok = DDS_BOOLEAN_FALSE;
  return ok;
}

// A sample on the heap named heapName, constructed and then initialized by init; null, with
// nothing left allocated, where either fails. Its lifetime starts before its initialization and
// ends after its finalization, so a type with a constructor is a complete object throughout.
template <typename T, typename Init>
T *createSample(const char *heapName, Init init) {
  T *sample = nullptr;
  if (QEXOsapiHeap_allocateStructure(&sample, heapName) == nullptr) return nullptr;
  sample = new (sample) T;
  if (!init(sample)) {
    sample->~T();
    QEXOsapiHeap_freeStructure(sample);
    return nullptr;
  }
  return sample;
}

// Ends and frees a sample createSample made (already finalized); nothing for null.
template <typename T>
void destroySample(T *sample) {
  if (sample == nullptr) return;
  sample->~T();
  QEXOsapiHeap_freeStructure(sample);
}

// Points s at the length bytes of buffer (at most 2^31 - 1 of them).
inline void setBuffer(QEXCdrStream *s, const char *buffer, unsigned int length) {
  QEXCdrStream_init(s);
  QEXCdrStream_set(s, const_cast<char *>(buffer), length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(length));
}

// The header of a sample that is skipped: not checked, but the lengths behind it can only be
// walked in their own byte order, so a known identifier gives it (one that names no byte order
// leaves the stream's); alignment then counts from behind the header. Like readHeader, it takes
// the header where it stands.
inline bool skipHeader(QEXCdrStream *s, QEXCdrStreamOrigin *origin) {
  if (!QEXCdrStream_checkSize(s, 4)) return false;
  const auto *p = reinterpret_cast<const uint8_t *>(s->_currentPosition);
  const auto id = static_cast<QEXEncapsulationId>((p[0] << 8) | p[1]);
  if (knownEncapsulation(id)) makeEndian(s, endianOf(id));
  QEXCdrStream_skipNByteFast(s, 4);
  *origin = QEXCdrStream_resetAlignment(s);
  return true;
}

// A sample skipped in s: the header when encap (taking the byte order it names), then, when
// skipSample, the members through skipMembers.
template <typename SkipMembers>
DDS_Boolean skipWithHeader(QEXCdrStream *s, DDS_Boolean encap, DDS_Boolean skipSample, SkipMembers skipMembers) {
  if (s == nullptr && (encap || skipSample)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encap && !skipHeader(s, &origin)) return DDS_BOOLEAN_FALSE;
  if (skipSample && !skipMembers()) return DDS_BOOLEAN_FALSE;
  if (encap) QEXCdrStream_restoreAlignment(s, origin);
  return DDS_BOOLEAN_TRUE;
}

// A sample (or key) read from s: the header when encap, taking its byte order, then, when
// readBody, the body through read; the caller's alignment origin is restored after.
template <typename Read>
DDS_Boolean readWithHeader(QEXCdrStream *s, DDS_Boolean encap, DDS_Boolean readBody, Read read) {
  if (s == nullptr && (encap || readBody)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encap && !readHeader(s, &origin)) return DDS_BOOLEAN_FALSE;
  if (readBody && !read()) return DDS_BOOLEAN_FALSE;
  if (encap) QEXCdrStream_restoreAlignment(s, origin);
  return DDS_BOOLEAN_TRUE;
}

// A sample (or key) written to s: the header of identifier headerId when encap, then, when
// writeBody, the body through write; the caller's alignment origin is restored after.
template <typename Write>
DDS_Boolean writeWithHeader(QEXCdrStream *s, QEXEncapsulationId headerId, DDS_Boolean encap, DDS_Boolean writeBody,
                            Write write) {
  if (s == nullptr && (encap || writeBody)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encap && !writeHeader(s, headerId, &origin)) return DDS_BOOLEAN_FALSE;
  if (writeBody && !write()) return DDS_BOOLEAN_FALSE;
  if (encap) QEXCdrStream_restoreAlignment(s, origin);
  return DDS_BOOLEAN_TRUE;
}

// The sample with its little-endian header written into the length bytes of buffer, or, where
// buffer is null, measured; *length then holds the bytes written or needed. serialize and
// measure are the type's plug-in operations, called on an endpoint of maximum size maxSize.
template <typename T, typename Serialize, typename Measure>
DDS_Boolean writeToBuffer(char *buffer, unsigned int *length, const T *sample, unsigned int maxSize,
                          Serialize serialize, Measure measure) {
  if (length == nullptr) return DDS_BOOLEAN_FALSE;
  PRESTypePluginDefaultEndpointData local{};
  local._serializedSampleMaxSize = maxSize;
  if (buffer == nullptr) {
    *length = measure(&local, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0, sample);
    return *length != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream s{};
  setBuffer(&s, buffer, *length);
  QEXCdrStream_setZeroOnAlign(&s, 1);
  const DDS_Boolean ok =
      serialize(&local, sample, &s, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, DDS_BOOLEAN_TRUE, nullptr);
  *length = static_cast<unsigned int>(QEXCdrStream_getCurrentPositionOffset(&s));
  return ok;
}

// The operations of one type over its codec C. Each codec provides:
//   using Type; static constexpr const char *heapName; static constexpr bool extensible;
//   zero(T *), copy(T *, const T *), printMembers(const T *, int level),
//   write / read / skip(ed, stream, sample, id, qos) -> bool (read and skip of an extensible type
//   stop at the first failing member; the template applies the shorter-form rule),
//   maxSize(ed, a) and size(ed, a, sample) -> bytes from a (members only).
template <typename C>
struct Ops {
  using T = typename C::Type;

  static DDS_Boolean initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *) {
    if (sample == nullptr) return DDS_BOOLEAN_FALSE;
    C::zero(sample);
    return DDS_BOOLEAN_TRUE;
  }
  static DDS_Boolean initialize_ex(T *sample, DDS_Boolean allocatePointers, DDS_Boolean allocateMemory) {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = allocatePointers;
    params.allocate_memory = allocateMemory;
    return initialize_w_params(sample, &params);
  }
  static void finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {
    if (sample != nullptr) C::finalizeMembers(sample, params);
  }
  static void finalize_ex(T *sample, DDS_Boolean deletePointers) {
    if (sample == nullptr) return;
    DDS_TypeDeallocationParams_t params;
    params.delete_pointers = deletePointers;
    finalize_w_params(sample, &params);
  }
  static void finalize_optional_members(T *sample, DDS_Boolean deletePointers) {
    if (sample != nullptr) C::finalizeOptionalMembers(sample, deletePointers);
  }

  // Plug-in support (the locator is a type with a constructor).
  template <typename Init>
  static T *create(Init init) {
    return createSample<T>(C::heapName, init);
  }
  static T *create_data_ex(DDS_Boolean allocatePointers) {
    return create([&](T *s) { return initialize_ex(s, allocatePointers, DDS_BOOLEAN_TRUE) != 0; });
  }
  static T *create_data_w_params(const DDS_TypeAllocationParams_t *params) {
    return create([&](T *s) { return initialize_w_params(s, params) != 0; });
  }
  static void destroy(T *sample) { destroySample(sample); }
  static void destroy_data_ex(T *sample, DDS_Boolean deletePointers) {
    finalize_ex(sample, deletePointers);
    destroy(sample);
  }
  static void destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {
    finalize_w_params(sample, params);
    destroy(sample);
  }
  static void print_data(const T *sample, const char *desc, unsigned int indent) {
    const int level = static_cast<int>(indent);
    if (printHeading(sample, desc, level)) C::printMembers(sample, level + 1);
  }

  // Whether a read or skip that gave ok may stand: an extensible type also takes an older,
  // shorter form that ends the stream.
  static bool tolerated(bool ok, const QEXCdrStream *s) {
    if constexpr (C::extensible) {
      return ok || shorterForm(s);
    } else {
      return ok;
    }
  }
  // The encapsulation header's size from a (then 0) when it is included; false for an unknown
  // identifier.
  static bool headerFirst(DDS_Boolean include, QEXEncapsulationId id, unsigned int *a, unsigned int *e) {
    *e = 0;
    if (!include) return true;
    if (!knownEncapsulation(id)) return false;
    *e = headerSize(*a);
    *a = 0;
    return true;
  }

  // Plug-in operations.
  static DDS_Boolean serialize(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *s, DDS_Boolean encap,
                               QEXEncapsulationId id, DDS_Boolean serializeSample, void *qos) {
    return writeWithHeader(s, id, encap, serializeSample,
                           [&] { return sample != nullptr && C::write(ed, s, sample, id, qos); });
  }

  static DDS_Boolean deserialize_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s, DDS_Boolean encap,
                                        DDS_Boolean deserializeSample, void *qos) {
    return readWithHeader(s, encap, deserializeSample, [&] {
      if (sample == nullptr) return false;
      if constexpr (C::extensible) (void)initialize_ex(sample, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
      return tolerated(C::read(ed, s, sample, qos), s);
    });
  }

  static DDS_Boolean deserialize(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *, QEXCdrStream *s,
                                 DDS_Boolean encap, DDS_Boolean deserializeSample, void *qos) {
    T *target = sample != nullptr ? *sample : nullptr;
    return assignable(s, [&] { return deserialize_sample(ed, target, s, encap, deserializeSample, qos); });
  }

  static DDS_Boolean skip(PRESTypePluginEndpointData ed, QEXCdrStream *s, DDS_Boolean encap, DDS_Boolean skipSample,
                          void *qos) {
    return skipWithHeader(s, encap, skipSample, [&] { return tolerated(C::skip(ed, s, qos), s); });
  }

  // The key is the whole sample.
  static DDS_Boolean deserialize_key_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s,
                                            DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    return readWithHeader(s, encap, deserializeKey, [&] {
      return deserialize_sample(ed, sample, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
    });
  }
  static DDS_Boolean deserialize_key(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *, QEXCdrStream *s,
                                     DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    T *target = sample != nullptr ? *sample : nullptr;
    return assignable(s, [&] { return deserialize_key_sample(ed, target, s, encap, deserializeKey, qos); });
  }
  static DDS_Boolean serialized_sample_to_key(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s,
                                              DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    if constexpr (C::extensible) {
      if (s == nullptr) return DDS_BOOLEAN_FALSE;
    }
    return deserialize_key_sample(ed, sample, s, encap, deserializeKey, qos);
  }
  static DDS_Boolean serialize_key(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *s, DDS_Boolean encap,
                                   QEXEncapsulationId id, DDS_Boolean serializeKey, void *qos) {
    return writeWithHeader(s, id, encap, serializeKey, [&] {
      return serialize(ed, sample, s, DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, qos) != 0;
    });
  }

  // Sizes: the result is the end position minus the start position, header included when asked.
  static unsigned int max_size_ex(PRESTypePluginEndpointData ed, DDS_Boolean *, DDS_Boolean include,
                                  QEXEncapsulationId id, unsigned int a) {
    unsigned int e = 0;
    if (!headerFirst(include, id, &a, &e)) return 1;
    return e + C::maxSize(ed, a);
  }
  static unsigned int max_size(PRESTypePluginEndpointData ed, DDS_Boolean include, QEXEncapsulationId id,
                               unsigned int a) {
    DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
    const unsigned int size = max_size_ex(ed, &overflow, include, id, a);
    return overflow ? kUnboundedSerializedSize : size;
  }
  static unsigned int key_max_size_ex(PRESTypePluginEndpointData ed, DDS_Boolean *overflow, DDS_Boolean include,
                                      QEXEncapsulationId id, unsigned int a) {
    unsigned int e = 0;
    if (!headerFirst(include, id, &a, &e)) return 1;
    return e + max_size_ex(ed, overflow, DDS_BOOLEAN_FALSE, id, a);
  }
  static unsigned int key_max_size(PRESTypePluginEndpointData ed, DDS_Boolean include, QEXEncapsulationId id,
                                   unsigned int a) {
    DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
    const unsigned int size = key_max_size_ex(ed, &overflow, include, id, a);
    return overflow ? kUnboundedSerializedSize : size;
  }
  static unsigned int sample_size(PRESTypePluginEndpointData ed, DDS_Boolean include, QEXEncapsulationId id,
                                  unsigned int a, const T *sample) {
    if (sample == nullptr) return 0;
    PRESTypePluginDefaultEndpointData local{};
    PRESTypePluginDefaultEndpointData *data = defaultData(ed);
    if (data == nullptr) {
      local._baseAlignment = a;
      data = &local;
    }
    unsigned int e = 0;
    if (!headerFirst(include, id, &a, &e)) return 1;
    if (include) data->_baseAlignment = 0;
    return e + C::size(data, a, sample, id);
  }

  static DDS_Boolean serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample) {
    return writeToBuffer(buffer, length, sample, max_size(nullptr, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0),
                         serialize, sample_size);
  }
  static DDS_Boolean deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {
    if (buffer == nullptr) return DDS_BOOLEAN_FALSE;
    QEXCdrStream s{};
    setBuffer(&s, buffer, length);
    finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
    return deserialize_sample(nullptr, sample, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
  }
};

}  // namespace dds_generated_struct

// The plug-in support and plug-in operations of T over codec C.
#define DDS_GENERATED_STRUCT_DEFINE_PLUGIN(T, C)                                                               \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src) { return C::copyData(dst, src); }               \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {                                          \
    return dds_generated_struct::Ops<C>::create_data_ex(allocate_pointers);                                    \
  }                                                                                                            \
  T *T##PluginSupport_create_data() { return T##PluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }              \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params) {                   \
    return dds_generated_struct::Ops<C>::create_data_w_params(alloc_params);                                   \
  }                                                                                                            \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers) {                              \
    dds_generated_struct::Ops<C>::destroy_data_ex(sample, delete_pointers);                                    \
  }                                                                                                            \
  void T##PluginSupport_destroy_data(T *sample) { T##PluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE); } \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {  \
    dds_generated_struct::Ops<C>::destroy_data_w_params(sample, dealloc_params);                               \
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
    return dds_generated_struct::Ops<C>::deserialize_sample(ed, sample, stream, encap, flag, qos);             \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,             \
                                    QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) {    \
    return dds_generated_struct::Ops<C>::deserialize(ed, sample, drop, stream, encap, flag, qos);              \
  }                                                                                                            \
  DDS_Boolean T##Plugin_skip(PRESTypePluginEndpointData ed, QEXCdrStream *stream, DDS_Boolean encap,          \
                             DDS_Boolean flag, void *qos) {                                                    \
    return dds_generated_struct::Ops<C>::skip(ed, stream, encap, flag, qos);                                   \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData ed,                     \
                                                           DDS_Boolean *overflow, DDS_Boolean include,         \
                                                           QEXEncapsulationId id, unsigned int a) {            \
    return dds_generated_struct::Ops<C>::max_size_ex(ed, overflow, include, id, a);                            \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_max_size(PRESTypePluginEndpointData ed, DDS_Boolean include,   \
                                                        QEXEncapsulationId id, unsigned int a) {               \
    return dds_generated_struct::Ops<C>::max_size(ed, include, id, a);                                         \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_sample_min_size(PRESTypePluginEndpointData ed, DDS_Boolean include,   \
                                                        QEXEncapsulationId id, unsigned int a) {               \
    return dds_generated_struct::Ops<C>::max_size(ed, include, id, a);                                         \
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
    return dds_generated_struct::Ops<C>::deserialize_key_sample(ed, sample, stream, encap, flag, qos);         \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_key(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,         \
                                        QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) { \
    return dds_generated_struct::Ops<C>::deserialize_key(ed, sample, drop, stream, encap, flag, qos);          \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData ed, DDS_Boolean *overflow, \
                                                        DDS_Boolean include, QEXEncapsulationId id,            \
                                                        unsigned int a) {                                      \
    return dds_generated_struct::Ops<C>::key_max_size_ex(ed, overflow, include, id, a);                        \
  }                                                                                                            \
  unsigned int T##Plugin_get_serialized_key_max_size(PRESTypePluginEndpointData ed, DDS_Boolean include,      \
                                                     QEXEncapsulationId id, unsigned int a) {                  \
    return dds_generated_struct::Ops<C>::key_max_size(ed, include, id, a);                                     \
  }                                                                                                            \
  DDS_Boolean T##Plugin_serialized_sample_to_key(PRESTypePluginEndpointData ed, T *sample,                    \
                                                 QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag,    \
                                                 void *qos) {                                                  \
    return dds_generated_struct::Ops<C>::serialized_sample_to_key(ed, sample, stream, encap, flag, qos);       \
  }                                                                                                            \
  DDS_Boolean T##Plugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample) {         \
    return dds_generated_struct::Ops<C>::serialize_to_cdr_buffer(buffer, length, sample);                      \
  }                                                                                                            \
  DDS_Boolean T##Plugin_deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {      \
    return dds_generated_struct::Ops<C>::deserialize_from_cdr_buffer(sample, buffer, length);                  \
  }

// The element operations other than copy, finalize and initialize.
#define DDS_GENERATED_STRUCT_DEFINE_ELEMENT_EX(T, C)                                                           \
  void T##_finalize_ex(T *sample, DDS_Boolean delete_pointers) {                                               \
    dds_generated_struct::Ops<C>::finalize_ex(sample, delete_pointers);                                        \
  }                                                                                                            \
  void T##_finalize_optional_members(T *sample, DDS_Boolean delete_pointers) {                                 \
    dds_generated_struct::Ops<C>::finalize_optional_members(sample, delete_pointers);                          \
  }                                                                                                            \
  void T##_finalize_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {                  \
    dds_generated_struct::Ops<C>::finalize_w_params(sample, dealloc_params);                                   \
  }                                                                                                            \
  DDS_Boolean T##_initialize_ex(T *sample, DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory) {       \
    return dds_generated_struct::Ops<C>::initialize_ex(sample, allocate_pointers, allocate_memory);            \
  }                                                                                                            \
  DDS_Boolean T##_initialize_w_params(T *sample, const DDS_TypeAllocationParams_t *alloc_params) {             \
    return dds_generated_struct::Ops<C>::initialize_w_params(sample, alloc_params);                            \
  }

#define DDS_GENERATED_STRUCT_DEFINE_ELEMENT(T, C)                                                              \
  DDS_GENERATED_STRUCT_DEFINE_ELEMENT_EX(T, C)                                                                 \
  DDS_Boolean T##_copy(T *dst, const T *src) { return C::copyData(dst, src); }                                 \
  void T##_finalize(T *sample) { T##_finalize_ex(sample, DDS_BOOLEAN_TRUE); }                                  \
  DDS_Boolean T##_initialize(T *sample) { return T##_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE); }
