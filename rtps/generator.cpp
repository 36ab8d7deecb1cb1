/*
 * Assembles RTPS messages from submessages and sends them as a list of buffers. Each worker fills
 * its own context: beginMessage sets destinations, limits and byte order, the add operations
 * append submessages, and a finish call flushes, which completes the CRC, encodes where asked,
 * sends and resets. Protected submessages are collected in a second gather list beside the plain
 * one. Workers share the property under propertyMutex, the context list and the replaced listener
 * records under listenerMutex, and the encoder, the current listener and the corruption values as
 * atomics.
 */
#include "rtps/generator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "containers/crc32.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "netio/sender.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "rtps/generator_internal.h"
#include "transports/plugin.h"

using namespace mig_generator;

static_assert(sizeof(REDABuffer) == sizeof(ZOVA_Transport_Buffer) &&
                  offsetof(REDABuffer, length) == offsetof(ZOVA_Transport_Buffer, length) &&
                  offsetof(REDABuffer, pointer) == offsetof(ZOVA_Transport_Buffer, pointer),
              "gather entries are handed to the transports as they are");

namespace {

// One switch for the whole process. It gates setListener and the start of CRC corruption, and
// createContext reads it once for corruptCrc, so turning it on later does not make an existing
// context corrupt its CRC.
std::atomic<int> g_faultInjectionEnabled{0};

// Packs a time into one word so that it can be stored atomically: seconds in the high half,
// fraction in the low half. Seconds 2 and fraction 5 give 0x0000000200000005; finish takes the
// halves apart again.
uint64_t packTime(const QEXNtpTime &t) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 32) | t.frac;
}

// Writes 8 fixed octets and then the 12 of the prefix, 20 in all. The generator builds both of its
// headers once, and the contexts only point at them, so the headers must outlive every context.
void buildHeader(char *h, char lastMagic, const MIGRtpsGuidPrefix &p) {
  h[0] = 'R';
  h[1] = 'T';
  h[2] = 'P';
  h[3] = lastMagic;
  h[4] = static_cast<char>(MIG_RTPS_PROTOCOL_VERSION_MAJOR);
  h[5] = static_cast<char>(MIG_RTPS_PROTOCOL_VERSION_MINOR);
  h[6] = static_cast<char>(MIG_RTPS_VENDOR_ID_MAJOR);
  h[7] = static_cast<char>(MIG_RTPS_VENDOR_ID_MINOR);
  MIGRtpsGuidPrefix_writeBigEndian(h + 8, p);
}

// Starts an empty message but leaves destinations, limits, encoder and listener alone.
// littleEndian, computeCrc and the buffers must be set before, because the byte order is derived
// here and the CRC submessage is written at once.
void resetMessage(MIGGeneratorContext *c) {
  c->destinationValid = 0;
  c->timestampValid = 0;
  c->writePosition = c->serializationBuffer;
  c->gatherIndex = 1;
  // Entry 0 stays the message header. Entry 1 starts empty at the beginning of the buffer and
  // grows as fixed parts are written.
  c->gatherList[1] = {0, c->serializationBuffer};
  c->messageLength = MIG_RTPS_HEADER_SIZE;
  c->needByteSwap = c->littleEndian ? 0 : 1;
  c->senderObjectId = 0;
  if (c->computeCrc) {
    // Needs the write position, the current entry and the length set above. It fills entry 1 and
    // opens entry 2 for the first real submessage.
    MIGGeneratorContext_addCrc(c);
  }
  c->secondGatherCount = 1;
  c->encodedSubmessageLength = 0;
  c->markedPayloadByte = nullptr;
  c->tamperCopyLength = 0;
}

void logHeapFailure(const char *method, const QEXLogMessage *m, int a, int b = 0) {
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, m, a, b);
}

// Tells whether the submessages of this sender go through the encoder. Only the low six bits of
// the id are compared, so 0x100c2 and 0x102 both reduce to 0x02 and match. The id 0 left by
// resetMessage does not match.
bool isProtectedKind(MIGRtpsObjectId id) {
  switch (id & 0x3Fu) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x07:
    case 0x3C:
    case 0x3D:
      return true;
    default:
      return false;
  }
}

// An empty per-message list stands for no selection, so the message is then encoded for all known
// receivers.
REDAInlineList *receiversFor(REDAInlineList *perMessage, REDAInlineList *all) {
  return perMessage->_size > 0 ? perMessage : all;
}

}  // namespace

namespace mig_generator {

// Has to run before the first octet of a submessage is written. encodeSubmessage later cuts the
// submessage out of the gather list from these two values.
void markSubmessageStart(MIGGeneratorContext *c) {
  c->submessageStart = c->writePosition;
  c->submessageStartGatherIndex = c->gatherIndex;
}

// Only refers to the memory of b, which must therefore stay valid until the message is flushed.
// The fixed part has to be closed first, since this call makes another entry the current one.
void appendExternal(MIGGeneratorContext *c, const REDABuffer &b) {
  ++c->gatherIndex;
  c->gatherList[c->gatherIndex] = b;
  c->messageLength += b.length;
}

// Adds the octets written since fixedStart to the current entry, so it must run while that entry
// is still the one holding the fixed part.
void closeFixedPart(MIGGeneratorContext *c, const char *fixedStart) {
  c->gatherList[c->gatherIndex].length += static_cast<int32_t>(c->writePosition - fixedStart);
}

MIGGeneratorContext *getContext(MIGGenerator *g, REDAWorker *worker, const char *method) {
  auto *c = static_cast<MIGGeneratorContext *>(REDAWorker_assertObject(worker, g->contextPerWorker));
  if (c == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "context");
  }
  return c;
}

// Picks the listener record for this context and announces it in listenerInUse, so that
// setListener does not free it. c->listener stays usable until this context calls takeListener
// again.
void takeListener(MIGGenerator *g, MIGGeneratorContext *c) {
  const MIGGeneratorListenerRecord *r = g->listener.load(std::memory_order_seq_cst);
  if (r == nullptr) {
    // Nothing to protect; the record announced before is no longer used.
    if (c->listenerInUse.load(std::memory_order_relaxed) != nullptr) {
      c->listenerInUse.store(nullptr, std::memory_order_release);
    }
    c->listener = nullptr;
    return;
  }
  // Announce the record, then make sure it was not replaced meanwhile: a replacement that came
  // first is seen here, one that comes later sees the announcement and keeps the record.
  for (;;) {
    // The store and the load after it need sequentially consistent order. If the load could
    // overtake the store, this thread might miss a replacement while setListener misses the
    // announcement, and the record would be freed in use.
    c->listenerInUse.store(r, std::memory_order_seq_cst);
    const MIGGeneratorListenerRecord *again = g->listener.load(std::memory_order_seq_cst);
    if (again == r) {
      break;
    }
    r = again;
  }
  c->listener = r;
}

