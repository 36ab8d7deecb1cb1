// The untyped write road of a data writer over real writers of the fixture's participant: the
// argument and state checks of the whole family, the key gate of a topic without key, the
// parameter variants' identity, and registration, look-up and key read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_publisher_qos.h"
#include "presentation/writer/ps_writer.h"

namespace korvane::test {
namespace {

// Calls the untyped write, dispose, unregister, register, look-up, key and flush functions
// directly and compares return codes, handles and captured log text with what is expected. The
// fixture opens a publisher with one writer on a keyed topic and one on a string topic for each
// test; tests that need other settings create further writers. Calls that must leave no trace are
// checked through sequence numbers: nextNumber makes a real write and reports the number it got,
// so a skipped or extra number reveals a hidden write. Because that probe uses up a number itself,
// the order of calls within a test decides the values expected.
constexpr DDS_Time_t kNegativeTime{-1, 0};
constexpr DDS_Time_t kTime{10, 0};

// Builds a keyed sample whose text lives in the two std::string members while the sample merely
// borrows their buffers. An object must therefore outlive the calls that use its sample, and a
// member-wise copy would still point into the strings of the original.
struct KeyedSample {
  std::string key, value;
  DDS_KeyedString sample;
  // data() gives the writable pointers the sample's fields take. The sample reads the strings' own
  // copies, so the arguments need not live beyond the constructor.
  KeyedSample(const char *k, const char *v) : key(k), value(v) {
    sample.key = key.data();
    sample.value = value.data();
  }
  // The borrowed pointers are cleared before the sample member is destroyed, so its destruction
  // can't touch memory that belongs to the strings. The destructor body runs ahead of the
  // destruction of the members, which makes this the right place.
  ~KeyedSample() {
    sample.key = nullptr;
    sample.value = nullptr;
  }
};

class DataWriterWriteTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
    keyed_ = createWriter(publisher_, keyedTopic_);
    ASSERT_NE(keyed_, nullptr);
    unkeyed_ = createWriter(publisher_, stringTopic_);
    ASSERT_NE(unkeyed_, nullptr);
  }

  // A writer of a publisher that does not enable what it creates.
  DDS_DataWriter *disabledWriter(DDS_Topic *topic) {
    DDS_PublisherQos qos;
    EXPECT_EQ(DDS_PublisherQos_initialize(&qos), DDS_RETCODE_OK);
    // Creation normally enables a writer along with its publisher's other entities. Turning this
    // off on the publisher is what leaves the writer disabled, so the setting has to be in place
    // before createPublisher is called.
    qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    DDS_Publisher *publisher = createPublisher(&qos);
    // The settings are finalized before the null check, so they are released on both paths.
    EXPECT_EQ(DDS_PublisherQos_finalize(&qos), DDS_RETCODE_OK);
    if (publisher == nullptr) return nullptr;
    DDS_DataWriter *writer = createWriter(publisher, topic);
    // The null test comes first, so a failed creation is reported here without being dereferenced.
    // The null is still returned, and the caller has to assert on it.
    EXPECT_FALSE(writer == nullptr || DDS_Entity_is_enabled(&writer->_entity));
    return writer;
  }

  // The sequence number the next write of the writer gets (one write with replace-auto).
  int64_t nextNumber(DDS_DataWriter *writer, const void *sample) {
    // The probe is a real write: two calls in a row give two different numbers, and the sample
    // joins the writer's history. On a keyed topic it also needs room for the sample's instance.
    DDS_WriteParams_t params;
    params.replace_auto = DDS_BOOLEAN_TRUE;
    EXPECT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(writer, nullptr, sample, &params), DDS_RETCODE_OK);
    // The 64-bit number is put together from its two halves: high 0 and low 6 give 6, while high 1
    // and low 0 would give 4294967296.
    return (int64_t(params.identity.sequence_number.high) << 32) | params.identity.sequence_number.low;
  }

  DDS_Publisher *publisher_ = nullptr;
  DDS_DataWriter *keyed_ = nullptr;
  DDS_DataWriter *unkeyed_ = nullptr;
};

