// The reader's steps of enabling a local endpoint: the type plug-in's attach, the sample store
// (the keyed collator, or the plain queue for unkeyed kinds), the reader protocol property and the
// RTPS reader in the anonymous, reliable or best-effort reader service, the enabled state, the
// reader's topic queries and the final property.
//
// A failing step releases what this attempt made, in the reverse order, so that the record is
// again the record of a reader that was never enabled.
#include <cstdio>
#include <cstring>

#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/endpoints/endpoint_enable.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/loopback_destinations.h"
#include "presentation/service/endpoints/reader_property_change.h"
#include "presentation/service/endpoints/reader_queue_creation.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/records/group_record.h"
#include "presentation/values/property.h"
#include "protocol/anon_reader_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_enableLocalEndpointWithCursor";
constexpr QEXNtpTime TIME_INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};
// The low octet 0xC7 masked with 0x3F gives kind 0x07, which isUnkeyedKind rejects, so this reader
// gets the keyed collator. The id is compared whole further down, to choose which property governs
// its preemptive NACKs.
constexpr uint32_t INTER_PARTICIPANT_READER = 0x000200C7u;
// Here the low octet 0xC4 gives kind 0x04, an unkeyed kind, so this reader gets the plain queue.
constexpr uint32_t VOLATILE_SECURE_READER = 0xFF0202C4u;
constexpr int32_t FRAGMENT_INFO_SIZE = 1112;

// Decides which class the sample store has, and so which of the record's _queue and _collator is
// set. The same test fills isKeyed for the plug-in, and the two uses must agree. Kind 0x3C is both
// unkeyed and internal; 0x3D is internal but keyed.
bool isUnkeyedKind(uint32_t kind) { return kind == 0x03 || kind == 0x04 || kind == 0x3C; }
bool isInternalKind(uint32_t kind) { return kind == 0x3C || kind == 0x3D; }

// What this attempt made, for its undo.
struct ReaderAttempt {
  // The attached and store flags are raised before their step runs, so a half-finished step is
  // also undone; undoReader therefore tests the pointers as well. The three reader flags are
  // raised only after createReader succeeds, because undoReader destroys by object id and must not
  // ask a service for a reader it did not create.
  bool attached = false;
  bool store = false;
  bool anonymousReader = false;
  bool reliableReader = false;
  bool bestEffortReader = false;
};

// The largest serialized sample over the encapsulations of the reader's locators; the size for
// the plain encapsulation when every one gives 0.
int32_t largestSerializedSample(const PRESPsServiceReaderRW *rw) {
  // Needs the attach to have happened already, since the plug-in is asked with the record's
  // endpointData. Without a plug-in or its size function the result is 0.
  const PRESTypePlugin *plugin = rw->_typePlugin;
  if (plugin == nullptr || plugin->getSerializedSampleMaxSizeFnc == nullptr) return 0;
  uint32_t largest = 0;
  // Both loops are bounded by the list's count and by the array capacity, so a count larger than
  // the array cannot lead to a read past its end.
  auto over = [&](const PRESLocatorQosPolicy &list) {
    for (int32_t i = 0; i < list.count && i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
      const QEXNetioLocator &l = list.locators[i];
      for (uint32_t e = 0; e < l.encapsulationCount && e < QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX; ++e) {
        const uint32_t size = plugin->getSerializedSampleMaxSizeFnc(
            rw->endpointData, 1, static_cast<QEXEncapsulationId>(l.encapsulation[e]), 0);
        if (size > largest) largest = size;
      }
    }
  };
  over(rw->_unicastLocators.value);
  // The multicast list has its own type and capacity, so its locators are copied into a list of
  // the unicast type to let the same lambda walk both.
  PRESLocatorQosPolicy multicast{};
  multicast.count = rw->_multicastLocators.count;
  for (int32_t i = 0; i < multicast.count && i < PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE; ++i) {
    multicast.locators[i] = rw->_multicastLocators.locators[i];
  }
  over(multicast);
  // Reached with 0 when no locator names an encapsulation, or when the plug-in answered 0 for each
  // one; big-endian CDR then stands in for them.
  if (largest == 0) largest = plugin->getSerializedSampleMaxSizeFnc(rw->endpointData, 1, ENCAPSULATION_ID_CDR_BE, 0);
  // Rounds up to a multiple of 4, so 1001 becomes 1004. A size above INT32_MAX - 3 would leave the
  // signed range when rounded, and is held at 2147483644, the largest multiple of 4 that fits.
  return largest > INT32_MAX - 3 ? INT32_MAX & ~3 : static_cast<int32_t>((largest + 3) & ~3u);
}

