// The serialization slots of the DynamicData type plug-in: samples and keys behind the
// encapsulation header, key hashes and size bounds.
//
// Received data is checked before a sample takes it: plain CDR by DDS_DynamicData_from_stream,
// which checks on a copy of the stream; parameter-list CDR is measured first (every length against
// its bound and the bytes left, the total against the type's limit), then converted into a scratch
// block and handed to from_stream, so a refused payload leaves the sample as it was.
#include <cstring>
#include <new>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "cdr/md5.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_size.h"
#include "platform/heap.h"

// Context::fromSample uses this for a support record that lives inside one call. Nothing in this
// file finalizes that record, so type must outlive the Context that holds it.
bool DDS_DynamicDataPluginSupport_fill_borrowedI(DDS_DynamicDataPluginSupport *self, const DDS_TypeCode *type,
                                                 const DDS_DynamicDataTypeProperty_t *property);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

// The letters after the last underscore in these names list the arguments the format takes, in
// order: s is a string, d an int, dd two ints. Call sites therefore cast sizes and ids to int
// before passing them. The last argument of each makeId call must stay distinct within the module
// and group, or two messages share an id.
const QEXLogMessage LOG_INVALID_ENCAPSULATION_d = {QEXLog_makeId(M, G, 0x61), "invalid encapsulation id %d"};
const QEXLogMessage LOG_BATCHING = {QEXLog_makeId(M, G, 0x62),
                                    "error copying CDR buffer (batching is not supported)"};
const QEXLogMessage LOG_NO_SPACE_COPY = {QEXLog_makeId(M, G, 0x63), "not enough space to copy CDR buffer"};
const QEXLogMessage LOG_INIT_s = {QEXLog_makeId(M, G, 0x64), "!init %s"};
const QEXLogMessage LOG_NO_SPACE_ALIGNED_dd = {QEXLog_makeId(M, G, 0x65),
                                               "no space on heap for structure of size %d bytes aligned at %d bytes"};
const QEXLogMessage LOG_TYPECODE_INFO = {QEXLog_makeId(M, G, 0x66), "error obtaining TypeCode info"};
const QEXLogMessage LOG_NO_SPACE_ARRAY_dd = {QEXLog_makeId(M, G, 0x67),
                                             "no space on heap for array with %d elements of size %d bytes"};
const QEXLogMessage LOG_TO_EXTENDED = {QEXLog_makeId(M, G, 0x68), "error converting from CDR to extended CDR"};
const QEXLogMessage LOG_FROM_EXTENDED = {QEXLog_makeId(M, G, 0x69), "error converting from extended CDR to CDR"};
const QEXLogMessage LOG_STORING = {QEXLog_makeId(M, G, 0x6A), "error storing input serialized buffer"};
const QEXLogMessage LOG_RESIZING = {QEXLog_makeId(M, G, 0x6B), "error resizing deserialization buffer"};
const QEXLogMessage LOG_KEYHASH = {QEXLog_makeId(M, G, 0x6C), "error generating keyhash"};

// serializeWith picks between the first two by its key flag, so one shared body logs under the
// name of the slot that was called.
constexpr const char *SERIALIZE = "DDS_DynamicDataTypePlugin_serialize";
constexpr const char *SERIALIZE_KEY = "DDS_DynamicDataTypePlugin_serialize_key";
constexpr const char *DESERIALIZE = "DDS_DynamicDataTypePlugin_deserialize";
constexpr const char *DESERIALIZE_KEY = "DDS_DynamicDataTypePlugin_deserialize_key";

DDS_UnsignedLong smallest(DDS_UnsignedLong a, DDS_UnsignedLong b) { return a < b ? a : b; }

// What one call works on: the endpoint's records, or temporaries made from a sample's type and
// property when the call comes without endpoint data.
struct Context {
  // These three point either at the endpoint's own records or at the tmp members below. They stay
  // null until fromEndpoint or fromSample has returned true, and no other helper may be given the
  // Context before that.
  PRESTypePluginDefaultEndpointData *epd = nullptr;
  DDS_DynamicDataTypePluginEndpointData *dd = nullptr;
  DDS_DynamicDataPluginSupport *support = nullptr;
  // Used as it stands when the call has no endpoint data; fromEndpoint replaces it with the
  // endpoint's setting.
  PRESTypePluginSampleAssignabilityProperty assignability{1, 1};

  PRESTypePluginDefaultEndpointData tmpEpd{};
  DDS_DynamicDataTypePluginEndpointData tmpDd{};
  DDS_DynamicDataPluginSupport tmpSupport{};
  // The temporary position table keeps a pointer to this counter, so the counter sits in the
  // Context to live as long as the table does.
  uint64_t tmpEpoch = 0;

  Context() = default;
  // After fromSample the pointers above refer to members of this same object, so a copy would
  // point into the original and both destructors would free one table.
  Context(const Context &) = delete;
  Context &operator=(const Context &) = delete;
  ~Context() {
    // Only a table allocated by fromSample is released. After fromEndpoint this pointer is still
    // null, because the endpoint's table is reached through dd and stays with the endpoint.
    if (tmpDd.stream_type_info.entries != nullptr) QEXOsapiHeap_freeBufferAligned(tmpDd.stream_type_info.entries);
  }

  bool fromEndpoint(PRESTypePluginEndpointData endpointData) {
    epd = static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
    dd = DDS_DynamicDataTypePlugin_get_endpoint_dataI(endpointData);
    // Null endpoint data ends here too, since the lookup yields null for it. The slots that have
    // no per-sample fallback, such as serialize_key, rely on this check to refuse such calls. epd
    // is not read before it.
    if (dd == nullptr || dd->support == nullptr) return false;
    support = dd->support;
    assignability = epd->_sampleAssignability;
    return true;
  }

