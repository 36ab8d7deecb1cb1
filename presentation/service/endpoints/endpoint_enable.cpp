// Enabling a local writer or reader through the cursors the caller positioned on its record and
// on its group's record: the opening steps common to both kinds, the type plug-in's attach, then
// the writer's or the reader's own steps, and the closing steps once the endpoint is enabled (the
// link with the pending matches, the configuration listener and the local assertion).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_enable.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/values/property.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_enableLocalEndpointWithCursor";
constexpr QEXNtpTime TIME_ZERO = {0, 0};
// These two object ids make closeEnable link the endpoint directly in the calling thread and pass
// 0 to the local assertion. Any other id is linked through a posted event and passes 1.
constexpr uint32_t VOLATILE_SECURE_WRITER = 0xFF0202C3u;
constexpr uint32_t VOLATILE_SECURE_READER = 0xFF0202C4u;
// An assertion that fails with this reason is not reported as an error by closeEnable.
constexpr int32_t RETCODE_IGNORED_REMOTE_ENDPOINT = 0x020D1013;

// The two type-consistency flags: the endpoint's list first, then the participant's; a value that
// is missing or not a boolean leaves 0.
void readTypeConsistency(const PRESPropertyQosPolicy *endpoint, const PRESPropertyQosPolicy *participant,
                         int32_t *ignoreMemberNames, int32_t *ignoreSequenceBounds) {
  int value = 0;
  *ignoreMemberNames = 0;
  *ignoreSequenceBounds = 0;
  if (PRESSequenceProperty_getBoolean2(participant, endpoint, &value, "dds.type_consistency.ignore_member_names")) {
    *ignoreMemberNames = value != 0 ? 1 : 0;
  }
  // Both lookups share this variable, so it is cleared to keep the first flag's value out of the
  // second.
  value = 0;
  if (PRESSequenceProperty_getBoolean2(participant, endpoint, &value, "dds.type_consistency.ignore_sequence_bounds")) {
    *ignoreSequenceBounds = value != 0 ? 1 : 0;
  }
}

