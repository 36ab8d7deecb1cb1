/*
 * Registers two kinds of per-worker statistics record with a worker factory, destroys them again
 * and prints them. Both init functions go through one template that hands the factory a create and
 * a destroy callback and publishes the resulting descriptor in a global. The callbacks run later,
 * when a worker first asserts its object and when that object is destroyed. Init must therefore
 * succeed before a record is asserted through the global, and finalize ends that use.
 */
#include "containers/worker_stat.h"

#include <cstring>

#include "containers/string.h"
#include "platform/heap.h"
#include "platform/log.h"

REDAObjectPerWorker *QEXNetioWorkerStat_g_objectPerWorker = nullptr;
REDAObjectPerWorker *COMMENDWorkerStat_g_objectPerWorker = nullptr;

namespace {

// The submodule bits under which each record logs, in its own module's mask pair.
constexpr uint32_t NETIO_SUB = 0x1;
constexpr uint32_t COMMEND_SUB = 0x2;

// The create parameter carries the type's name, which labels the heap allocation. A null result
// leaves the worker's slot empty, so a later assert calls this again.
template <typename T>
void *createRecord(void *typeName, REDAWorker * /*worker*/) {
  T *record = nullptr;
  QEXOsapiHeap_allocateStructure(&record, static_cast<const char *>(typeName));
  return record;
}

// The object arrives untyped, so T supplies the size to clear; it must be the same T that
// createRecord allocated.
template <typename T>
void destroyRecord(void *object, void * /*param*/, REDAWorker * /*worker*/) {
  if (object != nullptr) {
    std::memset(object, 0, sizeof(T));
    QEXOsapiHeap_freeStructure(object);
  }
}

template <typename T>
int registerRecord(QEXLogModule &module, uint32_t submodule, const char *methodName, REDAWorkerFactory *workerFactory,
                   const char *typeName, REDAObjectPerWorker **descriptor) {
  // A null factory is folded into a null descriptor, so both failures share the error path below.
  // The factory is given the name pointer itself, which createRecord reads at each later creation,
  // so it must outlive the registration; the callers pass string literals.
  REDAObjectPerWorker *opw =
      workerFactory == nullptr
          ? nullptr
          : REDAWorkerFactory_createObjectPerWorker(workerFactory, nullptr, createRecord<T>,
                                                    const_cast<char *>(typeName), destroyRecord<T>, nullptr);
  // On failure the caller's descriptor keeps its previous value.
  if (opw == nullptr) {
    QEXLog_emit(module, submodule, QEXLog_LEVEL_ERROR, methodName, &QEX_LOG_CREATION_FAILURE_s,
                "worker-specific object");
    return 0;
  }
  *descriptor = opw;
  return 1;
}

void unregisterRecord(QEXLogModule &module, uint32_t submodule, const char *methodName,
                      REDAWorkerFactory *workerFactory, REDAWorker *worker, REDAObjectPerWorker **descriptor) {
  QEXLog_preconditionNoText(module, submodule, methodName, workerFactory == nullptr || worker == nullptr, return);
  // The descriptor is needed to find each worker's slot, so the global is cleared only after this
  // call.
  REDAWorkerFactory_destroyObjectPerWorker(workerFactory, *descriptor, worker);
  *descriptor = nullptr;
}

// Reuses the sequence-number printer, as both types are two 32-bit words with the high one first:
// 1.5 seconds, sec 1 and frac 0x80000000, becomes the pair {1, 0x80000000}.
void printTime(const QEXNtpTime &time, const char *label, int32_t indent) {
  const REDASequenceNumber pair = {time.sec, time.frac};
  REDASequenceNumber_print(&pair, label, indent);
}

// The text must bring its own line break, as none is added here.
void printHeading(const char *text, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s", text);
}

}  // namespace

int QEXNetioWorkerStat_init(REDAWorkerFactory *workerFactory) {
  return registerRecord<QEXNetioWorkerStat>(QEXNetioLog_g_module, NETIO_SUB, "QEXNetioWorkerStat_init", workerFactory,
                                            "struct QEXNetioWorkerStat", &QEXNetioWorkerStat_g_objectPerWorker);
}

void QEXNetioWorkerStat_finalize(REDAWorkerFactory *workerFactory, REDAWorker *worker) {
  unregisterRecord(QEXNetioLog_g_module, NETIO_SUB, "QEXNetioWorkerStat_finalize", workerFactory, worker,
                   &QEXNetioWorkerStat_g_objectPerWorker);
}

// With indent 0 the name is printed at level 0, the counts and the send and receive headings at 1,
// and the times at 2.
void QEXNetioWorkerStat_print(const QEXNetioWorkerStat *stat, const char *name, int32_t indent) {
  if (stat == nullptr) {
    return;
  }
  REDAString_printHeading(name, indent);
  REDASequenceNumber_print(&stat->sent, "sent", indent + 1);
  REDASequenceNumber_print(&stat->received, "received", indent + 1);
  printHeading("send\n", indent + 1);
  printTime(stat->timeSendEntered, "timeSendEntered", indent + 2);
  printTime(stat->timeSendExited, "timeSendExited", indent + 2);
  printHeading("receive\n", indent + 1);
  printTime(stat->timeReceiveEntered, "timeReceiveEntered", indent + 2);
  printTime(stat->timeReceiveExited, "timeReceiveExited", indent + 2);
}

int COMMENDWorkerStat_init(REDAWorkerFactory *workerFactory) {
  return registerRecord<COMMENDWorkerStat>(COMMENDLog_g_module, COMMEND_SUB, "COMMENDWorkerStat_init", workerFactory,
                                           "struct COMMENDWorkerStat", &COMMENDWorkerStat_g_objectPerWorker);
}

void COMMENDWorkerStat_finalize(REDAWorkerFactory *workerFactory, REDAWorker *worker) {
  unregisterRecord(COMMENDLog_g_module, COMMEND_SUB, "COMMENDWorkerStat_finalize", workerFactory, worker,
                   &COMMENDWorkerStat_g_objectPerWorker);
}

void COMMENDWorkerStat_print(const COMMENDWorkerStat *stat, const char *name, int32_t indent) {
  if (stat == nullptr) {
    return;
  }
  REDAString_printHeading(name, indent);
  printHeading("send\n", indent + 1);
  printTime(stat->timeSendEntered, "timeSendEntered", indent + 2);
  printTime(stat->timeSent, "timeSent", indent + 2);
  printTime(stat->timeSendExited, "timeSendExited", indent + 2);
  printHeading("receive\n", indent + 1);
  printTime(stat->timeReceiveEntered, "timeReceiveEntered", indent + 2);
  printTime(stat->timeHandedOff, "timeHandedOff", indent + 2);
  printTime(stat->timeReceivedExited, "timeReceivedExited", indent + 2);
}