  // Temporaries for a sample of type with property; with table, the position table a read needs.
  bool fromSample(const DDS_TypeCode *type, const DDS_DynamicDataTypeProperty_t &property, const char *method,
                  bool table) {
    if (type == nullptr) return false;
    DDS_DynamicDataTypeProperty_t p = property;
    // The sample's property is copied so that this flag can be cleared without touching the
    // sample. Calls without endpoint data therefore always restart alignment after the header.
    p.serialization.alignment_includes_header = DDS_BOOLEAN_FALSE;
    if (!DDS_DynamicDataPluginSupport_fill_borrowedI(&tmpSupport, type, &p)) {
      DDSLog_error(SUB, method, &LOG_INIT_s, "DynamicDataPluginSupport");
      return false;
    }
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    tmpDd.support = &tmpSupport;
    tmpDd.sample_unbounded = DDS_TypeCode_is_unbounded(type, DDS_BOOLEAN_FALSE, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "DDS_TypeCode_is_unbounded");
      return false;
    }
    tmpDd.key_unbounded = DDS_TypeCode_is_unbounded(type, DDS_BOOLEAN_TRUE, &ex);
    // The maximum-size call below finds tmpDd through this slot and reads its support and
    // sample_unbounded, so those must be filled in and linked before it runs.
    tmpEpd._typeSpecificData = &tmpDd;
    epd = &tmpEpd;
    dd = &tmpDd;
    support = &tmpSupport;
    tmpEpd._serializedSampleMaxSize =
        DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(&tmpEpd, 1, ENCAPSULATION_ID_CDR_LE, 0);
    // The table serves only the conversion from parameter-list CDR. Serializing and sizing pass
    // table as false, and a type read directly as plain CDR skips the allocation.
    if (table && DDS_DynamicDataPluginSupport_needs_conversion_on_readI(support)) {
      // A negative count reports failure. Zero is valid and leaves the table empty with a null
      // entries pointer, which the destructor accepts.
      const DDS_Long n = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(type);
      if (n < 0) {
        DDSLog_error(SUB, method, &LOG_TYPECODE_INFO);
        return false;
      }
      if (n > 0) {
        const size_t entry = sizeof(DDS_DynamicDataTypePluginStreamMemberPositionInfo);
        void *entries = nullptr;
        if (QEXOsapiHeap_allocateBufferAligned(&entries, static_cast<size_t>(n) * entry,
                                               alignof(DDS_DynamicDataTypePluginStreamMemberPositionInfo)) ==
            nullptr) {
          DDSLog_error(SUB, method, &LOG_NO_SPACE_ARRAY_dd, static_cast<int>(n), static_cast<int>(entry));
          return false;
        }
        // The allocation's contents are not relied on: entries begin as zero, as does the counter
        // they are used with.
        std::memset(entries, 0, static_cast<size_t>(n) * entry);
        tmpDd.stream_type_info = {&tmpEpoch, n,
                                  static_cast<DDS_DynamicDataTypePluginStreamMemberPositionInfo *>(entries)};
      }
    }
    return true;
  }

  // Tells whether payload alignment counts from before the header or starts again after it. With a
  // header at offset 0 and a first value aligned to 8, the first case pads 4 bytes and puts the
  // value at offset 8; the second puts it at offset 4, directly behind the header.
  bool headerAligned() const { return support->property.serialization.alignment_includes_header != 0; }
};

// The 4-byte header: identifier (most significant byte first) and options 0. The stream takes the
// identifier as its encapsulation kind and the byte order it names.
bool writeHeader(QEXCdrStream *stream, QEXEncapsulationId id, bool resetAlignment) {
  // With fewer than 4 bytes left nothing is written and the stream keeps its position and byte
  // order.
  if (!QEXCdrStream_checkSize(stream, 4)) return false;
  char *p = QEXCdrStream_getCurrentPosition(stream);
  // Written byte by byte, so the header looks the same whatever byte order the stream had before.
  // ENCAPSULATION_ID_PL_CDR_LE, which is 3, gives the bytes 0, 3, 0, 0.
  p[0] = static_cast<char>(id >> 8);
  p[1] = static_cast<char>(id & 0xFF);
  p[2] = 0;
  p[3] = 0;
  QEXCdrStream_incrementCurrentPosition(stream, 4);
  // Set from the identifier just written, so that the payload that follows agrees with what the
  // header announces.
  QEXCdrStream_setEndian(stream, (id == ENCAPSULATION_ID_CDR_BE || id == ENCAPSULATION_ID_PL_CDR_BE)
                                     ? QEX_CDR_BIG_ENDIAN
                                     : QEX_CDR_LITTLE_ENDIAN);
  stream->_encapsulationKind = id;
  stream->_encapsulationOptions = 0;
  if (resetAlignment) QEXCdrStream_resetAlignment(stream);
  return true;
}

bool readHeader(QEXCdrStream *stream, bool resetAlignment, const char *method) {
  if (!QEXCdrStream_checkSize(stream, 4)) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "cdr encapsulation");
    return false;
  }
  const auto *p = reinterpret_cast<const unsigned char *>(QEXCdrStream_getCurrentPosition(stream));
  // Put together from single bytes, so neither the host's byte order nor the alignment of the
  // buffer matters. Bytes 0 and 3 give 3, which is ENCAPSULATION_ID_PL_CDR_LE.
  const QEXEncapsulationId id = static_cast<QEXEncapsulationId>((p[0] << 8) | p[1]);
  const uint16_t options = static_cast<uint16_t>((p[2] << 8) | p[3]);
  // Only the four identifiers from 0 to 3 are accepted. The check comes before the stream is
  // advanced, so after a refusal the position is still at the header.
  if (id > ENCAPSULATION_ID_PL_CDR_LE) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "cdr encapsulation");
    return false;
  }
  QEXCdrStream_incrementCurrentPosition(stream, 4);
  QEXCdrStream_setEndian(stream, (id == ENCAPSULATION_ID_CDR_BE || id == ENCAPSULATION_ID_PL_CDR_BE)
                                     ? QEX_CDR_BIG_ENDIAN
                                     : QEX_CDR_LITTLE_ENDIAN);
  stream->_encapsulationKind = id;
  // The options are stored on the stream but not interpreted here; an unusual value does not cause
  // a refusal.
  stream->_encapsulationOptions = options;
  if (resetAlignment) QEXCdrStream_resetAlignment(stream);
  return true;
}