// The link with the pending matches, the configuration listener and the local assertion.
void closeEnable(PRESPsServiceEnableFrame *f, bool writer) {
  // Nothing here can undo the enabling: each failure is logged and the next step still runs, and
  // the caller has already settled its result. The work relies on the frame alone, because the
  // record areas have been given up by now.
  PRESPsService *service = f->service;
  const bool linkThroughEvent = f->guid.objectId != VOLATILE_SECURE_WRITER && f->guid.objectId != VOLATILE_SECURE_READER;
  if (f->matching) {
    if (linkThroughEvent) {
      // The event identifies the endpoint by its weak reference and object id, not by the frame,
      // which is freed before the enabling call returns.
      const PRESPsServiceEndpointEventStorage link{f->endpointWR, f->guid.objectId};
      const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(link);
      QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
      // A missing facade or generator takes the same path as a failed post: the error is logged
      // and the endpoint stays enabled without its link event.
      if (generator == nullptr ||
          !generator->postEvent(generator, &f->linkEventTime, &TIME_ZERO,
                                &service->eventListeners.linkToRemoteEndpoint.base, &storage,
                                PRES_PS_SERVICE_LINK_EVENT_COMPARE_LENGTH)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
      }
    } else if (writer ? !PRESPsService_linkToRemoteReader(service, &f->endpointWR, f->worker)
                      : !PRESPsService_linkToRemoteWriter(service, &f->endpointWR, f->worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, writer ? "linkToRemoteReader" : "linkToRemoteWriter");
    }
  }
  // The remote participants asserted before this endpoint existed got locator ping records for the
  // local locators of that time: the endpoint's own unicast locators are added for them now, as
  // their assertion adds those of the endpoints it finds.
  const PRESLocatorQosPolicy &own = f->unicastLocators.value;
  // Nothing is added when the locators are marked as derived, when the list is empty or when the
  // participant has no ping channel. The count is capped at PRES_LOCATOR_LIST_MAX_SIZE before it
  // is passed on.
  if (f->unicastLocators.isDerived == 0 && own.count > 0 &&
      f->participant->_locatorPingChannel.load(std::memory_order_acquire) != nullptr &&
      !PRESLocatorParticipantTable_assertLocalLocatorList(f->participant, own.locators,
                                                          std::min(own.count, PRES_LOCATOR_LIST_MAX_SIZE), f->worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE);
  }
  // The pointer is loaded once, so the null test and the call use the same listener even if the
  // field changes in between.
  PRESPsServiceLocalEndpointConfigListener *listener =
      service->_localEndpointConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onAfterLocalEndpointEnabled != nullptr) {
    // The final property stays owned by the frame and is finalized soon after closeEnable returns,
    // so the listener can rely on this pointer only during the call.
    const void *finalProperty = writer ? static_cast<const void *>(f->finalWriterProperty)
                                       : static_cast<const void *>(f->finalReaderProperty);
    listener->onAfterLocalEndpointEnabled(listener, &f->guid, finalProperty, f->worker);
  }
  // The endpoint is asserted as if it were a remote one, under its own guid: a writer presents its
  // remote writer description and a reader its remote reader description. This is how endpoints of
  // the same participant get matched with each other.
  if (f->matching && f->localMatch) {
    int failReason = PRES_RETCODE_OK;
    const void *remote = writer ? static_cast<const void *>(&f->remoteWriterProperty)
                                : static_cast<const void *>(&f->remoteReaderProperty);
    if (!PRESPsService_assertRemoteEndpoint(service, &failReason, &f->guid, remote, linkThroughEvent ? 1 : 0,
                                            f->worker) &&
        failReason != RETCODE_IGNORED_REMOTE_ENDPOINT) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, "remote endpoint");
    }
  }
}

// The opening steps of one kind on its record (RW the area's type); 1 enabled already, 0 failed,
// -1 go on.
template <typename RW, typename Endpoint>
int openRecord(PRESPsServiceEnableFrame *f, RW **out, const char *table) {
  // Opens the endpoint's record for writing and copies into the frame what later steps need. The
  // area is left open on every path after this call succeeds; closing it is up to the caller or to
  // the kind's own steps.
  auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(f->endpointCursor, nullptr));
  // Returning before *out is set leaves the caller's pointer null, which tells it that there is no
  // endpoint area to finish. Every later failure returns with *out set, so the area is closed.
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
    return 0;
  }
  *out = rw;
  f->ro = static_cast<const PRESPsServiceEndpointRO *>(REDACursor_getReadOnlyArea(f->endpointCursor));
  if (f->ro == nullptr) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s, table);
    return 0;
  }
  Endpoint *endpoint = rw->_endpoint;
  // Enabling twice is harmless: this returns before any field is changed, and the caller reports
  // success without running the kind's steps or the closing steps again.
  if (endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) return 1;
  const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(f->endpointCursor));
  if (key == nullptr) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GET_KEY_FAILURE_s, table);
    return 0;
  }
  f->key = *key;
  // This lookup stores the type and topic references in the endpoint itself. It must come before
  // the frame copies localTopicWR below, since the type plug-in's attach finds its participant
  // data through that copy.
  if (!PRESParticipant_getTopicTypeWR(f->participant, &endpoint->topicTypeWR, &endpoint->localTopicWR, f->worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "topic enabled");
    return 0;
  }
  readTypeConsistency(&rw->_propertyList, &f->participant->_property.parameter.properties,
                      &rw->_assignabilityIgnoreMemberNames, &rw->_assignabilityIgnoreSequenceBounds);
  // The group's presentation settings are written into the endpoint's own record, so they can be
  // read there without opening the group's record.
  rw->_groupAccessScope = f->presentationQos->accessScope;
  rw->_groupCoherentAccess = f->presentationQos->coherentAccess;
  rw->_groupOrderedAccess = f->presentationQos->orderedAccess;
  f->recordEa = REDACursor_getRecordEA(f->endpointCursor);
  if (f->recordEa == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
    return 0;
  }
  // These values are copied while the area is open, because the writer's or reader's steps give it
  // up and the closing steps still need the reference, the guid and the locators.
  f->endpointWR = endpoint->selfReference;
  f->localTopicWR = endpoint->localTopicWR;
  f->guid = endpoint->_parent.parent.guid;
  // Keeps the low six bits of the object id and drops the top two bits of its last byte:
  // 0xFF0202C3 gives 0x03 and 0xFF0202C4 gives 0x04.
  f->entityKind = f->guid.objectId & 0x3Fu;
  f->unicastLocators = rw->_unicastLocators;
  // An endpoint without a plug-in, or whose plug-in has no key kind function, is treated as having
  // no key.
  f->keyKind = rw->_typePlugin != nullptr && rw->_typePlugin->getKeyKindFnc != nullptr
                   ? static_cast<int32_t>(rw->_typePlugin->getKeyKindFnc())
                   : PRES_TYPEPLUGIN_NO_KEY;
  return -1;
}

}  // namespace

