/*
 * Keeps a participant's list of services by id and passes work on to them: the creation of a group
 * goes to one service, while the removal of remote endpoints and the finalize calls walk the list.
 * The registry functions work on a list and the exclusive area that guards its changes, and the
 * participant functions at the end wrap the participant's own list in such a registry. Adding and
 * removing a service enter the area, whereas look-ups and walks take no lock themselves. A node
 * must therefore be complete before it is added, and it can be removed only when its service has
 * no group.
 */
#include "presentation/participant/participant_services.h"

#include "platform/heap.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

const QEXLogMessage SERVICE_EXISTS_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x020),
                                        "service with ID %d already exists\n"};
const QEXLogMessage NO_SERVICE_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x021), "no service with ID %d\n"};
const QEXLogMessage SERVICE_HAS_GROUP = {QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x022), "service has group\n"};

}  // namespace

// The callback returns false once a node matches, which ends the walk at the first hit; an unknown
// id gives null. A caller that goes on to change the list must already be in the exclusive area,
// as the add and the removal below are.
PRESParticipantServiceNode *PRESParticipantServiceRegistry_getServiceNode(const PRESParticipantServiceRegistry *me,
                                                                          int32_t serviceId) {
  PRES_precondition(SUB, "PRESParticipant_getServiceNode", me == nullptr, "me == ((void *)0)", return nullptr);
  PRESParticipantServiceNode *found = nullptr;
  PRESParticipantServiceList_forEachNode(me->serviceList, [&](PRESParticipantServiceNode *node) {
    if (node->serviceId == serviceId) found = node;
    return found == nullptr;
  });
  return found;
}

PRESService *PRESParticipantServiceRegistry_getService(const PRESParticipantServiceRegistry *me, int32_t serviceId) {
  PRES_precondition(SUB, "PRESParticipant_getService", me == nullptr, "me == ((void *)0)", return nullptr);
  PRESParticipantServiceNode *node = PRESParticipantServiceRegistry_getServiceNode(me, serviceId);
  return node == nullptr ? nullptr : node->service;
}

// Adding the same service again under its id succeeds and changes nothing, while another service
// under a taken id is refused with a warning. After A was added with id 1, adding A with 1 gives 1
// and adding B with 1 gives 0.
int PRESParticipantServiceRegistry_assertService(PRESParticipantServiceRegistry *me, int32_t serviceId,
                                                 PRESService *service, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_assertService";
  // The operations are checked once at registration, so the walks and calls below use them without
  // a null test. The two finalizeFiltered operations are not among them and may be null, which is
  // why the functions that call them test first.
  PRES_precondition(
      SUB, METHOD,
      me == nullptr || service == nullptr || worker == nullptr || service->createGroup == nullptr ||
          service->destroyGroup == nullptr || service->hasGroup == nullptr || service->createLocalEndpoint == nullptr ||
          service->destroyLocalEndpoint == nullptr || service->assertRemoteEndpoint == nullptr ||
          service->removeRemoteEndpoint == nullptr || service->removeMatchingRemoteEndpoints == nullptr ||
          service->unregisterRemoteEndpoint == nullptr || service->unregisterMatchingRemoteEndpoints == nullptr ||
          service->notifyOfTopicDataChange == nullptr || service->setLocalEndpointConfigListener == nullptr ||
          service->setRemoteEndpointConfigListener == nullptr || service->getLocalEndpointConfigListener == nullptr ||
          service->getRemoteEndpointConfigListener == nullptr || service->enableAllEntities == nullptr ||
          service->destroyAllEntities == nullptr,
      "me == ((void *)0) || service == ((void *)0) || worker == ((void *)0) || service->createGroup == ((void *)0) "
      "|| service->destroyGroup == ((void *)0) || service->hasGroup == ((void *)0) || service->createLocalEndpoint "
      "== ((void *)0) || service->destroyLocalEndpoint == ((void *)0) || service->assertRemoteEndpoint == ((void "
      "*)0) || service->removeRemoteEndpoint == ((void *)0) || service->removeMatchingRemoteEndpoints == ((void "
      "*)0) || service->unregisterRemoteEndpoint == ((void *)0) || service->unregisterMatchingRemoteEndpoints == "
      "((void *)0) || service->notifyOfTopicDataChange == ((void *)0) || service->setLocalEndpointConfigListener "
      "== ((void *)0) || service->setRemoteEndpointConfigListener == ((void *)0) || "
      "service->getLocalEndpointConfigListener == ((void *)0) || service->getRemoteEndpointConfigListener == "
      "((void *)0) || service->enableAllEntities == ((void *)0) || service->destroyAllEntities == ((void *)0)",
      return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEA, PRESLog_g_module, SUB, METHOD)) return 0;
  int ok = 0;
  // Looked up inside the exclusive area, so that two workers adding the same id cannot both find
  // it free. From here each path runs on to the leave call, and a failed allocation leaves ok at
  // 0.
  PRESParticipantServiceNode *existing = PRESParticipantServiceRegistry_getServiceNode(me, serviceId);
  if (existing != nullptr) {
    if (existing->service == service) {
      ok = 1;
    } else {
      PRES_logWarning(SUB, METHOD, &SERVICE_EXISTS_d, serviceId);
    }
  } else {
    PRESParticipantServiceNode *node = nullptr;
    if (QEXOsapiHeap_allocateStructureOrLog(&node, "struct PRESParticipantServiceNode", PRESLog_g_module, SUB,
                                            METHOD) != nullptr) {
      REDAInlineListNode_init(&node->node);
      node->serviceId = serviceId;
      node->service = service;
      node->livelinessRate = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
      node->secureLivelinessRate = node->livelinessRate;
      // Filled first: the add publishes the node to the walks that take no lock.
      REDAInlineList_addNodeToFrontEA(me->serviceList, &node->node);
      ok = 1;
    }
  }
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEA, PRESLog_g_module, SUB, METHOD);
  return ok;
}