// The header identifier of a sample: its own byte order.
bool sampleEncapsulation(const DDS_DynamicData *sample, QEXEncapsulationId *id) {
  // A missing sample is allowed because a header can be written without one, when the caller asks
  // for the encapsulation alone.
  if (sample == nullptr) {
    *id = ENCAPSULATION_ID_CDR_LE;
    return true;
  }
  const DDS_Long kind = DDS_DynamicData_get_encapsulation_kind(sample);
  if (kind == DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT) {
    *id = ENCAPSULATION_ID_CDR_LE;
    return true;
  }
  // The kinds 0 to 3 have the same numbers as the encapsulation identifiers, which is what makes
  // the cast below valid. Any other kind is reported to the caller as a failure.
  if (kind < 0 || kind > 3) return false;
  *id = static_cast<QEXEncapsulationId>(kind);
  return true;
}

// An aligned scratch block released with its owner.
struct Scratch {
  void *block = nullptr;
  Scratch() = default;
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  // Callers can return from any point once the block exists; nothing that outlives the Scratch may
  // keep a pointer into it.
  ~Scratch() {
    if (block != nullptr) QEXOsapiHeap_freeBufferAligned(block);
  }
  // Call this once per object: a second call would overwrite block, and the first allocation could
  // no longer be freed.
  char *get(DDS_UnsignedLong size, int alignment, const char *method) {
    // A request for 0 bytes becomes 1, so a null result can only mean that the allocation failed.
    if (QEXOsapiHeap_allocateBufferAligned(&block, size == 0 ? 1 : size, alignment) == nullptr) {
      DDSLog_error(SUB, method, &LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(size), alignment);
      return nullptr;
    }
    // Bytes a writer skips over, such as alignment padding, then read as zero rather than as
    // leftover heap contents.
    std::memset(block, 0, size == 0 ? 1 : size);
    return static_cast<char *>(block);
  }
};

// Writes a sample, or its key, in up to three steps: a locked sample is copied as it is; otherwise
// the header is written and then the value as plain CDR; for types that need it, that plain CDR
// goes to an intermediate stream and is converted into the caller's. Returns 1 on success and 0 on
// failure, and on failure the caller's stream may already hold part of the output.
int serializeWith(Context &c, DDS_DynamicData *sample, QEXCdrStream *stream, int serializeEncapsulation,
                  QEXEncapsulationId encapsulationId, int serializeSample, bool key) {
  const char *method = key ? SERIALIZE_KEY : SERIALIZE;
  DDS_DynamicDataBuffer *buffer = sample != nullptr ? &sample->_buffer : nullptr;
  // A locked buffer holds a complete serialized payload, header included, as deserializeWith
  // stored it. It can be passed on without parsing or converting it again.
  if (buffer != nullptr && buffer->_locked && serializeSample) {
    if (key) return 1;
    // The stored bytes begin with their own header, so they cannot be placed where the caller
    // asked for a payload without one.
    if (!serializeEncapsulation) {
      DDSLog_error(SUB, method, &LOG_BATCHING);
      return 0;
    }
    const DDS_UnsignedLong size = DDS_DynamicDataBuffer_get_data_size(buffer);
    const char *data = DDS_DynamicDataBuffer_get_storage(buffer);
    // Under 4 bytes there is not even a header, and size - 4 below would wrap around. The size is
    // compared as 64 bits, so a large unsigned value cannot pass as a negative one.
    if (data == nullptr || size < 4 || static_cast<int64_t>(size) > QEXCdrStream_getRemainder(stream)) {
      DDSLog_error(SUB, method, &LOG_NO_SPACE_COPY);
      return 0;
    }
    // Header and payload are copied separately so that the alignment origin can be moved to the
    // first payload byte in between.
    std::memcpy(QEXCdrStream_getCurrentPosition(stream), data, 4);
    QEXCdrStream_incrementCurrentPosition(stream, 4);
    QEXCdrStream_resetAlignment(stream);
    std::memcpy(QEXCdrStream_getCurrentPosition(stream), data + 4, size - 4);
    QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(size - 4));
    return 1;
  }

  // From here first names the stream the sample itself writes to: the caller's stream, or work
  // when a conversion follows.
  const bool convert = DDS_DynamicDataPluginSupport_needs_conversion_on_writeI(c.support) != 0;
  QEXCdrStream work;
  Scratch scratch;
  QEXCdrStream *first = stream;
  if (convert) {
    // The intermediate stream gets the full length of the caller's buffer. With a work buffer of
    // 1024 bytes and a caller's buffer of 4096, the endpoint's buffer is passed over and a scratch
    // block of 4096 is allocated for this call.
    const int32_t length = QEXCdrStream_getBufferLength(stream);
    char *memory = nullptr;
    if (c.dd->work_buffer != nullptr && static_cast<int64_t>(c.dd->work_buffer_size) >= length) {
      memory = c.dd->work_buffer;
    } else {
      memory = scratch.get(static_cast<DDS_UnsignedLong>(length), 4, method);
      if (memory == nullptr) return 0;
    }
    QEXCdrStream_init(&work);
    QEXCdrStream_set(&work, memory, length);
    QEXCdrStream_resetPosition(&work);
    // The intermediate stream copies the caller's byte order and padding rule; when a header is
    // requested, writeHeader then replaces the byte order with the sample's.
    QEXCdrStream_setEndian(&work, QEXCdrStream_getEndian(stream));
    QEXCdrStream_setZeroOnAlign(&work, QEXCdrStream_isZeroOnAlign(stream));
    first = &work;
  }

  char *payload = nullptr;
  if (serializeEncapsulation) {
    // The requested identifier is only checked for range. The one written is derived from the
    // sample's byte order and the type's extensibility.
    if (encapsulationId > ENCAPSULATION_ID_PL_CDR_LE) {
      DDSLog_error(SUB, method, &LOG_INVALID_ENCAPSULATION_d, static_cast<int>(encapsulationId));
      return 0;
    }
    QEXEncapsulationId id = ENCAPSULATION_ID_CDR_LE;
    if (!sampleEncapsulation(sample, &id)) {
      DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "unknown encapsulation kind");
      return 0;
    }
    // Parameter-list kinds are folded to the plain kind of the same byte order, 2 to 0 and 3 to 1,
    // because the sample writes plain CDR first.
    if (id > ENCAPSULATION_ID_CDR_LE) id = static_cast<QEXEncapsulationId>(id - 2);
    if (!writeHeader(first, id, !c.headerAligned())) {
      DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "cdr encapsulation");
      return 0;
    }
    // Marks the first byte behind the header, where the conversion later starts reading.
    payload = QEXCdrStream_getCurrentPosition(first);
    if (convert) {
      // Only a mutable top-level type is announced as parameter-list CDR. For a little-endian
      // sample id is 1: a mutable type sends 3, while a final or extensible type that is converted
      // for its inner members still sends 1.
      const QEXEncapsulationId wire =
          c.support->extensibility == 2 ? static_cast<QEXEncapsulationId>(id + 2) : id;
      // Unlike the intermediate header, this one restarts alignment whatever the property says.
      // Both headers carry the same byte order, since adding 2 keeps it.
      if (!writeHeader(stream, wire, true)) {
        DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "cdr encapsulation");
        return 0;
      }
    }
  } else {
    // The sample goes in the stream's byte order: the stream's kind says plain CDR in it.
    QEXCdrStream_setEndian(first, QEXCdrStream_getEndian(stream));
    if (!convert) {
      const uint16_t order = QEXCdrStream_getEndian(stream) == QEX_CDR_BIG_ENDIAN ? ENCAPSULATION_ID_CDR_BE
                                                                                  : ENCAPSULATION_ID_CDR_LE;
      stream->_encapsulationKind = order;
    }
    payload = QEXCdrStream_getCurrentPosition(first);
  }
  // A header-only call is complete here and succeeds even without a sample.
  if (!serializeSample) return 1;
  if (sample == nullptr) return 0;
  const DDS_ReturnCode_t written = key ? DDS_DynamicData_to_key_stream(sample, first)
                                       : DDS_DynamicData_to_stream(sample, first);
  if (written != DDS_RETCODE_OK) return 0;
  if (!convert) return 1;

  // Read back what was written, as plain CDR, into the parameter-list form of the caller's stream.
  const int32_t end = QEXCdrStream_getCurrentPositionOffset(first);
  // Cuts the stream to what was written, so the converter meets the end of the data instead of
  // unused buffer space. A 4-byte header with 12 bytes of value ends at 16, and the converter
  // reads offsets 4 to 15.
  QEXCdrStream_setBufferLength(first, end);
  QEXCdrStream_setCurrentPosition(first, payload);
  QEXCdrStream_resetAlignment(first);
  DDS_DynamicDataTypePluginOptionalInfo info{};
  DDS_DynamicDataTypePluginOptionalInfo *infoPointer = nullptr;
  // The converter is given the sample's record of optional members when there is one, starting at
  // the first child of the sample's node. Without a tree it gets null.
  if (sample->_optional_tree != nullptr && sample->_optional_node != nullptr) {
    info = {sample->_optional_tree, nullptr, sample->_optional_node->child, 1, 0};
    infoPointer = &info;
  }
  DDS_DynamicDataTypePluginLoggingContext lc{c.support->type, c.support->type, c.support->type,
                                             key ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE};
  if (key) {
    QEXCdrStreamState state;
    // The stream's state is saved before the key conversion and restored after it on both
    // outcomes, which is why the result is held in ok rather than returned at once.
    QEXCdrStream_pushState(stream, &state, -1);
    const DDS_Boolean ok = DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(c.epd, 1, 1, nullptr, first, stream,
                                                                            infoPointer, &lc, 1);
    QEXCdrStream_popState(stream, &state);
    return ok ? 1 : 0;
  }
  if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(c.epd, 0, 1, nullptr, first, stream, infoPointer, &lc, 1)) {
    DDSLog_error(SUB, method, &LOG_TO_EXTENDED);
    return 0;
  }
  return 1;
}

