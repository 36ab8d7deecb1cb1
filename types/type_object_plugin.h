// The type plug-ins of the TypeObject records: for every record type the free functions that
// create, copy, destroy and print values, write them to and read them from a CDR stream, skip them,
// size them, and lay a value out with all its names and list elements inside one caller block.
//
// Encodings. The property records, annotation usages and their members, the annotation member
// value, the library, the module and every leaf are final (plain CDR). The common type and member
// headers, every type description built on them, the union and annotation members, the library
// element and the TypeObject are mutable: each member travels as a parameter with its member id
// (header 0 and 1, a first-level derived type from 100, a second-level one from 200) and the list
// ends with the short list end 0x7F02, 0. On a clean stream the outermost mutable value marks the
// stream dirty and every member header takes the 12-byte extended form, except those of the one-byte
// element_shared and of the library element's discriminator; a stream already dirty receives short
// headers, and a member too long for the short form's 16-bit length is written in the extended
// form. A derived type's list holds its base's members first and carries one list end.
//
// Reading is tolerant: unknown member ids are passed over unless marked must-understand, members
// may come in any order, a member that occurs twice counts with its last occurrence, and a list may
// end with its window instead of a list end. Counts read from a stream are refused above 10000 or
// above the bytes that remain, and modules nest at most 32 deep.
//
// Slots per type (all names QEXCdrTypeObject<T>PluginSupport_... or ...Plugin_...): the structures
// and unions have all 21; the numeric and name leaves (Long, MemberId, Bound, TypeKind,
// PrimitiveTypeId, ObjectName) have no copy_sample_into_buffer, deserialize or
// deserialize_into_buffer; the flag sets and the element kind (MemberFlag, TypeFlag,
// TypeLibraryElementKind) have no create, copy or destroy either. Nothing here logs, except the
// sequence operations and the stream's own preconditions.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/buffer_manager.h"
#include "types/type_object.h"

// The most elements a TypeObject list holds on the wire.
constexpr uint32_t QEX_CDR_TYPE_OBJECT_LIST_MAX_LENGTH = 10000;
// The deepest nesting of modules a reader accepts.
constexpr int QEX_CDR_TYPE_OBJECT_MODULE_MAX_DEPTH = 32;

// Slots 6, 10 and 12 to 21: every type.
#define QEX_CDR_TYPE_OBJECT_PLUGIN_STREAM_DECLARE(T)                                                                  \
  void QEXCdrTypeObject##T##PluginSupport_print_data(const QEXCdrTypeObject##T *value, const char *desc, int indent); \
  int QEXCdrTypeObject##T##Plugin_deserialize_sample(PRESTypePluginEndpointData endpointData,                        \
                                                     QEXCdrTypeObject##T *sample, QEXCdrStream *stream,              \
                                                     int deserializeEncapsulation, int deserializeSample,            \
                                                     void *endpointPluginQos);                                       \
  uint32_t QEXCdrTypeObject##T##Plugin_get_fixed_buffer_size(PRESTypePluginEndpointData endpointData,                \
                                                             uint32_t currentSize, int alreadyCounted);              \
  int QEXCdrTypeObject##T##Plugin_get_buffer_size_from_stream(                                                       \
      PRESTypePluginEndpointData endpointData, uint32_t *size, int skipEncapsulation, int skipSample,                \
      uint32_t currentSize, int alreadyCounted, QEXCdrStream *stream, void *endpointPluginQos);                      \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_max_size(                                               \
      PRESTypePluginEndpointData endpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,         \
      uint32_t currentAlignment);                                                                                    \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_min_size(                                               \
      PRESTypePluginEndpointData endpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,         \
      uint32_t currentAlignment);                                                                                    \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_size(                                                   \
      PRESTypePluginEndpointData endpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,         \
      uint32_t currentAlignment, const QEXCdrTypeObject##T *sample);                                                 \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers(PRESTypePluginEndpointData endpointData,                \
                                                             QEXCdrTypeObject##T *sample,                            \
                                                             REDABufferManager *bufferManager, void *endpointPluginQos); \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers_from_sample(                                            \
      PRESTypePluginEndpointData endpointData, QEXCdrTypeObject##T *destination, REDABufferManager *bufferManager,   \
      const QEXCdrTypeObject##T *source);                                                                            \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers_from_stream(                                            \
      PRESTypePluginEndpointData endpointData, QEXCdrTypeObject##T *sample, int skipEncapsulation, int skipSample,   \
      REDABufferManager *bufferManager, QEXCdrStream *stream, void *endpointPluginQos);                              \
  int QEXCdrTypeObject##T##Plugin_serialize(PRESTypePluginEndpointData endpointData,                                 \
                                            const QEXCdrTypeObject##T *sample, QEXCdrStream *stream,                 \
                                            int serializeEncapsulation, QEXEncapsulationId encapsulationId,          \
                                            int serializeSample, void *endpointPluginQos);                           \
  int QEXCdrTypeObject##T##Plugin_skip(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,                \
                                       int skipEncapsulation, int skipSample, void *endpointPluginQos)