// The loss simulation of "dds.data_reader.loss_percentage": percentage, last lost sequence
// number and duration packed into one word, and the random flag.
void lossSimulation(const PRESPropertyQosPolicy *list, int32_t *packed, int32_t *random) {
  *packed = 0;
  *random = 0;
  // Only the endpoint's own list is consulted here; the participant's is not a fallback for this
  // property.
  const char *value = PRESSequenceProperty_getValue(list, "dds.data_reader.loss_percentage");
  if (value == nullptr) return;
  char mode = 0;
  int percentage = 0, lastLost = 0, duration = 0;
  // One converted field is enough: with "R,10" the percentage is 10 and the other two numbers stay
  // 0. Only an empty value gives up here and leaves both outputs 0.
  if (std::sscanf(value, "%c,%d,%d,%d,", &mode, &percentage, &lastLost, &duration) < 1) return;
  // The clamps keep each number inside its own bits of the packed word: percentage in the low
  // octet, duration in the next, the sequence number in the upper 16. Negative input goes to the
  // maximum, not to 0, so -1 means 100 percent. For example "R,10,5,2" packs to 2 x 256 + 10 + 5 x
  // 65536 = 328202, with the random flag 1.
  if (percentage < 0 || percentage > 100) percentage = 100;
  if (lastLost < 0 || lastLost > 0xFFFF) lastLost = 0xFFFF;
  if (duration < 0 || duration > 255) duration = 255;
  *packed = static_cast<int32_t>(static_cast<uint32_t>(duration) * 256u + static_cast<uint32_t>(percentage) +
                                 static_cast<uint32_t>(lastLost) * 65536u);
  *random = mode == 'R' ? 1 : 0;
}

// A decimal property, the endpoint's list first, then the participant's.
bool decimal(const PRESPropertyQosPolicy *endpoint, const PRESPropertyQosPolicy *participant, const char *name,
             int64_t *out) {
  // The participant's list is passed first as the base and the endpoint's second as the one that
  // overrides it.
  const char *value = PRESSequenceProperty_getBaseDerivedValue(participant, endpoint, name);
  if (value == nullptr) return false;
  char *end = nullptr;
  const long long v = std::strtoll(value, &end, 10);
  // Text without leading digits counts as not set and leaves *out alone, so the caller keeps its
  // fallback. Trailing text is tolerated: "12x" gives 12.
  if (end == value) return false;
  *out = v;
  return true;
}