// A new optional member tree for sample, made as the sample makes its own; the sample keeps the
// one it has.
DDS_DynamicDataOptionalMemberTree *newTreeFor(DDS_DynamicData *sample) {
  DDS_DynamicDataOptionalMemberTree *kept = sample->_optional_tree;
  DDS_DynamicDataOptionalNode *keptNode = sample->_optional_node;
  // The creation function leaves its result in the sample's own fields. The existing tree is set
  // aside first so that the new one can be picked up from there.
  sample->_optional_tree = nullptr;
  DDS_DynamicDataOptionalMemberTree *made = DDS_DynamicData_create_optional_member_tree(sample)
                                                ? sample->_optional_tree
                                                : nullptr;
  // Both fields are put back on failure as well. The caller owns the returned tree until it either
  // deletes it or installs it in the sample.
  sample->_optional_tree = kept;
  sample->_optional_node = keptNode;
  return made;
}

// Converts the parameter-list (or extensible) CDR at stream's position to plain CDR and makes it
// the sample's value (key members only with key). The sample is unchanged when this fails.
bool convertInto(Context &c, DDS_DynamicData *sample, QEXCdrStream *stream, bool key, const char *method) {
  // The tighter of the user's limit and the type's own maximum; the measured size is held against
  // it before memory is requested.
  const DDS_UnsignedLong limit =
      smallest(c.support->property.serialization.max_size_serialized, c.support->max_serialized_size);
  DDS_DynamicDataTypePluginLoggingContext lc{c.support->type, c.support->type, c.support->type, DDS_BOOLEAN_TRUE};
  DDS_DynamicDataTypePluginStreamTypeInfo *table = &c.dd->stream_type_info;
  DDS_UnsignedLong size = 0;
  {
    // Measuring works on a copy of the stream, so the caller's position and state are untouched
    // and the real conversion below starts at the same byte.
    QEXCdrStream measure = *stream;
    // Passing a size and no destination asks for the length only. Malformed input is meant to fail
    // in this pass, before anything is allocated or the sample is touched.
    if (!DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(&size, table, nullptr, key ? 1 : 0, &measure, nullptr, &lc,
                                                           &c.assignability)) {
      DDSLog_error(SUB, method, &LOG_FROM_EXTENDED);
      return false;
    }
  }
  // The second bound matters because the size is later cast to int32_t for the stream. 0x7FFFFFF0
  // is 15 below the largest such value, so the cast cannot turn negative even if limit is larger.
  if (size > limit || size > 0x7FFFFFF0u) {
    DDSLog_error(SUB, method, &LOG_RESIZING);
    return false;
  }
  Scratch scratch;
  char *memory = nullptr;
  // Keys reuse the endpoint's buffer when it is large enough. Whole samples, and keys that do not
  // fit, get a block that is freed on return.
  if (key && c.dd->key_buffer != nullptr && c.dd->key_buffer_size >= size) {
    memory = c.dd->key_buffer;
  } else {
    memory = scratch.get(size, 8, method);
    if (memory == nullptr) return false;
  }
  DDS_DynamicDataOptionalMemberTree *tree = nullptr;
  DDS_DynamicDataTypePluginOptionalInfo info{};
  if (c.support->has_optional_members) {
    // The presence of optional members is recorded in a separate tree while converting, so the
    // sample's current tree still matches its current value if a later step fails.
    tree = newTreeFor(sample);
    if (tree == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberTree");
      return false;
    }
    DDS_DynamicDataOptionalNode *root = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
    info = {tree, root, root, 1, 0};
  }
  QEXCdrStream dst;
  QEXCdrStream_init(&dst);
  QEXCdrStream_set(&dst, memory, static_cast<int32_t>(size));
  QEXCdrStream_resetPosition(&dst);
  // The plain copy keeps the byte order of the received data. The plain stream below must be given
  // the same order, or the sample would read its numbers with the bytes swapped.
  QEXCdrStream_setEndian(&dst, QEXCdrStream_getEndian(stream));
  // The second pass runs on the caller's own stream and so consumes the payload. It uses the same
  // position table and assignability rules as the measuring pass, so both see the data alike.
  const DDS_Boolean converted = DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(
      nullptr, table, tree != nullptr ? &info : nullptr, key ? 1 : 0, stream, &dst, &lc, &c.assignability);
  if (!converted) {
    DDSLog_error(SUB, method, &LOG_FROM_EXTENDED);
    if (tree != nullptr) DDS_DynamicDataOptionalMemberTree_delete(tree);
    return false;
  }
  // The sample is offered exactly the bytes that were produced, not the size of the block, so it
  // cannot take unused space at the end for data.
  const int32_t written = QEXCdrStream_getCurrentPositionOffset(&dst);
  QEXCdrStream plain;
  QEXCdrStream_init(&plain);
  QEXCdrStream_set(&plain, memory, written);
  QEXCdrStream_resetPosition(&plain);
  QEXCdrStream_setEndian(&plain, QEXCdrStream_getEndian(stream));
  const DDS_ReturnCode_t taken = key ? DDS_DynamicData_from_key_stream(sample, &plain)
                                     : DDS_DynamicData_from_stream(sample, &plain);
  if (taken != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    if (tree != nullptr) DDS_DynamicDataOptionalMemberTree_delete(tree);
    return false;
  }
  // Installed only after the sample has taken its value, so tree and value change together. The
  // sample owns the new tree from here on. The node must be moved to the new root in the same
  // step, because the old node belonged to the deleted tree.
  if (tree != nullptr) {
    if (sample->_optional_tree != nullptr) DDS_DynamicDataOptionalMemberTree_delete(sample->_optional_tree);
    sample->_optional_tree = tree;
    sample->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  }
  return true;
}

