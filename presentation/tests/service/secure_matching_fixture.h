// Matching with security plug-ins on the writer or reader matching fixture: the participant is
// made with the harness's recording plug-ins and authentication on (so the service has its two
// pending tables), and has a security channel over the test generic-message forwarder, whose
// samples the fixture counts out and back. The plug-ins' endpoint token setters record what they
// were handed and answer as scripted. Received endpoint crypto tokens are sent to the service as
// the crypto tokens event hands them on: a message of the channel, its header naming the sender
// and the local endpoint, given back after the call.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/semaphore.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/endpoint_crypto_tokens.h"
#include "presentation/service/channels/pending_matches.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {

// What one endpoint token setter of the plug-ins was handed.
struct TokensCall {
  std::string setter;  // "writer" (datawriter tokens) or "reader" (datareader tokens)
  PRESSecurityHandle localCryptoHandle;
  PRESSecurityHandle remoteCryptoHandle;
  std::string tokens;  // the message's data
  bool operator==(const TokensCall &) const = default;
  friend std::ostream &operator<<(std::ostream &os, const TokensCall &c) {
    return os << c.setter << "(" << c.localCryptoHandle << ", " << c.remoteCryptoHandle << ", " << c.tokens << ")";
  }
};

// A pending record: its key and the data of the message it keeps.
struct PendingCopy {
  PRESPsServiceMatchingKey key{};
  std::string tokens;
};

