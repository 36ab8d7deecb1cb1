// The reliable pair with application acknowledgment on both sides and a reader that never
// acknowledges: whatever the writer writes stays outstanding.
#pragma once

#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_property_qos_policy.h"

namespace korvane::test {

inline constexpr DDS_Duration_t kZero = {0, 0};

class DataWriterAcknowledgmentsFixture : public ReliablePairFixture {
 protected:
  void customizeWriterQos(DDS_DataWriterQos *wq) override {
    wq->reliability.acknowledgment_kind = DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
    // The waits count what the application-acknowledging readers have not acknowledged yet.
    EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&wq->property,
                                                       "dds.data_writer.ack_mode_in_wait_for_acknowledgments",
                                                       "APP_ACK", DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
  void customizeReaderQos(DDS_DataReaderQos *rq) override {
    rq->reliability.acknowledgment_kind = DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }
};

}  // namespace korvane::test