// Takes a payload in one of three ways: stored raw and locked when keep is set, converted from
// parameter-list CDR when the type needs it, or read directly as plain CDR.
int deserializeWith(Context &c, DDS_DynamicData *sample, QEXCdrStream *stream, int deserializeEncapsulation,
                    int deserializeSample, bool keep) {
  if (stream == nullptr) return 0;
  // When the header is not read here, the stream must already carry the right byte order and
  // encapsulation kind from an earlier step.
  if (deserializeEncapsulation && !readHeader(stream, !c.headerAligned(), DESERIALIZE)) return 0;
  if (!deserializeSample) return 1;
  if (sample == nullptr || sample->_type == nullptr) return 0;
  DDS_DynamicDataBuffer *buffer = &sample->_buffer;
  if (keep) {
    const DDS_UnsignedLong limit =
        smallest(c.support->property.serialization.max_size_serialized, c.support->max_serialized_size);
    const int64_t remainder = QEXCdrStream_getRemainder(stream);
    // The header has already been consumed, so 4 bytes are added to store one in front of the
    // payload again: 20 remaining bytes need 24. A negative remainder counts as 0. The sum is 64
    // bits wide so it cannot wrap before the limit check.
    const uint64_t size = static_cast<uint64_t>(remainder < 0 ? 0 : remainder) + 4;
    if (size > limit || size > 0x7FFFFFF0u) {
      DDSLog_error(SUB, DESERIALIZE, &LOG_STORING);
      return 0;
    }
    buffer->_locked = DDS_BOOLEAN_FALSE;
    if (!DDS_DynamicDataBuffer_ensure_deserialization_size(buffer, 0, static_cast<DDS_UnsignedLong>(size))) {
      DDSLog_error(SUB, DESERIALIZE, &LOG_RESIZING);
      return 0;
    }
    char *storage = DDS_DynamicDataBuffer_get_storage(buffer);
    // Storage begins _initial_alignment bytes into the buffer, so that part does not count as
    // room. A buffer of 32 with an initial alignment of 4 offers 28 bytes.
    if (storage == nullptr || DDS_DynamicDataBuffer_get_size(buffer) - buffer->_initial_alignment < size) {
      DDSLog_error(SUB, DESERIALIZE, &LOG_STORING);
      return 0;
    }
    // The stored header is rebuilt from the stream's encapsulation kind, with the option bytes set
    // to 0. When the sample is written again, serializeWith sends this header unchanged.
    const uint16_t id = stream->_encapsulationKind;
    storage[0] = static_cast<char>(id >> 8);
    storage[1] = static_cast<char>(id & 0xFF);
    storage[2] = 0;
    storage[3] = 0;
    std::memcpy(storage + 4, QEXCdrStream_getCurrentPosition(stream), static_cast<size_t>(size - 4));
    QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(size - 4));
    // Set only once header and payload are in place. From then on serializeWith and the size
    // operation treat the buffer as finished serialized bytes instead of a value with members.
    buffer->_locked = DDS_BOOLEAN_TRUE;
    DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(size));
    return 1;
  }
  if (DDS_DynamicDataPluginSupport_needs_conversion_on_readI(c.support)) {
    // A locked buffer holds raw serialized bytes, not a value the sample can work with. The lock
    // and the format are reset before a value is stored in it.
    if (buffer->_locked) {
      buffer->_locked = DDS_BOOLEAN_FALSE;
      DDS_DynamicData_reset_formatI(sample, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
    }
    return convertInto(c, sample, stream, false, DESERIALIZE) ? 1 : 0;
  }
  if (buffer->_locked) {
    buffer->_locked = DDS_BOOLEAN_FALSE;
    DDS_DynamicData_reset_formatI(sample, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  }
  if (DDS_DynamicData_from_stream(sample, stream) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, DESERIALIZE, &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  return 1;
}

// The size operations' header accounting around body, the size of the body from an alignment.
template <typename Body>
uint32_t withHeader(Context &c, int includeEncapsulation, QEXEncapsulationId id, uint32_t alignment, Body body,
                    const char *method) {
  // A bad identifier is answered with 1, not 0. Callers that test for 0 will not notice it; the
  // log entry is the sign.
  if (includeEncapsulation && id > ENCAPSULATION_ID_PL_CDR_LE) {
    DDSLog_error(SUB, method, &LOG_INVALID_ENCAPSULATION_d, static_cast<int>(id));
    return 1;
  }
  uint64_t total = 0;
  if (!includeEncapsulation) {
    total = body(alignment);
  } else {
    // The header starts at an even offset and takes 4 bytes. From alignment 5 it starts at 6 and
    // ends at 10, so it accounts for 5 bytes including the padding. The arithmetic is 64 bits wide
    // so that a large alignment cannot wrap.
    const uint64_t headerEnd = ((static_cast<uint64_t>(alignment) + 1) & ~static_cast<uint64_t>(1)) + 4;
    // Mirrors what writeHeader does with alignment: the body is measured either from the real
    // offset behind the header or from 0. If the two disagreed, reported sizes would not match the
    // bytes written.
    if (c.headerAligned()) {
      total = headerEnd - alignment + body(static_cast<uint32_t>(headerEnd));
    } else {
      total = headerEnd - alignment + body(0);
    }
  }
  // Sizes above the bound are cut to it, which also keeps the result within a signed 32-bit stream
  // length.
  return total > DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE ? DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE
                                                         : static_cast<uint32_t>(total);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Samples and keys
// ---------------------------------------------------------------------------------------------
int DDS_DynamicDataTypePlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                        QEXCdrStream *stream, int serialize_encapsulation,
                                        QEXEncapsulationId encapsulation_id, int serialize_sample, void *) {
  if (stream == nullptr) return 0;
  // The sample arrives const but may be changed: serializing can add required members it lacks. A
  // caller must not share it with another thread during the call.
  auto *dd = const_cast<DDS_DynamicData *>(static_cast<const DDS_DynamicData *>(sample));
  Context c;
  if (endpoint_data != nullptr) {
    if (!c.fromEndpoint(endpoint_data)) return 0;
  } else {
    // Without endpoint data the sample is the only source of type and property, so even a
    // header-only call needs one. No position table is requested, since only reading uses it.
    if (dd == nullptr || !c.fromSample(dd->_type, dd->_buffer._property, SERIALIZE, false)) return 0;
  }
  return serializeWith(c, dd, stream, serialize_encapsulation, encapsulation_id, serialize_sample, false);
}

int DDS_DynamicDataTypePlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                            QEXCdrStream *stream, int serialize_encapsulation,
                                            QEXEncapsulationId encapsulation_id, int serialize_key, void *) {
  if (stream == nullptr) return 0;
  Context c;
  // No temporary context is built for keys: null endpoint data makes this fail.
  if (!c.fromEndpoint(endpoint_data)) return 0;
  auto *dd = const_cast<DDS_DynamicData *>(static_cast<const DDS_DynamicData *>(sample));
  return serializeWith(c, dd, stream, serialize_encapsulation, encapsulation_id, serialize_key, true);
}

int DDS_DynamicDataTypePlugin_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *,
                                          QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_sample,
                                          void *endpoint_plugin_qos) {
  DDS_DynamicData *target = sample != nullptr ? static_cast<DDS_DynamicData *>(*sample) : nullptr;
  Context c;
  bool keep = false;
  if (endpoint_data != nullptr) {
    if (!c.fromEndpoint(endpoint_data)) return 0;
    // Raw storage needs all three: a QoS argument, an endpoint set up to keep serialized samples,
    // and a first QoS byte of 0. A caller that passes a null QoS always gets a parsed sample,
    // which the key-hash path below depends on.
    keep = endpoint_plugin_qos != nullptr && c.dd->keeps_serialized_samples &&
           *static_cast<const unsigned char *>(endpoint_plugin_qos) == 0;
  } else {
    // This path asks for a position table, because the type may have to be converted from
    // parameter-list CDR.
    if (target == nullptr || !c.fromSample(target->_type, target->_buffer._property, DESERIALIZE, true)) return 0;
  }
  return deserializeWith(c, target, stream, deserialize_encapsulation, deserialize_sample, keep);
}

