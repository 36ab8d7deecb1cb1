// The locator ping message: the sample that a participant sends to each remote locator it probes,
// naming the sending participant and the locator it was sent to, its wire form (44 octets with the
// encapsulation header: the GUID most significant octet first, then the locator's kind and port in
// the encapsulation's byte order and its 16 address octets) and its type plug-in. The key is the
// GUID; its key hash is the 16 GUID octets.
//
// A received message that ends early is accepted when at most 3 octets of a field were there (a
// peer that sends a shorter message): the fields not read keep their initial values.
#pragma once

#include <cstdint>

#include "cdr/endpoint_data.h"
#include "cdr/type_plugin.h"
#include "netio/locator.h"
#include "rtps/guid.h"

inline constexpr const char *PRES_LOCATOR_PING_MESSAGE_TYPE_NAME = "PRESLocatorPingMessage";

struct PRESLocatorPingMessage {
  MIGRtpsGuid guid;         // the participant GUID of the sender
  QEXNetioLocator locator;  // the locator the message was sent to (kind, address and port travel)
};

// The key holder has the sample's layout; only its GUID is used.
typedef PRESLocatorPingMessage PRESLocatorPingMessageKeyHolder;

PRESTypePlugin *PRESLocatorPingMessageTypePlugin_new();
void PRESLocatorPingMessageTypePlugin_delete(PRESTypePlugin *plugin);

PRESLocatorPingMessage *PRESLocatorPingMessage_create();
void PRESLocatorPingMessage_delete(PRESLocatorPingMessage *sample);
PRESLocatorPingMessageKeyHolder *PRESLocatorPingMessageKeyHolder_create();
void PRESLocatorPingMessageKeyHolder_delete(PRESLocatorPingMessageKeyHolder *key);
// The zero GUID and the invalid locator (kind -1, zero address, port 0, no encapsulations).
int PRESLocatorPingMessage_initialize(PRESLocatorPingMessage *sample);
void PRESLocatorPingMessage_finalize(PRESLocatorPingMessage *sample);
int PRESLocatorPingMessage_copy(PRESLocatorPingMessage *destination, const PRESLocatorPingMessage *source);
void PRESLocatorPingMessage_print(const PRESLocatorPingMessage *sample, const char *description, int indent);

// The slots of the plug-in record, under their own names for the channel and the tests.
PRESTypePluginEndpointData PRESLocatorPingMessageTypePlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int topLevelRegistration, void *containerPluginContext);
int PRESLocatorPingMessageTypePlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                               QEXCdrStream *stream, int serializeEncapsulation,
                                               QEXEncapsulationId encapsulationId, int serializeSample,
                                               void *endpointPluginQos);
int PRESLocatorPingMessageTypePlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample,
                                                 int *dropSample, QEXCdrStream *stream, int deserializeEncapsulation,
                                                 int deserializeSample, void *endpointPluginQos);
int PRESLocatorPingMessageTypePlugin_serializeKey(PRESTypePluginEndpointData endpointData, const void *key,
                                                  QEXCdrStream *stream, int serializeEncapsulation,
                                                  QEXEncapsulationId encapsulationId, int serializeKey,
                                                  void *endpointPluginQos);
int PRESLocatorPingMessageTypePlugin_deserializeKey(PRESTypePluginEndpointData endpointData, void **key,
                                                    int *dropSample, QEXCdrStream *stream,
                                                    int deserializeEncapsulation, int deserializeKey,
                                                    void *endpointPluginQos);
// Reads the header (when asked), the GUID into the key holder and skips the locator.
int PRESLocatorPingMessageTypePlugin_serializedSampleToKey(PRESTypePluginEndpointData endpointData, void **key,
                                                           int *dropSample, QEXCdrStream *stream,
                                                           int deserializeEncapsulation, int deserializeKey,
                                                           void *endpointPluginQos);
int PRESLocatorPingMessageTypePlugin_skip(PRESTypePluginEndpointData endpointData, QEXCdrStream *stream,
                                          int skipEncapsulation, int skipSample, void *endpointPluginQos);
// 44 with the header, 40 without, from alignment 0; 1 for a header of an identifier above 3.
uint32_t PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData endpointData,
                                                                     int includeEncapsulation,
                                                                     QEXEncapsulationId encapsulationId,
                                                                     uint32_t currentAlignment);
uint32_t PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData endpointData,
                                                                  int includeEncapsulation,
                                                                  QEXEncapsulationId encapsulationId,
                                                                  uint32_t currentAlignment);
int PRESLocatorPingMessageTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                       PRESTypePluginKeyHash *keyHash, const void *instance);
int PRESLocatorPingMessageTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                               QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                               int deserializeEncapsulation,
                                                               void *endpointPluginQos);

// Without a buffer: *length = 44 (1 on success). With one: the header (CDR_LE) and the sample into
// the *length octets at buffer, *length = the octets written, and the serializer's result.
int PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(char *buffer, uint32_t *length,
                                                          const PRESLocatorPingMessage *sample);
int PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(PRESLocatorPingMessage *sample, const char *buffer,
                                                              uint32_t length);