// Must run while the endpoint's record area is still open, because it writes through rw. The RTPS
// readers go first, since they were created with a reference to this record; then the store, and
// last the plug-in's endpoint data that the store was created after. It does not restore the
// entity state or the property epoch: the steps that change those put them back themselves.
void undoReader(PRESPsServiceEnableFrame *f, PRESPsServiceReaderRW *rw, const ReaderAttempt &a) {
  PRESPsService *service = f->service;
  const uint32_t objectId = f->guid.objectId;
  if (a.bestEffortReader && service->_beReaderService != nullptr) {
    COMMENDReaderService *be = &service->_beReaderService->methods;
    be->destroyReader(be, objectId, f->worker);
  }
  if (a.reliableReader && service->_srReaderService != nullptr) {
    COMMENDReaderService *sr = &service->_srReaderService->methods;
    sr->destroyReader(sr, objectId, f->worker);
  }
  if (a.anonymousReader && service->_anonReaderService != nullptr) {
    COMMENDReaderService *anon = &service->_anonReaderService->methods;
    anon->destroyReader(anon, objectId, f->worker);
  }
  // Both references are cleared whichever reader was made, so that the record holds none to a
  // destroyed reader.
  rw->_beRtpsReaderWR = REDAWeakReference{};
  rw->_srRtpsReaderWR = REDAWeakReference{};
  if (a.store) {
    // Normally just one of the two stores exists, and neither does when the creation itself
    // failed.
    if (rw->_queue != nullptr) {
      PRESPsReaderQueue_finalizeOdbc(rw->_queue);
      PRESPsReaderQueue_delete(rw->_queue);
    }
    if (rw->_collator != nullptr) {
      PRESCstReaderCollator_finalizeOdbc(rw->_collator);
      PRESCstReaderCollator_delete(rw->_collator);
    }
    rw->_queue = nullptr;
    rw->_collator = nullptr;
  }
  // The detach operation is optional in a plug-in, so the pointer is cleared separately below,
  // even when there is nothing to call.
  if (a.attached && rw->endpointData != nullptr && rw->_typePlugin != nullptr &&
      rw->_typePlugin->onEndpointDetached != nullptr) {
    rw->_typePlugin->onEndpointDetached(rw->endpointData);
  }
  if (a.attached) rw->endpointData = nullptr;
  rw->_endpoint->topicTypeWR = REDAWeakReference{};
}

}  // namespace

