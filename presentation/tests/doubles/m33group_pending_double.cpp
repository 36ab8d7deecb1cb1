// Test-only stand-ins for the subscriber group's operations while they are being built.
#include <gtest/gtest.h>

#include "presentation/reader/reader_group.h"

int PRESPsReaderGroup_beginAccess(PRESPsReaderGroup *, int *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_beginAccess reached";
  return 0;
}
int PRESPsReaderGroup_endAccess(PRESPsReaderGroup *, int *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_endAccess reached";
  return 0;
}
int PRESPsReaderGroup_beginGetPsReaders(PRESPsReaderGroup *, void **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_beginGetPsReaders reached";
  return 0;
}
REDACursor *PRESPsReaderGroup_getPsReaders(PRESPsReaderGroup *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_getPsReaders reached";
  return nullptr;
}
PRESPsReader *PRESPsReaderGroup_getNextPsReader(PRESPsReaderGroup *, int *, void *, int32_t, uint32_t, uint32_t,
                                                uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_getNextPsReader reached";
  return nullptr;
}
int PRESPsReaderGroup_endGetPsReaders(PRESPsReaderGroup *, void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_endGetPsReaders reached";
  return 0;
}
void PRESPsReaderGroup_returnPsReaderIterator(REDACursor *) {
  ADD_FAILURE() << "PRESPsReaderGroup_returnPsReaderIterator reached";
}
int PRESPsReaderGroup_callListener(PRESPsReaderGroup *, int *, PRESStatusKind, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_callListener reached";
  return 0;
}
PRESStatusKind PRESPsReaderGroup_getStatusChange(PRESPsReaderGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_getStatusChange reached";
  return 0;
}
int PRESPsReaderGroup_notifyPsReaders(PRESPsReaderGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_notifyPsReaders reached";
  return 0;
}
void PRESPsReaderGroup_getInstanceHandle(const PRESPsReaderGroup *, PRESInstanceHandle *) {
  ADD_FAILURE() << "PRESPsReaderGroup_getInstanceHandle reached";
}
REDAExclusiveArea *PRESPsReaderGroup_getEA(PRESPsReaderGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_getEA reached";
  return nullptr;
}
int PRESPsReaderGroup_lock(PRESPsReaderGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_lock reached";
  return 0;
}
int PRESPsReaderGroup_unlock(PRESPsReaderGroup *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderGroup_unlock reached";
  return 0;
}