// Common entry of the add operations. The listener is taken anew each time, so one that is set in
// the middle of a message receives the submessages added afterwards.
MIGGeneratorContext *startAdd(MIGGenerator *g, bool argumentsOk, REDAWorker *worker, const char *method) {
  MIG_precondition(SUB, method, g == nullptr || worker == nullptr || !argumentsOk, return nullptr);
  MIGGeneratorContext *c = getContext(g, worker, method);
  if (c != nullptr) {
    takeListener(g, c);
  }
  return c;
}


}  // namespace mig_generator

void MIGGenerator_setFaultInjectionEnabled(int enabled) { g_faultInjectionEnabled.store(enabled ? 1 : 0); }

int MIGGenerator_isFaultInjectionEnabled() { return g_faultInjectionEnabled.load(); }

// ---------------------------------------------------------------------------------------------
// The generator object
// ---------------------------------------------------------------------------------------------
MIGGenerator *MIGGenerator_new(uint32_t hostId, uint32_t appId, uint32_t instanceId, QEXNetioSender *sender,
                               const MIGGeneratorProperty *property, QEXClock *clock,
                               REDAWorkerFactory *workerFactory) {
  const char *const METHOD = "MIGGenerator_new";
  MIG_precondition(SUB, METHOD, sender == nullptr || workerFactory == nullptr, return nullptr);
  const MIGGeneratorProperty p = property != nullptr ? *property : MIG_GENERATOR_PROPERTY_DEFAULT;
  // With the minimum of 2 a context gets 3 gather entries, exactly what resetMessage needs when it
  // writes the header, the CRC submessage and an empty entry at indexes 0 to 2.
  MIG_precondition(SUB, METHOD, p.gatherBufferCountMax < 2 || p.messageSizeMax < 0, return nullptr);
  MIGGenerator *raw = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&raw, "struct MIGGenerator", MIGLog_g_module, SUB, METHOD) == nullptr) {
    return nullptr;
  }
  // The heap call yields raw memory, while the generator holds mutexes and atomics that need
  // construction. For the same reason the destructor is called by hand before the memory is freed.
  MIGGenerator *g = new (raw) MIGGenerator();
  g->prefix = {hostId, appId, instanceId};
  g->workerFactory = workerFactory;
  g->property = p;
  g->encoder.store(p.encoder);
  g->corruptionDuration.store(p.corruptionDuration);
  g->corruptionStartTime.store(0);
  g->sender = sender;
  g->clock = clock;
  g->listener.store(nullptr);
  g->retiredListeners = nullptr;
  REDAInlineList_init(&g->contexts);
  buildHeader(g->rtpsHeader, 'S', g->prefix);
  buildHeader(g->rtpxHeader, 'X', g->prefix);
  // Comes last because createContext reads the prefix, the property, the encoder and the headers
  // of the generator, which must be complete by then.
  g->contextPerWorker = REDAWorkerFactory_createObjectPerWorker(workerFactory, "MIGGeneratorContext",
                                                                &MIGGenerator_createContext, g,
                                                                &MIGGenerator_destroyContext, g);
  if (g->contextPerWorker == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
    g->~MIGGenerator();
    QEXOsapiHeap_freeStructure(g);
    return nullptr;
  }
  return g;
}

// No other thread may still be using the generator. The contexts go first: destroyContext locks
// listenerMutex and unlinks from the context list, and a context may refer to a listener record
// until it is gone.
void MIGGenerator_delete(MIGGenerator *me, REDAWorker *worker) {
  MIG_precondition(SUB, "MIGGenerator_delete", me == nullptr, return);
  if (me->contextPerWorker != nullptr) {
    REDAWorkerFactory_destroyObjectPerWorker(me->workerFactory, me->contextPerWorker, worker);
  }
  QEXOsapiHeap_freeStructure(me->listener.load(std::memory_order_acquire));
  for (MIGGeneratorListenerRecord *r = me->retiredListeners; r != nullptr;) {
    MIGGeneratorListenerRecord *next = r->retired;
    QEXOsapiHeap_freeStructure(r);
    r = next;
  }
  me->~MIGGenerator();
  QEXOsapiHeap_freeStructure(me);
}

int MIGGenerator_getProperty(MIGGenerator *me, MIGGeneratorProperty *property) {
  MIG_precondition(SUB, "MIGGenerator_getProperty", me == nullptr || property == nullptr, return 0);
  std::lock_guard<std::mutex> lock(me->propertyMutex);
  *property = me->property;
  // The atomics hold the current values. finish sets corruptionDuration to 0 when the window ends
  // without changing me->property, so the copy alone would report the old duration.
  property->encoder = me->encoder.load(std::memory_order_acquire);
  property->corruptionDuration = me->corruptionDuration.load(std::memory_order_acquire);
  return 1;
}

int MIGGenerator_setProperty(MIGGenerator *me, const MIGGeneratorProperty *property) {
  MIG_precondition(SUB, "MIGGenerator_setProperty",
                   me == nullptr || property == nullptr || property->gatherBufferCountMax < 2 ||
                       property->messageSizeMax < 0,
                   return 0);
  std::lock_guard<std::mutex> lock(me->propertyMutex);
  // Existing contexts keep their gather lists, buffers and CRC setting, which they took from the
  // property when created. The encoder is different: beginMessage loads it for every message.
  me->property = *property;
  me->encoder.store(property->encoder, std::memory_order_release);
  me->corruptionDuration.store(property->corruptionDuration, std::memory_order_release);
  return 1;
}

