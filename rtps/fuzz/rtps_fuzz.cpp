// Fuzz target over the message interpreter: the first byte selects one of four interpreters
// (plain; CRC checked; decode buffers with a decoder; protected messages required), the rest is a
// received datagram. Listeners are registered for the entities of the seed traffic under the
// unknown prefix, so submessages from any source reach them, and they read what they are given the
// way the protocol handlers do: every body octet, the sequence-number and fragment-number sets,
// the inline QoS parameter list, and writer-info and APP_ACK contents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "rtps/app_ack.h"
#include "rtps/bitmap.h"
#include "rtps/interpreter.h"
#include "rtps/primitives.h"
#include "rtps/message_format.h"
#include "rtps/writer_info.h"

namespace {

// Installed as the log output function, so that messages about malformed input go nowhere.
int discard(const char *) { return 0; }

// Being volatile, it forces the sums of onSubmessage to be computed. Without it the compiler could
// drop the reads, and a read out of bounds would go unnoticed.
volatile uint32_t g_sink = 0;

// Uses the lengths, offsets and counts of the context without checking them again, so a wrong
// value that the interpreter lets through becomes a bad read here.
int onSubmessage(MIGInterpreterListener *, MIGInterpreterContext *c, const QEXNtpTime *, void *, REDAWorker *) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < c->submessageLength; ++i) sum += static_cast<unsigned char>(c->submessageBody[i]);
  int swap = (c->submessageFlags & MIG_RTPS_FLAG_E) != 0 ? 1 : 0;
  // The E flag means little-endian, so octets are swapped when it differs from the host's order.
  // On a little-endian host a set flag gives 1 != 1, no swap, and a clear flag gives 0 != 1, swap.
  swap = swap != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 1 : 0);
  const char *p = c->submessageBody;
  MIGRtpsBitmap bitmap;
  REDASequenceNumber sn;
  uint32_t count = 0;
  switch (c->submessageId) {
    case MIG_RTPS_ACK:
    case MIG_RTPS_ACK_BATCH:
    case MIG_RTPS_ACK_SESSION:
      // The count word lies behind the set, so it can be found only when the set was read and has
      // moved p past itself.
      if (MIGRtpsBitmap_deserializeChecked(&bitmap, &p, swap, 0, c->setBitCount)) {
        MIGRtps_deserializeUnsignedLong(&count, &p, swap);
      }
      break;
    case MIG_RTPS_NACK_FRAG:
      // The sequence number stands before the set, and the set is read in its fragment-number form
      // (the argument 1).
      MIGRtpsSequenceNumber_deserialize(&sn, &p, swap);
      if (MIGRtpsBitmap_deserializeChecked(&bitmap, &p, swap, 1, c->setBitCount)) {
        MIGRtps_deserializeUnsignedLong(&count, &p, swap);
      }
      break;
    case MIG_RTPS_GAP:
      MIGRtpsSequenceNumber_deserialize(&sn, &p, swap);
      MIGRtpsBitmap_deserializeChecked(&bitmap, &p, swap, 0, c->setBitCount);
      break;
    case MIG_RTPS_HEARTBEAT:
      // Both numbers go into the same variable, since only the reading matters here.
      MIGRtpsSequenceNumber_deserialize(&sn, &p, swap);
      MIGRtpsSequenceNumber_deserialize(&sn, &p, swap);
      MIGRtps_deserializeUnsignedLong(&count, &p, swap);
      break;
    case MIG_RTPS_DATA_FRAG:
      // What a reassembler relies on: the first fragment of the submessage lies inside the sample.
      if (c->fragment.fragmentSize == 0 || c->fragment.startingNumber == 0 ||
          (static_cast<uint64_t>(c->fragment.startingNumber) - 1) * c->fragment.fragmentSize >=
              c->fragment.sampleSize) {
        // The trap makes a broken rule visible as a crash. With fragmentSize 1000 and
        // startingNumber 3 the first fragment begins at offset 2000: sampleSize 2000 traps, 2001
        // passes. The product is formed in 64 bits so that it cannot wrap.
        __builtin_trap();
      }
      [[fallthrough]];
    case MIG_RTPS_DATA:
    case MIG_RTPS_DATA_SESSION:
    case MIG_RTPS_DATA_BATCH:
      MIGRtpsSequenceNumber_deserialize(&sn, &p, swap);
      if ((c->submessageFlags & 0x02) != 0) {
        const char *qos = c->submessageBody + c->octetsToInlineQos;
        // The limit is what the body has left behind the offset: a body of 100 octets with the
        // list at 20 leaves 80.
        MIGRtps_skipParameterList(&qos, swap, static_cast<uint32_t>(c->submessageLength - c->octetsToInlineQos));
      }
      break;
    case MIG_RTPS_HEARTBEAT_VIRTUAL: {
      MIGRtpsWriterInfoList list;
      MIGRtpsGuid writer = {c->sourceGuidPrefix, c->writerObjectId};
      MIGRtpsWriterInfoList_initFromBuffer(&list, c->submessageBody, c->submessageLength - 4, c->submessageFlags,
                                           &writer);
      // The getNext calls take no position, so the list and w themselves must stay unchanged in
      // place during the nested walk.
      for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(&list); w != nullptr;
           w = MIGRtpsWriterInfoList_getNextWriterInfo(&list)) {
        for (MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w); v != nullptr;
             v = MIGRtpsWriterInfo_getNextVirtualWriterInfo(w)) {
          sum += v->lastAvailableRtpsSn.low;
        }
      }
      MIGRtpsWriterInfoList_getLastAvailableVirtualSn(&list, &sn, &writer);
      break;
    }
    case MIG_RTPS_APP_ACK:
    case MIG_RTPS_APP_ACK_CONF: {
      MIGRtpsAppAck ack;
      char *content = c->submessageBody;
      int ok = c->submessageId == MIG_RTPS_APP_ACK
                   ? MIGRtpsAppAck_setFromBuffer(&ack, &content, c->submessageLength, c->submessageFlags)
                   : MIGRtpsAppAck_setConfFromBuffer(&ack, &content, c->submessageLength, c->submessageFlags);
      // ack has no initial value, so it may be walked only after a successful parse.
      if (!ok) break;
      for (MIGRtpsAppAckPerVirtualWriter *w = MIGRtpsAppAck_getFirstVirtualWriter(&ack); w != nullptr;
           w = MIGRtpsAppAck_getNextVirtualWriter(&ack)) {
        for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(w); i != nullptr;
             i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(w)) {
          for (int32_t k = 0; k < i->userData.length; ++k) sum += static_cast<unsigned char>(i->userData.pointer[k]);
        }
      }
      break;
    }
    default:
      break;
  }
  g_sink = g_sink + sum + count + bitmap.bits[0];
  return 1;
}

