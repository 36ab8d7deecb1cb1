/*
 * Builds, copies, prints and serializes locator ping messages, and fills the plug-in record
 * through which endpoints reach these operations. Samples and keys share one layout, so
 * writeMessage and readMessage handle both, with a flag that says whether the locator follows the
 * GUID. An encapsulation header restarts the stream's alignment, and once the header has succeeded
 * the old origin is put back, even if the body fails. Attaching an endpoint creates its data
 * first, then the MD5 stream, then, for writers, the buffer pool. Reading starts from initialized
 * values, because a message that ends early may be accepted with fields missing.
 */
#include "presentation/channel_types/locator_ping_message.h"

#include <cstring>

#include "cdr/type_print.h"
#include "platform/heap.h"
#include "rtps/primitives.h"

namespace {

// The bound is shared by the header writer and both size functions, so they refuse the same
// identifiers.
constexpr uint32_t kIdentifierMax = ENCAPSULATION_ID_PL_CDR_LE;

// The short-data rule: a field that could not be read is only an error when more than 3 octets
// of it were there.
int shortDataAllowed(const QEXCdrStream *stream) { return QEXCdrStream_getRemainder(stream) <= 3 ? 1 : 0; }

// Rounds a up to a multiple of n, which must be a power of two for the mask to work: align(5, 4)
// is (5 + 3) & ~3 = 8.
uint32_t align(uint32_t a, uint32_t n) { return (a + n - 1) & ~(n - 1); }

// Counts the padding to an even offset, the two 2-octet halves of the header, and nothing for the
// body. From 0 this is 2 - 0 + 2 = 4; from 1 it is 4 - 1 + 2 = 5, one octet of padding included.
uint32_t headerSize(uint32_t a) { return align(align(a, 2) + 2, 2) - a + 2; }

// Writes the header of the identifier (0 to 3; it also sets the stream's byte order) and moves
// the alignment origin behind it.
int writeHeader(QEXCdrStream *stream, QEXEncapsulationId encapsulationId, QEXCdrStreamOrigin *origin) {
  // The identifier is tested first, so one out of range leaves the stream untouched. The kind has
  // to be set before the header is serialized from it. On failure origin is not written and the
  // alignment is not restarted, which is why callers return without a restore.
  if (encapsulationId > kIdentifierMax || !QEXCdrStream_setEncapsulationKind(stream, encapsulationId) ||
      !QEXCdrStream_serializeEncapsulationHeader(stream)) {
    return 0;
  }
  *origin = QEXCdrStream_resetAlignment(stream);
  return 1;
}

// Counterpart of writeHeader: on success origin receives the value that the caller must later give
// to QEXCdrStream_restoreAlignment; on failure there is nothing to restore.
int readHeader(QEXCdrStream *stream, QEXCdrStreamOrigin *origin) {
  if (!QEXCdrStream_deserializeEncapsulationHeader(stream)) {
    return 0;
  }
  *origin = QEXCdrStream_resetAlignment(stream);
  return 1;
}

// Reads one 4-octet value into storage that must hold at least 4 octets. On failure value is left
// as it was, which lets a shortened message keep its initial values.
int read4Aligned(QEXCdrStream *stream, void *value) {
  // Padding is skipped before the room test, so the test covers the octets that the fast read will
  // really take.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(stream, value);
  return 1;
}

// The locator field by field, so that a message cut short keeps what arrived of it.
int readLocator(QEXCdrStream *stream, QEXNetioLocator *locator) {
  // Kind and port are stored as soon as they are read, while the address is taken only if its 16
  // octets are there. With 6 octets left for the locator, the kind is read, the port fails with 2
  // left, and readSample accepts the message; with 18 left, the address fails with 10 left and the
  // message is rejected.
  if (!read4Aligned(stream, &locator->kind) || !read4Aligned(stream, &locator->port) ||
      !QEXCdrStream_checkSize(stream, 16)) {
    return 0;
  }
  // The address is an octet array already in network order, so it is copied raw, without the byte
  // swapping that kind and port may need. The copy does not move the stream, hence the skip after
  // it.
  memcpy(locator->address.network_ordered_value, stream->_currentPosition, 16);
  QEXCdrStream_skipNByteFast(stream, 16);
  return 1;
}

// The GUID and, with withLocator, the locator of a sample under the short-data rule.
int readSample(QEXCdrStream *stream, PRESLocatorPingMessage *sample, bool withLocator) {
  // The locator is tried only after the GUID has been read, and the remainder is judged where the
  // failing read stopped. A body that ends right behind the GUID has 0 octets left, so it succeeds
  // and the locator stays as the caller initialized it.
  if (!MIGRtpsGuid_deserialize(nullptr, &sample->guid, stream) ||
      (withLocator && !readLocator(stream, &sample->locator))) {
    return shortDataAllowed(stream);
  }
  return 1;
}

// Serialization of a sample (withLocator) or of its key: the header of the identifier when asked
// (the alignment restarts behind it), then the GUID and the locator.
int writeMessage(QEXCdrStream *stream, const PRESLocatorPingMessage *sample, int withHeader,
                 QEXEncapsulationId encapsulationId, int withSample, bool withLocator) {
  QEXCdrStreamOrigin origin = 0;
  // Returning here skips the restore below, which is right because a failed header has not moved
  // the alignment origin.
  if (withHeader && !writeHeader(stream, encapsulationId, &origin)) {
    return 0;
  }
  // Starting from 1 makes a call that writes only the header, or nothing at all, a success. In
  // that case sample is not dereferenced.
  int ok = 1;
  if (withSample) {
    ok = MIGRtpsGuid_serialize(nullptr, &sample->guid, stream) &&
         (!withLocator || MIGRtps_serializeLocator(nullptr, &sample->locator, stream));
  }
  // Runs whether or not the body succeeded, so the caller gets its own alignment origin back in
  // both cases.
  if (withHeader) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  return ok;
}

// Deserialization of a sample (withLocator) or of its key, from its initial value: the header when
// asked, then the fields under the short-data rule. A value the stream marks unassignable fails.
int readMessage(QEXCdrStream *stream, PRESLocatorPingMessage *sample, int withHeader, int withSample,
                bool withLocator) {
  // The mark lives in the stream and could remain from an earlier read; without this reset it
  // would make a good message fail at the end.
  stream->_unassignable = 0;
  QEXCdrStreamOrigin origin = 0;
  if (withHeader && !readHeader(stream, &origin)) {
    return 0;
  }
  int ok = 1;
  if (withSample) {
    // Must come before the read, since the short-data rule can report success with fields unread;
    // otherwise a reused sample would show values from its previous message. For a key read the
    // locator of the holder is reset too, though it is not read.
    PRESLocatorPingMessage_initialize(sample);
    ok = readSample(stream, sample, withLocator);
  }
  if (withHeader) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  // The unassignable mark overrides the short-data rule: a read accepted as short still fails if
  // the mark is set.
  return ok && !stream->_unassignable ? 1 : 0;
}

// Only the participant information is used; the registration flag, the container context and the
// type code are ignored.
PRESTypePluginParticipantData onParticipantAttached(void *, const PRESTypePluginParticipantInfo *participantInfo, int,
                                                    void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participantInfo);
}
int copySample(PRESTypePluginEndpointData, void *destination, const void *source) {
  return PRESLocatorPingMessage_copy(static_cast<PRESLocatorPingMessage *>(destination),
                                     static_cast<const PRESLocatorPingMessage *>(source));
}
// Finalizes before giving the sample back, because after the return it belongs to the endpoint
// data again and must not be touched here.
void returnSample(PRESTypePluginEndpointData endpointData, void *sample, void *handle) {
  PRESLocatorPingMessage_finalize(static_cast<PRESLocatorPingMessage *>(sample));
  PRESTypePluginDefaultEndpointData_returnSample(endpointData, sample, handle);
}
// The wire form has a fixed size, so the maximum is also the actual size and the contents of
// sample do not matter. A null sample gives 0.
uint32_t getSerializedSampleSize(PRESTypePluginEndpointData endpointData, int includeEncapsulation,
                                 QEXEncapsulationId encapsulationId, uint32_t currentAlignment, const void *sample) {
  if (sample == nullptr) {
    return 0;
  }
  return PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(endpointData, includeEncapsulation,
                                                                     encapsulationId, currentAlignment);
}
PRESTypePluginKeyKind getKeyKind() { return PRES_TYPEPLUGIN_USER_KEY; }
// Serves both directions, instance to key and key to instance, because the key holder is the same
// type as the sample. The destination's locator is left unchanged.
int copyGuid(PRESTypePluginEndpointData, void *destination, const void *source) {
  static_cast<PRESLocatorPingMessage *>(destination)->guid = static_cast<const PRESLocatorPingMessage *>(source)->guid;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------------------------
PRESLocatorPingMessage *PRESLocatorPingMessage_create() {
  PRESLocatorPingMessage *sample = nullptr;
  // The allocator delivers the memory through its first argument; its result is used only to
  // detect failure.
  if (QEXOsapiHeap_allocateStructure(&sample, "PRESLocatorPingMessage") == nullptr) {
    return nullptr;
  }
  if (!PRESLocatorPingMessage_initialize(sample)) {
    QEXOsapiHeap_freeStructure(sample);
    return nullptr;
  }
  return sample;
}

// Accepts null as nothing to do. For a real sample, finalize has to run while the memory is still
// valid.
void PRESLocatorPingMessage_delete(PRESLocatorPingMessage *sample) {
  if (sample == nullptr) {
    return;
  }
  PRESLocatorPingMessage_finalize(sample);
  QEXOsapiHeap_freeStructure(sample);
}

PRESLocatorPingMessageKeyHolder *PRESLocatorPingMessageKeyHolder_create() {
  PRESLocatorPingMessageKeyHolder *key = nullptr;
  if (QEXOsapiHeap_allocateStructure(&key, "PRESLocatorPingMessageKeyHolder") == nullptr) {
    return nullptr;
  }
  // The result is not tested because initialize returns 1 on its only path.
  PRESLocatorPingMessage_initialize(key);
  return key;
}

// No finalize step is needed: the holder has the sample's layout, and finalize releases nothing
// for it.
void PRESLocatorPingMessageKeyHolder_delete(PRESLocatorPingMessageKeyHolder *key) { QEXOsapiHeap_freeStructure(key); }

int PRESLocatorPingMessage_initialize(PRESLocatorPingMessage *sample) {
  // The clearing has to come before the kind is set, or it would overwrite the invalid kind with
  // 0.
  memset(sample, 0, sizeof(*sample));
  sample->locator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  return 1;
}

// Does nothing, yet delete and returnSample call it before they let go of a sample, so a member
// that came to own memory would be released here.
void PRESLocatorPingMessage_finalize(PRESLocatorPingMessage *) {}

// Copies by assignment into an existing sample; neither pointer may be null, as both are
// dereferenced untested.
int PRESLocatorPingMessage_copy(PRESLocatorPingMessage *destination, const PRESLocatorPingMessage *source) {
  destination->guid = source->guid;
  destination->locator = source->locator;
  return 1;
}

// The heading line is printed even for a null sample, which then shows as NULL. Members are
// printed one indent level deeper.
void PRESLocatorPingMessage_print(const PRESLocatorPingMessage *sample, const char *description, int indent) {
  QEXCdrType_printIndent(indent);
  if (description != nullptr) {
    QEXLog_printf("%s:\n", description);
  } else {
    QEXLog_printf("\n");
  }
  if (sample == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  MIGRtpsGuid_print(&sample->guid, "GUID", indent + 1);
  QEXNetioLocator_print(&sample->locator, "Locator", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// The plug-in record
// ---------------------------------------------------------------------------------------------
PRESTypePlugin *PRESLocatorPingMessageTypePlugin_new() {
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) {
    return nullptr;
  }
  plugin->onParticipantAttached = &onParticipantAttached;
  plugin->onParticipantDetached = &PRESTypePluginDefaultParticipantData_delete;
  plugin->onEndpointAttached = &PRESLocatorPingMessageTypePlugin_onEndpointAttached;
  plugin->onEndpointDetached = &PRESTypePluginDefaultEndpointData_delete;
  plugin->copySampleFnc = &copySample;
  plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = &PRESLocatorPingMessageTypePlugin_instanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = &PRESLocatorPingMessageTypePlugin_serializedSampleToKeyHash;
  plugin->serializeFnc = &PRESLocatorPingMessageTypePlugin_serialize;
  plugin->deserializeFnc = &PRESLocatorPingMessageTypePlugin_deserialize;
  plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = &returnSample;
  plugin->getSerializedSampleMaxSizeFnc = &PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize;
  // The minimum slot takes the maximum function because the size does not vary with the contents:
  // 44 octets with the header from alignment 0 either way.
  plugin->getSerializedSampleMinSizeFnc = &PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize;
  plugin->getSerializedSampleSizeFnc = &getSerializedSampleSize;
  plugin->getKeyKindFnc = &getKeyKind;
  plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = &PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize;
  // Both key slots can share copyGuid since sample and holder are one type.
  plugin->instanceToKeyFnc = &copyGuid;
  plugin->keyToInstanceFnc = &copyGuid;
  plugin->serializeKeyFnc = &PRESLocatorPingMessageTypePlugin_serializeKey;
  plugin->deserializeKeyFnc = &PRESLocatorPingMessageTypePlugin_deserializeKey;
  // Adapts the signature: this slot receives the sample itself, while deserializeKey wants the
  // address of a pointer. The address of the local parameter is enough, because readMessage only
  // reads the pointer and does not keep it.
  plugin->deserializeKeySampleFnc = [](PRESTypePluginEndpointData endpointData, void *sample, QEXCdrStream *stream,
                                       int deserializeEncapsulation, int deserializeSample, void *qos) {
    return PRESLocatorPingMessageTypePlugin_deserializeKey(endpointData, &sample, nullptr, stream,
                                                           deserializeEncapsulation, deserializeSample, qos);
  };
  plugin->typeCode = nullptr;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = {2, 0, 0, 0};
  plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = PRES_LOCATOR_PING_MESSAGE_TYPE_NAME;
  return plugin;
}

// Frees the record alone; endpoint and participant data created through its slots have their own
// detach functions.
void PRESLocatorPingMessageTypePlugin_delete(PRESTypePlugin *plugin) { QEXOsapiHeap_freeStructure(plugin); }

// Returns the new endpoint data, or null after undoing what was built so far. The caller releases
// it through the onEndpointDetached slot.
PRESTypePluginEndpointData PRESLocatorPingMessageTypePlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  // The captureless lambdas convert to plain function pointers and hide the concrete types behind
  // void *. They come in pairs, create and delete for the sample, then the same for the key
  // holder, so each object is freed by the match of its allocator.
  PRESTypePluginEndpointData epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participantData, endpointInfo, []() -> void * { return PRESLocatorPingMessage_create(); },
      [](void *sample) { PRESLocatorPingMessage_delete(static_cast<PRESLocatorPingMessage *>(sample)); },
      []() -> void * { return PRESLocatorPingMessageKeyHolder_create(); },
      [](void *key) { PRESLocatorPingMessageKeyHolder_delete(static_cast<PRESLocatorPingMessageKeyHolder *>(key)); });
  if (epd == nullptr) {
    return nullptr;
  }
  // The stream is sized for a bare key, with no header and from alignment 0, which is the 16
  // octets of the GUID.
  if (!PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(
          epd, endpointInfo, PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(epd, 0, 0, 0))) {
    PRESTypePluginDefaultEndpointData_delete(epd);
    return nullptr;
  }
  // Only writers need buffers to serialize into, so other endpoint kinds are finished at this
  // point.
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    // Recorded without the encapsulation header: 16 octets of GUID and 24 of locator, 40 in total.
    static_cast<PRESTypePluginDefaultEndpointData *>(epd)->_serializedSampleMaxSize =
        PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(epd, 0, 0, 0);
    // The pool receives the size functions of this type as callbacks. If it cannot be made,
    // deleting the endpoint data is the one cleanup step needed here.
    if (!PRESTypePluginDefaultEndpointData_createWriterPool(
            epd, endpointInfo, &PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize, nullptr,
            &getSerializedSampleSize, nullptr)) {
      PRESTypePluginDefaultEndpointData_delete(epd);
      return nullptr;
    }
  }
  return epd;
}