// Expects the endpoint's area open for change, and the group's if the frame has one, and closes
// both before returning, so the caller must not use rw or rwGroup afterwards. The steps run in the
// order attach, store, RTPS readers, enabled state, topic queries, final property, each relying on
// what the earlier ones put in the record. The anonymous and matching branches are independent: an
// endpoint with both flag bits gets a reader from each.
int PRESPsService_enableLocalReaderSteps(PRESPsServiceEnableFrame *f, PRESPsServiceReaderRW *rw) {
  PRESPsService *service = f->service;
  PRESParticipant *participant = f->participant;
  REDAWorker *worker = f->worker;
  PRESPsReader *reader = rw->_endpoint;
  const uint32_t objectId = f->guid.objectId;
  const uint32_t kind = f->entityKind;
  const PRESPropertyQosPolicy *endpointList = &rw->_propertyList;
  const PRESPropertyQosPolicy *participantList = &participant->_property.parameter.properties;
  auto *rwGroup = static_cast<PRESPsServiceReaderGroupRW *>(f->rwGroup);
  ReaderAttempt attempt;
  // Starts as true so that every break out of the block below counts as a failure. Only the two
  // places that finish the work set it to false.
  bool failed = true;
  COMMENDSrReaderServiceReaderProperty *property = nullptr;
  QEXNtpTime leaseDuration{};
  int32_t livelinessKind = 0, flagged = 0;
  f->internalReader = isInternalKind(kind);

  do {
    // Endpoint information and the attach.
    const PRESResourceLimitsQosPolicy &limits = rw->_resourceLimits;
    const PRESReaderResourceLimitsQosPolicy &readerLimits = rw->_readerResourceLimits;
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
    PRESTopic_guidToInstanceHandle(&info.guidHandle, &f->guid);
    info.initialSamples = limits.initialSamples;
    // ((outstanding reads + 1) x instances + samples) x topic queries, in 64 bits: unlimited when
    // any factor is, or when the product leaves the 32-bit range.
    const int32_t perQuery = PRESPsService_unlimitedProduct(int64_t{readerLimits.maxOutstandingReads} + 1,
                                                            limits.maxInstances);
    // Summed in 64 bits, because two values that each fit in 32 bits may not fit once added; the
    // last product turns a result that is too large into -1. With 2 outstanding reads, 10
    // instances, 100 samples and 3 topic queries the result is (3 x 10 + 100) x 3 = 390.
    const int64_t withSamples = perQuery < 0 || limits.maxSamples < 0 ? -1 : int64_t{perQuery} + limits.maxSamples;
    // maxOutstandingReads needs its own test: when it is -1, the + 1 above makes the factor 0, and
    // the product would look like a finite 0 instead of unlimited.
    info.maxSamples = withSamples < 0 || readerLimits.maxOutstandingReads < 0
                          ? -1
                          : PRESPsService_unlimitedProduct(withSamples, readerLimits.maxTopicQueries);
    info.isKeyed = isUnkeyedKind(kind) ? 0 : 1;
    info.initialInstances = limits.initialInstances;
    info.maxInstances = limits.maxInstances;
    info.batchEnabled = 0;
    info.maxSamplesPerBatch = 0;
    info.maxBatchDataBytes = 0;
    info.initialBatches = 0;
    info.maxBatches = 0;
    int forceMd5 = 0;
    // Either source is enough: bit 0x10 of the security attributes forces the MD5 key hash
    // whatever the property says, and the property can only add it, not switch it off.
    info.forceMd5KeyHash = (reader->security.attributes.endpointSecurityAttributes & 0x10) != 0 ||
                                   (PRESSequenceProperty_getBoolean(endpointList, &forceMd5,
                                                                    "dds.type_plugin.force_md5_keyhash") &&
                                    forceMd5 != 0)
                               ? 1
                               : 0;
    info.userObject = reader->_parent.parent.userObject;
    attempt.attached = true;
    if (!PRESPsService_attachTypePlugin(f, rw->_typePlugin, &info, endpointList, &rw->endpointData, METHOD)) break;
    // The lengths passed are 255 while the frame's arrays hold 256 characters, which leaves room
    // for the terminator. The names must be in the frame before the store is created, as it is
    // given both.
    if (!PRESParticipant_copyStringsFromTopicType(participant, f->topicName, PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX,
                                                  f->typeName, PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX, nullptr,
                                                  &reader->topicTypeWR, nullptr, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic and type name");
      break;
    }
    // The sample store.
    int32_t requestDepth = 0;
    attempt.store = true;
    // The requestDepth handed over here is kept until the protocol property exists, and is stored
    // there further down.
    void *store = PRESPsService_createReaderQueue(service, &requestDepth, nullptr, rwGroup, f->ro, rw, f->topicName,
                                                  f->typeName, worker);
    if (store == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Reader queue");
      break;
    }
    // The store comes back as an untyped pointer, so this test alone decides the cast. It has to
    // match the class that PRESPsService_createReaderQueue builds for the same kind.
    if (isUnkeyedKind(kind)) {
      rw->_queue = static_cast<PRESPsReaderQueue *>(store);
    } else {
      rw->_collator = static_cast<PRESCstReaderCollator *>(store);
    }
    // An internal reader skips this whole block, so property stays null and no service ever hears
    // of the reader; its store is all it gets.
    if (!f->internalReader) {
      if (QEXOsapiHeap_allocateStructure(&property, "COMMENDSrReaderServiceReaderProperty") == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "commendSrReaderProperty");
        break;
      }
      // Defaults come first, because several fields below are overwritten only when a property is
      // set or when the reader is reliable.
      COMMENDSrReaderServiceReaderProperty_getDefault(property);
      int32_t silentValue = 0;
      if (PRESSequenceProperty_getInt2(participantList, endpointList, &silentValue,
                                       PRES_SILENT_PEER_MAX_REQUESTS_PROPERTY)) {
        property->silentPeerMaxRequests = silentValue;
      }
      // A negative period is ignored and the default stays, whereas the request count above is
      // taken with any sign, since 0 or less there means no bound.
      if (PRESSequenceProperty_getInt2(participantList, endpointList, &silentValue,
                                       PRES_SILENT_PEER_MAX_PERIOD_SEC_PROPERTY) &&
          silentValue >= 0) {
        property->silentPeerMaxPeriod = QEXNtpTime{silentValue, 0};
      }
      COMMENDLocalReaderProperty &common = property->common;
      common.fragmentationEnabled = readerLimits.disableFragmentationSupport ? 0 : 1;
      COMMENDFragmentedSampleTableResourcePoolProperty &fragments = common.fragmentPoolProperty;
      fragments.initialFragmentedSamples = readerLimits.initialFragmentedSamples;
      fragments.maxFragmentedSamples = readerLimits.maxFragmentedSamples;
      fragments.maxFragmentedSamplesPerTable = readerLimits.maxFragmentedSamplesPerRemoteWriter;
      fragments.maxFragmentsPerSample = readerLimits.maxFragmentsPerSample;
      // With dynamic allocation the pool gets -1 for both sizes; otherwise it needs a fixed size
      // up front, computed from the attached plug-in and the reader's locators.
      if (readerLimits.dynamicallyAllocateFragmentedSamples) {
        fragments.maxSampleSize = -1;
        fragments.maxSampleParamsSize = -1;
      } else {
        fragments.maxSampleSize = largestSerializedSample(rw);
        fragments.maxSampleParamsSize = FRAGMENT_INFO_SIZE;
      }
      common.transportPriority = rw->_transportPriority;
      // Copies the smaller of the two sizes, so that neither array is overrun should one of them
      // change.
      std::memcpy(common.aliasList, rw->_enabledTransports,
                  sizeof common.aliasList < sizeof rw->_enabledTransports ? sizeof common.aliasList
                                                                          : sizeof rw->_enabledTransports);
      if (!PRESPsService_fillReaderLocators(service, &common, rw, METHOD, worker)) break;
      property->reserved = requestDepth;
      int64_t value = 0;
      // The property wins over the value in the reader's QoS, which is used when neither list has
      // a number.
      property->receiveWindowSize =
          decimal(endpointList, participantList, "dds.data_reader.protocol.receive_window_size", &value)
              ? static_cast<int32_t>(value)
              : rw->_reliableReader.receiveWindowSize;
      property->roundTripTime = rw->_reliableReader.roundTripTime;
      // Seconds and nanoseconds override separately: setting only the seconds property keeps the
      // fraction from the QoS, and the reverse.
      if (decimal(endpointList, participantList, "dds.data_reader.protocol.round_trip_time_sec", &value)) {
        property->roundTripTime.sec = static_cast<int32_t>(value);
      }
      if (decimal(endpointList, participantList, "dds.data_reader.protocol.round_trip_time_nanosec", &value)) {
        // Turns nanoseconds into the 2^-32 second units of an NTP fraction: 0x89705F41 / 2^29 is
        // about 4.294967, that is 2^32 / 10^9. The factor is truncated, so 500000000 gives
        // 0x7FFFFFFF, one unit below half a second.
        property->roundTripTime.frac =
            static_cast<uint32_t>((static_cast<uint64_t>(value) * 0x89705F41ull) >> 29);
      }
      const REDAWeakReference readerStorage = f->endpointWR;
      const bool anonymous = f->anonymous;
      if (anonymous) {
        common.readerFlag = (rw->_readerKindMask & 0x4) != 0 ? 1 : 0;
        COMMENDReaderService *anonr =
            service->_anonReaderService != nullptr ? &service->_anonReaderService->methods : nullptr;
        // Filled through a local, so that the record receives the reference only once the creation
        // has succeeded.
        REDAWeakReference anonWR{};
        if (anonr == nullptr || !anonr->createReader(anonr, &anonWR, objectId,
                                                     &service->protocolListeners.anonReaderSampleListener, nullptr,
                                                     &readerStorage, property, f->recordEa, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Reader in anonrService");
          break;
        }
        // Raised before the remote writer is asserted, so that a failure there still destroys the
        // reader just created.
        attempt.anonymousReader = true;
        rw->_beRtpsReaderWR = anonWR;
        // The writers it hears, by object id: their samples reach the reader through its own
        // storage; the locator list is not used, but must be given.
        const MIGRtpsGuid remote{{0, 0, 0}, rw->_anonSourceObjectId};
        REDAInlineList noLocators;
        REDAInlineList_init(&noLocators);
        if (!anonr->assertRemoteWriter(anonr, objectId, &remote, &readerStorage, nullptr, &noLocators, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "anonr->assertRemoteWriter");
          break;
        }
      }
      if (f->matching) {
        int flag = 0;
        // A lookup has to succeed and also yield a non-zero flag. The flag is set to 0 again
        // before later lookups, so that an earlier answer cannot carry over.
        common.use43LargeDataFormat =
            PRESSequenceProperty_getBoolean2(participantList, endpointList, &flag,
                                             "dds.data_reader.protocol.use_43_large_data_format") &&
                    flag != 0
                ? 1
                : 0;
        flag = 0;
        // This one reader takes the setting from the participant's list under a name of its own.
        // Others use their endpoint list, except that a type whose key kind is the GUID key gets 0
        // whatever the list says.
        if (objectId == INTER_PARTICIPANT_READER) {
          property->disablePreemptiveNack =
              PRESSequenceProperty_getBoolean(participantList, &flag,
                                              "dds.participant.inter_participant_data_reader.protocol."
                                              "disable_preemptive_nack") &&
                      flag != 0
                  ? 1
                  : 0;
        } else {
          property->disablePreemptiveNack =
              f->keyKind != PRES_TYPEPLUGIN_GUID_KEY &&
                      PRESSequenceProperty_getBoolean(endpointList, &flag,
                                                      "dds.data_reader.protocol.disable_preemptive_nack") &&
                      flag != 0
                  ? 1
                  : 0;
        }
        lossSimulation(endpointList, &common.lossSettings, &common.lossModeR);
        const char *epoch = PRESSequenceProperty_getValue(endpointList, "dds.data_reader.initial_ack_epoch");
        unsigned initialEpoch = 0;
        // Text that is not a number counts as epoch 0, the same as an absent property.
        if (epoch != nullptr && std::sscanf(epoch, "%u", &initialEpoch) != 1) initialEpoch = 0;
        property->initialAckEpoch = initialEpoch;
        flag = 0;
        common.timestampFirstFragOnly =
            PRESSequenceProperty_getBoolean(endpointList, &flag, "dds.data_reader.timestamp_first_frag_only") &&
                    flag != 0
                ? 1
                : 0;
        PRESPsService_setIgnoreRedundantLoopbackDestinations(service, &common.ignoreRedundantUdpv4LoopbackDestinations,
                                                            &common.ignoreRedundantUdpv6LoopbackDestinations, worker);
        const PRESPsReliableReaderProtocol &r = rw->_reliableReader;
        // The NACK and acknowledgment timings and the secure receivers matter to the reliable
        // protocol alone; a best-effort reader leaves them at the defaults set above.
        if (rw->_isReliable) {
          property->nackPeriod = r.nackPeriod;
          property->heartbeatSuppressionDuration = r.heartbeatSuppressionDuration;
          property->appAckPeriod = r.appAckPeriod;
          property->appAckSamplesThreshold = r.samplesPerAppAck;
          if (PRESParticipant_isAuthenticationEnabled(participant)) {
            property->secureReceivers.submessageProtected =
                (reader->security.attributes.endpointSecurityAttributes & 0x04) != 0 ? 1 : 0;
            // Protected RTPS messages, but for the volatile secure channel's, which carries the keys.
            property->secureReceivers.messageProtected =
                participant->_security.pluginParticipantSecurityAttributes != 0 && objectId != VOLATILE_SECURE_READER
                    ? 1
                    : 0;
            // The volatile secure reader is left without the participant's crypto handle, in line
            // with its messages being exempt from protection just above.
            if (objectId != VOLATILE_SECURE_READER) {
              property->secureReceivers.localCryptoHandle = participant->_security.localInterceptorHandle;
            }
          }
          COMMENDReaderService *srr =
              service->_srReaderService != nullptr ? &service->_srReaderService->methods : nullptr;
          // The reference is written straight into the record. Should a later step fail,
          // undoReader destroys the reader by object id and clears the reference.
          if (srr == nullptr || !srr->createReader(srr, &rw->_srRtpsReaderWR, objectId,
                                                   &service->protocolListeners.readerSampleListener,
                                                   &service->protocolListeners.readerActivityListener,
                                                   &readerStorage, property, f->recordEa, worker)) {
            PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Reader in srrService");
            break;
          }
          attempt.reliableReader = true;
        } else {
          COMMENDReaderService *ber =
              service->_beReaderService != nullptr ? &service->_beReaderService->methods : nullptr;
          if (ber == nullptr || !ber->createReader(ber, &rw->_beRtpsReaderWR, objectId,
                                                   &service->protocolListeners.readerSampleListener,
                                                   &service->protocolListeners.readerActivityListener,
                                                   &readerStorage, property, f->recordEa, worker)) {
            PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Reader in berService");
            break;
          }
          attempt.bestEffortReader = true;
        }
      }
    }
    // Only unkeyed readers have a queue to enable; for keyed ones _queue is null and the step is
    // skipped.
    if (rw->_queue != nullptr && !PRESPsReaderQueue_enable(rw->_queue, &f->now)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "Reader queue");
      break;
    }
    // The release order makes the store and the reader references written above visible to a
    // thread that sees ENABLED through an acquire load. From here on each failing step has to put
    // the state back to CREATED itself before it breaks, because undoReader does not.
    reader->_parent.parent.state.store(PRES_ENTITY_STATE_ENABLED, std::memory_order_release);
    // Internal readers are complete at this point: they get no topic queries, final property or
    // lease update.
    if (f->internalReader) {
      failed = false;
      break;
    }
    int failReason = 0;
    if (!PRESPsService_enableAllTopicQueriesWithCursor(service, &failReason, f->endpointCursor, rw, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "topic queries in reader");
      reader->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
      break;
    }
    if (QEXOsapiHeap_allocateStructure(&f->finalReaderProperty, "PRESPsAnonReaderProperty") == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "finalReaderProperty");
      reader->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
      break;
    }
    PRESPsAnonReaderProperty_initialize(f->finalReaderProperty);
    // Saved because filling the final property may advance the epoch; a failed attempt must leave
    // the record with its old number.
    const int64_t epochBefore = rw->_propertyChangeEpoch;
    if (!PRESPsService_fillFinalReaderProperty(service, f->finalReaderProperty, &f->key, f->ro, rw, f->groupData,
                                               f->partitionWR, worker)) {
      rw->_propertyChangeEpoch = epochBefore;
      reader->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
      break;
    }
    // The remote copy is made only for a matching endpoint that is also matched inside its own
    // service; otherwise the frame's remoteReaderProperty is left as it was.
    if (f->matching && f->localMatch) {
      PRESPsService_fillRemoteReaderPropertyFromFinal(&f->remoteReaderProperty, f->finalReaderProperty, rw);
    }
    f->linkEventTime = {0, 0};
    // Copied into locals because the lease update at the end runs after the record's area is
    // closed, when rw may no longer be read.
    leaseDuration = rw->_liveliness.leaseDuration;
    livelinessKind = rw->_liveliness.kind;
    flagged = (reader->security.attributes.endpointSecurityAttributes & 0x20) != 0 ? 1 : 0;
    failed = false;
  } while (false);

  // Comes before the areas are finished, since the undo still writes to the record.
  if (failed) undoReader(f, rw, attempt);
  // Freed on success and failure alike; it is still null for an internal reader or when an early
  // step failed.
  QEXOsapiHeap_freeStructure(property);
  REDACursor_finishReadWriteArea(f->endpointCursor);
  if (f->groupCursor != nullptr && f->rwGroup != nullptr) REDACursor_finishReadWriteArea(f->groupCursor);
  if (failed) return 0;
  // Runs with the endpoint and group areas already closed and uses only the copied values. A
  // failure is logged but not returned: the reader is already enabled, and undoing it would need
  // the record that has just been closed.
  if (!f->internalReader &&
      !PRESPsService_updateReaderMinLeaseDuration(service, &TIME_INFINITE, &leaseDuration, livelinessKind, flagged,
                                                  worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateReaderMinLeaseDuration");
  }
  return 1;
}