// Replaces the listener by a new record holding a copy of the structure. What listenerData points
// to is not copied, so it must remain valid as long as a context can still call the old listener.
int MIGGenerator_setListener(MIGGenerator *me, const MIGGeneratorListener *listener) {
  const char *const METHOD = "MIGGenerator_setListener";
  MIG_precondition(SUB, METHOD, me == nullptr || listener == nullptr, return 0);
  if (!MIGGenerator_isFaultInjectionEnabled()) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &MIGLog_FAULT_INJECTION_DISABLED_s,
                "generator listener");
    return 0;
  }
  MIGGeneratorListenerRecord *r = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&r, "struct MIGGeneratorListenerRecord", MIGLog_g_module, SUB, METHOD) ==
      nullptr) {
    return 0;
  }
  r->listener = *listener;
  r->retired = nullptr;
  std::lock_guard<std::mutex> lock(me->listenerMutex);
  // The exchange comes before the search through the contexts. A context that announces the old
  // record after being searched will read the listener again, find the new one and drop the old.
  MIGGeneratorListenerRecord *old = me->listener.exchange(r, std::memory_order_seq_cst);
  if (old != nullptr) {
    old->retired = me->retiredListeners;
    me->retiredListeners = old;
  }
  // Free the replaced records that no context announces any more: at most one record per context
  // stays behind, however often the listener is replaced.
  MIGGeneratorListenerRecord **link = &me->retiredListeners;
  // link addresses the pointer that leads to the candidate, either the list head or the retired
  // field of the record before, so unlinking needs no special case for the first record.
  while (*link != nullptr) {
    MIGGeneratorListenerRecord *candidate = *link;
    bool inUse = false;
    // The held listenerMutex also guards additions to and removals from the context list, so it
    // cannot change during the walk. The cast requires the node to be the first member of the
    // context link.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->contexts); n != nullptr && !inUse; n = n->next) {
      inUse = reinterpret_cast<MIGGeneratorContextLink *>(n)->context->listenerInUse.load(
                  std::memory_order_seq_cst) == candidate;
    }
    if (inUse) {
      link = &candidate->retired;
    } else {
      *link = candidate->retired;
      QEXOsapiHeap_freeStructure(candidate);
    }
  }
  return 1;
}

// Called to build the context of one worker. Each failure hands the half-built context to
// destroyContext, which requires its node to be initialized and the pointers not yet filled to be
// null.
void *MIGGenerator_createContext(void *generator, REDAWorker *) {
  const char *const METHOD = "MIGGenerator_createContext";
  auto *g = static_cast<MIGGenerator *>(generator);
  MIGGeneratorProperty p;
  {
    // The scope releases propertyMutex right after the copy, so it is held neither during the
    // allocations nor while listenerMutex is taken below.
    std::lock_guard<std::mutex> lock(g->propertyMutex);
    p = g->property;
  }
  MIGGeneratorEncoder *encoder = g->encoder.load(std::memory_order_acquire);
  MIGGeneratorContext *raw = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&raw, "struct MIGGeneratorContext", MIGLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  MIGGeneratorContext *c = new (raw) MIGGeneratorContext();
  c->generator = g;
  REDAInlineListNode_init(&c->link.node);
  c->link.context = c;
  // One more than the configured count, because entry 0 is taken by the message header.
  c->gatherListSize = p.gatherBufferCountMax + 1;
  if (QEXOsapiHeap_allocateArray(&c->gatherList, static_cast<size_t>(c->gatherListSize), "struct REDABuffer") ==
      nullptr) {
    logHeapFailure(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, c->gatherListSize,
                   static_cast<int>(sizeof(REDABuffer)));
    MIGGenerator_destroyContext(c, g, nullptr);
    return nullptr;
  }
  c->gatherList[0] = {MIG_RTPS_HEADER_SIZE, g->rtpsHeader};
  // 64 octets per gather entry or the largest message, whichever is more: 16 entries and
  // messageSizeMax 0 give 1024. The sum is done in 64 bits and then capped, so that it fits the
  // int32_t size.
  const int64_t wanted = std::max<int64_t>(int64_t{64} * p.gatherBufferCountMax, p.messageSizeMax);
  c->serializationBufferSize = static_cast<int32_t>(std::min<int64_t>(wanted, 0x7FFFFFF0));
  void *buffer = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(c->serializationBufferSize), 4) == nullptr) {
    logHeapFailure(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, c->serializationBufferSize, 4);
    MIGGenerator_destroyContext(c, g, nullptr);
    return nullptr;
  }
  c->serializationBuffer = static_cast<char *>(buffer);
  // The encode buffers are made only here, from the encoder and property of this moment.
  // encodeSubmessage fails for protected submessages when the context has none.
  if (encoder != nullptr && encoder->encode != nullptr) {
    if (p.messageProtectionEnabled) {
      buffer = nullptr;
      if (QEXOsapiHeap_allocateBufferAligned(&buffer, MIG_GENERATOR_ENCODE_BUFFER_SIZE, 4) == nullptr) {
        logHeapFailure(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, 65535, 4);
        MIGGenerator_destroyContext(c, g, nullptr);
        return nullptr;
      }
      c->encodedMessage = {MIG_GENERATOR_ENCODE_BUFFER_SIZE, static_cast<char *>(buffer)};
    }
    if (p.submessageProtectionEnabled) {
      buffer = nullptr;
      // The comma expression stores the buffer in the context before the array is requested. If
      // the array then fails, destroyContext finds the buffer and frees it.
      if (QEXOsapiHeap_allocateBufferAligned(&buffer, MIG_GENERATOR_ENCODE_BUFFER_SIZE, 4) == nullptr ||
          (c->encodedSubmessage = {MIG_GENERATOR_ENCODE_BUFFER_SIZE, static_cast<char *>(buffer)},
           QEXOsapiHeap_allocateArray(&c->secondGatherList, static_cast<size_t>(c->gatherListSize),
                                      "struct REDABuffer") == nullptr)) {
        logHeapFailure(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, 65535, 4);
        MIGGenerator_destroyContext(c, g, nullptr);
        return nullptr;
      }
      // Entry 0 is the header here too, so secondGatherCount starts at 1 and a larger count means
      // the list holds submessages.
      c->secondGatherList[0] = {MIG_RTPS_HEADER_SIZE, g->rtpsHeader};
    }
  }
  c->prefix = g->prefix;
  c->sender = g->sender;
  c->encoder = encoder;
  c->computeCrc = p.computeCrc != 0;
  // While this is set, flush adds one to the computed CRC so that the value does not match. finish
  // clears it when the corruption window is over.
  c->corruptCrc = MIGGenerator_isFaultInjectionEnabled() && g->corruptionDuration.load() > 0;
  c->littleEndian = 1;
  // No limit applies until beginMessage has asked the sender for one.
  c->messageSizeMax = 0x7FFFFFFF;
  c->gatherBufferCountMax = p.gatherBufferCountMax;
  resetMessage(c);
  // Linked as the last step, so that setListener only ever walks over complete contexts.
  std::lock_guard<std::mutex> lock(g->listenerMutex);
  REDAInlineList_addNodeToBackEA(&g->contexts, &c->link.node);
  return c;
}

void MIGGenerator_destroyContext(void *context, void *, REDAWorker *) {
  auto *c = static_cast<MIGGeneratorContext *>(context);
  if (c == nullptr) {
    return;
  }
  // A context whose creation failed was never linked and skips this. For the others unlinking must
  // come before the memory is freed, because setListener reads listenerInUse through the list.
  if (c->link.node.inlineList != nullptr) {
    std::lock_guard<std::mutex> lock(c->generator->listenerMutex);
    REDAInlineList_removeNodeEA(&c->generator->contexts, &c->link.node);
  }
  QEXOsapiHeap_freeBufferAligned(c->encodedMessage.pointer);
  QEXOsapiHeap_freeBufferAligned(c->encodedSubmessage.pointer);
  QEXOsapiHeap_freeBufferAligned(c->serializationBuffer);
  QEXOsapiHeap_freeBufferAligned(c->tamperCopy);
  QEXOsapiHeap_freeArray(c->gatherList);
  QEXOsapiHeap_freeArray(c->secondGatherList);
  c->~MIGGeneratorContext();
  QEXOsapiHeap_freeStructure(c);
}

