#include "presentation/participant/locator_ping_endpoints.h"

#include <cstring>

#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/endpoint_property_change.h"
#include "presentation/service/local_endpoint.h"
#include "presentation/service/service_endpoints.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_destinations.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t LOCATOR_PING = PRESLog_GROUP_LOCATOR_PING;

const QEXLogMessage SET_WRITER_PROPERTY_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x010),
                                                   "Failed to set writer property\n"};
const QEXLogMessage LOCATOR_LIST_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x012),
                                            "Failed to get the locator directed write destination list\n"};
const QEXLogMessage DIRECTED_WRITE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x013),
                                              "Failed to complete directed write\n"};
const QEXLogMessage SET_READER_LISTENER_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x014),
                                                   "Failed to set reader listener\n"};
const QEXLogMessage TAKE_FAILURE = {QEXLog_makeId(M, LOCATOR_PING, 0x015), "Failed to take sample from reader\n"};
const QEXLogMessage FOREIGN_PING_xxx = {QEXLog_makeId(M, LOCATOR_PING, 0x024),
                                        "dropped a locator ping naming %08x.%08x.%08x that its writer did not send\n"};
const QEXLogMessage DESTROY_ENDPOINT_FAILURE_s = {QEXLog_makeId(M, LOCATOR_PING, 0x016),
                                                  "Failed to destroy %s endpoint\n"};

PRESLocalEndpoint *endpointOf(void *endpoint) { return static_cast<PRESLocalEndpoint *>(endpoint); }

// True when the sample came from the ping writer of the participant the ping names: a ping that
// names another participant would refresh that one's records.
bool sentByNamedParticipant(const PRESSampleInfo &info, const MIGRtpsGuid &named) {
  if (!info.publicationHandle.isValid) return false;
  PRESTypePluginInstanceHandle expected{};
  const MIGRtpsGuid writer = {named.prefix, PRES_LOCATOR_PING_WRITER_OID};
  PRESTopic_guidToInstanceHandle(&expected, &writer);
  return std::memcmp(expected.keyHash, info.publicationHandle.keyHash, 12) == 0;
}

}  // namespace

int PRESLocatorPingWriter_write(PRESLocatorPingWriter *me, const PRESLocatorPingMessage *data, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_write";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, data == nullptr, "data == (0)", return 0);
  // A suspended writer drops the ping: it is not queued for later.
  if (me->suspended.load(std::memory_order_acquire) != 0) return 1;
  REDAInlineList *locatorList = PRESPsWriter_getLocatorList(me->writer, &data->locator, 1, worker);
  if (locatorList == nullptr) {
    PRES_logError(SUB, METHOD, &LOCATOR_LIST_FAILURE);
    return 0;
  }
  PRESPsWriterWriteParams writeParams{};
  writeParams.handle = &me->instanceHandle;
  writeParams.identity.sn = {-1, 0xFFFFFFFFu};
  writeParams.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  writeParams.locatorList = locatorList;
  int32_t failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_writeInternal(me->writer, &failReason, -1, nullptr, nullptr, data, &writeParams, worker);
  if (!ok) PRES_logError(SUB, METHOD, &DIRECTED_WRITE_FAILURE);
  PRESPsWriter_returnLocatorList(me->writer, locatorList, worker);
  return ok;
}

int PRESLocatorPingWriter_updateDestinations(PRESLocatorPingWriter *me, QEXNetioDestinationList *destinationList,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_updateDestinations";
  if (me == nullptr || me->writer == nullptr) {
    PRES_logError(SUB, METHOD, &SET_WRITER_PROPERTY_FAILURE);
    return 0;
  }
  PRESLocalEndpoint *endpoint = endpointOf(me->writer);
  me->property.anonDestinationList = destinationList;
  int failReason = PRES_RETCODE_OK;
  const int ok =
      PRESPsService_setLocalEndpointProperty(endpoint->service, &failReason, endpoint, &me->property, worker);
  me->property.anonDestinationList = nullptr;
  if (!ok) {
    PRES_logError(SUB, METHOD, &SET_WRITER_PROPERTY_FAILURE);
    return 0;
  }
  return 1;
}

int PRESLocatorPingWriter_suspendPingI(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_suspendPingI", me == nullptr, "me == (0)", return 0);
  me->suspended.store(1, std::memory_order_release);
  return 1;
}

int PRESLocatorPingWriter_resumePingI(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_resumePingI", me == nullptr, "me == (0)", return 0);
  me->suspended.store(0, std::memory_order_release);
  return 1;
}