// Decodes by handing back what follows the secure prefix's header and its first word (for a whole
// message, the header followed by the SRTPS_PREFIX body).
int decode(MIGInterpreterDecoder *, REDABuffer *out, const REDABuffer *in, int kind, const MIGRtpsGuidPrefix *,
           REDAWorker *) {
  // For a message the 20 header octets are kept and the next 4 dropped: 100 octets in give n = 76
  // and 96 out. For the other kinds the first 8 are dropped. An input no longer than skip has
  // nothing left to hand back and fails.
  int32_t skip = kind == MIG_INTERPRETER_DECODE_MESSAGE ? 24 : 8;
  if (in->length <= skip) return 0;
  int32_t n = in->length - skip;
  if (kind == MIG_INTERPRETER_DECODE_MESSAGE) {
    std::memcpy(out->pointer, in->pointer, 20);
    std::memcpy(out->pointer + 20, in->pointer + skip, static_cast<size_t>(n));
    out->length = 20 + n;
  } else {
    std::memcpy(out->pointer, in->pointer + skip, static_cast<size_t>(n));
    out->length = n;
  }
  return 1;
}

// Holds what is built once and used for all inputs. The interpreters are given the addresses of
// listener and decoder, so a Rig must not be moved or destroyed while they are in use.
struct Rig {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDADatabase *database = nullptr;
  MIGInterpreter *interpreters[4] = {};
  MIGInterpreterListener listener = {&onSubmessage, nullptr};
  MIGInterpreterDecoder decoder = {&decode, nullptr};