TEST_F(DataWriterWriteTest, ANullHandlePointerIsRefusedWhileThePointerToTheNilHandleWrites) {
  KeyedSample s("key0", "v");
  {
    ApiLogCapture log;
    // The sample is good, so the null handle pointer is the one thing left to refuse. "No instance
    // chosen" has to be said with the address of the nil handle, as in the write that follows.
    EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(keyed_, nullptr, nullptr, &s.sample, nullptr),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: handle"), 1) << ::testing::PrintToString(log.all());
  }
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(keyed_, nullptr, nullptr, &s.sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
  // A sample of the string topic is the address of a char pointer, not the text itself, hence
  // &text in the calls on the unkeyed writer.
  const char *text = "plain";
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(unkeyed_, nullptr, nullptr, &text, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
}

TEST_F(DataWriterWriteTest, EachOperationChecksItsArgumentsInOrder) {
  KeyedSample s("key0", "v");
  DDS_WriteParams_t params;
  // A row pairs a call that must fail with the argument its error message must name. The lambdas
  // capture by reference, so the locals they use have to stay alive until the loop has run.
  struct Row {
    const char *name;
    std::function<DDS_ReturnCode_t()> call;
    const char *argument;
  };
  DDS_DataWriter *w = keyed_;
  const void *d = &s.sample;
  const DDS_InstanceHandle_t *nil = &DDS_HANDLE_NIL;
  // Most rows spoil a single argument. The dispose and unregister rows with a nil handle and no
  // sample leave nothing that names an instance, and the blame falls on "data" or "instance"
  // according to the operation. The "key value holder" row has both a null holder and a nil
  // handle; naming key_holder shows that the holder is checked first.
  const std::vector<Row> rows = {
      {"write self", [&] { return DDS_DataWriter_write_untyped_generalI(nullptr, nullptr, nullptr, d, nil); }, "self"},
      {"write data", [&] { return DDS_DataWriter_write_untyped_generalI(w, nullptr, nullptr, nullptr, nil); }, "data"},
      {"write timestamp null",
       [&] { return DDS_DataWriter_write_w_timestamp_untyped_generalI(w, nullptr, nullptr, d, nil, nullptr); },
       "source_timestamp"},
      {"write params data",
       [&] { return DDS_DataWriter_write_w_params_untyped_generalI(w, nullptr, nullptr, &params); }, "data"},
      {"write params", [&] { return DDS_DataWriter_write_w_params_untyped_generalI(w, nullptr, d, nullptr); },
       "params"},
      {"dispose handle", [&] { return DDS_DataWriter_dispose_untyped_generalI(w, nullptr, nullptr, d, nullptr); },
       "handle"},
      {"dispose nil and no instance",
       [&] { return DDS_DataWriter_dispose_untyped_generalI(w, nullptr, nullptr, nullptr, nil); }, "data"},
      {"dispose params nil and no instance",
       [&] { return DDS_DataWriter_dispose_w_params_untyped_generalI(w, nullptr, nullptr, &params); }, "data"},
      {"dispose timestamp negative",
       [&] {
         // Sample and handle are both acceptable here, so the time of -1 seconds is what gets
         // refused.
         return DDS_DataWriter_dispose_w_timestamp_untyped_generalI(w, nullptr, nullptr, d, nil, &kNegativeTime);
       },
       "source_timestamp"},
      {"unregister nil and no instance",
       [&] { return DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, nullptr, nil); }, "instance"},
      {"unregister params nil and no instance",
       [&] { return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(w, nullptr, nullptr, &params); },
       "instance"},
      {"unregister params", [&] {
         return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(w, nullptr, d, nullptr);
       },
       "params"},
      {"key value holder", [&] { return DDS_DataWriter_get_key_value_untypedI(w, nullptr, nil); }, "key_holder"},
      {"key value nil handle",
       [&] { return DDS_DataWriter_get_key_value_untypedI(w, const_cast<void *>(d), nil); }, "handle"},
      {"free nil and no instance", [&] { return DDS_DataWriter_free_instance_untypedI(w, nullptr, nil); },
       "instance"},
      {"flush self", [&] { return DDS_DataWriter_flush(nullptr); }, "self"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh capture for each row keeps the messages of earlier rows out of the count.
    ApiLogCapture log;
    EXPECT_EQ(row.call(), DDS_RETCODE_BAD_PARAMETER);
    // The line break after the argument name pins the end of the message. Without it, "handle"
    // would also match the longer "handle. Incompatible instance handle" text, and a wrong reason
    // could pass.
    EXPECT_EQ(log.count(std::string("ERROR: Bad parameter: ") + row.argument + "\n"), 1)
        << ::testing::PrintToString(log.all());
  }
}

TEST_F(DataWriterWriteTest, AHandleOfTheOtherSecurityKindIsRefusedNamingTheExpectedKind) {
  KeyedSample s("key0", "v");
  DDS_InstanceHandle_t secure = DDS_HANDLE_NIL;
  // A non-zero hash byte and isValid 2 make this differ from the nil handle and from the handles
  // with isValid 1 that registration returns for this writer. It is thus refused for its kind, not
  // treated as "no instance".
  secure.keyHash[0] = 1;
  secure.isValid = 2;
  // The four operations get a sample that would be enough with a nil handle, so the key data does
  // not rescue a handle of the wrong kind. The default branch is op 3, the free.
  for (int op = 0; op < 4; ++op) {
    SCOPED_TRACE(op);
    ApiLogCapture log;
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    switch (op) {
      case 0: result = DDS_DataWriter_write_untyped_generalI(keyed_, nullptr, nullptr, &s.sample, &secure); break;
      case 1: result = DDS_DataWriter_dispose_untyped_generalI(keyed_, nullptr, nullptr, &s.sample, &secure); break;
      case 2: result = DDS_DataWriter_unregister_instance_untyped_generalI(keyed_, nullptr, &s.sample, &secure); break;
      default: result = DDS_DataWriter_free_instance_untypedI(keyed_, &s.sample, &secure); break;
    }
    EXPECT_EQ(result, DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: handle. Incompatible instance handle. Expected 'Non-Secure' "
                        "instance handle"),
              1)
        << ::testing::PrintToString(log.all());
  }
}

TEST_F(DataWriterWriteTest, ANegativeTimestampFailsBeforeTheWritersStateIsLookedAt) {
  // Two faults are combined, a disabled writer and a negative time, so that the error returned
  // tells which check runs first.
  DDS_DataWriter *disabled = disabledWriter(keyedTopic_);
  ASSERT_NE(disabled, nullptr);
  KeyedSample s("key0", "v");
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_write_w_timestamp_untyped_generalI(disabled, nullptr, nullptr, &s.sample,
                                                                &DDS_HANDLE_NIL, &kNegativeTime),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: source_timestamp"), 1);
    // The missing "not enabled" message shows that the state check was not reached. The next block
    // repeats the call with a valid time as the sole change and gets NOT_ENABLED.
    EXPECT_EQ(log.count("not enabled"), 0);
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_write_w_timestamp_untyped_generalI(disabled, nullptr, nullptr, &s.sample,
                                                                &DDS_HANDLE_NIL, &kTime),
              DDS_RETCODE_NOT_ENABLED);
    EXPECT_EQ(log.count("not enabled"), 1);
  }
  // Every operation of a disabled writer is NOT_ENABLED; registration gives the nil handle.
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(disabled, nullptr, nullptr, &s.sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_dispose_untyped_generalI(disabled, nullptr, nullptr, &s.sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_flush(disabled), DDS_RETCODE_NOT_ENABLED);
  // Registration returns a handle and no return code, so the log is what tells a disabled writer
  // from other causes of a nil handle.
  ApiLogCapture log;
  const DDS_InstanceHandle_t h = DDS_DataWriter_register_instance_untypedI(disabled, &s.sample);
  EXPECT_EQ(h.isValid, 0);
  EXPECT_EQ(log.count("not enabled"), 1);
}