// ---------------------------------------------------------------------------------------------
// Message life cycle
// ---------------------------------------------------------------------------------------------
int MIGGenerator_beginMessage(MIGGenerator *me, int endianness, QEXNetioSenderDestinationGroup *group,
                              const REDAWeakReference *destinations, int32_t destinationCount,
                              int32_t transportPriority, MIGGeneratorSecureReceivers *secureReceivers,
                              REDAWorker *worker) {
  const char *const METHOD = "MIGGenerator_beginMessage";
  MIG_precondition(SUB, METHOD, me == nullptr || worker == nullptr || destinationCount < 0, return 0);
  // The corruption window opens with the first message begun while a duration is set, not when the
  // duration is set.
  if (MIGGenerator_isFaultInjectionEnabled() && me->corruptionDuration.load(std::memory_order_acquire) > 0 &&
      me->corruptionStartTime.load(std::memory_order_acquire) == 0) {
    QEXNtpTime now{};
    if (me->clock == nullptr || !me->clock->getTime(me->clock, &now)) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &MIGLog_GET_TIME_FAILURE);
    } else {
      // Of several workers arriving together only the first stores its time. Zero means not
      // started, so a clock reading that packs to 0 is stored as 1.
      uint64_t expected = 0;
      me->corruptionStartTime.compare_exchange_strong(expected, packTime(now) == 0 ? 1 : packTime(now));
    }
  }
  MIGGeneratorContext *c = getContext(me, worker, METHOD);
  if (c == nullptr) {
    return 0;
  }
  int32_t sizeMax = 0x7FFFFFFF;
  int32_t gatherMax = 0x7FFFFFFF;
  QEXNetioSender *sender = group != nullptr ? group->sender : me->sender;
  // Asked before the message state is touched, so a failed query leaves the limits and
  // destinations of the context as they were.
  if (!QEXNetioSender_queryLeastCommonCapabilityWithMemo(sender, &sizeMax, &gatherMax, group,
                                                         group ? nullptr : destinations, group ? 0 : destinationCount,
                                                         &c->capabilityMemo, worker)) {
    return 0;
  }
  // Receivers chosen for an earlier message are dropped here. Calls of
  // MIGGeneratorSecureReceivers_addToMessage for this message must therefore come after
  // beginMessage.
  if (secureReceivers != nullptr && secureReceivers->perMessage) {
    MIGGeneratorSecureReceivers_clearMessage(secureReceivers);
  }
  // Any value other than MIG_GENERATOR_ENDIAN_BIG selects little-endian. It must be set before
  // resetMessage, which writes the CRC submessage in this order.
  c->littleEndian = endianness == MIG_GENERATOR_ENDIAN_BIG ? 0 : 1;
  takeListener(me, c);
  // A message this worker began but did not finish is discarded here without being sent.
  resetMessage(c);
  c->destinationGroup = group;
  // A group takes the place of the destination array. Only the pointer is kept, so the array must
  // stay valid until the last flush of this message.
  c->destinations = group ? nullptr : destinations;
  c->destinationCount = group ? 0 : destinationCount;
  c->sender = sender;
  c->messageSizeMax = sizeMax;
  // The sender may allow more entries than were allocated, and entry 0 is not counted: a list of
  // 17 with a limit of 64 gives 16.
  c->gatherBufferCountMax = std::min(gatherMax, c->gatherListSize - 1);
  c->secureReceivers = secureReceivers;
  c->encoder = me->encoder.load(std::memory_order_acquire);
  c->transportPriority = transportPriority;
  return 1;
}

// Writes a 12-octet CRC submessage: a 4-octet header and two zero words that flush later fills
// with the message length and the CRC. It keeps an entry of its own, so that flush finds it at
// index 1.
int MIGGeneratorContext_addCrc(MIGGeneratorContext *me) {
  MIG_precondition(SUB, "MIGGeneratorContext_addCrc", me == nullptr, return 0);
  const int saved = me->needByteSwap;
  me->needByteSwap = me->littleEndian ? 0 : 1;
  putHeader(me, MIG_RTPS_CRC, 0, 12);
  put32(me, 0);
  put32(me, 0);
  me->needByteSwap = saved;
  // The length is assigned, not added, so the current entry must be empty when this is called. The
  // message length goes from 20 to 32.
  me->gatherList[me->gatherIndex].length = 12;
  ++me->gatherIndex;
  me->gatherList[me->gatherIndex] = {0, me->writePosition};
  me->messageLength += 12;
  return 1;
}

namespace {

// The byte to invert for the send: the marked payload byte, or its place in what replaces the
// plain entries (the mark's offset from the start of gather entry 3, moved past what the encoding
// puts in front of it); null when there is none.
char *placeMark(MIGGeneratorContext *c, const REDABuffer *buffers, int count) {
  if (c->markedPayloadByte == nullptr) {
    return nullptr;
  }
  if (buffers == c->gatherList) {
    return c->markedPayloadByte;
  }
  // The offset can only be carried over when the marked octet lies in entry 3, so a message
  // without that entry has no place for the mark.
  if (c->gatherIndex < 3) {
    return nullptr;
  }
  const REDABuffer &entry = c->gatherList[3];
  const int64_t offset = c->markedPayloadByte - entry.pointer;
  if (offset < 0 || offset >= entry.length) {
    return nullptr;
  }
  if (buffers == &c->encodedMessage) {
    // An octet 10 into the entry is looked for at 142 in the encoded message. If that lies beyond
    // its end, nothing is inverted.
    const int64_t at = offset + 132;
    return at < c->encodedMessage.length ? c->encodedMessage.pointer + at : nullptr;
  }
  // The same offset of 10 gives 62 in the third buffer, again only if that buffer is long enough.
  const int64_t at = offset + 52;
  return count > 2 && at < buffers[2].length ? buffers[2].pointer + at : nullptr;
}

}  // namespace

