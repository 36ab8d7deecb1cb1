// Arrays and sequences of constructed elements: loops over the elements that call the element
// type's own function, the deserialized size of such a sequence, and the carving of element arrays
// out of one deserialization block.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"

// Declared by name only, which is enough for the pointers below. Code that calls the manager
// includes its own header.
struct REDABufferManager;

// (endpoint data, size out, include-encapsulation, include-sample, current alignment,
//  element-storage-counted, stream, endpointPluginQos)
typedef int (*PRESTypePluginGetDeserializedSampleSizeFunction)(PRESTypePluginEndpointData endpointData,
                                                               uint32_t *size, int includeEncapsulation,
                                                               int includeSample, uint32_t currentAlignment,
                                                               int elementStorageCounted, QEXCdrStream *stream,
                                                               void *endpointPluginQos);
// (endpoint data, element, deserialize-encapsulation, deserialize-sample, buffer manager, stream,
//  endpointPluginQos)
typedef int (*PRESTypePluginInitDesBufferFromStreamFunction)(PRESTypePluginEndpointData endpointData,
                                                             void *element, int deserializeEncapsulation,
                                                             int deserializeSample,
                                                             REDABufferManager *bufferManager,
                                                             QEXCdrStream *stream, void *endpointPluginQos);
// (endpoint data, destination element, buffer manager, source element)
typedef int (*PRESTypePluginInitDesBufferFromSampleFunction)(PRESTypePluginEndpointData endpointData,
                                                             void *destination, REDABufferManager *bufferManager,
                                                             const void *source);

// Returns 1 when every element was written and 0 at the first failure, with the earlier elements
// left in the stream. The elements must lie elementSize bytes apart.
int QEXCdrStream_serializeNonPrimitiveArray(QEXCdrStream *stream, const void *in, uint32_t length,
                                            uint32_t elementSize, PRESTypePluginSerializeFunction serializeFunction,
                                            int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                            int serializeSample, PRESTypePluginEndpointData endpointData,
                                            void *endpointPluginQos);
// Takes a table of element pointers, none of which may be null within the given length. The
// elementSize argument has no effect.
int QEXCdrStream_serializeNonPrimitivePointerArray(QEXCdrStream *stream, const void *const *in, uint32_t length,
                                                   uint32_t elementSize,
                                                   PRESTypePluginSerializeFunction serializeFunction,
                                                   int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                                   int serializeSample, PRESTypePluginEndpointData endpointData,
                                                   void *endpointPluginQos);
// The elements may be null when length is 0. Otherwise null makes the call fail after the length
// word has been handled, so the caller should be ready to rewind.
int QEXCdrStream_serializeNonPrimitiveSequence(QEXCdrStream *stream, const void *in, uint32_t length,
                                               uint32_t maximumLength, uint32_t elementSize,
                                               PRESTypePluginSerializeFunction serializeFunction,
                                               int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                               int serializeSample, PRESTypePluginEndpointData endpointData,
                                               void *endpointPluginQos);
// Has no elementSize parameter, unlike the pointer array form, because the pointers alone locate
// the elements.
int QEXCdrStream_serializeNonPrimitivePointerSequence(QEXCdrStream *stream, const void *const *in, uint32_t length,
                                                      uint32_t maximumLength,
                                                      PRESTypePluginSerializeFunction serializeFunction,
                                                      int serializeEncapsulation,
                                                      QEXEncapsulationId encapsulationId, int serializeSample,
                                                      PRESTypePluginEndpointData endpointData,
                                                      void *endpointPluginQos);
// Reads no count from the stream. The caller supplies the length and memory for at least length
// times elementSize bytes.
int QEXCdrStream_deserializeNonPrimitiveArray(QEXCdrStream *stream, void *out, uint32_t length, uint32_t elementSize,
                                              PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                              int deserializeEncapsulation, int deserializeSample,
                                              PRESTypePluginEndpointData endpointData, void *endpointPluginQos);
