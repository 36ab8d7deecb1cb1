#include "presentation/participant/participant_pools.h"

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/values/sample_hash_list.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *METHOD = "PRESParticipant_new";

bool makePool(REDAFastBufferPool **out, const char *name, int32_t size, int32_t alignment,
              const REDAFastBufferPoolGrowthProperty &growth, bool zero) {
  // A page of the initial buffers once the first is asked for, the rest as remote participants and
  // topics come (each buffer is at its data's maximum length).
  const REDAFastBufferPoolProperty property = {growth, 0, zero ? 1 : 0, 0};
  *out = REDAFastBufferPool_newOnDemand(size, alignment, &property);
  if (*out == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, name);
    return false;
  }
  return true;
}

void deletePool(REDAFastBufferPool **pool) {
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}
}  // namespace

REDAFastBufferPoolGrowthProperty PRESParticipant_getRemoteParticipantPoolGrowth(const PRESParticipantProperty *p) {
  REDAFastBufferPoolGrowthProperty g = p->remoteParticipantTable.growth;
  g.initial += 1;
  if (g.maximal != -1) {
    g.maximal += 1;
  }
  return g;
}

int32_t PRESParticipant_getPropertyListBufferSize(int32_t maxProperties, int32_t maxStringLength) {
  return maxProperties * static_cast<int32_t>(sizeof(PRESProperty) + 2) + maxStringLength;
}

int PRESParticipant_createPools(PRESParticipant *me) {
  const PRESParticipantProperty &p = me->_property;
  const REDAFastBufferPoolGrowthProperty remote = PRESParticipant_getRemoteParticipantPoolGrowth(&p);
  const REDAFastBufferPoolGrowthProperty topic = p.localTopicTable.growth;
  bool ok = true;
  if (p.securityEnabled) {
    ok = makePool(&me->sampleHashPool, "sampleHashFastBufferPool", sizeof(PRESSampleHashNode),
                  alignof(PRESSampleHashNode), {2, -1, -1}, false) &&
         makePool(&me->_securityState.interceptorHandlePool, "remoteParticipantInterceptorHandleFastBufferPool",
                  sizeof(PRESRemoteParticipantInterceptorHandleNode),
                  alignof(PRESRemoteParticipantInterceptorHandleNode), remote, false);
  }
  ok = ok && (p.participantUserDataMaxLength <= 0 ||
              makePool(&me->userDataPool, "remoteParticipantUserDataFastBufferPool",
                       p.participantUserDataMaxLength + 1, 1, remote, false));
  ok = ok && (p.topicDataMaxLength <= 0 || makePool(&me->topicDataPool, "localTopicTopicDataFastBufferPool",
                                                    p.topicDataMaxLength, 1, topic, false));
  ok = ok && makePool(&me->contentFilterPropertyPool, "contentfilterPropertyPool", p.contentFilterPropertyMaxLength,
                      1, topic, false);
  if (ok && p.typeObjectMaxSerializedLength != 0) {
    if (QEXOsapiHeap_allocateArray(&me->typeObjectSerializationBuffer,
                                   static_cast<size_t>(p.typeObjectMaxSerializedLength)) == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "typeObjectSerializationBuffer");
      ok = false;
    }
  }
  ok = ok && (p.participantPropertyListMaxLength <= 0 ||
              makePool(&me->propertyListPool, "remoteParticipantPropertyListFastBufferPool",
                       PRESParticipant_getPropertyListBufferSize(p.participantPropertyListMaxLength,
                                                                 p.participantPropertyStringMaxLength),
                       alignof(PRESProperty), remote, false));
  ok = ok && makePool(&me->participantNamePool, "remoteParticipantParticipantNameFastBufferPool",
                      PRES_ENTITY_NAME_BUFFER_SIZE, 1, remote, true);
  if (ok && p.transportInfoListMaxLength > 0) {
    const REDAFastBufferPoolGrowthProperty g = {
        p.remoteParticipantTable.growth.initial + 1, -1,
        p.remoteParticipantTable.growth.increment == 0 ? 1 : p.remoteParticipantTable.growth.increment};
    ok = makePool(&me->transportInfoPool, "remoteParticipantTransportInfoSeqFastBufferPool",
                  p.transportInfoListMaxLength * static_cast<int32_t>(sizeof(PRESTransportInfo)),
                  alignof(PRESTransportInfo), g, true);
  }
  if (!ok) {
    PRESParticipant_deletePools(me);
    return 0;
  }
  return 1;
}

void PRESParticipant_deletePools(PRESParticipant *me) {
  deletePool(&me->userDataPool);
  deletePool(&me->topicDataPool);
  deletePool(&me->propertyListPool);
  deletePool(&me->participantNamePool);
  deletePool(&me->transportInfoPool);
  deletePool(&me->sampleHashPool);
  deletePool(&me->contentFilterPropertyPool);
  deletePool(&me->_securityState.interceptorHandlePool);
  if (me->typeObjectSerializationBuffer != nullptr) {
    QEXOsapiHeap_freeArray(me->typeObjectSerializationBuffer);
    me->typeObjectSerializationBuffer = nullptr;
  }
}