TEST_F(DataWriterWriteTest, ReplaceAutoGivesTheWritersGuidAndConsecutiveNumbersAndARefusedFlagWritesNothing) {
  KeyedSample s("key1", "v");
  // The writer's own instance handle carries its 16-byte GUID in keyHash, which gives the loop
  // below a value to compare with the identity the write fills in.
  const DDS_InstanceHandle_t self = DDS_Entity_get_instance_handle(&keyed_->_entity);
  {
    // Flag bits above 15 are refused before anything is written.
    DDS_WriteParams_t params;
    params.replace_auto = DDS_BOOLEAN_TRUE;
    // 0x10000 sets bit 16 alone, the lowest bit outside the permitted 0 to 15.
    params.flag = 0x10000;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(keyed_, nullptr, &s.sample, &params),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: params"), 1) << ::testing::PrintToString(log.all());
    // Although replace-auto is set, a refused write leaves the identity at its automatic value.
    // The loop below starting at number 1 then shows that no number was used up either.
    EXPECT_TRUE(DDS_SampleIdentity_equals(&params.identity, &DDS_AUTO_SAMPLE_IDENTITY));
  }
  for (uint32_t expected = 1; expected <= 3; ++expected) {
    SCOPED_TRACE(expected);
    // A new record in each round starts with an automatic identity. Reusing one would carry the
    // previous round's identity into the next write.
    DDS_WriteParams_t params;
    params.replace_auto = DDS_BOOLEAN_TRUE;
    ASSERT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(keyed_, nullptr, &s.sample, &params), DDS_RETCODE_OK);
    EXPECT_EQ(std::memcmp(params.identity.writer_guid.value, self.keyHash, 16), 0);
    EXPECT_EQ(params.identity.sequence_number.high, 0);
    EXPECT_EQ(params.identity.sequence_number.low, expected);
  }
  // Without replace-auto the identity stays automatic.
  DDS_WriteParams_t params;
  ASSERT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(keyed_, nullptr, &s.sample, &params), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&params.identity, &DDS_AUTO_SAMPLE_IDENTITY));
  // A parameter write with a negative source time writes with the writer's clock.
  params.source_timestamp = kNegativeTime;
  // The parameter write accepts a time that the timestamp variant refuses with BAD_PARAMETER, so
  // the two must not share one time check.
  EXPECT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(keyed_, nullptr, &s.sample, &params), DDS_RETCODE_OK);
  // Three writes in the loop, one without replace-auto and one with the negative time make five.
  // The refused write took no number, so this one gets 6.
  EXPECT_EQ(nextNumber(keyed_, &s.sample), 6);
}

