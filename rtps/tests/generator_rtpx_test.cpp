#include <gtest/gtest.h>

#include "rtps/generator.h"
#include "rtps/tests/generator_fixture.h"
#include "rtps/tests/rtps_log_capture.h"

using namespace korvane::test;

// The domain broadcast's message: the "RTPX" header in place of "RTPS", with the same version,
// vendor id and prefix, and the same submessages; the next ordinary finish is "RTPS" again.
TEST_F(GeneratorTest, RtpxMessageCarriesTheAlternateHeader) {
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat(7));
  ASSERT_EQ(1, MIGGenerator_finishRtpxMessage(generator, worker));
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat(7));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<CapturedMessage> m = sent();
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ(rtpsHeaderHex('X'), hexOf(m[0].bytes.data(), 20));
  EXPECT_EQ(rtpsHeaderHex('S'), hexOf(m[1].bytes.data(), 20));
  ASSERT_EQ(m[0].bytes.size(), m[1].bytes.size());
  EXPECT_EQ(std::vector<char>(m[0].bytes.begin() + 20, m[0].bytes.end()),
            std::vector<char>(m[1].bytes.begin() + 20, m[1].bytes.end()));
}

// Its failures are reported under the name of the ordinary finish.
TEST_F(GeneratorTest, RtpxMessageFailureLogsAsFinishMessage) {
  RtpsLogCapture log;
  EXPECT_EQ(0, MIGGenerator_finishRtpxMessage(nullptr, worker));
  EXPECT_TRUE(log.contains("MIGGenerator_finishMessage")) << log.text();
  EXPECT_FALSE(log.contains("MIGGenerator_finishMessageRtpx")) << log.text();
}