int DDS_DynamicDataTypePlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data, void *sample,
                                              QEXCdrStream *stream, int deserialize_encapsulation,
                                              int deserialize_key, void *) {
  if (stream == nullptr) return 0;
  Context c;
  if (!c.fromEndpoint(endpoint_data)) return 0;
  if (deserialize_encapsulation && !readHeader(stream, !c.headerAligned(), DESERIALIZE_KEY)) return 0;
  if (!deserialize_key) return 1;
  auto *target = static_cast<DDS_DynamicData *>(sample);
  if (target == nullptr) return 0;
  // The choice follows the type's flags directly rather than the conversion test used for whole
  // samples. Mutable aggregates or optional members anywhere in the type send the key through
  // convertInto, which leaves the sample unchanged if the data is refused.
  if (c.support->has_mutable_aggregation || c.support->has_optional_members) {
    return convertInto(c, target, stream, true, DESERIALIZE_KEY) ? 1 : 0;
  }
  if (DDS_DynamicData_from_key_stream(target, stream) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, DESERIALIZE_KEY, &DDS_LOG_DESERIALIZATION_ERROR_s, "key");
    return 0;
  }
  return 1;
}

int DDS_DynamicDataTypePlugin_deserialize_instance_key(PRESTypePluginEndpointData endpoint_data, void **sample, int *,
                                                       QEXCdrStream *stream, int deserialize_encapsulation,
                                                       int deserialize_key, void *endpoint_plugin_qos) {
  // Only unwraps the pointer to the sample. A null result is accepted by the callee when just the
  // header is to be read, and refused when a key is.
  return DDS_DynamicDataTypePlugin_deserialize_key(endpoint_data, sample != nullptr ? *sample : nullptr, stream,
                                                   deserialize_encapsulation, deserialize_key, endpoint_plugin_qos);
}

