// The event that writes a new match's own token message: whatever the write does, the tracked copy
// the event owns goes back to the security channel once, and a failed write is reported with the
// pair's endpoints.
#include <gtest/gtest.h>

#include "presentation/participant/security_channel.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/tests/service/secure_matching_fixture.h"
#include "presentation/tests/service/writer_matching_fixture.h"

namespace korvane::test {
namespace {

class MatchTokensEventTest : public SecureMatchingFixtureOn<WriterMatchingFixture> {
 protected:
  // Fires the event for a tracked copy of a datawriter tokens message of the local writer to the
  // remote reader, as the matching code posts it; the handler's result.
  int32_t fire(const char *tokens) {
    PRESSecurityChannelSample *copy =
        PRESSecurityChannel_getTrackedSample(&channel_, PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS, tokens);
    EXPECT_NE(nullptr, copy);
    EXPECT_EQ(1, channel_._trackedSampleList._size);
    QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(PRESPsServiceSendCryptoTokensEventStorage{
        copy, PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS, peer_, writerOid(), 0x80000107u});
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime now{}, time{}, snooze{};
    return PRESPsService_onSendEndpointCryptoTokensEvent(&service_->eventListeners.sendEndpointCryptoTokens.base,
                                                         &newTime, &newSnooze, &now, &time, &snooze, &storage,
                                                         worker_);
  }
  const MIGRtpsGuidPrefix peer_ = {0x61, 0x62, 0x63};
};

TEST_F(MatchTokensEventTest, TheCopyGoesBackOnceWhetherTheWriteFailsOrTheServiceIsNoLongerEnabled) {
  ASSERT_EQ(&PRESPsService_onSendEndpointCryptoTokensEvent, service_->eventListeners.sendEndpointCryptoTokens.base.onEvent);
  ASSERT_EQ(service_, service_->eventListeners.sendEndpointCryptoTokens.service);
  // The fixture's channel has no writers: the write fails and says for which pair.
  const int enabled = service_->_enabled.load();
  ASSERT_NE(0, enabled);
  EXPECT_EQ(0, fire("DWTOK"));
  EXPECT_TRUE(log_.contains("!security function send datawriter crypto tokens")) << log_.text();
  EXPECT_TRUE(log_.contains("Remote Participant: 61 62 63 | Remote Endpoint: 80000107")) << log_.text();
  EXPECT_EQ(0, channel_._trackedSampleList._size);
  EXPECT_EQ(0, forwarder_.outstanding);
  EXPECT_EQ(1u, forwarder_.deleted.size()) << "given back more or less than once";

  // A service no longer enabled writes nothing and still gives the copy back.
  log_.clear();
  service_->_enabled.store(0);
  EXPECT_EQ(0, fire("DWTOK"));
  service_->_enabled.store(enabled);
  EXPECT_FALSE(log_.contains("!security channel write")) << log_.text();
  EXPECT_EQ(0, channel_._trackedSampleList._size);
  EXPECT_EQ(0, forwarder_.outstanding);
  EXPECT_EQ(2u, forwarder_.deleted.size());
}

}  // namespace
}  // namespace korvane::test