// ---------------------------------------------------------------------------------------------
// Serialization
// ---------------------------------------------------------------------------------------------
int PRESLocatorPingMessageTypePlugin_serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                               int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                               int serializeSample, void *) {
  return writeMessage(stream, static_cast<const PRESLocatorPingMessage *>(sample), serializeEncapsulation,
                      encapsulationId, serializeSample, true);
}

int PRESLocatorPingMessageTypePlugin_deserialize(PRESTypePluginEndpointData, void **sample, int *,
                                                 QEXCdrStream *stream, int deserializeEncapsulation,
                                                 int deserializeSample, void *) {
  // The caller supplies the sample: *sample must already point to one, and the pointer is not
  // replaced. The drop flag is ignored.
  return readMessage(stream, static_cast<PRESLocatorPingMessage *>(*sample), deserializeEncapsulation,
                     deserializeSample, true);
}

int PRESLocatorPingMessageTypePlugin_serializeKey(PRESTypePluginEndpointData, const void *key, QEXCdrStream *stream,
                                                  int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                                  int serializeKey, void *) {
  // The final false leaves out the locator, so the octets written for a key are the GUID alone,
  // behind the header if one is asked for.
  return writeMessage(stream, static_cast<const PRESLocatorPingMessageKeyHolder *>(key), serializeEncapsulation,
                      encapsulationId, serializeKey, false);
}

