// RTPS parameter lists: the writers of single parameters (header written with a placeholder, the
// value, padding to 4, the length patched in; a failed value leaves nothing behind), the long form
// with the extended id 0x3F01, the sentinel, and the reader of a whole list that hands every
// parameter to a type-specific value function inside a window of exactly the parameter's length.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"

constexpr uint16_t PRES_TYPEPLUGIN_PID_SENTINEL = 0x0001;
constexpr uint16_t PRES_TYPEPLUGIN_PID_EXTENDED = 0x3F01;
// Bit 15 of a short parameter id marks a vendor-specific parameter.
constexpr uint16_t PRES_TYPEPLUGIN_PID_VENDOR_SPECIFIC = 0x8000;
// This system's RTPS vendor id, and the value that stands for a sender whose vendor is not known.
constexpr uint16_t PRES_TYPEPLUGIN_OWN_VENDOR_ID = 0x0F01;
constexpr uint16_t PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID = 0x0000;

// Writers: the stream, the value, its description and the parameter id.
int PRESTypePlugin_serializePrimitiveParameter(QEXCdrStream *stream, const void *value, QEXCdrPrimitiveType kind,
                                               uint16_t parameterId);
int PRESTypePlugin_serializeArrayParameter(QEXCdrStream *stream, const void *value, uint32_t count,
                                           QEXCdrPrimitiveType kind, uint16_t parameterId);
int PRESTypePlugin_serializePrimitiveSequenceParameter(QEXCdrStream *stream, const void *elements, uint32_t length,
                                                       uint32_t maximumLength, QEXCdrPrimitiveType kind,
                                                       uint16_t parameterId);
int PRESTypePlugin_serializeStringParameter(QEXCdrStream *stream, const char *string, uint32_t maximumLength,
                                            uint16_t parameterId);
int PRESTypePlugin_serializeWstringParameter(QEXCdrStream *stream, const QEXCdrWchar *string, uint32_t length,
                                             uint32_t maximumLength, uint16_t parameterId);
int PRESTypePlugin_serializeStringSequenceParameter(QEXCdrStream *stream, const void *strings, uint32_t length,
                                                    uint32_t maximumLength, uint32_t maximumStringLength,
                                                    uint16_t parameterId);
int PRESTypePlugin_serializeNonPrimitiveParameter(QEXCdrStream *stream, const void *value,
                                                  PRESTypePluginSerializeFunction serializeFunction,
                                                  uint16_t parameterId, int serializeEncapsulation,
                                                  QEXEncapsulationId encapsulationId, int serializeSample,
                                                  PRESTypePluginEndpointData endpointData, void *endpointPluginQos);
int PRESTypePlugin_serializeNonPrimitiveExtendedParameter(QEXCdrStream *stream, const void *value,
                                                          PRESTypePluginSerializeFunction serializeFunction,
                                                          uint32_t parameterId, int serializeEncapsulation,
                                                          QEXEncapsulationId encapsulationId, int serializeSample,
                                                          PRESTypePluginEndpointData endpointData,
                                                          void *endpointPluginQos);
int PRESTypePlugin_serializeNonPrimitiveArrayParameterOf(QEXCdrStream *stream, const void *array, uint32_t count,
                                                         uint32_t elementSize,
                                                         PRESTypePluginSerializeFunction serializeFunction,
                                                         uint16_t parameterId, int serializeEncapsulation,
                                                         QEXEncapsulationId encapsulationId, int serializeSample,
                                                         PRESTypePluginEndpointData endpointData,
                                                         void *endpointPluginQos);
int PRESTypePlugin_serializeNonPrimitiveSequenceParameterOf(
    QEXCdrStream *stream, const void *elements, uint32_t length, uint32_t maximumLength, uint32_t elementSize,
    PRESTypePluginSerializeFunction serializeFunction, uint16_t parameterId, int serializeEncapsulation,
    QEXEncapsulationId encapsulationId, int serializeSample, PRESTypePluginEndpointData endpointData,
    void *endpointPluginQos);

// Writes the parameters of a record (endpoint data, record, stream, flag, id, flag, qos), then the
// sentinel.
typedef int (*PRESTypePluginSerializeParametersFunction)(PRESTypePluginEndpointData endpointData,
                                                         const void *parameterRecord, QEXCdrStream *stream,
                                                         int serializeEncapsulation,
                                                         QEXEncapsulationId encapsulationId, int serializeSample,
                                                         void *endpointPluginQos);
int PRESTypePlugin_serializeParameterSequence(QEXCdrStream *stream, const void *parameterRecord,
                                              PRESTypePluginSerializeParametersFunction serializeParameters,
                                              int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                              int serializeSample, PRESTypePluginEndpointData endpointData,
                                              void *endpointPluginQos);
int PRESTypePlugin_serializeParameterSequenceEnd(QEXCdrStream *stream);

int PRESTypePlugin_insertParameterLengthI(QEXCdrStream *stream, char *headerPosition, uint32_t length,
                                          int extended, int valueOk);
int PRESTypePlugin_insertParameterLength(QEXCdrStream *stream, char *headerPosition, uint16_t length,
                                         int valueOk);
int PRESTypePlugin_insertExtendedParameterLength(QEXCdrStream *stream, char *headerPosition, uint32_t length,
                                                 int valueOk);
uint32_t PRESTypePlugin_getParameterHeaderSerializedSize(uint32_t currentAlignment);

// Reader
typedef void (*PRESTypePluginSetDefaultParametersFunction)(void *parameterRecord);
// Sets *parameterOk to 1 when it accepted the parameter (an id it does not handle counts as
// accepted) and to 0 on a bad value; its result is not consulted. The stream is a window of the
// value's length whose origin is the value's first byte. A short-form id arrives with its low 14
// bits, must-understand moved to bit 30 and vendor-specific to bit 31.
typedef int (*PRESTypePluginDeserializeParameterValueFunction)(PRESTypePluginEndpointData endpointData,
                                                               int *parameterOk, void *parameterRecord,
                                                               QEXCdrStream *stream, uint32_t parameterId,
                                                               uint32_t valueLength, int flagA, int flagB,
                                                               void *endpointPluginQos);
int PRESTypePlugin_deserializeParameterSequence(void *parameterRecord, QEXCdrStream *stream,
                                                PRESTypePluginSetDefaultParametersFunction setDefaults,
                                                PRESTypePluginDeserializeParameterValueFunction valueFunction,
                                                int flagA, int flagB, PRESTypePluginEndpointData endpointData,
                                                void *endpointPluginQos);
// The same reader for data whose sender's vendor id is known: vendor-specific parameters reach the
// value function only when that vendor is this system's own; from any other sender (or an unknown
// one) they are passed over.
int PRESTypePlugin_deserializeParameterSequenceFromVendor(
    void *parameterRecord, QEXCdrStream *stream, PRESTypePluginSetDefaultParametersFunction setDefaults,
    PRESTypePluginDeserializeParameterValueFunction valueFunction, int flagA, int flagB,
    PRESTypePluginEndpointData endpointData, void *endpointPluginQos, uint16_t sourceVendorId);

int PRESTypePlugin_strToUnsignedShort(const char *text, uint16_t *value);
