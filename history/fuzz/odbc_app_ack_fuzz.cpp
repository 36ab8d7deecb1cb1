// APP_ACK content arrives from remote readers: whatever its intervals, GUIDs and response data,
// assert_app_ack on a database-kept history must answer with a result code, never crash, read
// outside the content or leave anything behind (heap blocks, driver handles), and the history
// stays destroyable. The driver is told only of samples it stores.
// Input: one byte of property settings (odbc_fuzz::SETTING_*; application acknowledgement is
// always on), one byte of options (bit 0x01 little-endian content, 0x02 positive "ack_period",
// 0x04 the reader belongs to the durable subscription, 0x08 the driver listens for application
// acknowledgements, 0x10 a second, protocol-only reader with the subscription), the acknowledging
// reader's 16-byte virtual GUID, then the serialized APP_ACK content.
// KORVANE_FUZZ_TEST_FIXTURES: the recording ODBC driver and the history harness of the tests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "history/fuzz/odbc_fuzz_support.h"
#include "rtps/app_ack.h"

namespace {

using odbc_fuzz::require;

constexpr size_t kHeaderSize = 2 + 16;
constexpr const char *kSubscription = "ds";

int32_t g_notifications = 0;

void onAppAck(ZOVA_WriterHistory_Listener *, const MIGRtpsGuid *, const REDASequenceNumber *, const REDABuffer *cookie,
              const REDABuffer *response, int32_t, const MIGRtpsGuid *, int32_t session,
              ZOVA_WriterHistory_Sample *sample, REDAWorker *) {
  require(cookie == nullptr && session == 0 && sample != nullptr);
  // The response bytes lie inside the content: touching them must stay in bounds.
  if (response != nullptr && response->length > 0) {
    volatile char sum = 0;
    for (int32_t i = 0; i < response->length; ++i) sum = static_cast<char>(sum + response->pointer[i]);
    (void)sum;
  }
  ++g_notifications;
}

MIGRtpsGuid guidFrom(const uint8_t *bytes) {
  MIGRtpsGuid network;
  std::memcpy(&network, bytes, sizeof network);
  MIGRtpsGuid host;
  MIGRtpsGuid_toHostOrder(&host, &network);
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  odbc_fuzz::quietStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeaderSize) return 0;
  const uint8_t settings = static_cast<uint8_t>(data[0] | odbc_fuzz::SETTING_APP_ACK);
  const uint8_t options = data[1];
  const MIGRtpsGuid reader = guidFrom(data + 2);
  // The content in a buffer of its own size, so that any read past it is seen.
  std::vector<char> content(data + kHeaderSize, data + size);
  {
    odbc_fuzz::FuzzHistory h(settings);
    const bool subscriptions = (settings & odbc_fuzz::SETTING_REQUIRED_SUBSCRIPTIONS) != 0;
    if (h.create({{"ack_period", (options & 0x02) != 0 ? "1000" : "0"}}) != 0) return 0;
    ZOVA_WriterHistory_Plugin *p = h.plugin();
    ZOVA_WriterHistory_Handle *history = h.handle();
    if ((options & 0x08) != 0) {
      h.history()->listener.on_app_ack = &onAppAck;
    }
    int32_t reusable = 0;
    if (subscriptions) {
      const ZOVA_WriterHistory_DurableSubscription group = {kSubscription, 1};
      require(p->set_durable_subscriptions(p, &reusable, history, &group, 1) == 0);
    }
    const char *name = (options & 0x04) != 0 ? kSubscription : nullptr;
    require(p->assert_remote_reader(p, &reusable, history, &reader, &reader, name, 1, 0, 1) == 0);
    if ((options & 0x10) != 0) {
      MIGRtpsGuid other = reader;
      other.objectId ^= 0x100u;
      require(p->assert_remote_reader(p, &reusable, history, &other, &other, kSubscription, 0, 0, 1) == 0);
    }
    MIGRtpsAppAck ack{};
    char *cursor = content.data();
    if (MIGRtpsAppAck_setFromBuffer(&ack, &cursor, static_cast<int32_t>(content.size()), options & 0x01)) {
      require(cursor >= content.data() && cursor <= content.data() + content.size());
      QEXNtpTime now = {100, 0};
      for (MIGRtpsAppAckPerVirtualWriter *w = MIGRtpsAppAck_getFirstVirtualWriter(&ack); w != nullptr;
           w = MIGRtpsAppAck_getNextVirtualWriter(&ack)) {
        const int32_t rc = p->assert_app_ack(p, &reusable, history, w, &reader, &reader, 0, &now, nullptr);
        require(rc == 0 || rc == 2);
        if (rc == 2) break;
        const ZOVA_WriterHistory_OriginalWriterInfo identity = {w->virtualGuid, REDASequenceNumber_fromInt64(1)};
        int32_t acked = 0;
        require(p->is_sample_app_ack(p, &acked, history, &identity) == 0 && (acked == 0 || acked == 1));
      }
    }
    const int32_t rc = p->remove_app_ack_reader(p, &reusable, history, &reader, &reader, 1, 0);
    require(rc == 0 || rc == 2);
  }
  return 0;
}