// Sends what the context holds and then resets it, whether sending worked or not, so a failed
// message is lost and not sent again. Destinations and limits stay, which lets an add operation
// flush early and continue towards the same receivers.
int MIGGeneratorContext_flush(MIGGeneratorContext *me, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_flush";
  MIG_precondition(SUB, METHOD, me == nullptr, return 0);
  const int first = me->computeCrc ? 2 : 1;
  // The first content entry is still empty, so no submessage was added. Nothing is sent, and that
  // counts as success.
  if (me->gatherIndex == first && me->gatherList[first].length == 0) {
    resetMessage(me);
    return 1;
  }
  // The last entry is often a fresh, empty one and is then left out: with gatherIndex 2 and entry
  // 2 empty, entries 0 and 1 are counted.
  int count = me->gatherIndex + (me->gatherList[me->gatherIndex].length > 0 ? 1 : 0);
  if (me->computeCrc) {
    char *crc = me->gatherList[1].pointer;
    const int saved = me->needByteSwap;
    me->needByteSwap = me->littleEndian ? 0 : 1;
    // put32 writes at the write position and moves it, so the position is borrowed for the CRC
    // submessage and put back afterwards.
    char *const keep = me->writePosition;
    me->writePosition = crc + 4;
    put32(me, static_cast<uint32_t>(me->messageLength));
    // The CRC covers its own field, which must therefore be zero during the computation. The
    // length is written before, since it is covered as well, and the result goes in last.
    put32(me, 0);
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value = REDACrc32_compute(me->gatherList[i].pointer, static_cast<uint32_t>(me->gatherList[i].length), value);
    }
    if (me->corruptCrc) {
      ++value;
    }
    me->writePosition = crc + 8;
    put32(me, value);
    me->writePosition = keep;
    me->needByteSwap = saved;
  }
  REDABuffer *toSend = me->gatherList;
  int ok = 1;
  MIGGeneratorSecureReceivers *sr = me->secureReceivers;
  if (sr != nullptr && sr->messageProtected && me->encodedMessage.pointer != nullptr) {
    MIGGeneratorEncoder *enc = me->encoder;
    const bool useSecond = me->secondGatherList != nullptr && me->secondGatherCount > 1;
    if (enc == nullptr || enc->encode == nullptr) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION);
      QEXLog_onPreconditionFailed();
      ok = 0;
    } else {
      // The length goes in as the room available and comes back as the encoded size. Zero means
      // the encoder left the message as it is; then the second list is sent if it has submessages,
      // else the plain one.
      REDABuffer out = {MIG_GENERATOR_ENCODE_BUFFER_SIZE, me->encodedMessage.pointer};
      if (!enc->encode(enc, &out, useSecond ? me->secondGatherList : me->gatherList,
                       useSecond ? me->secondGatherCount : count, 0, nullptr,
                       receiversFor(&sr->messageMessageReceivers, &sr->allMessageReceivers), worker) ||
          out.length < 0 || out.length > MIG_GENERATOR_ENCODE_BUFFER_SIZE) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "encode_rtps_message");
        ok = 0;
      } else if (out.length > 65535 || out.length > me->messageSizeMax) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &MIGLog_ENCODED_MESSAGE_TOO_LARGE_dd,
                    static_cast<int>(3 * (static_cast<int64_t>(out.length) - me->messageSizeMax)), 65507);
        ok = 0;
      } else if (out.length > 0) {
        me->encodedMessage.length = out.length;
        toSend = &me->encodedMessage;
        count = 1;
      } else if (useSecond) {
        toSend = me->secondGatherList;
        count = me->secondGatherCount;
      }
    }
  } else if (me->secondGatherList != nullptr && me->secondGatherCount > 1) {
    toSend = me->secondGatherList;
    count = me->secondGatherCount;
  }
  if (ok) {
    // The record was announced by takeListener, so it remains valid for both callbacks even if
    // setListener replaces it during the send.
    const MIGGeneratorListenerRecord *l = me->listener;
    if (l != nullptr && l->listener.onBeforeSend != nullptr) {
      l->listener.onBeforeSend(l->listener.listenerData, toSend, count, &me->prefix);
    }
    // The octet is inverted only for the duration of the send and inverted back after it, because
    // it can lie in a buffer the caller keeps. Both callbacks see the unaltered octet.
    char *mark = placeMark(me, toSend, count);
    if (mark != nullptr) {
      *mark = static_cast<char>(~*mark);
    }
    ok = QEXNetioSender_send(me->sender, me->destinationGroup, me->destinations, me->destinationCount,
                             reinterpret_cast<const ZOVA_Transport_Buffer *>(toSend), count, me->transportPriority,
                             worker)
             ? 1
             : 0;
    if (mark != nullptr) {
      *mark = static_cast<char>(~*mark);
    }
    if (l != nullptr && l->listener.onAfterSend != nullptr) {
      l->listener.onAfterSend(l->listener.listenerData, toSend, count, &me->prefix);
    }
  }
  // The field held the length of the sent message; it is set back to the full size of the buffer.
  me->encodedMessage.length = me->encodedMessage.pointer ? MIG_GENERATOR_ENCODE_BUFFER_SIZE : 0;
  resetMessage(me);
  return ok;
}

namespace {

// Shared end of both finish operations. It first decides whether the CRC of this message is still
// to be corrupted, then selects the header and flushes.
int finish(MIGGenerator *me, REDAWorker *worker, bool rtpx, const char *method) {
  MIG_precondition(SUB, method, me == nullptr || worker == nullptr, return 0);
  MIGGeneratorContext *c = getContext(me, worker, method);
  if (c == nullptr) {
    return 0;
  }
  // Only a finish with the RTPS header checks whether the window has ended. When the clock fails,
  // the corruption stays on.
  if (!rtpx && c->corruptCrc) {
    const int32_t duration = me->corruptionDuration.load(std::memory_order_acquire);
    if (duration <= 0) {
      c->corruptCrc = 0;  // the window ended on another context
    } else {
      QEXNtpTime now{};
      if (me->clock == nullptr || !me->clock->getTime(me->clock, &now)) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &MIGLog_GET_TIME_FAILURE);
      } else {
        const uint64_t start = me->corruptionStartTime.load(std::memory_order_acquire);
        int64_t elapsed = 0;
        // Without a stored start, or with 0x7FFFFFFF in its seconds, elapsed stays 0 and the
        // window remains open.
        if (start != 0 && static_cast<int32_t>(start >> 32) != 0x7FFFFFFF) {
          elapsed = static_cast<int64_t>(now.sec) - static_cast<int32_t>(start >> 32);
          // Takes one off when the last second is not complete. From 10.75 to 13.25 the seconds
          // differ by 3, but only 2 whole seconds have passed.
          if (now.frac < static_cast<uint32_t>(start)) {
            --elapsed;
          }
        }
        // The comparison is strict: a duration of 2 still corrupts at 2 elapsed seconds and ends
        // at 3. Storing 0 tells the other contexts, which clear their own flag at their next
        // finish.
        if (duration < elapsed) {
          c->corruptCrc = 0;
          me->corruptionDuration.store(0, std::memory_order_release);
        }
      }
    }
  }
  // Every finish names its header, and entry 0 goes back to "RTPS" afterwards, so that a message
  // an add operation flushes early never carries the alternate header.
  c->gatherList[0].pointer = rtpx ? me->rtpxHeader : me->rtpsHeader;
  const int ok = MIGGeneratorContext_flush(c, worker);
  c->gatherList[0].pointer = me->rtpsHeader;
  return ok;
}

}  // namespace

