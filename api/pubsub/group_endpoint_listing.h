// The two walks a publisher and a subscriber share over their writers (readers): filling a
// sequence with them, and finding the first whose entity name matches.
#pragma once

#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/entity_listing.h"
#include "korvane/dds_types.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"

// What the walks need of a group's side. Side gives Group, Element, Seq, Iterator, Qos and
// static functions: begin(group, &iterator, &count), next(group, &rc, iterator) (null with OK
// at the end), end(group, iterator), getAll(group, seq), getQos(element, qos), nameOf(qos),
// initializeQos(qos), finalizeQos(qos), and the sequence operations hasOwnership, getMaximum,
// setMaximum, setLength, getReference, getLength, finalizeSeq; and the texts kBegin, kNext, kEnd,
// kSlot (the failure texts of the walk's steps), kInconsistent (of an owning sequence that the
// count did not size), kAllText and kQosText (of the name look-up).
struct DDS_GroupEndpointLockMessages {
  const QEXLogMessage *lockFailed;
  const QEXLogMessage *unlockFailed;
};

// Fills seq with the group's endpoints: an owning sequence grows to the count, a loaned one keeps
// what fits and gives OUT_OF_RESOURCES. The walk is always ended once begun.
template <typename Side>
DDS_ReturnCode_t DDS_GroupEndpoints_collectI(uint32_t submodule, const char *method, typename Side::Group *group,
                                             typename Side::Seq *seq, const typename Side::Filter &filter) {
  const bool owner = Side::hasOwnership(seq);
  DDS_Long maximum = Side::getMaximum(seq);
  typename Side::Iterator iterator{};
  DDS_Long count = 0;
  DDS_ReturnCode_t result = Side::begin(group, &iterator, &count);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, Side::kBegin);
    return result;
  }
  if (owner && maximum < count) {
    if (!Side::setMaximum(seq, count)) {
      DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    } else {
      maximum = count;
    }
  }
  if (result == DDS_RETCODE_OK && !Side::setLength(seq, 0)) {
    DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  }
  DDS_Long length = 0;
  while (result == DDS_RETCODE_OK) {
    DDS_ReturnCode_t nextResult = DDS_RETCODE_OK;
    typename Side::Element *element = Side::next(group, &nextResult, iterator, filter);
    if (element == nullptr) {
      if (nextResult != DDS_RETCODE_OK) {
        DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, Side::kNext);
        result = nextResult;
      }
      break;
    }
    result = DDSEntityListing_appendI(submodule, method, seq, Side::setLength, Side::getReference, &length, maximum,
                                      owner, [element] { return element; }, Side::kSlot, "userdata",
                                      Side::kInconsistent);
  }
  const DDS_ReturnCode_t ended = Side::end(group, iterator);
  if (ended != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, Side::kEnd);
    result = ended;
  }
  return result;
}

// The first endpoint of the group whose entity name is exactly name, searched under the group's
// entity lock; null when none.
template <typename Side>
typename Side::Element *DDS_GroupEndpoints_findByNameI(uint32_t submodule, const char *method,
                                                      typename Side::Group *group, const char *name,
                                                      const DDS_GroupEndpointLockMessages &messages) {
  if (DDS_Entity_lock(&group->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, messages.lockFailed);
    return nullptr;
  }
  typename Side::Element *found = nullptr;
  typename Side::Seq endpoints;
  if (Side::getAll(group, &endpoints) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, Side::kAllText);
  } else {
    typename Side::Qos qos;
    Side::initializeQos(&qos);
    const DDS_Long length = Side::getLength(&endpoints);
    for (DDS_Long i = 0; i < length && found == nullptr; ++i) {
      typename Side::Element *endpoint = *Side::getReference(&endpoints, i);
      if (Side::getQos(endpoint, &qos) != DDS_RETCODE_OK) {
        DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, Side::kQosText);
        break;
      }
      const char *endpointName = Side::nameOf(qos);
      if (endpointName != nullptr && std::strcmp(endpointName, name) == 0) {
        found = endpoint;
      }
    }
    Side::finalizeQos(&qos);
  }
  Side::finalizeSeq(&endpoints);
  if (DDS_Entity_unlock(&group->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, messages.unlockFailed);
  }
  return found;
}

// The worker of a step of a group's walk, or null after logging what is missing: the presentation
// group (as groupText) or the participant's worker.
inline REDAWorker *DDS_GroupEndpoints_stepWorkerI(uint32_t submodule, const char *method,
                                                  const void *presentationGroup, const char *groupText,
                                                  DDS_DomainParticipant *participant) {
  if (presentationGroup == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, groupText);
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "worker");
  }
  return worker;
}

// Begins the presentation walk of a group with begin, giving its count in *count (may be null);
// ERROR after logging beginText when the walk cannot begin.
template <typename PresentationGroup, typename Iterator>
DDS_ReturnCode_t DDS_GroupEndpoints_beginPresentationWalkI(
    uint32_t submodule, const char *method, const char *beginText,
    int (*begin)(PresentationGroup *, Iterator *, int32_t *, REDAWorker *), PresentationGroup *group,
    Iterator *iterator, DDS_Long *count, REDAWorker *worker) {
  int32_t walkCount = 0;
  if (!begin(group, iterator, &walkCount, worker)) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, beginText);
    return DDS_RETCODE_ERROR;
  }
  if (count != nullptr) {
    *count = walkCount;
  }
  return DDS_RETCODE_OK;
}

// The group's own endpoint of the built-in topic key; null when there is none, or no group
// (null) or worker of the participant.
inline PRESLocalEndpoint *DDS_GroupEndpoints_endpointOfKeyI(PRESGroup *group, DDS_DomainParticipant *participant,
                                                            const DDS_BuiltinTopicKey_t *key) {
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (group == nullptr || worker == nullptr) {
    return nullptr;
  }
  return group->service->lookupEndpointByGuidFromGroup(group->service, group, &guid, worker);
}

// The step's result once the presentation walk gave next (null at the end or on failure, with its
// failReason): *rc (may be null) is OK with the endpoint's function-interface entity, the mapped
// reason with null, or ERROR when the endpoint has no entity.
template <typename Presentation, typename Element>
Element *DDS_GroupEndpoints_entityOfNextI(uint32_t submodule, const char *method, DDS_ReturnCode_t *rc,
                                          Presentation *next, int32_t failReason,
                                          Element *(*entityOf)(const Presentation *)) {
  if (next == nullptr) {
    if (rc != nullptr) {
      *rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
    return nullptr;
  }
  Element *entity = entityOf(next);
  if (entity == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "userdata");
    return nullptr;
  }
  if (rc != nullptr) {
    *rc = DDS_RETCODE_OK;
  }
  return entity;
}
