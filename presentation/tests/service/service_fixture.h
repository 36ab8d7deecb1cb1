// A publish/subscribe service record on the participant harness: the service has the harness's
// participant, database and table area, and whatever tables a test makes for it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {

// The room a record or a caller's property holds for an endpoint's names, user data, property
// list and encapsulation list.
struct EndpointBuffers {
  char name[PRES_ENTITY_NAME_BUFFER_SIZE] = {};
  char roleName[PRES_ENTITY_NAME_BUFFER_SIZE] = {};
  uint8_t userData[64] = {};
  PRESProperty properties[4] = {};
  char strings[256] = {};
  PRESTransportEncapsulationProperty encapsulations[8] = {};
  void attach(PRESEntityNameQosPolicy *n, PRESSequenceOctet *data, PRESPropertyQosPolicy *list) {
    *n = {name, roleName};
    *data = {sizeof userData, 0, userData};
    *list = {4, 0, properties, sizeof strings, 0, strings};
  }
};

class ServiceRecordTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    service_ = std::make_unique<PRESPsService>();
    service_->_participant = me_.get();
    service_->_database = database_;
    service_->_tableEa = me_->tableEa;
    service_->_workerFactory = factory_;
  }
  void TearDown() override {
    PRESPsQosTable_destroyPartitionTable(service_.get(), worker_);
    ParticipantRecordTest::TearDown();
  }

  // Makes "pres partition" with the given limit on one list's text (terminator included).
  void createPartitionTable(int32_t maxLength, int matchesAll = 0, int patternsExclude = 0) {
    PRESPsServiceProperty property{};
    property.partitionMaxCumulativeLength = maxLength;
    service_->defaultPartitionMatchesAll = matchesAll;
    service_->patternsExcludeDefaultPartition = patternsExclude;
    ASSERT_EQ(PRESPsQosTable_createPartitionTable(service_.get(), &property, database_, me_->tableEa, worker_), 1);
  }

  std::unique_ptr<PRESPsService> service_;
};

}  // namespace korvane::test