int MIGGenerator_finishMessage(MIGGenerator *me, REDAWorker *worker) {
  return finish(me, worker, false, "MIGGenerator_finishMessage");
}

int MIGGenerator_finishMessageRtpx(MIGGenerator *me, REDAWorker *worker) {
  return finish(me, worker, true, "MIGGenerator_finishMessageRtpx");
}

// ---------------------------------------------------------------------------------------------
// Submessage completion, protection and listener step
// ---------------------------------------------------------------------------------------------
int MIGGeneratorContext_encodeSubmessage(MIGGeneratorContext *me, int32_t *failReason, const char *callerName,
                                         int newEntry, REDAWorker *worker) {
  // Describes the submessage just added in submessageBuffers, records it in the second gather list
  // if submessages are protected, and then shows it to the listener. On failure the gather list is
  // left extended; complete puts it back through the snapshot.
  const char *const METHOD = "MIGGeneratorContext_encodeSubmessage";
  MIG_precondition(SUB, METHOD, me == nullptr || failReason == nullptr, return 0);
  (void)callerName;
  // The submessage's entries: its fixed part, then its external entries (without the fresh entry
  // opened behind them).
  const int32_t lastEntry = newEntry ? me->gatherIndex - 1 : me->gatherIndex;
  // With the fixed part in entry 2, external data in entries 3 and 4 and the fresh entry 5 behind
  // them, lastEntry is 4 and count is 1 + (4 - 2) = 3.
  const int32_t count = 1 + (lastEntry - me->submessageStartGatherIndex);
  if (count > MIG_GENERATOR_SUBMESSAGE_BUFFER_COUNT_MAX) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "too many buffers in submessage");
    return 0;
  }
  // With a fresh entry the fixed part ends where its own entry ends, because the write position
  // may already be past it. Otherwise everything up to the write position belongs to the
  // submessage.
  char *fixedEnd = newEntry ? me->gatherList[me->submessageStartGatherIndex].pointer +
                                  me->gatherList[me->submessageStartGatherIndex].length
                            : me->writePosition;
  // Begins at submessageStart and not at the start of the entry, since earlier submessages can
  // share that entry.
  me->submessageBuffers[0] = {static_cast<int32_t>(fixedEnd - me->submessageStart), me->submessageStart};
  for (int32_t i = 1; i < count; ++i) {
    me->submessageBuffers[i] = me->gatherList[me->submessageStartGatherIndex + i];
  }
  REDABuffer encoded = {0, nullptr};
  MIGGeneratorSecureReceivers *sr = me->secureReceivers;
  if (sr != nullptr && sr->submessageProtected) {
    if (me->secondGatherList == nullptr || me->encodedSubmessage.pointer == nullptr) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "encode_submessage");
      return 0;
    }
    if (isProtectedKind(me->senderObjectId)) {
      MIGGeneratorEncoder *enc = me->encoder;
      // Encoded submessages lie one behind the other in a single buffer and stay there until the
      // flush, so the encoder may only use what is left of it.
      const int32_t room = me->encodedSubmessage.length - me->encodedSubmessageLength;
      encoded = {room, me->encodedSubmessage.pointer + me->encodedSubmessageLength};
      if (enc == nullptr || enc->encode == nullptr ||
          !enc->encode(enc, &encoded, me->submessageBuffers, count, me->senderObjectId, sr->localCryptoHandle,
                       receiversFor(&sr->messageSubmessageReceivers, &sr->allSubmessageReceivers), worker)) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "encode_submessage");
        return 0;
      }
      if (encoded.length < 0 || encoded.length > room) {
        // The encoder wrote past the room it was given, or reported nonsense.
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &MIGLog_ENCODED_SIZE_TOO_LARGE_dd,
                    encoded.length, room);
        return 0;
      }
      // Checks the total of all encoded submessages of this message: 60000 octets present and 6000
      // new ones exceed 65535. This is reported as missing space, which the caller can tell from a
      // failed encoding.
      if (encoded.length > 0 &&
          (me->encodedSubmessageLength + encoded.length > 65535 ||
           me->encodedSubmessageLength + encoded.length > me->messageSizeMax)) {
        return noSpace(failReason, METHOD);
      }
    }
    // Senders that are not protected and encoders that return length 0 both end in the else
    // branch. Their plain buffers are listed too, since the second list replaces the first one at
    // the send.
    if (encoded.length > 0) {
      me->secondGatherList[me->secondGatherCount++] = encoded;
      me->encodedSubmessageLength += encoded.length;
    } else {
      for (int32_t i = 0; i < count; ++i) {
        me->secondGatherList[me->secondGatherCount++] = me->submessageBuffers[i];
      }
    }
  }
  const MIGGeneratorListenerRecord *l = me->listener;
  if (l != nullptr && l->listener.onSubmessage != nullptr) {
    const MIGRtpsGuid guid = {me->prefix, me->senderObjectId};
    // The listener can change the encoded octets in place, because the second list refers to the
    // same memory. A changed length has no effect, as the list has its own copy of the entry.
    if (encoded.length > 0) {
      l->listener.onSubmessage(l->listener.listenerData, &encoded, 1, me->submessageId, &guid);
    } else {
      // The listener may edit the bytes: it gets copies of the caller's buffers, so that what a
      // writer keeps for repairs is never altered.
      if (me->tamperCopy == nullptr) {
        void *b = nullptr;
        if (QEXOsapiHeap_allocateBufferAligned(&b, MIG_GENERATOR_ENCODE_BUFFER_SIZE, 4) == nullptr) {
          logHeapFailure(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, MIG_GENERATOR_ENCODE_BUFFER_SIZE, 4);
          return 0;
        }
        me->tamperCopy = static_cast<char *>(b);
      }
      // Starts at 1 because buffer 0 lies in the context's own serialization buffer. The copies of
      // all submessages stay in the area until the flush, and resetMessage makes it empty again.
      for (int32_t i = 1; i < count; ++i) {
        REDABuffer &e = me->submessageBuffers[i];
        if (e.length > MIG_GENERATOR_ENCODE_BUFFER_SIZE - me->tamperCopyLength) {
          QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                      "copy submessage buffers for the listener");
          return 0;
        }
        char *copy = me->tamperCopy + me->tamperCopyLength;
        memcpy(copy, e.pointer, static_cast<size_t>(e.length));
        me->tamperCopyLength += e.length;
        e.pointer = copy;
      }
      l->listener.onSubmessage(l->listener.listenerData, me->submessageBuffers, count, me->submessageId, &guid);
      for (int32_t i = 1; i < count; ++i) {
        REDABuffer &e = me->gatherList[me->submessageStartGatherIndex + i];
        // The listener can shorten a buffer but not lengthen it. If 100 octets become 40, the
        // message length drops by 60; a length of 150 is cut back to 100, and a negative one
        // becomes 0.
        const int32_t newLength = std::max(0, std::min(me->submessageBuffers[i].length, e.length));
        me->messageLength -= e.length - newLength;
        e = {newLength, me->submessageBuffers[i].pointer};
      }
    }
  }
  return 1;
}

