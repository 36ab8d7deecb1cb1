// Serialized sizes of arrays and sequences of strings and of non-primitive elements, current and
// maximum, for the type plug-ins. Every helper returns the bytes, padding included, that the data
// adds when it starts at the current alignment; 0 means failure except where 0 is the right size
// (an empty array). Sums are computed in 64 bits: a size that does not fit the 32-bit result is a
// failure, never a wrapped number.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"

// The maximum-size function of the Ex form: the caller's opaque pointer is passed through unchanged.
typedef uint32_t (*QEXCdrTypeGetSerializedSampleMaxSizeExFunction)(PRESTypePluginEndpointData endpointData,
                                                                   void *param, int includeEncapsulation,
                                                                   QEXEncapsulationId encapsulationId,
                                                                   uint32_t currentAlignment);

uint32_t QEXCdrType_getNonPrimitiveArraySerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *in, void *endpointData);
uint32_t QEXCdrStream_getNonPrimitivePointerArraySerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *const *in, void *endpointData);
uint32_t QEXCdrStream_getNonPrimitiveSequenceSerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *in, void *endpointData);
uint32_t QEXCdrStream_getNonPrimitivePointerSequenceSerializedSize(
    uint32_t currentAlignment, uint32_t length, uint32_t elementSize,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, const void *const *in, void *endpointData);

uint32_t QEXCdrType_getNonPrimitiveArrayMaxSizeSerialized(
    uint32_t currentAlignment, uint32_t length,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData);
uint32_t QEXCdrType_getNonPrimitiveArrayMaxSizeSerializedEx(
    void *param, uint32_t currentAlignment, uint32_t length,
    QEXCdrTypeGetSerializedSampleMaxSizeExFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData);
uint32_t QEXCdrType_getNonPrimitiveSequenceMaxSizeSerialized(
    uint32_t currentAlignment, uint32_t maximumLength,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData);
uint32_t QEXCdrType_getNonPrimitiveSequenceMaxSizeSerializedEx(
    void *param, uint32_t currentAlignment, uint32_t maximumLength,
    QEXCdrTypeGetSerializedSampleMaxSizeExFunction getSerializedSampleMaxSizeFunction, int includeEncapsulation,
    QEXEncapsulationId encapsulationId, void *endpointData);

// Strings: type QEX_CDR_CHAR_TYPE or QEX_CDR_WCHAR_TYPE; in holds string pointers (or pointers to
// string pointers for the Pointer forms).
uint32_t QEXCdrType_getStringArraySerializedSize(uint32_t currentAlignment, uint32_t length, const void *in,
                                                 QEXCdrPrimitiveType type);
uint32_t QEXCdrType_getStringPointerArraySerializedSize(uint32_t currentAlignment, uint32_t length,
                                                        const void *in, QEXCdrPrimitiveType type);
uint32_t QEXCdrStream_getStringSequenceSerializedSize(uint32_t currentAlignment, const void *in, uint32_t length,
                                                      QEXCdrPrimitiveType type);
uint32_t QEXCdrStream_getStringPointerSequenceSerializedSize(uint32_t currentAlignment, const void *in,
                                                             uint32_t length, QEXCdrPrimitiveType type);
uint32_t QEXCdrType_getStringArrayMaxSizeSerialized(uint32_t currentAlignment, uint32_t length,
                                                    uint32_t maximumStringLength, QEXCdrPrimitiveType type);
uint32_t QEXCdrType_getStringSequenceMaxSizeSerialized(uint32_t currentAlignment, uint32_t maximumLength,
                                                       uint32_t maximumStringLength, QEXCdrPrimitiveType type);