TEST_F(DataWriterWriteTest, OnATopicWithoutKeyDisposeUnregisterAndTheKeyOperationsSucceedDoingNothing) {
  const char *text = "plain";
  DDS_WriteParams_t params;
  // Here a row holds a call that must succeed and the warning that tells the caller nothing was
  // done.
  struct Row {
    const char *name;
    std::function<DDS_ReturnCode_t()> call;
    const char *warning;
  };
  DDS_DataWriter *w = unkeyed_;
  const DDS_InstanceHandle_t *nil = &DDS_HANDLE_NIL;
  // Reading a key with a nil handle is BAD_PARAMETER on the keyed writer but OK here, so the test
  // for a topic without key has to come before that handle check.
  const std::vector<Row> rows = {
      {"dispose", [&] { return DDS_DataWriter_dispose_untyped_generalI(w, nullptr, nullptr, &text, nil); },
       "disposing unkeyed instance"},
      {"dispose params", [&] { return DDS_DataWriter_dispose_w_params_untyped_generalI(w, nullptr, &text, &params); },
       "disposing unkeyed instance"},
      {"unregister", [&] { return DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, &text, nil); },
       "unregistering unkeyed instance"},
      {"unregister timestamp",
       [&] {
         return DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(w, nullptr, &text, nil, &kTime);
       },
       "unregistering unkeyed instance"},
      {"key value", [&] { return DDS_DataWriter_get_key_value_untypedI(w, &text, nil); }, "get key for unkeyed type"},
      {"free", [&] { return DDS_DataWriter_free_instance_untypedI(w, &text, nil); }, "freeing unkeyed instance"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ApiLogCapture log;
    EXPECT_EQ(row.call(), DDS_RETCODE_OK);
    EXPECT_EQ(log.count(row.warning), 1) << ::testing::PrintToString(log.all());
  }
  {
    // Both calls can share one capture because their warnings differ. They return handles, so
    // "nothing done" appears as a nil handle and not as an OK code.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_register_instance_untypedI(w, &text).isValid, 0);
    EXPECT_EQ(log.count("registering unkeyed instance"), 1);
    EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(w, &text).isValid, 0);
    EXPECT_EQ(log.count("lookup instance for unkeyed type"), 1);
  }
  // Nothing reached the history: the first write still gets number 1.
  EXPECT_EQ(nextNumber(w, &text), 1);
}