// The fail reason starts as a general error, which is what a failed check or a failed entry into
// the area reports. An unknown id then gives NOT_FOUND, a service that still has a group gives
// PRECONDITION_NOT_MET, and a removal gives OK.
int PRESParticipantServiceRegistry_removeService(PRESParticipantServiceRegistry *me, int *failReason,
                                                 int32_t serviceId, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_removeService";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEA, PRESLog_g_module, SUB, METHOD)) return 0;
  int ok = 0;
  PRESParticipantServiceNode *node = PRESParticipantServiceRegistry_getServiceNode(me, serviceId);
  if (node == nullptr) {
    PRES_logWarning(SUB, METHOD, &NO_SERVICE_d, serviceId);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
  } else if (node->service->hasGroup(node->service, worker)) {
    PRES_logWarning(SUB, METHOD, &SERVICE_HAS_GROUP);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
  } else {
    // The node is unlinked before it is cleared and freed, so a walk that starts later cannot
    // reach it. The area does not hold off a walk that is already on the node, hence the state
    // check in PRESParticipant_removeService. The service itself is not destroyed here and remains
    // with whoever registered it.
    REDAInlineList_removeNodeEA(me->serviceList, &node->node);
    *node = PRESParticipantServiceNode{};
    QEXOsapiHeap_freeStructure(node);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    ok = 1;
  }
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEA, PRESLog_g_module, SUB, METHOD);
  return ok;
}

// An empty list counts as success. The result is never set back to 1, so with three services of
// which the second fails, the third one's success does not hide the failure.
int PRESParticipantServiceRegistry_removeRemoteEndpoints(const PRESParticipantServiceRegistry *me,
                                                         const MIGRtpsGuid *remoteGuid, int includeAll,
                                                         REDAWorker *worker) {
  PRES_precondition(SUB, "PRESParticipant_removeRemoteEndpointsFromServices",
                    me == nullptr || worker == nullptr || remoteGuid == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || remoteGuid == ((void *)0)", return 0);
  int ok = 1;
  PRESParticipantServiceList_forEachNode(me->serviceList, [&](PRESParticipantServiceNode *node) {
    PRESService *service = node->service;
    if (!service->removeMatchingRemoteEndpoints(service, remoteGuid, includeAll, worker)) ok = 0;
    return true;  // every service is asked, even after one failed
  });
  return ok;
}

PRESGroup *PRESParticipantServiceRegistry_createGroup(const PRESParticipantServiceRegistry *me, int *failReason,
                                                      int *autoenable, int autoenableSetting, int32_t serviceId,
                                                      int32_t groupKind, const void *property, const void *listener,
                                                      PRESStatusKind mask, REDAExclusiveArea *ea,
                                                      REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createGroup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || ea == nullptr || worker == nullptr,
                    "me == (0) || ea == (0) || worker == (0)", return nullptr);
  // Looked up without the exclusive area. An unknown id leaves the general error as the fail
  // reason, not NOT_FOUND as in the removal.
  PRESService *service = PRESParticipantServiceRegistry_getService(me, serviceId);
  if (service == nullptr) {
    PRES_logWarning(SUB, METHOD, &NO_SERVICE_d, serviceId);
    return nullptr;
  }
  PRESGroup *group =
      service->createGroup(service, failReason, autoenable, groupKind, property, listener, mask, ea, worker);
  // What the service wrote as its fail reason is kept; if it wrote none, the error set at the
  // start stands. The autoenable output is not touched by this function in that case.
  if (group == nullptr) return nullptr;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  // Written after the service has returned, so the setting passed in replaces whatever the service
  // stored there. Callers that do not need the value may pass null.
  if (autoenable != nullptr) *autoenable = autoenableSetting;
  return group;
}

