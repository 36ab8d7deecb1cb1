// A participant record made by DDS_DomainParticipant_newI in the user-object area of the
// harness's presentation participant: the process's factory and participant globals, the
// harness's table area as the participant's area, every other module record zeroed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_participant_qos.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {

class ParticipantRecordFixture : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    enterEmptyProfileDirectory();
    factoryInstance_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factoryInstance_, nullptr);
    PRESStatusCondition_initialize(&me_->_parent.statusCondition, me_->tableEa, worker_);
    DDS_DomainParticipantQos_initialize(&qos_);
  }
  void TearDown() override {
    release();
    DDS_DomainParticipantQos_finalize(&qos_);
    PRESStatusCondition_finalize(&me_->_parent.statusCondition, worker_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    ParticipantRecordTest::TearDown();
  }

  // The record from qos_ (the one before released); null when newI refuses. The area has room for
  // the record and room bytes more, and begins at a multiple of 64.
  DDS_DomainParticipant *make(size_t room = 1024) {
    release();
    const size_t size = REDA_alignSize(sizeof(DDS_DomainParticipant) + room, 64);
    storage_ = std::aligned_alloc(64, size);
    me_->_parent.userObject = storage_;
    DDS_DomainParticipantConcurrency concurrency{};
    concurrency.tableEA = me_->tableEa;
    concurrency.recordEA = me_->tableEa;
    DDS_DomainParticipantDatabase database{};
    database.activeDatabase = activeDatabase_;
    DDS_DomainParticipantConfigurator configurator{};
    DDS_DomainParticipantPresentation presentation{};
    presentation._presentationParticipant = me_.get();
    DDS_DomainParticipantTrustPlugins trust{};
    DDS_DomainParticipantGlobals *globals =
        recordGlobals_ != nullptr ? recordGlobals_ : DDS_DomainParticipantGlobals_get_instanceI();
    participant_ = DDS_DomainParticipant_newI(factoryInstance_, me_.get(), domainId_, listener_, globals, &concurrency, &database,
                                              &configurator, &presentation, &trust, &qos_);
    return participant_;
  }
  void release() {
    if (participant_ != nullptr) {
      DDS_DomainParticipant_destroyI(participant_);
      participant_ = nullptr;
    }
    std::free(storage_);
    storage_ = nullptr;
    me_->_parent.userObject = nullptr;
  }

  DDS_DomainParticipantFactory *factoryInstance_ = nullptr;
  DDS_DomainParticipantQos qos_;
  DDS_DomainId_t domainId_ = 0;
  const DDS_DomainParticipantListener *listener_ = nullptr;
  // The globals the record is given; null: the process's. A test whose presentation participant
  // needs workers of the harness's worker factory gives globals over that factory.
  DDS_DomainParticipantGlobals *recordGlobals_ = nullptr;
  QEXEventActiveDatabase *activeDatabase_ = nullptr;
  void *storage_ = nullptr;
  DDS_DomainParticipant *participant_ = nullptr;
};

}  // namespace korvane::test