TEST_F(DataWriterWriteTest, RegistrationLookUpKeyReadBackAndTheInstanceLifecycle) {
  KeyedSample s("key3", "v");
  const DDS_InstanceHandle_t h = DDS_DataWriter_register_instance_untypedI(keyed_, &s.sample);
  ASSERT_EQ(h.isValid, 1);
  const DDS_InstanceHandle_t found = DDS_DataWriter_lookup_instance_untypedI(keyed_, &s.sample);
  // The whole handle is compared, not just the hash, so the validity and the other fields have to
  // agree as well.
  EXPECT_EQ(std::memcmp(&found, &h, sizeof h), 0);
  // The key hash: MD5 of the key serialized big-endian ("key3": length 5, the text, 0), since the
  // type's key bound exceeds 16 octets.
  const unsigned char expected[16] = {0xF2, 0x49, 0x45, 0x4A, 0x70, 0x90, 0xDD, 0xC7, 0xA5, 0x6A, 0xE8, 0xE7, 0xDE, 0x01, 0x5C, 0x3C};
  EXPECT_EQ(std::memcmp(h.keyHash, expected, 16), 0);
  {
    // The key text is recovered from the handle alone: the holder starts without the key, and the
    // sample is not passed in.
    DDS_KeyedString holder;
    ASSERT_EQ(DDS_DataWriter_get_key_value_untypedI(keyed_, &holder, &h), DDS_RETCODE_OK);
    ASSERT_NE(holder.key, nullptr);
    EXPECT_STREQ(holder.key, "key3");
  }
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(keyed_, nullptr, nullptr, &s.sample, &h), DDS_RETCODE_OK);
  // No sample is given, since a valid handle is enough to name the instance. The unregister comes
  // last because a writer can dispose or unregister by handle only what it still holds.
  EXPECT_EQ(DDS_DataWriter_dispose_untyped_generalI(keyed_, nullptr, nullptr, nullptr, &h), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(keyed_, nullptr, nullptr, &h), DDS_RETCODE_OK);
  // An instance the writer never wrote cannot be unregistered (the presentation writer's no such
  // instance); with the automatic dispose of unregistered instances it is disposed on the way out.
  KeyedSample unknown("never", "v");
  {
    DDS_DataWriterQos qos;
    ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &qos), DDS_RETCODE_OK);
    qos.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
    DDS_DataWriter *plain = createWriter(publisher_, keyedTopic_, &qos);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(plain, nullptr, &unknown.sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_BAD_PARAMETER);
    // The refused unregister must not have registered the key as a side effect, so the look-up
    // still finds nothing.
    EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(plain, &unknown.sample).isValid, 0);
  }
  // With parameters the handle is also left in the record; with a time stamp as well.
  KeyedSample other("key4", "v");
  DDS_WriteParams_t params;
  const DDS_InstanceHandle_t viaParams = DDS_DataWriter_register_instance_w_params_untypedI(keyed_, &other.sample,
                                                                                          &params);
  EXPECT_EQ(viaParams.isValid, 1);
  EXPECT_EQ(std::memcmp(&params.handle, &viaParams, sizeof viaParams), 0);
  // A negative time makes registration return the nil handle, as there is no return code to carry
  // the error.
  EXPECT_EQ(DDS_DataWriter_register_instance_w_timestamp_untypedI(keyed_, &other.sample, &kNegativeTime).isValid, 0);
  const DDS_InstanceHandle_t viaTime =
      DDS_DataWriter_register_instance_w_timestamp_untypedI(keyed_, &other.sample, &kTime);
  // Registering a key the writer already holds gives back the same handle and not a second
  // instance.
  EXPECT_EQ(std::memcmp(&viaTime, &viaParams, sizeof viaTime), 0);
  // "key4" was registered successfully twice, yet a single free by handle removes it:
  // registrations are not counted, and the look-up below returns the nil handle.
  EXPECT_EQ(DDS_DataWriter_free_instance_untypedI(keyed_, nullptr, &viaTime), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(keyed_, &other.sample).isValid, 0);
  // A writer that does not batch flushes at once.
  EXPECT_EQ(DDS_DataWriter_flush(keyed_), DDS_RETCODE_OK);
}