template <typename Base>
class SecureMatchingFixtureOn : public Base {
 protected:
  SecureMatchingFixtureOn() {
    security_.forwarder = &plugins_.table;
    security_.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x31);
    security_.permissionsHandle = reinterpret_cast<PRESSecurityHandle>(0x33);
    this->participantSecurity_ = &security_;
  }
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    current_ = this;
    plugins_.table.setRemoteDataWriterInterceptorState = [](PRESParticipant *, PRESSecurityHandle local,
                                                            PRESSecurityHandle remote,
                                                            const PRESSecurityChannelSample *tokens) {
      return current_->noteTokens("writer", local, remote, tokens);
    };
    plugins_.table.setRemoteDataReaderInterceptorState = [](PRESParticipant *, PRESSecurityHandle local,
                                                            PRESSecurityHandle remote,
                                                            const PRESSecurityChannelSample *tokens) {
      return current_->noteTokens("reader", local, remote, tokens);
    };
    // A sample made from a received message is a whole copy of it, as the function interface's
    // copies are; other initial contents stay texts.
    formerCreate_ = forwarder_.record.createSample;
    formerDelete_ = forwarder_.record.deleteSample;
    forwarder_.record.createSample = [](const char *channel, int32_t kind, void *pool, const void *data) -> void * {
      const bool copy = data != nullptr && current_->live_.count(data) != 0;
      void *made = current_->formerCreate_(channel, kind, pool, copy ? nullptr : data);
      if (made == nullptr) return nullptr;
      if (copy) {
        auto *m = static_cast<TestGenericMessage *>(made);
        *m = *static_cast<const TestGenericMessage *>(data);
        m->kind = kind;
      }
      current_->live_.insert(made);
      return made;
    };
    forwarder_.record.deleteSample = [](const char *channel, int32_t kind, void *pool, void *sample) {
      current_->live_.erase(sample);
      current_->formerDelete_(channel, kind, pool, sample);
    };
    channel_._builtinChannelForwarder = &forwarder_.record;
    channel_.participant = this->participant_;
    channel_.participantGenericMessagePool = {this->participant_, forwarder_.genericMessagePool,
                                              forwarder_.dataHolderPool};
    channel_._trackedSampleListMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    const REDAFastBufferPoolProperty nodes = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    channel_._trackedSampleNodePool =
        REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESSecurityChannelTrackedSampleNode)),
                               static_cast<int32_t>(alignof(PRESSecurityChannelTrackedSampleNode)), &nodes);
    REDAInlineList_init(&channel_._trackedSampleList);
    this->participant_->_securityState.channel.store(&channel_);
    ASSERT_NE(nullptr, this->service_->tables.writerMatchPendingCursor);
    ASSERT_NE(nullptr, this->service_->tables.readerMatchPendingCursor);
  }
  void TearDown() override {
    // The service goes with the base: its pending records give their samples back to the channel,
    // which outlives it.
    Base::TearDown();
    EXPECT_EQ(0, forwarder_.outstanding) << "a security-channel sample was not given back";
    EXPECT_EQ(0, channel_._trackedSampleList._size) << "a tracked sample was kept";
    if (channel_._trackedSampleNodePool != nullptr) REDAFastBufferPool_delete(channel_._trackedSampleNodePool);
    if (channel_._trackedSampleListMutex != nullptr) QEXOsapiSemaphore_delete(channel_._trackedSampleListMutex);
    current_ = nullptr;
  }

  int noteTokens(const char *setter, PRESSecurityHandle local, PRESSecurityHandle remote,
                 const PRESSecurityChannelSample *tokens) {
    tokensCalls_.push_back({setter, local, remote,
                            tokens != nullptr ? testMessageOf(const_cast<PRESSecurityChannelSample *>(tokens))->data
                                              : "(none)"});
    return tokensAnswer_;
  }

  // Sends the tokens message (its data the text) that sender addresses to the local endpoint, as
  // the crypto tokens event hands it on; the message goes back to the channel afterwards, as the
  // event gives it back. The processing's result.
  int sendTokens(const MIGRtpsGuid &sender, uint32_t localObjectId, const char *tokens) {
    const int32_t kind = (sender.objectId & 0x3Fu) == 0x02 || (sender.objectId & 0x3Fu) == 0x03
                             ? PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS
                             : PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS;
    PRESSecurityChannelSample *message = PRESSecurityChannel_getSample(&channel_, kind, tokens);
    EXPECT_NE(nullptr, message);
    if (message == nullptr) return 0;
    PRESParticipantGenericMessage header{};
    header.messageIdentitySource = {sender.prefix, 0xFF0202C3u};
    header.messageIdentitySequenceNumber = ++sequence_;
    header.sourceEndpointGuid = sender;
    header.destinationEndpointGuid = {this->participant_->_parent.guid.prefix, localObjectId};
    const int result = PRESPsService_processEndpointCryptoTokens(this->service_, &header, message, this->worker_);
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(&channel_, message, kind, this->worker_));
    return result;
  }

  // The same message as the participant's built-in channel reader hands it to the service (slot
  // 19): its identity names the sender's participant and the sample info's publication handle the
  // secure volatile message writer of delivering; the service posts its crypto tokens event, which
  // the test fires. The dispatch's result.
  int dispatchTokens(const MIGRtpsGuid &sender, uint32_t localObjectId, const char *tokens,
                     const MIGRtpsGuidPrefix &delivering) {
    const int32_t kind = (sender.objectId & 0x3Fu) == 0x02 || (sender.objectId & 0x3Fu) == 0x03
                             ? PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS
                             : PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS;
    this->service_->_builtinChannelForwarder = &forwarder_.record;
    PRESSecurityChannelSample *message = PRESSecurityChannel_getSample(&channel_, kind, tokens);
    EXPECT_NE(nullptr, message);
    if (message == nullptr) return 0;
    PRESParticipantGenericMessage &header = testMessageOf(message)->stamped;
    header.messageIdentitySource = {sender.prefix, 0xFF0202C3u};
    header.messageIdentitySequenceNumber = ++sequence_;
    header.destinationParticipantGuid = {this->participant_->_parent.guid.prefix, 0};
    header.sourceEndpointGuid = sender;
    header.destinationEndpointGuid = {this->participant_->_parent.guid.prefix, localObjectId};
    PRESSampleInfo info{};
    info.instance_state = 1;
    info.valid_data = 1;
    const MIGRtpsGuid writer = {delivering, 0xFF0202C3u};
    PRESTopic_guidToInstanceHandle(&info.publication_handle, &writer);
    int failReason = 0;
    const int result = this->ops()->dispatchBuiltinChannelSample(this->ops(), &failReason,
                                                                 "[ParticipantGenericMessage]", kind, nullptr,
                                                                 message, &info, this->worker_);
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(&channel_, message, kind, this->worker_));
    return result;
  }

  // The records of one pending table ("writer": remote readers' tokens for local writers).
  std::vector<PendingCopy> pending(bool writerTable) {
    std::vector<PendingCopy> out;
    REDACursorPerWorker *handle =
        writerTable ? this->service_->tables.writerMatchPendingCursor : this->service_->tables.readerMatchPendingCursor;
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(this->worker_, handle->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      PendingCopy p;
      p.key = *static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
      PRESPsServicePendingMatchRW rw{};
      EXPECT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0));
      p.tokens = rw.cryptoTokensSample != nullptr ? testMessageOf(rw.cryptoTokensSample)->data : "(none)";
      out.push_back(p);
    }
    REDACursor_finish(c);
    return out;
  }
  // Removed records give their samples back when the database cleans up.
  void cleanup() {
    int canBeDeleted = 0;
    REDADatabase_cleanup(this->database_, &canBeDeleted, this->worker_);
  }

  RecordingSecurityForwarder plugins_;
  PRESParticipantSecurity security_{};
  GenericMessageForwarder forwarder_;
  PRESSecurityChannel channel_{};
  std::vector<TokensCall> tokensCalls_;
  int tokensAnswer_ = 1;
  int64_t sequence_ = 0;
  std::set<const void *> live_;  // the forwarder's samples now out
  PRESPsServiceBuiltinChannelForwarder_CreateSampleFunction formerCreate_ = nullptr;
  PRESPsServiceBuiltinChannelForwarder_DeleteSampleFunction formerDelete_ = nullptr;
  static inline SecureMatchingFixtureOn *current_ = nullptr;
};

}  // namespace korvane::test