// Slots 1 to 5 and 8: every type with value operations.
#define QEX_CDR_TYPE_OBJECT_PLUGIN_VALUE_DECLARE(T)                                                            \
  bool QEXCdrTypeObject##T##PluginSupport_copy_data(QEXCdrTypeObject##T *destination,                          \
                                                    const QEXCdrTypeObject##T *source);                        \
  QEXCdrTypeObject##T *QEXCdrTypeObject##T##PluginSupport_create_data();                                      \
  QEXCdrTypeObject##T *QEXCdrTypeObject##T##PluginSupport_create_data_ex(bool allocatePointers);              \
  void QEXCdrTypeObject##T##PluginSupport_destroy_data(QEXCdrTypeObject##T *value);                           \
  void QEXCdrTypeObject##T##PluginSupport_destroy_data_ex(QEXCdrTypeObject##T *value, bool deletePointers);    \
  int QEXCdrTypeObject##T##Plugin_copy_sample(PRESTypePluginEndpointData endpointData,                        \
                                              QEXCdrTypeObject##T *destination, const QEXCdrTypeObject##T *source)

// Slots 7, 9 and 11: the structures and unions.
#define QEX_CDR_TYPE_OBJECT_PLUGIN_BLOCK_DECLARE(T)                                                              \
  int QEXCdrTypeObject##T##Plugin_copy_sample_into_buffer(PRESTypePluginEndpointData endpointData,              \
                                                          QEXCdrTypeObject##T **value,                          \
                                                          const QEXCdrTypeObject##T *source,                    \
                                                          REDABufferManager *bufferManager);                    \
  int QEXCdrTypeObject##T##Plugin_deserialize(PRESTypePluginEndpointData endpointData,                          \
                                              QEXCdrTypeObject##T **sample, int *dropSample, QEXCdrStream *stream, \
                                              int deserializeEncapsulation, int deserializeSample,              \
                                              void *endpointPluginQos);                                         \
  int QEXCdrTypeObject##T##Plugin_deserialize_into_buffer(                                                      \
      PRESTypePluginEndpointData endpointData, QEXCdrTypeObject##T **value, int *dropSample,                    \
      QEXCdrStream *stream, int deserializeEncapsulation, int deserializeSample,                                \
      REDABufferManager *bufferManager, void *endpointPluginQos)

// The three operation sets.
#define QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_FLAG(T) QEX_CDR_TYPE_OBJECT_PLUGIN_STREAM_DECLARE(T)
#define QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_VALUE(T) \
  QEX_CDR_TYPE_OBJECT_PLUGIN_STREAM_DECLARE(T);     \
  QEX_CDR_TYPE_OBJECT_PLUGIN_VALUE_DECLARE(T)
#define QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_FULL(T) \
  QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_VALUE(T);     \
  QEX_CDR_TYPE_OBJECT_PLUGIN_BLOCK_DECLARE(T)