// Every slot up to length must point at an existing element, since no memory is obtained here.
int QEXCdrStream_deserializeNonPrimitivePointerArray(QEXCdrStream *stream, void *const *out, uint32_t length,
                                                     uint32_t elementSize,
                                                     PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                     int deserializeEncapsulation, int deserializeSample,
                                                     PRESTypePluginEndpointData endpointData,
                                                     void *endpointPluginQos);
// The out buffer needs room for maximumLength elements, as the actual count is known only after
// the length word is read. It may be null if the sequence turns out to be empty.
int QEXCdrStream_deserializeNonPrimitiveSequece(QEXCdrStream *stream, void *out, uint32_t *length,
                                                uint32_t maximumLength, uint32_t elementSize,
                                                PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                int deserializeEncapsulation, int deserializeSample,
                                                PRESTypePluginEndpointData endpointData, void *endpointPluginQos);
// The slot table follows the same rule: it may be null for an empty sequence, and otherwise each
// slot in use must point at an element.
int QEXCdrStream_deserializeNonPrimitivePointerSequece(QEXCdrStream *stream, void *const *out, uint32_t *length,
                                                       uint32_t maximumLength,
                                                       PRESTypePluginDeserializeSampleFunction deserializeFunction,
                                                       int deserializeEncapsulation, int deserializeSample,
                                                       PRESTypePluginEndpointData endpointData,
                                                       void *endpointPluginQos);
// Moves past length elements by calling the skip function once for each. Nothing is stored, so no
// element memory is needed.
int QEXCdrStream_skipNonPrimitiveArray(QEXCdrStream *stream, uint32_t length, uint32_t elementSize,
                                       PRESTypePluginSkipFunction skipFunction, int skipEncapsulation,
                                       int skipSample, PRESTypePluginEndpointData endpointData,
                                       void *endpointPluginQos);
// Pass null for length when the count is of no interest. A count larger than the number of
// remaining bytes fails before any element is skipped.
int QEXCdrStream_skipNonPrimitiveSequence(QEXCdrStream *stream, uint32_t *length, uint32_t elementSize,
                                          PRESTypePluginSkipFunction skipFunction, int skipEncapsulation,
                                          int skipSample, PRESTypePluginEndpointData endpointData,
                                          void *endpointPluginQos);
// The size excludes currentAlignment but includes the padding from there to a multiple of 8. The
// stream is consumed on the way, so a caller that wants to deserialize the same bytes afterwards
// must restore the position. On failures past the argument checks, size is left at 0.
int QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(
    PRESTypePluginEndpointData endpointData, uint32_t *size,
    PRESTypePluginGetDeserializedSampleSizeFunction getDeserializedSampleSizeFunction, uint32_t elementSize,
    uint32_t currentAlignment, QEXCdrStream *stream, void *endpointPluginQos);
// Reads the count, carves one array aligned to 8 and prepares each element in it from the stream.
// For 3 elements of 48 bytes it asks for 144 bytes and visits offsets 0, 48 and 96. Elements take
// their own storage from the same manager, after the array. An empty sequence succeeds with a null
// pointer. If an element fails, bufferPtr and sequenceLength stay set and the carved bytes are not
// handed back, so the outputs count only when 1 is returned.
int QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(
    PRESTypePluginEndpointData endpointData, void **bufferPtr, uint32_t *sequenceLength,
    PRESTypePluginInitDesBufferFromStreamFunction initDesBufferFunction, uint32_t elementSize,
    REDABufferManager *bufferManager, QEXCdrStream *stream, void *endpointPluginQos);
// Same carving, but the count comes from the caller and each element is prepared from the source
// element at the same offset, so both arrays share one stride. The source may be null only when
// sequenceLength is 0. A total above INT32_MAX bytes is refused before the manager is asked.
int QEXCdrStream_initializeDesBufferPointersFromSampleInNonPrimitiveSeq(
    PRESTypePluginEndpointData endpointData, void **dstBufferPtr, const void *srcBuffer, uint32_t sequenceLength,
    PRESTypePluginInitDesBufferFromSampleFunction initDesBufferFunction, uint32_t elementSize,
    REDABufferManager *bufferManager);