int PRESLocatorPingMessageTypePlugin_deserializeKey(PRESTypePluginEndpointData, void **key, int *,
                                                    QEXCdrStream *stream, int deserializeEncapsulation,
                                                    int deserializeKey, void *) {
  // Resets the whole holder and reads only the GUID; anything behind it stays unread in the
  // stream.
  return readMessage(stream, static_cast<PRESLocatorPingMessageKeyHolder *>(*key), deserializeEncapsulation,
                     deserializeKey, false);
}

int PRESLocatorPingMessageTypePlugin_serializedSampleToKey(PRESTypePluginEndpointData endpointData, void **key,
                                                           int *dropSample, QEXCdrStream *stream,
                                                           int deserializeEncapsulation, int deserializeKey,
                                                           void *qos) {
  QEXCdrStreamOrigin origin = 0;
  // The header is consumed here, which is why the nested call below passes 0 for it; asking again
  // would take the first 4 octets of the GUID as a header.
  if (deserializeEncapsulation && !readHeader(stream, &origin)) {
    return 0;
  }
  int ok = 1;
  if (deserializeKey) {
    ok = PRESLocatorPingMessageTypePlugin_deserializeKey(endpointData, key, dropSample, stream, 0, 1, qos);
    // Skipping the locator leaves the stream behind the whole sample: 16 octets were read and 24
    // are passed over. If the skip fails, the short-data rule decides again, so a message that
    // ends after the GUID still yields its key.
    if (ok && !MIGRtps_skipIpv6Locator(nullptr, stream, 0, 1)) {
      ok = shortDataAllowed(stream);
    }
  }
  if (deserializeEncapsulation) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  return ok;
}

int PRESLocatorPingMessageTypePlugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream, int skipEncapsulation,
                                          int skipSample, void *) {
  if (skipEncapsulation) {
    // The header is stepped over without being interpreted, so the byte order and the alignment
    // origin stay as they were. Since 4 octets are skipped from a multiple of 4, the body still
    // starts on a 4-octet boundary.
    if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
      return 0;
    }
    QEXCdrStream_skipNByteFast(stream, 4);
  }
  // A body that ends early counts as skipped under the same rule as reading, so skip and
  // deserialize agree on which short messages pass.
  if (skipSample && (!MIGRtpsGuid_skip(nullptr, stream, 0, 1) || !MIGRtps_skipIpv6Locator(nullptr, stream, 0, 1))) {
    return shortDataAllowed(stream);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sizes and key hashes
// ---------------------------------------------------------------------------------------------
uint32_t PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,
                                                                     QEXEncapsulationId encapsulationId,
                                                                     uint32_t currentAlignment) {
  if (includeEncapsulation && encapsulationId > kIdentifierMax) {
    return 1;
  }
  // With a header, the body is measured from 0, matching the restarted alignment in writeHeader;
  // only the header depends on currentAlignment. From 1 the result is 5 + 16 + 24 = 45 octets,
  // against 44 from 0.
  const uint32_t header = includeEncapsulation ? headerSize(currentAlignment) : 0;
  const uint32_t a = includeEncapsulation ? 0 : currentAlignment;
  const uint32_t guid = MIGRtpsGuid_getSerializedSize(a);
  // The locator is measured at the offset where the GUID ends, so padding between the two would be
  // counted.
  return header + guid + MIGRtps_getLocatorMaxSizeSerialized(a + guid);
}