// Unregistering an instance the writer never held is refused with BAD_PARAMETER and leaves
// nothing in the history, on a writer with the default QoS (whose automatic dispose of
// unregistered instances would otherwise register the key only to announce its end) and on one at
// its instance limit alike; an instance the writer holds is unregistered by key or by handle.
TEST_F(DataWriterWriteTest, AnUnregisterNamesAnInstanceTheWriterHolds) {
  DDS_DataWriterQos limited;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &limited), DDS_RETCODE_OK);
  // With room for one instance, the key held by the writer fills the limit. The initial count is
  // lowered too, so that it does not exceed the maximum.
  limited.resource_limits.max_instances = 1;
  limited.resource_limits.initial_instances = 1;
  const DDS_Time_t stamp{20, 0};
  KeyedSample held("held", "v");
  KeyedSample unknown("never", "v");
  KeyedSample probe("probe", "v");
  // The cases differ in the road taken to the unregister, not in the outcome. The writer and
  // handle are parameters because the loop creates a new writer for each case.
  struct Case {
    const char *what;
    bool atLimit;
    std::function<DDS_ReturnCode_t(DDS_DataWriter *, const DDS_InstanceHandle_t &)> call;
  } cases[] = {
      {"plain", false,
       [&](DDS_DataWriter *w, const DDS_InstanceHandle_t &h) {
         return DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, &unknown.sample, &h);
       }},
      {"with a time stamp", false,
       [&](DDS_DataWriter *w, const DDS_InstanceHandle_t &h) {
         return DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(w, nullptr, &unknown.sample, &h,
                                                                               &stamp);
       }},
      {"with parameters", false,
       [&](DDS_DataWriter *w, const DDS_InstanceHandle_t &h) {
         DDS_WriteParams_t params;
         // The parameter variant has no handle argument, so the handle travels in the record.
         params.handle = h;
         return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(w, nullptr, &unknown.sample, &params);
       }},
      {"at the instance limit", true,
       [&](DDS_DataWriter *w, const DDS_InstanceHandle_t &h) {
         return DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, &unknown.sample, &h);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_DataWriter *w = createWriter(publisher_, keyedTopic_, c.atLimit ? &limited : &DDS_DATAWRITER_QOS_DEFAULT);
    ASSERT_NE(w, nullptr);
    if (c.atLimit) {
      // The single slot is taken before the unregister. A version that registered the unknown key
      // first would hit the limit and fail for a different reason than the one expected below.
      ASSERT_EQ(DDS_DataWriter_register_instance_untypedI(w, &held.sample).isValid, 1);
    }
    ApiLogCapture log;
    EXPECT_EQ(c.call(w, DDS_HANDLE_NIL), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains("Bad parameter: instance not registered")) << log.text();
    EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(w, &unknown.sample).isValid, 0) << "nothing was registered";
    // The number is not probed at the limit, because writing "probe" would need a second instance
    // there and fail by itself.
    if (!c.atLimit) {
      EXPECT_EQ(nextNumber(w, &probe.sample), 1) << "nothing reached the history";
    }
  }
  // The handle of an instance that another writer holds names none of this writer's.
  {
    DDS_DataWriter *other = createWriter(publisher_, keyedTopic_);
    DDS_DataWriter *w = createWriter(publisher_, keyedTopic_);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(w, nullptr);
    // The same key on the same topic gives a well-formed handle, but only the other writer holds
    // the instance. This separates "valid handle" from "held by this writer".
    const DDS_InstanceHandle_t foreign = DDS_DataWriter_register_instance_untypedI(other, &unknown.sample);
    ASSERT_EQ(foreign.isValid, 1);
    EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, nullptr, &foreign),
              DDS_RETCODE_BAD_PARAMETER);
    // Adding the matching key does not help: the writer does not fall back to registering it.
    EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, &unknown.sample, &foreign),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(nextNumber(w, &probe.sample), 1) << "nothing reached the history";
  }
  // A held instance, by key with the nil handle and by its handle: the automatic dispose and the
  // unregister each take a number.
  {
    DDS_DataWriter *w = createWriter(publisher_, keyedTopic_);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(DDS_DataWriter_register_instance_untypedI(w, &held.sample).isValid, 1);
    EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, &held.sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
    // The key refused in the cases above is accepted once this writer has registered it, so the
    // refusal depends on what is held and not on the key.
    const DDS_InstanceHandle_t h = DDS_DataWriter_register_instance_untypedI(w, &unknown.sample);
    ASSERT_EQ(h.isValid, 1);
    EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, nullptr, &h), DDS_RETCODE_OK);
    // The first unregister takes 1 for the dispose and 2 for itself, the second takes 3 and 4, and
    // the two registrations take none, so the probe gets 5.
    EXPECT_EQ(nextNumber(w, &probe.sample), 5);
  }
  // The settings are used by the loop above and can be finalized only after its last writer has
  // been created.
  EXPECT_EQ(DDS_DataWriterQos_finalize(&limited), DDS_RETCODE_OK);
}