int PRESLocatorPingWriter_shutdown(PRESLocatorPingWriter *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingWriter_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (me->writer == nullptr) return 1;
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyLocalEndpoint(me->participant, &failReason,
                                            reinterpret_cast<PRESGroup *>(me->writerGroup), endpointOf(me->writer),
                                            worker)) {
    PRES_logError(SUB, METHOD, &DESTROY_ENDPOINT_FAILURE_s, "writer");
    return 0;
  }
  me->writer = nullptr;
  return 1;
}

void PRESLocatorPingWriter_delete(PRESLocatorPingWriter *me) {
  PRES_precondition(SUB, "PRESLocatorPingWriter_delete", me == nullptr, "me == (0)", return );
  me->~PRESLocatorPingWriter();
  QEXOsapiHeap_freeStructure(me);
}

int PRESLocatorPingReader_enable(PRESLocatorPingReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReader_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESLocalEndpoint *endpoint = endpointOf(me->reader);
  int failReason = PRES_RETCODE_OK;
  if (endpoint == nullptr || !PRESPsService_enableLocalEndpoint(endpoint->service, &failReason, endpoint, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "reader");
    return 0;
  }
  return 1;
}

int PRESLocatorPingReader_shutdown(PRESLocatorPingReader *me, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReader_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (me->reader == nullptr) return 1;
  PRESLocalEndpoint *endpoint = endpointOf(me->reader);
  int failReason = PRES_RETCODE_OK;
  // No callback may run on an endpoint that is going.
  if (!PRESPsService_setLocalEndpointListener(endpoint->service, &failReason, endpoint, nullptr, 0, worker)) {
    PRES_logError(SUB, METHOD, &SET_READER_LISTENER_FAILURE);
    return 0;
  }
  if (!PRESParticipant_destroyLocalEndpoint(me->participant, &failReason,
                                            reinterpret_cast<PRESGroup *>(me->readerGroup), endpoint, worker)) {
    PRES_logError(SUB, METHOD, &DESTROY_ENDPOINT_FAILURE_s, "reader");
    return 0;
  }
  me->reader = nullptr;
  return 1;
}

void PRESLocatorPingReader_delete(PRESLocatorPingReader *me) {
  PRES_precondition(SUB, "PRESLocatorPingReader_delete", me == nullptr, "me == (0)", return );
  QEXOsapiHeap_freeStructure(me);
}

int PRESLocatorPingChannel_suspendPingI(PRESLocatorPingChannel *me) {
  PRES_precondition(SUB, "PRESLocatorPingChannel_suspendPingI", me == nullptr, "me == (0)", return 0);
  return PRESLocatorPingWriter_suspendPingI(me->writer);
}

int PRESLocatorPingChannel_resumePingI(PRESLocatorPingChannel *me) {
  PRES_precondition(SUB, "PRESLocatorPingChannel_resumePingI", me == nullptr, "me == (0)", return 0);
  return PRESLocatorPingWriter_resumePingI(me->writer);
}

void PRESLocatorPingReaderGroupListener_onDataAvailable(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                        REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorPingReaderGroupListener_onDataAvailable";
  PRES_precondition(SUB, METHOD, listener == nullptr || reader == nullptr || worker == nullptr,
                    "listener == (0) || reader == (0) || worker == (0)", return);
  auto *me = reinterpret_cast<PRESLocatorPingReader *>(listener);
  void **data = nullptr;
  PRESSampleInfo **info = nullptr;
  int32_t dataCount = 0;
  int32_t infoCount = 0;
  int failReason = PRES_RETCODE_OK;
  if (!PRESPsReader_take(reader, &failReason, &data, &dataCount, &info, &infoCount, -1, PRES_ANY_STATE_MASK,
                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker)) {
    PRES_logError(SUB, METHOD, &TAKE_FAILURE);
    return;
  }
  for (int32_t i = 0; i < dataCount && i < infoCount; ++i) {
    MIGRtpsGuid local{};
    PRESParticipant_getGuid(me->participant, &local);
    if (info[i] == nullptr || !info[i]->validData || data[i] == nullptr) continue;
    const auto *ping = static_cast<const PRESLocatorPingMessage *>(data[i]);
    if (MIGRtpsGuid_compare(&ping->guid, &local) == 0) continue;  // our own ping
    if (!sentByNamedParticipant(*info[i], ping->guid)) {
      ++me->droppedPingCount;
      PRES_logWarning(SUB, METHOD, &FOREIGN_PING_xxx, ping->guid.prefix.hostId, ping->guid.prefix.appId,
                      ping->guid.prefix.instanceId);
      continue;
    }
    if (!PRESLocatorParticipantTable_assertPingLocator(me->participant, &ping->guid.prefix, &ping->locator,
                                                       &me->droppedPingCount, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "assert ping\n");
    }
  }
  PRESPsReader_finish(reader, data, dataCount, info, infoCount, 0, worker);
}