// The caller's array must have room for list->_length entries; no size is checked here. A null
// list or a null buffer gives a length of 0.
PRESTypePluginAttributeList PRESPsService_toAttributeList(const PRESPropertyQosPolicy *list,
                                                          PRESTypePluginAttribute *array) {
  PRESTypePluginAttributeList out{0, array};
  for (uint32_t i = 0; list != nullptr && list->_buffer != nullptr && i < list->_length; ++i) {
    array[i] = {list->_buffer[i].name, list->_buffer[i].value, nullptr};
    ++out.length;
  }
  return out;
}

// Tells the plug-in about the new endpoint and stores what it returns in *endpointData. The frame
// must already hold localTopicWR, which openRecord fills in.
bool PRESPsService_attachTypePlugin(PRESPsServiceEnableFrame *frame, PRESTypePlugin *plugin,
                                    PRESTypePluginEndpointInfo *info, const PRESPropertyQosPolicy *properties,
                                    void **endpointData, const char *method) {
  // Sized from the property list's length, so the conversion below cannot write past its end; null
  // properties give an empty array.
  std::vector<PRESTypePluginAttribute> attributes(properties != nullptr ? properties->_length : 0);
  info->properties = PRESPsService_toAttributeList(properties, attributes.data());
  PRESTypePluginParticipantData participantData = nullptr;
  if (!PRESParticipant_lookupTypePluginParticipantData(frame->participant, &frame->localTopicWR, &participantData,
                                                       frame->worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_s, "Could not lookup participant data");
    return false;
  }
  *endpointData = nullptr;
  // A missing plug-in or attach function is not an error: the call succeeds and *endpointData
  // stays null, so callers must accept null along with true.
  if (plugin == nullptr || plugin->onEndpointAttached == nullptr) return true;
  *endpointData = plugin->onEndpointAttached(participantData, info, 1, nullptr);
  // A plug-in with a type code, and every built-in plug-in (their sample operations all work on
  // the endpoint data), returns null only when it failed.
  if (*endpointData == nullptr &&
      (plugin->typeCode != nullptr || plugin->languageKind == PRES_TYPEPLUGIN_BUILTIN_TYPE)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_s, "failed to attach endpoint to typePlugin");
    return false;
  }
  // The array behind this list belongs to a local vector that is destroyed on return, so the
  // reference to it is dropped once the plug-in has been called.
  info->properties = PRESTypePluginAttributeList{0, nullptr};
  return true;
}