// The list of every type by operation set: X_FLAG(T), X_VALUE(T) and X_FULL(T).
#define QEX_CDR_TYPE_OBJECT_PLUGIN_TYPES(X_FLAG, X_VALUE, X_FULL)                                           \
  X_VALUE(Long) X_VALUE(MemberId) X_VALUE(Bound) X_VALUE(TypeKind) X_VALUE(PrimitiveTypeId)                 \
  X_VALUE(ObjectName) X_FLAG(MemberFlag) X_FLAG(TypeFlag) X_FLAG(TypeLibraryElementKind) X_FULL(TypeId)     \
  X_FULL(EnumeratedConstant) X_FULL(Bit) X_FULL(TypeProperty) X_FULL(MemberProperty)                        \
  X_FULL(AnnotationMemberValue) X_FULL(AnnotationUsageMember) X_FULL(AnnotationUsage) X_FULL(Type)          \
  X_FULL(Member) X_FULL(AliasType) X_FULL(UnionMember) X_FULL(UnionType) X_FULL(StructureType)              \
  X_FULL(EnumerationType) X_FULL(BitSetType) X_FULL(CollectionType) X_FULL(ArrayType) X_FULL(SequenceType)  \
  X_FULL(StringType) X_FULL(MapType) X_FULL(AnnotationMember) X_FULL(AnnotationType) X_FULL(Module)         \
  X_FULL(TypeLibrary) X_FULL(TypeLibraryElement) X_FULL()

#define QEX_CDR_TYPE_OBJECT_PLUGIN_X_FLAG(T) QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_FLAG(T);
#define QEX_CDR_TYPE_OBJECT_PLUGIN_X_VALUE(T) QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_VALUE(T);
#define QEX_CDR_TYPE_OBJECT_PLUGIN_X_FULL(T) QEX_CDR_TYPE_OBJECT_PLUGIN_DECLARE_FULL(T);
QEX_CDR_TYPE_OBJECT_PLUGIN_TYPES(QEX_CDR_TYPE_OBJECT_PLUGIN_X_FLAG, QEX_CDR_TYPE_OBJECT_PLUGIN_X_VALUE,
                                 QEX_CDR_TYPE_OBJECT_PLUGIN_X_FULL)
#undef QEX_CDR_TYPE_OBJECT_PLUGIN_X_FLAG
#undef QEX_CDR_TYPE_OBJECT_PLUGIN_X_VALUE
#undef QEX_CDR_TYPE_OBJECT_PLUGIN_X_FULL

// The entry points through which the factory and the type library handle a whole TypeObject:
// its serialized size, the size and the reading of one held in a stream into one block of a
// buffer manager, and a deep copy into such a block (the manager's memory is zeroed first).
uint32_t QEXCdrTypeObjectPlugin_getSerializedSampleSize(PRESTypePluginEndpointData endpointData,
                                                        int includeEncapsulation,
                                                        QEXEncapsulationId encapsulationId,
                                                        uint32_t currentAlignment, const QEXCdrTypeObject *sample);
int QEXCdrTypeObjectPlugin_getDeserializedSampleSize(PRESTypePluginEndpointData endpointData, uint32_t *size,
                                                     int includeEncapsulation, int includeSample,
                                                     uint32_t currentAlignment, int alreadyCounted,
                                                     QEXCdrStream *stream, void *endpointPluginQos);
int QEXCdrTypeObjectPlugin_deserializeToBuffer(PRESTypePluginEndpointData endpointData, QEXCdrTypeObject **value,
                                               int *dropSample, QEXCdrStream *stream,
                                               int deserializeEncapsulation, int deserializeSample,
                                               REDABufferManager *bufferManager, void *endpointPluginQos);
int QEXCdrTypeObjectPlugin_copyToBuffer(PRESTypePluginEndpointData endpointData, QEXCdrTypeObject **value,
                                        const QEXCdrTypeObject *source, REDABufferManager *bufferManager);
