// A participant record for the security tests: its remote participant table, a facade whose event
// generator keeps the posts (the tests fire them by hand), the participant's two security event
// listeners (the security channel write event and the authentication time-out), and, unless a
// test clears withChannel_ before SetUp, a security channel over the test generic message
// forwarder of a recording service under id 1. The channel's writers are not there, so a message
// written at once fails with "!security channel write <class id> message".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {

class SecurityRecordTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    facade_ = std::make_unique<COMMENDFacade>();
    me_->facade = facade_.get();
    generator_ = std::make_unique<RecordingGenerator>(facade_.get());
    me_->securityChannelWriteListener = {{&PRESParticipant_onSecurityChannelWriteEvent}, me_.get()};
    me_->checkAuthenticationInProgressListener = {{&PRESParticipant_onCheckAuthenticationInProgressListenerEvent},
                                                  me_.get()};
    me_->authenticationRequestDelay = {5, 0};
    me_->_parent.state = PRES_ENTITY_STATE_ENABLED;  // a removal needs an enabled participant
    if (!withChannel_) return;
    service_.forwarder = &forwarder_.record;
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 1, service_.service(), worker_));
    const PRESSecurityChannelProperty p = forwarder_.property(me_.get(), 1);
    channel_ = PRESSecurityChannel_new(me_.get(), &p, worker_);
    ASSERT_NE(nullptr, channel_);
    me_->_securityState.channel.store(channel_);
  }
  void TearDown() override {
    if (channel_ != nullptr) {
      me_->_securityState.channel.store(nullptr);
      PRESSecurityChannel_delete(channel_, worker_);
      channel_ = nullptr;
    }
    generator_.reset();
    me_->facade = nullptr;  // a participant with a facade keeps its services until shut down
    if (withChannel_) {
      EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, 1, worker_));
    }
    ParticipantRecordTest::TearDown();
  }

  bool withChannel_ = true;
  std::unique_ptr<COMMENDFacade> facade_;
  std::unique_ptr<RecordingGenerator> generator_;
  std::vector<std::string> journal_;
  RecordingPubSubService service_{"ps", &journal_};
  GenericMessageForwarder forwarder_;
  PRESSecurityChannel *channel_ = nullptr;
};

}  // namespace korvane::test