// Multiplies two limits where any negative value means unlimited, and returns -1 when the product
// does not fit in 32 bits. For example, 32 and 256 give 8192, -1 and 10 give -1, and 65536 times
// 32768 is 2147483648, one above INT32_MAX, so it also gives -1. A zero factor with a non-negative
// one gives 0, not unlimited.
int32_t PRESPsService_unlimitedProduct(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return -1;
  const int64_t product = a * b;  // both factors fit 32 bits: no 64-bit overflow
  return product > INT32_MAX ? -1 : static_cast<int32_t>(product);
}

int PRESPsService_enableLocalEndpointWithCursor(PRESPsService *service, int32_t rwType,
                                                const PRESSequenceOctet *groupData,
                                                const REDAWeakReference *partitionWR,
                                                const PRESPresentationQosPolicy *presentationQos,
                                                const PRESAsynchronousPublisherQosPolicy *asynchronousPublisher,
                                                REDACursor *groupCursor, REDACursor *endpointCursor,
                                                REDAWorker *worker) {
  // groupCursor is deliberately absent from this check: a writer may come without one, while a
  // reader without one is refused further down with a logged error.
  PRES_precondition(SUB, METHOD,
                    service == nullptr || groupData == nullptr || partitionWR == nullptr ||
                        presentationQos == nullptr || endpointCursor == nullptr || worker == nullptr ||
                        (rwType == MIG_RTPS_RW_TYPE_WRITER && asynchronousPublisher == nullptr),
                    "service == ((void *)0) || groupData == ((void *)0) || partitionWR == ((void *)0) || "
                    "presentationQos == ((void *)0) || endpointCursor == ((void *)0) || worker == ((void *)0) || "
                    "(rwType==MIG_RTPS_RW_TYPE_WRITER && asynchronousPublisher==((void *)0))",
                    return 0);
  // The callers pass only the two kinds; another one is refused as a bad argument.
  PRES_precondition(SUB, METHOD, rwType != MIG_RTPS_RW_TYPE_WRITER && rwType != MIG_RTPS_RW_TYPE_READER,
                    "rwType != MIG_RTPS_RW_TYPE_WRITER && rwType != MIG_RTPS_RW_TYPE_READER", return 0);
  const bool writer = rwType == MIG_RTPS_RW_TYPE_WRITER;
  PRESPsServiceEnableFrame *f = nullptr;
  // Failing here needs no cleanup, since no record area has been opened yet.
  if (QEXOsapiHeap_allocateStructure(&f, "PRESPsServiceEnableFrame") == nullptr) {
    PRES_logError(SUB, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof *f));
    return 0;
  }
  // The cleanup at the end depends on this zeroing: a final property pointer that was never set
  // must be null to be skipped. The two initialize calls have to come after it, or their defaults
  // would be wiped.
  std::memset(static_cast<void *>(f), 0, sizeof *f);
  f->service = service;
  f->participant = service->_participant;
  f->groupData = groupData;
  f->partitionWR = partitionWR;
  f->presentationQos = presentationQos;
  f->asynchronousPublisher = asynchronousPublisher;
  f->endpointCursor = endpointCursor;
  f->groupCursor = groupCursor;
  f->worker = worker;
  PRESPsRemoteWriterProperty_initialize(&f->remoteWriterProperty);
  PRESPsRemoteReaderProperty_initialize(&f->remoteReaderProperty);
  // Without a clock, the frame's time stays at the zero left by the memset.
  if (f->participant != nullptr && f->participant->clock != nullptr) {
    f->participant->clock->getTime(f->participant->clock, &f->now);
  }
  int result = 0;
  // These two flags record which areas this function still has to finish. They are cleared when
  // the kind's steps take over the closing, so that no area is finished twice.
  bool endpointOpen = false;
  bool groupOpen = false;
  bool enabled = false;
  // This case does not return at once: control falls through to the common cleanup, which frees
  // the frame, and the result stays 0.
  if (f->participant == nullptr) {
    PRES_precondition(SUB, METHOD, true, "participant == ((void *)0)", (void)0);
  } else {
    const char *table = writer ? PRES_PS_WRITER_TABLE_NAME : PRES_PS_READER_TABLE_NAME;
    const char *groupTable = writer ? PRES_PS_WRITER_GROUP_TABLE_NAME : PRES_PS_READER_GROUP_TABLE_NAME;
    if (groupCursor != nullptr) {
      f->rwGroup = REDACursor_modifyReadWriteArea(groupCursor, nullptr);
      if (f->rwGroup == nullptr) PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, groupTable);
      groupOpen = f->rwGroup != nullptr;
    } else if (!writer) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, groupTable);
    }
    // A writer without a group cursor goes on with a null rwGroup. A group area that could not be
    // opened stops both kinds here, with the result still 0.
    if (groupOpen || (writer && groupCursor == nullptr)) {
      int opened = 0;
      if (writer) {
        PRESPsServiceWriterRW *rw = nullptr;
        opened = openRecord<PRESPsServiceWriterRW, PRESPsWriter>(f, &rw, table);
        // The area can be open even when opening failed, so the flag follows the pointer and not
        // the return code.
        endpointOpen = rw != nullptr;
        if (opened == -1) {
          f->matching = (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) != 0;
          f->anonymous = (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) != 0;
          // Every endpoint that takes part in matching is also matched by this participant's own,
          // unless its property's local-matching mark is cleared (discovery's built-in endpoints).
          f->localMatch = f->matching && rw->_carriedWordA != 0;
          // Stored before the steps run, because they give the area up and rw must not be used
          // afterwards.
          rw->_localMatch = f->localMatch ? 1 : 0;
          // groupOpen is left as it is here, unlike in the reader's branch, so a writer's group
          // area is finished by this function further down.
          enabled = PRESPsService_enableLocalWriterSteps(f, rw) != 0;
          endpointOpen = false;  // the writer's steps gave the area up
        }
      } else {
        PRESPsServiceReaderRW *rw = nullptr;
        opened = openRecord<PRESPsServiceReaderRW, PRESPsReader>(f, &rw, table);
        endpointOpen = rw != nullptr;
        if (opened == -1) {
          f->matching = (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_MATCHED) != 0;
          f->anonymous = (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) != 0;
          // Every endpoint that takes part in matching is also matched by this participant's own,
          // unless its property's local-matching mark is cleared.
          f->localMatch = f->matching && rw->_carriedFlagE != 0;
          rw->_localMatch = f->localMatch ? 1 : 0;
          enabled = PRESPsService_enableLocalReaderSteps(f, rw) != 0;
          endpointOpen = false;
          groupOpen = false;  // the reader's steps gave both areas up
        }
      }
      // An endpoint that was already enabled counts as success, but enabled stays false for it,
      // which is what keeps closeEnable from running again.
      result = opened == 1 ? 1 : enabled ? 1 : 0;
    }
  }
  // Areas still open are finished before the closing steps, on success and failure alike.
  if (groupOpen) REDACursor_finishReadWriteArea(groupCursor);
  if (endpointOpen) REDACursor_finishReadWriteArea(endpointCursor);
  // An isolated reader ends with its store: it is never linked, announced or asserted.
  if (enabled && !f->internalReader) closeEnable(f, writer);
  // Freed only after closeEnable, which hands this property to the configuration listener. The
  // contents are finalized first, then the structure itself is released.
  if (f->finalWriterProperty != nullptr) {
    PRESPsSrWriterProperty_finalize(f->finalWriterProperty);
    QEXOsapiHeap_freeStructure(f->finalWriterProperty);
  }
  if (f->finalReaderProperty != nullptr) {
    PRESPsAnonReaderProperty_finalize(f->finalReaderProperty);
    QEXOsapiHeap_freeStructure(f->finalReaderProperty);
  }
  QEXOsapiHeap_freeStructure(f);
  return result;
}
