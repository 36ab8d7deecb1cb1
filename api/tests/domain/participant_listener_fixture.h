// A participant record over the harness's presentation participant, with workers of the
// harness's worker factory and a recording publish/subscribe service: the participant listener's
// operations reach the real presentation participant and a service that notes what it was given.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_globals.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "presentation/service/core/ps_service.h"

namespace korvane::test {

// What the recording service was last given, and what it answers.
struct RecordedServiceListener {
  int calls = 0;
  const PRESPsServiceListener *listener = nullptr;
  PRESStatusKind mask = 0;
  int answer = 1;
};
inline RecordedServiceListener g_serviceListener;

// The callback information of a worker, as the process's globals make it.
inline void *createCallbackInfo(void *, REDAWorker *) {
  return std::calloc(1, sizeof(DDS_DomainParticipantCallbackInfo));
}
inline void destroyCallbackInfo(void *object, void *, REDAWorker *) { std::free(object); }

inline int recordServiceListener(PRESService *, const PRESPsServiceListener *listener, PRESStatusKind mask) {
  ++g_serviceListener.calls;
  g_serviceListener.listener = listener;
  g_serviceListener.mask = mask;
  return g_serviceListener.answer;
}

class ParticipantListenerFixture : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    // The slot a running callback is recorded in, so that the forwarders can call the listener.
    callbackInfo_ = REDAWorkerFactory_createObjectPerWorker(factory_, "DDS_DomainParticipantCallbackInfo",
                                                            &createCallbackInfo, nullptr, &destroyCallbackInfo,
                                                            nullptr);
    ASSERT_NE(callbackInfo_, nullptr);
    globals_.callbackInfoPerWorker = callbackInfo_;
    recordGlobals_ = &globals_;
    ASSERT_NE(make(), nullptr);
    // Only the method table's listener slot is used.
    service_ = static_cast<PRESPsService *>(std::calloc(1, sizeof(PRESPsService)));
    ASSERT_NE(service_, nullptr);
    service_->_parent.setServiceListener = &recordServiceListener;
    participant_->_service._service = service_;
    g_serviceListener = RecordedServiceListener{};
  }
  void TearDown() override {
    if (participant_ != nullptr) {
      participant_->_service._service = nullptr;
    }
    std::free(service_);
    globals_.callbackInfoPerWorker = nullptr;
    if (callbackInfo_ != nullptr) {
      REDAWorkerFactory_destroyObjectPerWorker(factory_, callbackInfo_, worker_);
    }
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    ParticipantRecordFixture::TearDown();
  }

  // The calling thread's worker of the record's globals (made on first use).
  REDAWorker *worker() { return DDS_DomainParticipant_get_workerI(participant_); }

  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  PRESPsService *service_ = nullptr;
  REDAObjectPerWorker *callbackInfo_ = nullptr;
};

}  // namespace korvane::test