TEST_F(DataWriterWriteTest, ABatchingWriterTakesTheBatchRoadAndFlushes) {
  DDS_DataWriterQos qos;
  ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &qos), DDS_RETCODE_OK);
  qos.batch.enable = DDS_BOOLEAN_TRUE;
  DDS_DataWriter *batching = createWriter(publisher_, keyedTopic_, &qos);
  ASSERT_NE(batching, nullptr);
  // Without this check the test could pass on the ordinary road if the batch setting were lost on
  // its way to the presentation writer.
  ASSERT_NE(batching->_presentationWriter->batchEnabled, 0);
  KeyedSample s("key5", "v");
  for (uint32_t expected = 1; expected <= 2; ++expected) {
    // The numbers are known as soon as a write returns, before the flush, so batching does not
    // delay the identity given back to the caller.
    EXPECT_EQ(nextNumber(batching, &s.sample), expected);
  }
  EXPECT_EQ(DDS_DataWriter_dispose_untyped_generalI(batching, nullptr, nullptr, &s.sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_flush(batching), DDS_RETCODE_OK);
  // Two writes took 1 and 2 and the dispose took 3. The flush takes no number, so the write after
  // it gets 4.
  EXPECT_EQ(nextNumber(batching, &s.sample), 4);
}

}  // namespace
}  // namespace korvane::test
