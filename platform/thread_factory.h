// The thread factory: the record of a create and a destroy callback through which the
// middleware makes its threads. The default factory starts plain threads and, when a thread is
// destroyed, waits for its end, so that no thread outlives its owner.
#pragma once

#include "platform/thread.h"

struct QEXOsapiThreadFactory;

typedef void *(*QEXOsapiThreadFactoryCreateThreadFunction)(QEXOsapiThreadFactory *factory, const char *name,
                                                           int32_t priority, int32_t options, int32_t stackSize,
                                                           const QEXOsapiCpuBitmap *cpuBitmap,
                                                           QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
typedef void (*QEXOsapiThreadFactoryDestroyThreadFunction)(QEXOsapiThreadFactory *factory, void *thread);

struct QEXOsapiThreadFactory {
  QEXOsapiThreadFactoryCreateThreadFunction createThread;
  QEXOsapiThreadFactoryDestroyThreadFunction destroyThread;
  void *userObject;
};

QEXOsapiThreadFactory *QEXOsapiThreadFactory_new(QEXOsapiThreadFactoryCreateThreadFunction createThread,
                                                 QEXOsapiThreadFactoryDestroyThreadFunction destroyThread,
                                                 void *userObject);
QEXOsapiThreadFactory *QEXOsapiThreadFactory_newDefault();
void QEXOsapiThreadFactory_delete(QEXOsapiThreadFactory *me);

void *QEXOsapiThreadFactory_createThread(QEXOsapiThreadFactory *me, const char *name, int32_t priority,
                                         int32_t options, int32_t stackSize, const QEXOsapiCpuBitmap *cpuBitmap,
                                         QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
void QEXOsapiThreadFactory_destroyThread(QEXOsapiThreadFactory *me, void *thread);
void *QEXOsapiThreadFactory_getUserObject(QEXOsapiThreadFactory *me);

// The default callbacks: a QEXOsapiThread started with QEXOsapiThread_new; destroying it waits for
// the thread's end (unless the thread destroys itself) and releases the record.
void *QEXOsapiThreadFactory_defaultCreateThread(QEXOsapiThreadFactory *factory, const char *name, int32_t priority,
                                                int32_t options, int32_t stackSize,
                                                const QEXOsapiCpuBitmap *cpuBitmap,
                                                QEXOsapiThreadOnSpawnedMethod entry, void *parameter);
void QEXOsapiThreadFactory_defaultDestroyThread(QEXOsapiThreadFactory *factory, void *thread);