  Rig() {
    factory = REDAWorkerFactory_new(64);
    worker = REDAWorkerFactory_createWorker(factory, "fuzz");
    REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, admin, nullptr, worker);
    REDAExclusiveArea *ea = REDADatabase_createExclusiveArea(database, 10, worker);
    // Each row supplies the two object ids that follow the zero prefix in a listener key, in that
    // order.
    static const uint32_t pairs[][2] = {
        {0x100c2, 0x100c7}, {0x200c2, 0x200c7}, {0x200c7, 0x200c2}, {0x300c4, 0x300c3}, {0x301c4, 0x301c3},
        {0x3c2, 0x3c7},     {0x3c7, 0x3c2},     {0x4c2, 0x4c7},     {0x4c7, 0x4c2},     {0x802, 0xd07},
        {0x802, 0xe07},     {0xa07, 0xb02},     {0xb02, 0xa07},     {0xc07, 0xc02},     {0xc02, 0xc07},
        {0x102, 0x207},     {0x307, 0x402},     {0x300c3, 0x300c4}, {0x301c3, 0x301c4},
    };
    // The index is the value of the selector: 0 plain, 1 with CRC check, 2 with the decoder, 3
    // with the decoder and protection required. Changing the order changes what existing inputs
    // test.
    for (int i = 0; i < 4; ++i) {
      MIGInterpreterProperty p = MIG_INTERPRETER_PROPERTY_DEFAULT;
      p.checkCrc = i == 1;
      p.decodeEnabled = i >= 2;
      p.rtpsProtected = i == 3;
      p.decoder = i >= 2 ? &decoder : nullptr;
      interpreters[i] = MIGInterperter_new(database, ea, 0x01105d5b, 0xc95d9b3c, 0x47a27342, nullptr, &p, nullptr,
                                           worker);
      MIGInterpreterListenerStorage storage{};
      for (const auto &pair : pairs) {
        MIGInterpreterListenerKey key = {{0, 0, 0}, pair[0], pair[1]};
        MIGInterpreter_assertListener(interpreters[i], &key, &listener, &storage, worker);
      }
    }
  }
};

Rig *g_rig = nullptr;

}  // namespace

// libFuzzer calls this once before the first input. LLVMFuzzerTestOneInput uses g_rig without a
// null check and depends on that.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  g_rig = new Rig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The selector needs one octet, so an empty input cannot be used.
  if (size < 1 || size > 70000) {
    return 0;
  }
  // Only the two low bits count, so the index stays within 0 to 3; a first byte of 0x07 selects 3.
  MIGInterpreter *interpreter = g_rig->interpreters[data[0] & 3];
  // The datagram in its own allocation, so that a read past its end is seen.
  std::vector<char> datagram(data + 1, data + size);
  QEXNetioReceiverMessage message{};
  // An input holding only the selector becomes a datagram of length 0 with a null pointer, which
  // the interpreter has to handle as well.
  message.message.buffer.length = static_cast<int32_t>(datagram.size());
  message.message.buffer.pointer = datagram.empty() ? nullptr : datagram.data();
  message.message.loaned_buffer_param = -1;
  // The interpreters and the worker carry over from one input to the next; only the datagram and
  // the message structure are new.
  MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter, g_rig->worker);
  if (ctx != nullptr) {
    MIGInterpreter_parse(interpreter, ctx, &message, g_rig->worker);
  }
  return 0;
}