int MIGGeneratorContext_processSubmessageBuffers(MIGGeneratorContext *me, int *ok, int32_t *failReason, int32_t size,
                                                 int newEntry, REDAWorker *worker, const char *callerName) {
  const char *const METHOD = "MIGGeneratorContext_processSubmessageBuffers";
  // size is the whole submessage with its 4-octet header, so nothing smaller can be valid.
  MIG_precondition(SUB, METHOD, me == nullptr || ok == nullptr || failReason == nullptr || size < 4, return 0);
  *ok = 0;
  // With external data the lengths were already set by closeFixedPart and appendExternal, and only
  // an empty entry for the next submessage is opened. Without it the fixed part still has to be
  // added to the current entry.
  if (newEntry) {
    ++me->gatherIndex;
    me->gatherList[me->gatherIndex] = {0, me->writePosition};
  } else {
    me->gatherList[me->gatherIndex].length += size;
  }
  const MIGGeneratorSecureReceivers *sr = me->secureReceivers;
  const MIGGeneratorListenerRecord *l = me->listener;
  if ((sr != nullptr && sr->submessageProtected) || (l != nullptr && l->listener.onSubmessage != nullptr)) {
    if (!MIGGeneratorContext_encodeSubmessage(me, failReason, callerName, newEntry, worker)) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, callerName != nullptr ? callerName : METHOD,
                  &QEX_LOG_ANY_FAILURE_s, "process current submessage buffers");
      // The byte order may have been changed for this one submessage, so both the failing and the
      // normal way out set it back to that of the message.
      me->needByteSwap = me->littleEndian ? 0 : 1;
      return 0;
    }
  }
  *ok = 1;
  // A submessage above this size is sent at once, so that no other can follow it in the same
  // message. The special failure reason tells complete that flush has already reset the context.
  if (size > MIG_RTPS_SUBMESSAGE_SIZE_MAX && !MIGGeneratorContext_flush(me, worker)) {
    *failReason = MIG_GENERATOR_FAIL_REASON_FLUSH;
    *ok = 0;
  }
  me->needByteSwap = me->littleEndian ? 0 : 1;
  return *ok;
}

// ---------------------------------------------------------------------------------------------
// Information submessages
// ---------------------------------------------------------------------------------------------
int MIGGeneratorContext_needInfoTimestamp(const MIGGeneratorContext *me, const QEXNtpTime *timestamp) {
  MIG_precondition(SUB, "MIGGeneratorContext_needInfoTimestamp", me == nullptr, return 0);
  // Without a timestamp a submessage is needed only to cancel one that is in effect. After a reset
  // none is, so the answer is 0.
  if (timestamp == nullptr) {
    return me->timestampValid ? 1 : 0;
  }
  return !me->timestampValid || me->timestampInEffect.sec != timestamp->sec ||
                 me->timestampInEffect.frac != timestamp->frac
             ? 1
             : 0;
}

namespace mig_generator {

// Saves what adding a submessage changes, to be taken before the first octet is written. Only the
// length of the current entry is saved, because earlier entries do not change and later ones are
// not in use yet.
Snapshot takeSnapshot(const MIGGeneratorContext *c) {
  return {c->writePosition,     c->gatherIndex,       c->gatherList[c->gatherIndex].length,
          c->messageLength,     c->senderObjectId,    c->markedPayloadByte,
          c->secondGatherCount, c->encodedSubmessageLength, c->tamperCopyLength,
          c->destinationValid,  c->destinationInEffect, c->timestampValid,
          c->timestampInEffect};
}

// Makes the context look as if the submessage had never been started. Its octets remain in the
// buffers, but lie beyond the restored positions and are overwritten by the next one.
void restoreSnapshot(MIGGeneratorContext *c, const Snapshot &s) {
  c->writePosition = s.writePosition;
  c->gatherIndex = s.gatherIndex;
  c->gatherList[s.gatherIndex].length = s.gatherLength;
  c->messageLength = s.messageLength;
  c->senderObjectId = s.senderObjectId;
  c->markedPayloadByte = s.markedPayloadByte;
  c->secondGatherCount = s.secondGatherCount;
  c->encodedSubmessageLength = s.encodedSubmessageLength;
  c->tamperCopyLength = s.tamperCopyLength;
  c->destinationValid = s.destinationValid;
  c->destinationInEffect = s.destinationInEffect;
  c->timestampValid = s.timestampValid;
  c->timestampInEffect = s.timestampInEffect;
  c->needByteSwap = c->littleEndian ? 0 : 1;
}

int complete(MIGGeneratorContext *c, const Snapshot &s, int32_t *failReason, int32_t size, bool newEntry,
             REDAWorker *worker, const char *method) {
  int ok = 0;
  if (!MIGGeneratorContext_processSubmessageBuffers(c, &ok, failReason, size, newEntry ? 1 : 0, worker, method)) {
    // After a failed flush the snapshot describes a message that no longer exists, so restoring it
    // would bring back entries already discarded. Callers must pass in a failReason that is not
    // already the flush reason, since some failures leave it unchanged.
    if (*failReason != MIG_GENERATOR_FAIL_REASON_FLUSH) {
      restoreSnapshot(c, s);
    }
    return 0;
  }
  return 1;
}

}  // namespace mig_generator