uint32_t PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(PRESTypePluginEndpointData, int includeEncapsulation,
                                                                  QEXEncapsulationId encapsulationId,
                                                                  uint32_t currentAlignment) {
  if (includeEncapsulation && encapsulationId > kIdentifierMax) {
    return 1;
  }
  // As for samples, the key behind a header is measured from 0: from alignment 0 this gives 4 + 16
  // = 20 octets, and 16 without the header.
  if (includeEncapsulation) {
    return headerSize(currentAlignment) + MIGRtpsGuid_getSerializedSize(0);
  }
  return MIGRtpsGuid_getSerializedSize(currentAlignment);
}

// Leaves the hashing to the default implementation and hands it the key serializer, so two samples
// with the same GUID but different locators get the same hash. The instance may be passed as a key
// because the types are identical.
int PRESLocatorPingMessageTypePlugin_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                       PRESTypePluginKeyHash *keyHash, const void *instance) {
  return PRESTypePluginDefaultEndpointData_instanceToKeyHash(endpointData, keyHash, instance,
                                                             &PRESLocatorPingMessageTypePlugin_serializeKey,
                                                             &getSerializedSampleSize);
}

int PRESLocatorPingMessageTypePlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData endpointData,
                                                               QEXCdrStream *stream, PRESTypePluginKeyHash *keyHash,
                                                               int deserializeEncapsulation, void *) {
  PRESTypePluginDefaultEndpointData *epd = static_cast<PRESTypePluginDefaultEndpointData *>(endpointData);
  QEXCdrStreamOrigin origin = 0;
  if (deserializeEncapsulation && !readHeader(stream, &origin)) {
    return 0;
  }
  // The endpoint's scratch sample is used instead of an allocation, so calls on the same endpoint
  // data overwrite each other's result and must not overlap. Without endpoint data, or without a
  // scratch sample, ok stays 0 and the call fails.
  PRESLocatorPingMessage *sample =
      epd != nullptr ? static_cast<PRESLocatorPingMessage *>(epd->_tempSample) : nullptr;
  int ok = 0;
  if (sample != nullptr) {
    // Removes what the previous call left in the scratch sample before the short-data rule can
    // accept an incomplete read.
    PRESLocatorPingMessage_initialize(sample);
    // The locator has no part in the key, so it is neither read nor skipped, and the stream is
    // left behind the GUID.
    ok = readSample(stream, sample, false);
  }
  if (deserializeEncapsulation) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  // The hash is computed only after a successful read, which also keeps a null sample from
  // reaching it.
  return ok && PRESLocatorPingMessageTypePlugin_instanceToKeyHash(endpointData, keyHash, sample) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Whole buffers
// ---------------------------------------------------------------------------------------------
int PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(char *buffer, uint32_t *length,
                                                          const PRESLocatorPingMessage *sample) {
  if (length == nullptr) {
    return 0;
  }
  // A null buffer turns the call into a size query, in which sample is not used and may be null.
  if (buffer == nullptr) {
    *length = PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(nullptr, 1, ENCAPSULATION_ID_CDR_LE, 0);
    return *length != 0 ? 1 : 0;
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // *length serves first as the capacity of the buffer. The stream takes a signed 32-bit length,
  // so larger values are capped: 3000000000 becomes 2147483647 instead of turning negative in the
  // cast.
  QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length > INT32_MAX ? INT32_MAX : *length));
  const int ok =
      PRESLocatorPingMessageTypePlugin_serialize(nullptr, sample, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr);
  *length = static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
  // By now *length holds the stream position even if serialization failed, so a caller that
  // retries must set the capacity again.
  return ok;
}

int PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(PRESLocatorPingMessage *sample, const char *buffer,
                                                              uint32_t length) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // The stream interface wants a non-const pointer for reading as well as writing, hence the cast;
  // the length is capped as in the serializer.
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length));
  // Gives deserialize the pointer to a pointer it expects. The endpoint data can be null because
  // that function does not use it, and the buffer must begin with an encapsulation header.
  void *s = sample;
  return PRESLocatorPingMessageTypePlugin_deserialize(nullptr, &s, nullptr, &stream, 1, 1, nullptr);
}