// Stops at the first failure, unlike the removal of remote endpoints: with three services of which
// the second fails, the third is not asked. A service without the operation is passed over and
// counts as success.
int PRESParticipantServiceList_finalizeFilteredRemoteReader(const REDAInlineList *serviceList,
                                                            const REDAWeakReference *contentFilterWR,
                                                            REDAWorker *worker) {
  int ok = 1;
  PRESParticipantServiceList_forEachNode(serviceList, [&](PRESParticipantServiceNode *node) {
    PRESService *s = node->service;
    if (s->finalizeFilteredRemoteReader != nullptr && !s->finalizeFilteredRemoteReader(s, contentFilterWR, worker)) {
      ok = 0;
    }
    return ok != 0;
  });
  return ok;
}

// Follows the same rules as the function above, with a string reference in place of the content
// filter. A result of 0 tells nothing about the services behind the one that failed, since they
// were not asked.
int PRESParticipantServiceList_finalizeFilteredTypeWriter(const REDAInlineList *serviceList,
                                                          const REDAWeakReference *stringWR, REDAWorker *worker) {
  int ok = 1;
  PRESParticipantServiceList_forEachNode(serviceList, [&](PRESParticipantServiceNode *node) {
    PRESService *s = node->service;
    if (s->finalizeFilteredTypeWriter != nullptr && !s->finalizeFilteredTypeWriter(s, stringWR, worker)) ok = 0;
    return ok != 0;
  });
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The participant's registry

namespace {
// The registry made here refers to the participant's own list, so an add or a removal through it
// changes that list. Each caller keeps the view in a local variable, because the registry it
// passes on must last for the whole call. A null participant gives a default view without being
// dereferenced.
PRESParticipantTableView<PRESParticipantServiceRegistry> viewOf(PRESParticipant *me) {
  if (me == nullptr) return {};
  return {{&me->serviceList, me->tableEa}, false};
}
}  // namespace

int PRESParticipant_assertService(PRESParticipant *me, int32_t serviceId, PRESService *service, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_assertService(v.get(), serviceId, service, worker);
}

PRESService *PRESParticipant_getService(PRESParticipant *me, int32_t serviceId) {
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_getService(v.get(), serviceId);
}

// The result is the live list entry and not a copy. Removing the service frees it, so it must not
// be kept beyond that.
PRESParticipantServiceNode *PRESParticipant_getServiceNode(PRESParticipant *me, int32_t serviceId) {
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_getServiceNode(v.get(), serviceId);
}

int PRESParticipant_removeService(PRESParticipant *me, int *failReason, int32_t serviceId, REDAWorker *worker) {
  // The receive and event threads of an active facade walk the list without a lock: a node goes
  // only once they were woken for shutdown and have stopped.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // The check binds only a participant that has a facade and is not passive; others go straight to
  // the registry. The comparison is strict, so a participant whose state is exactly SHUTDOWN_WOKEN
  // may already remove services. A null participant is not refused here.
  PRES_precondition(SUB, "PRESParticipant_removeService",
                    me != nullptr && me->facade != nullptr && !me->_property.isPassive &&
                        me->_parent.state.load(std::memory_order_acquire) < PRES_ENTITY_STATE_SHUTDOWN_WOKEN,
                    "me->facade != ((void *)0) && !me->_property.isPassive && (me->_parent).state < "
                    "PRES_ENTITY_STATE_SHUTDOWN_WOKEN",
                    return 0);
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_removeService(v.get(), failReason, serviceId, worker);
}

int PRESParticipant_removeRemoteEndpointsFromServices(PRESParticipant *me, const MIGRtpsGuid *remoteGuid,
                                                      int includeAll, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_removeRemoteEndpoints(v.get(), remoteGuid, includeAll, worker);
}

PRESGroup *PRESParticipant_createGroup(PRESParticipant *me, int *failReason, int *autoenable, int32_t serviceId,
                                       int32_t groupKind, const void *property, const void *listener,
                                       PRESStatusKind mask, REDAExclusiveArea *ea, REDAWorker *worker) {
  // The registry knows only the list and its area, so the autoenable setting is read from the
  // participant's property here. The null test is needed because the argument is evaluated before
  // the registry function can make its own checks.
  auto v = viewOf(me);
  return PRESParticipantServiceRegistry_createGroup(v.get(), failReason, autoenable,
                                                    me == nullptr ? 0 : me->_property.autoenableCreatedEntities,
                                                    serviceId, groupKind, property, listener, mask, ea, worker);
}