int MIGGeneratorContext_addInfoTimestamp(MIGGeneratorContext *me, int32_t *failReason, const QEXNtpTime *timestamp,
                                         REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addInfoTimestamp";
  MIG_precondition(SUB, METHOD, me == nullptr || failReason == nullptr, return 0);
  // Without a timestamp the submessage is only its 4-octet header; with one, seconds and fraction
  // add 8.
  const int32_t size = timestamp == nullptr ? 4 : 12;
  if (!fits(me, size, size, 0)) {
    return noSpace(failReason, METHOD);
  }
  const int ok = writePlain(me, failReason, size, 0, false, worker, METHOD, [&] {
    if (timestamp == nullptr) {
      me->submessageId = MIG_RTPS_INFO_TS;
      put8(me, MIG_RTPS_INFO_TS);
      put8(me, static_cast<uint8_t>(MIG_RTPS_INFO_TS_FLAG_I | (me->needByteSwap ? 0 : MIG_RTPS_FLAG_E)));
      put16(me, 0);
    } else {
      putHeader(me, MIG_RTPS_INFO_TS, 0, size);
      put32(me, static_cast<uint32_t>(timestamp->sec));
      put32(me, timestamp->frac);
    }
  });
  // The state changes only once the submessage is in the message. Otherwise needInfoTimestamp
  // would report a timestamp the receiver never gets.
  if (ok) {
    me->timestampValid = timestamp != nullptr;
    if (timestamp != nullptr) {
      me->timestampInEffect = *timestamp;
    }
  }
  return ok;
}

int MIGGeneratorContext_addInfoDestination(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                           const MIGRtpsGuidPrefix *prefix, REDAWorker *worker) {
  const char *const METHOD = "MIGGeneratorContext_addInfoDestination";
  MIG_precondition(SUB, METHOD, me == nullptr || failReason == nullptr || prefix == nullptr, return 0);
  // The same destination already applies to the submessages that follow, so nothing is written.
  // resetMessage clears the flag, and each new message therefore names its destination again.
  if (me->destinationValid && MIGRtpsGuidPrefix_equals(me->destinationInEffect, *prefix)) {
    return 1;
  }
  // 4 octets of header and 12 of prefix.
  if (!fits(me, 16, 16, 0)) {
    return noSpace(failReason, METHOD);
  }
  const int ok = writePlain(me, failReason, 16, 0, false, worker, METHOD, [&] {
    putHeader(me, MIG_RTPS_INFO_DST, flags, 16);
    putPrefix(me, *prefix);
  });
  if (ok) {
    me->destinationValid = 1;
    me->destinationInEffect = *prefix;
  }
  return ok;
}

int MIGGenerator_addInfoDestination(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *const METHOD = "MIGGenerator_addInfoDestination";
  MIGGeneratorContext *c = startAdd(me, guid != nullptr, worker, METHOD);
  if (c == nullptr) {
    return 0;
  }
  int32_t failReason = 0;
  // Any flush between two attempts clears destinationValid, so a repeated attempt writes the
  // submessage even for the prefix used before.
  return withRetry(c, &failReason, worker,
                   [&] { return MIGGeneratorContext_addInfoDestination(c, &failReason, flags, &guid->prefix, worker); });
}

// ---------------------------------------------------------------------------------------------
// Secure receivers
// ---------------------------------------------------------------------------------------------
namespace {

// A node without a crypto handle is not a receiver, and one that is already in a list is left
// there, so adding the same endpoint twice has no effect.
void addNode(REDAInlineList *list, MIGGeneratorCryptoReceiverNode *n) {
  if (n != nullptr && n->cryptoHandle != nullptr && n->node.inlineList == nullptr) {
    REDAInlineList_addNodeToBackEA(list, &n->node);
  }
}

// The node knows its own list, so the caller need not know which one it is in. A node in no list
// is passed over.
void removeNode(MIGGeneratorCryptoReceiverNode *n) {
  if (n != nullptr && n->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(n->node.inlineList, &n->node);
  }
}

}  // namespace

// Overwrites the lists without unlinking their nodes, so it must not be used on lists that still
// have receivers.
void MIGGeneratorSecureReceivers_initialize(MIGGeneratorSecureReceivers *me) {
  memset(me, 0, sizeof *me);
  REDAInlineList_init(&me->allSubmessageReceivers);
  REDAInlineList_init(&me->allMessageReceivers);
  REDAInlineList_init(&me->messageSubmessageReceivers);
  REDAInlineList_init(&me->messageMessageReceivers);
}

// Makes the endpoint a receiver of later messages that make no selection of their own. The lists
// link the endpoint's own nodes, which must stay in memory until removeRemoteEndpoint.
int MIGGeneratorSecureReceivers_addRemoteEndpoint(MIGGeneratorSecureReceivers *me,
                                                  const MIGGeneratorRemoteEndpointReceivers *remote) {
  MIG_precondition(SUB, "MIGGeneratorSecureReceivers_addRemoteEndpoint", me == nullptr || remote == nullptr,
                   return 0);
  addNode(&me->allSubmessageReceivers, remote->allSubmessageNode);
  addNode(&me->allMessageReceivers, remote->allMessageNode);
  return 1;
}

int MIGGeneratorSecureReceivers_removeRemoteEndpoint(MIGGeneratorSecureReceivers *me,
                                                     const MIGGeneratorRemoteEndpointReceivers *remote) {
  MIG_precondition(SUB, "MIGGeneratorSecureReceivers_removeRemoteEndpoint", me == nullptr || remote == nullptr,
                   return 0);
  // The per-message nodes are removed as well, because the endpoint may go away while it is still
  // selected for a message. Afterwards no list refers to its nodes.
  removeNode(remote->messageSubmessageNode);
  removeNode(remote->messageMessageNode);
  removeNode(remote->allSubmessageNode);
  removeNode(remote->allMessageNode);
  return 1;
}

// Selects the endpoint for the current message. From the first one added, receiversFor uses the
// per-message list instead of the list of all receivers.
int MIGGeneratorSecureReceivers_addToMessage(MIGGeneratorSecureReceivers *me,
                                             const MIGGeneratorRemoteEndpointReceivers *remote) {
  MIG_precondition(SUB, "MIGGeneratorSecureReceivers_addToMessage", me == nullptr || remote == nullptr, return 0);
  if (me->submessageProtected) {
    addNode(&me->messageSubmessageReceivers, remote->messageSubmessageNode);
  }
  if (me->messageProtected) {
    addNode(&me->messageMessageReceivers, remote->messageMessageNode);
  }
  return 1;
}

// Empties the same lists that addToMessage fills, under the same two flags, so these must not
// change while receivers are selected. Afterwards receiversFor returns to the lists of all
// receivers.
int MIGGeneratorSecureReceivers_clearMessage(MIGGeneratorSecureReceivers *me) {
  MIG_precondition(SUB, "MIGGeneratorSecureReceivers_clearMessage", me == nullptr, return 0);
  if (me->submessageProtected) {
    REDAInlineList_removeAllNodesEA(&me->messageSubmessageReceivers);
  }
  if (me->messageProtected) {
    REDAInlineList_removeAllNodesEA(&me->messageMessageReceivers);
  }
  return 1;
}
