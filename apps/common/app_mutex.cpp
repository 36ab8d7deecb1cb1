/*
 * Forwards to a recursive mutex, so each Lock needs its own Unlock.
 */
#include "apps/common/app_mutex.h"

void AppMutex::Lock() { criticalSection.lock(); }

void AppMutex::Unlock() { criticalSection.unlock(); }
