// The service's clean-up pass on the injected clock: an enabled writer's samples whose lifespan
// has run out leave its history in one pass although the writer never writes again; a writer
// that is not enabled is passed over.
#include "presentation/service/core/service_cleanup.h"

#include <gtest/gtest.h>

#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

class ServiceCleanupTest : public WriterFixture {
 protected:
  int32_t historySamples() {
    int32_t count = -1;
    EXPECT_EQ(1, PRESWriterHistoryDriver_getSessionSampleCount(rw_->_whDriver, nullptr, &count, 0));
    return count;
  }
  void cleanup() { PRESPsService_cleanup(reinterpret_cast<PRESService *>(service_), worker_); }
};

TEST_F(ServiceCleanupTest, AWriterWithLifespanOneSecondLosesItsExpiredSamplesInOnePass) {
  enableWriter();
  const QEXNtpTime lifespan{1, 0};
  PRESWriterHistoryDriver_setLifespan(rw_->_whDriver, &lifespan);
  rw_->_lifespan = lifespan;
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  ASSERT_EQ(3, historySamples());

  cleanup();
  EXPECT_EQ(3, historySamples()) << "nothing has expired yet";
  advance(0, 0x80000000u);
  ASSERT_EQ(1, write(7));
  finishAll();
  advance(0, 0x80000000u);  // the first three are one second old, the fourth half a second
  cleanup();
  EXPECT_EQ(1, historySamples());
  advance(1);
  cleanup();
  EXPECT_EQ(0, historySamples());
}

TEST_F(ServiceCleanupTest, AWriterThatIsNotEnabledIsPassedOver) {
  enableWriter();
  const QEXNtpTime lifespan{1, 0};
  PRESWriterHistoryDriver_setLifespan(rw_->_whDriver, &lifespan);
  ASSERT_EQ(1, write(1));
  finishAll();
  writer_->parent.state.store(0);
  advance(5);
  cleanup();
  EXPECT_EQ(1, historySamples());
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  cleanup();
  EXPECT_EQ(0, historySamples());
}

}  // namespace
}  // namespace korvane::test
