/*
 * Routes thread creation and destruction through two callbacks kept in a heap-allocated record, so
 * a caller can plug in its own kind of thread. Both paths check the record and then pass it to the
 * callback as first argument, from which a custom callback can fetch its userObject. The default
 * pair ignores the record and wraps QEXOsapiThread. Threads travel as untyped pointers, so each
 * must be destroyed through the callback that matches its creator.
 */
#include "platform/thread_factory.h"

#include <cstring>

#include "platform/heap.h"

namespace {

// COND describes the violation, not the requirement; ACTION is a statement such as return nullptr
// that leaves the function using the macro.
#define FACTORY_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_THREAD_FACTORY, METHOD, COND, ACTION)

}  // namespace

QEXOsapiThreadFactory *QEXOsapiThreadFactory_new(QEXOsapiThreadFactoryCreateThreadFunction createThread,
                                                 QEXOsapiThreadFactoryDestroyThreadFunction destroyThread,
                                                 void *userObject) {
  const char *const METHOD_NAME = "QEXOsapiThreadFactory_new";
  FACTORY_PRECONDITION(METHOD_NAME, createThread == nullptr || destroyThread == nullptr, return nullptr);
  QEXOsapiThreadFactory *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXOsapiThreadFactory", QEXOsapiLog_g_module,
                                          QEXOsapiLog_SUBMODULE_THREAD_FACTORY, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  me->createThread = createThread;
  me->destroyThread = destroyThread;
  me->userObject = userObject;
  return me;
}

QEXOsapiThreadFactory *QEXOsapiThreadFactory_newDefault() {
  return QEXOsapiThreadFactory_new(QEXOsapiThreadFactory_defaultCreateThread,
                                   QEXOsapiThreadFactory_defaultDestroyThread, nullptr);
}

void QEXOsapiThreadFactory_delete(QEXOsapiThreadFactory *me) {
  if (me == nullptr) {
    return;
  }
  // Only the record is cleared and released: userObject stays with whoever supplied it, and
  // threads already made are not stopped.
  std::memset(me, 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

void *QEXOsapiThreadFactory_createThread(QEXOsapiThreadFactory *me, const char *name, int32_t priority,
                                         int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                         QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  // The numbers, cpuBitmap and parameter are not checked here; the callback gets them unchanged.
  FACTORY_PRECONDITION("QEXOsapiThreadFactory_createThread",
                       me == nullptr || me->createThread == nullptr || name == nullptr || entry == nullptr,
                       return nullptr);
  return me->createThread(me, name, priority, options, stackSize, cpuBitmap, entry, parameter);
}

void QEXOsapiThreadFactory_destroyThread(QEXOsapiThreadFactory *me, void *thread) {
  FACTORY_PRECONDITION("QEXOsapiThreadFactory_destroyThread", me == nullptr || me->destroyThread == nullptr, return);
  // The factory is checked first, so a null thread is ignored only when the factory is usable.
  if (thread != nullptr) {
    me->destroyThread(me, thread);
  }
}

void *QEXOsapiThreadFactory_getUserObject(QEXOsapiThreadFactory *me) {
  FACTORY_PRECONDITION("QEXOsapiThreadFactory_getUserObject", me == nullptr, return nullptr);
  return me->userObject;
}

void *QEXOsapiThreadFactory_defaultCreateThread(QEXOsapiThreadFactory * /*factory*/, const char *name,
                                                int32_t priority, int32_t options, int32_t stackSize,
                                                const QEXOsapiCpuBitmap *cpuBitmap,
                                                QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  return QEXOsapiThread_new(name, priority, options, stackSize, cpuBitmap, entry, parameter);
}

void QEXOsapiThreadFactory_defaultDestroyThread(QEXOsapiThreadFactory * /*factory*/, void *thread) {
  // The cast holds only for pointers from QEXOsapiThread_new, which is what the default create
  // callback returns.
  QEXOsapiThread *t = static_cast<QEXOsapiThread *>(thread);
  // Owners destroy a thread after it reported that it stopped; waiting for its end makes sure it
  // no longer runs when the owner frees what it used. A thread destroying itself is released
  // instead and ends on its own.
  QEXOsapiThread_join(t);
  QEXOsapiThread_delete(t);
}
