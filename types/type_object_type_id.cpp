// Type identifiers of library elements: the MD5 digest of the element's type record serialized
// big-endian on a clean stream, and the size and serialization of whole TypeObjects.
#include <cstring>

#include "cdr/md5.h"
#include "platform/heap.h"
#include "platform/utility_conversion.h"
#include "types/type_library.h"
#include "types/type_object_log.h"
#include "types/type_object_plugin.h"

namespace {

// The serialized-size and serialize operations of one kind's type record.
struct RecordPlugin {
  uint32_t (*size)(const void *record);
  int (*serialize)(const void *record, QEXCdrStream *stream);
};

// The functions come in as template arguments, so neither lambda captures anything and both
// convert to plain function pointers. T must be the type that Size and Serialize take.
template <typename T, uint32_t (*Size)(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t, const T *),
          int (*Serialize)(PRESTypePluginEndpointData, const T *, QEXCdrStream *, int, QEXEncapsulationId, int, void *)>
constexpr RecordPlugin recordPlugin() {
  // No endpoint data, no encapsulation header and offset 0: the record is sized as if it stood
  // alone at the start of a stream.
  return {[](const void *record) { return Size(nullptr, 0, 0, 0, static_cast<const T *>(record)); },
          [](const void *record, QEXCdrStream *stream) {
            // These flags must agree with the size call above, without encapsulation and with the
            // sample itself, or the buffer sized there would not fit.
            return Serialize(nullptr, static_cast<const T *>(record), stream, 0, 0, 1, nullptr);
          }};
}

#define QEX_TO_RECORD_PLUGIN(T)                                                                        \
  recordPlugin<QEXCdrTypeObject##T, &QEXCdrTypeObject##T##Plugin_get_serialized_sample_size,          \
               &QEXCdrTypeObject##T##Plugin_serialize>()

// Indexed by element kind - 14.
const RecordPlugin kRecordPlugins[] = {
    QEX_TO_RECORD_PLUGIN(EnumerationType), QEX_TO_RECORD_PLUGIN(BitSetType),   QEX_TO_RECORD_PLUGIN(AliasType),
    QEX_TO_RECORD_PLUGIN(ArrayType),       QEX_TO_RECORD_PLUGIN(SequenceType), QEX_TO_RECORD_PLUGIN(StringType),
    QEX_TO_RECORD_PLUGIN(MapType),         QEX_TO_RECORD_PLUGIN(UnionType),    QEX_TO_RECORD_PLUGIN(StructureType),
    QEX_TO_RECORD_PLUGIN(AnnotationType)};

}  // namespace

// Stores the identifier in the element's own type property; the return value tells only success
// (1) or failure (0), and a failure leaves the stored identifier as it was. buffer is optional
// scratch space that may be overwritten.
int QEXCdrTypeObjectTypeLibraryElement_getTypeId(QEXCdrTypeObjectTypeLibraryElement *self, char *buffer,
                                                 int32_t bufferLength) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_getTypeId";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  // Kinds outside this range have no table entry; the check keeps the index below within the ten
  // records.
  if (self->_d < QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT || self->_d > QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "unexpected TypeObject element kind");
    return 0;
  }
  const RecordPlugin &plugin = kRecordPlugins[self->_d - QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT];
  QEXCdrTypeObjectTypeId id;
  id._d = static_cast<QEXCdrTypeObjectTypeKind>(self->_d);
  id._u.constructed_type_id = 0;
  const uint32_t size = plugin.size(&self->_u);
  char *work = buffer;
  int32_t workLength = bufferLength;
  void *allocated = nullptr;
  // For a 200-byte record a 256-byte buffer is used as it is, while a null buffer, a negative
  // length or 100 bytes leads to a heap block of 200. The sign test comes before the cast, which
  // would turn -1 into a huge capacity.
  if (work == nullptr || bufferLength < 0 || static_cast<uint32_t>(bufferLength) < size) {
    if (size > static_cast<uint32_t>(INT32_MAX) ||
        QEXOsapiHeap_allocateBufferAligned(&allocated, size, 8) == nullptr) {
      QEX_TO_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(size), 8);
      return 0;
    }
    work = static_cast<char *>(allocated);
    workLength = static_cast<int32_t>(size);
  }
  // Bytes that the serializer may skip, such as alignment padding, could otherwise bring leftover
  // memory into the digest and give equal types different identifiers.
  memset(work, 0, static_cast<size_t>(workLength));
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, work, workLength);
  // A fixed byte order gives the same digest on little-endian and big-endian hosts.
  QEXCdrStream_setEndian(&stream, 0);
  QEXCdrStream_setDirtyBit(&stream, 0);
  int ok = plugin.serialize(&self->_u, &stream);
  if (!ok) {
    QEX_TO_ERROR(METHOD, &QEXCdrTypeObjectLog_SERIALIZATION_ERROR_s, "Type");
  } else {
    unsigned char digest[16];
    QEXCdrStream_computeMD5(&stream, digest);
    // The identifier is the last 8 of the 16 digest bytes, read as a big-endian number. Converting
    // to and from network order is the same swap, so this call also serves for reading.
    QEXOsapiUtility_hostToNetworkByteOrder(&id._u.constructed_type_id, digest + 8, 8);
    QEXCdrTypeObjectTypeLibraryElement_get_type(self)->property.type_id = id;
  }
  if (allocated != nullptr) {
    QEXOsapiHeap_freeBufferAligned(allocated);
  }
  return ok ? 1 : 0;
}

uint32_t QEXCdrTypeObject_getSerializedSampleSize(void *endpointData, int includeEncapsulation,
                                                  uint16_t encapsulationId, uint32_t currentAlignment,
                                                  const QEXCdrTypeObject *typeObject) {
  return QEXCdrTypeObjectPlugin_getSerializedSampleSize(endpointData, includeEncapsulation, encapsulationId,
                                                        currentAlignment, typeObject);
}

int QEXCdrTypeObject_serialize(void *endpointData, const QEXCdrTypeObject *typeObject, QEXCdrStream *stream,
                               int serializeEncapsulation, uint16_t encapsulationId, int serializeSample,
                               void *endpointPluginQos) {
  return QEXCdrTypeObjectPlugin_serialize(endpointData, typeObject, stream, serializeEncapsulation, encapsulationId,
                                          serializeSample, endpointPluginQos);
}