// ---------------------------------------------------------------------------------------------
// Key hashes
// ---------------------------------------------------------------------------------------------
int DDS_DynamicDataTypePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                  PRESTypePluginKeyHash *keyhash, const void *sample) {
  if (endpoint_data == nullptr || keyhash == nullptr || sample == nullptr) return 0;
  auto *epd = static_cast<PRESTypePluginDefaultEndpointData *>(endpoint_data);
  QEXCdrStream *md5 = &epd->_md5Stream;
  QEXCdrStream temp;
  Scratch scratch;
  QEXCdrStream *used = md5;
  bool ok = false;
  if (md5->_buffer != nullptr && md5->_bufferLength > 0) {
    // The buffer is reused between calls. Clearing it and zeroing padding keeps bytes of an
    // earlier key out of this hash, so equal keys give equal hashes.
    std::memset(md5->_buffer, 0, static_cast<size_t>(md5->_bufferLength));
    QEXCdrStream_resetPosition(md5);
    QEXCdrStream_resetAlignment(md5);
    QEXCdrStream_setDirtyBit(md5, 1);
    // Big-endian order is fixed here, whatever the host or the sample uses, so that writers and
    // readers on different machines compute the same hash for one instance.
    QEXCdrStream_setEndian(md5, QEX_CDR_BIG_ENDIAN);
    QEXCdrStream_setZeroOnAlign(md5, 1);
    ok = DDS_DynamicDataTypePlugin_serialize_key(endpoint_data, sample, md5, 0, 0, 1, nullptr) != 0;
  }
  // A failed first attempt may only mean that the endpoint's buffer was too small, so it is not
  // final.
  if (!ok) {
    // The size of the whole sample serves as the allowance for the key; no separate key size is
    // computed for the sample.
    const uint32_t size = DDS_DynamicDataTypePlugin_get_serialized_sample_size(endpoint_data, 0, 0, 0, sample);
    const int32_t have = md5->_buffer != nullptr ? md5->_bufferLength : 0;
    // If the endpoint's buffer already had that much room, space was not the cause and another
    // attempt would fail too. With 64 bytes available, a sample of 40 gives up here, while one of
    // 200 is retried in a 200-byte block. A size of 0 means that sizing itself failed.
    if (size == 0 || static_cast<int64_t>(have) >= size) return 0;
    char *memory = scratch.get(size, 8, "DDS_DynamicDataTypePlugin_instance_to_keyhash");
    if (memory == nullptr) return 0;
    QEXCdrStream_init(&temp);
    QEXCdrStream_set(&temp, memory, static_cast<int32_t>(size));
    QEXCdrStream_resetPosition(&temp);
    QEXCdrStream_setEndian(&temp, QEX_CDR_BIG_ENDIAN);
    QEXCdrStream_setZeroOnAlign(&temp, 1);
    QEXCdrStream_setDirtyBit(&temp, 1);
    if (!DDS_DynamicDataTypePlugin_serialize_key(endpoint_data, sample, &temp, 0, 0, 1, nullptr)) return 0;
    used = &temp;
  }
  std::memset(keyhash->value, 0, sizeof(keyhash->value));
  const int32_t length = QEXCdrStream_getCurrentPositionOffset(used);
  // The type's maximum key size decides first, so a type whose keys can exceed 16 bytes uses MD5
  // even for a short key. Otherwise the bytes are copied over zeros: a key consisting of one
  // 32-bit integer 5 gives 0, 0, 0, 5 and twelve zero bytes.
  if (epd->_serializedKeyMaxSize > 16 || epd->forceMd5KeyHash || length > 16) {
    QEXCdrStream_computeMD5(used, keyhash->value);
  } else if (length > 0) {
    std::memcpy(keyhash->value, QEXCdrStream_getBuffer(used), static_cast<size_t>(length));
  }
  keyhash->length = 16;
  return 1;
}

int DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                           QEXCdrStream *stream, PRESTypePluginKeyHash *keyhash,
                                                           int deserialize_encapsulation, void *) {
  static const char *const METHOD = "DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash";
  DDS_DynamicDataTypePluginEndpointData *dd = DDS_DynamicDataTypePlugin_get_endpoint_dataI(endpoint_data);
  if (dd == nullptr || dd->support == nullptr) return 0;
  // The payload is parsed into a temporary sample and hashed from there, so the result follows the
  // same rules as for a sample in memory.
  DDS_DynamicData local(dd->support->type, dd->support->property.data);
  if (!DDS_DynamicData_is_valid(&local)) return 0;
  // The support's property brings its serialization limits along, so the temporary sample works
  // under the same ones as the endpoint's samples.
  local._buffer._property = dd->support->property;
  void *target = &local;
  // The null QoS argument keeps the payload from being stored raw; the key members must be
  // readable for the hash.
  if (!DDS_DynamicDataTypePlugin_deserialize(endpoint_data, &target, nullptr, stream, deserialize_encapsulation, 1,
                                             nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return 0;
  }
  if (!DDS_DynamicDataTypePlugin_instance_to_keyhash(endpoint_data, keyhash, &local)) {
    DDSLog_error(SUB, METHOD, &LOG_KEYHASH);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                  int include_encapsulation,
                                                                  QEXEncapsulationId encapsulation_id,
                                                                  uint32_t current_alignment) {
  Context c;
  if (!c.fromEndpoint(endpoint_data)) return 0;
  // An unbounded type has no maximum to compute, so the fixed bound is returned whether or not a
  // header is included. The identifier check is repeated here because this path bypasses
  // withHeader, which would otherwise make it.
  if (c.dd->sample_unbounded) {
    if (include_encapsulation && encapsulation_id > ENCAPSULATION_ID_PL_CDR_LE) {
      DDSLog_error(SUB, "DDS_DynamicDataTypePlugin_get_serialized_sample_max_size", &LOG_INVALID_ENCAPSULATION_d,
                   static_cast<int>(encapsulation_id));
      return 1;
    }
    return DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE;
  }
  const DDS_UnsignedLong cap = c.support->property.serialization.max_size_serialized;
  const DDS_TypeCode *type = c.support->type;
  return withHeader(
      c, include_encapsulation, encapsulation_id, current_alignment,
      [&](uint32_t a) -> uint64_t {
        const uint64_t body = DDS_TypeCode_get_type_serialized_max_size(type, 0, encapsulation_id, a);
        // The user's limit applies to the body alone, and the header is added on top. With a limit
        // of 1000, a body maximum of 5000 and alignment 0, the answer with a header is 1004.
        return body > cap ? cap : body;
      },
      "DDS_DynamicDataTypePlugin_get_serialized_sample_max_size");
}

uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                                  int include_encapsulation,
                                                                  QEXEncapsulationId encapsulation_id,
                                                                  uint32_t current_alignment) {
  Context c;
  if (!c.fromEndpoint(endpoint_data)) return 0;
  const DDS_TypeCode *type = c.support->type;
  // Unbounded types need no special case here, because the minimum is computed for them in the
  // same way; withHeader still applies the upper bound.
  return withHeader(
      c, include_encapsulation, encapsulation_id, current_alignment,
      [&](uint32_t a) -> uint64_t {
        return DDS_TypeCode_get_type_serialized_min_size(type, 0, encapsulation_id, a, 0, 0);
      },
      "DDS_DynamicDataTypePlugin_get_serialized_sample_min_size");
}

uint32_t DDS_DynamicDataTypePlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                               int include_encapsulation,
                                                               QEXEncapsulationId encapsulation_id,
                                                               uint32_t current_alignment) {
  Context c;
  if (!c.fromEndpoint(endpoint_data)) return 0;
  // Tested apart from sample_unbounded, since a type with an unbounded member can still have a
  // bounded key. The user's max_size_serialized is not applied to keys.
  if (c.dd->key_unbounded) {
    if (include_encapsulation && encapsulation_id > ENCAPSULATION_ID_PL_CDR_LE) {
      DDSLog_error(SUB, "DDS_DynamicDataTypePlugin_get_serialized_key_max_size", &LOG_INVALID_ENCAPSULATION_d,
                   static_cast<int>(encapsulation_id));
      return 1;
    }
    return DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE;
  }
  const DDS_TypeCode *type = c.support->type;
  return withHeader(
      c, include_encapsulation, encapsulation_id, current_alignment,
      [&](uint32_t a) -> uint64_t { return DDS_TypeCode_get_type_serialized_key_max_size(type, 0, encapsulation_id, a); },
      "DDS_DynamicDataTypePlugin_get_serialized_key_max_size");
}

uint32_t DDS_DynamicDataTypePlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment, const void *sample) {
  auto *dd = const_cast<DDS_DynamicData *>(static_cast<const DDS_DynamicData *>(sample));
  if (dd == nullptr) return 0;
  // The stored byte count already contains the 4-byte header, and the bytes are sent as they are,
  // so nothing is computed for them.
  if (dd->_buffer._locked) return DDS_DynamicDataBuffer_get_data_size(&dd->_buffer);
  Context c;
  if (endpoint_data != nullptr) {
    if (!c.fromEndpoint(endpoint_data)) return 0;
  } else if (!c.fromSample(dd->_type, dd->_buffer._property, "DDS_DynamicDataTypePlugin_get_serialized_sample_size",
                           false)) {
    return 0;
  }
  // Serializing stores the required members a sample lacks as defaults; the size counts them too.
  if (!DDS_DynamicData_add_required_membersI(dd, DDS_BOOLEAN_FALSE)) return 0;
  // The same test serializeWith uses to choose the form, so the size is computed for the form that
  // will actually be written.
  const DDS_Boolean parameterList = DDS_DynamicDataPluginSupport_needs_conversion_on_writeI(c.support);
  QEXEncapsulationId id = ENCAPSULATION_ID_CDR_LE;
  if (!sampleEncapsulation(dd, &id)) return 0;
  if (id > ENCAPSULATION_ID_CDR_LE) id = static_cast<QEXEncapsulationId>(id - 2);
  // The lambda can only return a length, so a failed size computation is passed out through this
  // flag. Otherwise the header's bytes would make a failure look like a small valid size.
  bool failed = false;
  const uint32_t size = withHeader(
      c, include_encapsulation, encapsulation_id, current_alignment,
      [&](uint32_t a) -> uint64_t {
        // Only the offset within an 8-byte unit affects padding, so the position is reduced to
        // that: a position of 12 is passed as 4.
        const DDS_UnsignedLong body =
            DDS_DynamicData_get_serialized_size_with_alignI(dd, id, DDS_BOOLEAN_FALSE, static_cast<DDS_Long>(a & 7),
                                                            parameterList);
        if (body == 0) failed = true;
        // Rounded so that the end position falls on a multiple of 4.
        const uint64_t end = static_cast<uint64_t>(a) + body;
        // With a at 4 and a body of 5, the end is 9, which is rounded up to 12, so 8 bytes are
        // reported.
        return ((end + 3) & ~static_cast<uint64_t>(3)) - a;
      },
      "DDS_DynamicDataTypePlugin_get_serialized_sample_size");
  // Zero stands for failure, which instance_to_keyhash tests for before it allocates.
  return failed ? 0 : size;
}
