// The listener of an active object (a registry, a sender, a receiver) whose tables are finalized
// by the database's cleanup: called once, on the cleanup's thread, when the object has stopped.
#pragma once

struct REDAWorker;

typedef void (*QEXEventActiveObjectListener_OnStoppedFunction)(void *object, void *param, REDAWorker *worker);

struct QEXEventActiveObjectListener {
  QEXEventActiveObjectListener_OnStoppedFunction onStopped;
  void *param;
};
