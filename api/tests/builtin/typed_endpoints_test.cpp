// The typed layers over real writers and readers of one participant: the String reader's loans,
// copies and returns, its next-sample form, narrowing by exact type name, the service-request and
// generic-message endpoints and type supports, and typed round trips of KeyedString, Key8 and
// LotState samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "api/seq/string_seq.h"
#include "api/seq/typed_sequences.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_status.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_data_reader.h"

namespace korvane::test {
namespace {

// Passed as the sample-state, view-state and instance-state mask, so a read or take is not
// narrowed by state. The polling helpers rely on this: a sample that an earlier poll has marked as
// read still counts in the next one.
constexpr DDS_UnsignedLong kAny = 0xFFFFu;

// Adds the matched writer and reader pair and the String helpers to the reliable fixture.
// makeStringPair sets the three String members, which are null until then, so writeStrings and
// awaitStrings need it first. The helpers use fatal assertions, which leave just the helper
// itself; a test wraps each call in ASSERT_NO_FATAL_FAILURE so that it stops as well.
class TypedEndpointsTest : public ReliableEndpointsFixture {
 protected:
  // A reliable, keep-all writer and reader on topic, matched with each other; without keepAll the
  // writer keeps the default history.
  void makePair(DDS_Topic *topic, DDS_DataWriter **writer, DDS_DataReader **reader, bool keepAll = true) {
    *writer = makeReliableWriter(publisher_, topic, [keepAll](DDS_DataWriterQos *wq) {
      // With keepAll true the lambda changes nothing and the settings chosen by makeReliableWriter
      // stand.
      if (!keepAll) wq->history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    });
    // A fatal assertion can be used only in a function returning void, which is why the endpoints
    // come back through out pointers. Both pointers are assigned before they are checked, so on
    // failure the caller may hold a null one.
    ASSERT_NE(*writer, nullptr);
    *reader = makeReader(topic);
    ASSERT_NE(*reader, nullptr);
    // Returning only after the match lets a caller write at once, without depending on how long
    // the two endpoints take to find each other.
    ASSERT_NO_FATAL_FAILURE(awaitMatch(*writer, *reader));
  }
  DDS_DataReader *makeReader(DDS_Topic *topic) { return makeReliableReader(topic); }
  // String samples on "StringTopic" through the String reader.
  void makeStringPair() {
    ASSERT_NO_FATAL_FAILURE(makePair(stringTopic_, &stringWriter_, &stringUntyped_));
    // Narrowing gives the same address under another type, as NarrowComparesTheTypeNameExactly
    // checks. stringUntyped_ and stringReader_ are therefore one reader, and a test may pass
    // either to the function that wants it.
    stringReader_ = DDS_StringDataReader_narrow(stringUntyped_);
    ASSERT_NE(stringReader_, nullptr);
  }
  // Writes the texts in order and returns once the reader holds that many samples. The count
  // covers everything in the reader, not just this call's texts: with 3 samples already there, a
  // second call with 3 texts would return without waiting for its own. Call it on an empty reader.
  void writeStrings(const std::vector<std::string> &texts) {
    for (const std::string &t : texts) {
      const char *text = t.c_str();
      // The sample of a String type is the char pointer itself, so the untyped write gets the
      // address of text and not the characters. The nil handle names no instance, as this type has
      // no key.
      ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(stringWriter_, nullptr, nullptr, &text, &DDS_HANDLE_NIL),
                DDS_RETCODE_OK);
    }
    awaitStrings(static_cast<DDS_Long>(texts.size()));
  }
  // Polls with read, not take, so the samples stay in the reader for the test. They are marked as
  // read, though, which matters to a next-sample call; a test of that form must wait in another
  // way.
  void awaitStrings(DDS_Long count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // A new pair for each pass is empty and owning, so each read is a loan. Reusing a pair that
      // is still lent would make the read fail with PRECONDITION_NOT_MET.
      DDS_StringSeq data;
      DDS_SampleInfoSeq infos;
      DDS_Long got = 0;
      if (DDS_StringDataReader_read(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny) ==
          DDS_RETCODE_OK) {
        // The length has to be taken here, because return_loan leaves the sequence empty and a
        // later call would give 0.
        got = DDS_StringSeq_get_length(&data);
        EXPECT_EQ(DDS_StringDataReader_return_loan(stringReader_, &data, &infos), DDS_RETCODE_OK);
      }
      // The check comes after the loan has gone back, so leaving the loop early keeps nothing
      // lent.
      if (got >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the String reader did not receive " << count << " samples";
  }
  // Copies the texts into strings of their own, so the result can still be compared after the loan
  // is returned. A null element becomes "(null)", since building a std::string from a null pointer
  // is undefined.
  static std::vector<std::string> textsOf(DDS_StringSeq *data) {
    std::vector<std::string> texts;
    for (DDS_Long i = 0; i < DDS_StringSeq_get_length(data); ++i) {
      const char *t = DDS_StringSeq_get(data, i);
      texts.emplace_back(t != nullptr ? t : "(null)");
    }
    return texts;
  }

  DDS_DataWriter *stringWriter_ = nullptr;
  DDS_DataReader *stringUntyped_ = nullptr;
  DDS_StringDataReader *stringReader_ = nullptr;
};

TEST_F(TypedEndpointsTest, StringReaderLendsToAnEmptySequenceAndReturnLoanLeavesBothEmptyAndOwning) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  ASSERT_NO_FATAL_FAILURE(writeStrings({"alpha", "beta", "gamma"}));

  // Both sequences start with maximum 0 and own their memory, which asks the read for a loan. With
  // room reserved beforehand the same call copies instead, as the next test shows.
  DDS_StringSeq data;
  DDS_SampleInfoSeq infos;
  ASSERT_EQ(DDS_StringDataReader_read(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_StringSeq_has_ownership(&data));
  EXPECT_EQ(DDS_StringSeq_get_length(&data), 3);
  // The maximum follows the loan: three samples give length 3 and maximum 3, with no spare room.
  EXPECT_EQ(DDS_StringSeq_get_maximum(&data), 3);
  EXPECT_EQ(textsOf(&data), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  // The info sequence holds the read tokens: the reader and the very array the data sequence borrows.
  void *readerToken = nullptr;
  void *dataToken = nullptr;
  DDS_SampleInfoSeq_get_read_tokenI(&infos, &readerToken, &dataToken);
  EXPECT_EQ(readerToken, static_cast<void *>(stringUntyped_));
  // The lent data sequence is an array of pointers to samples, not one block of samples, so it is
  // the discontiguous buffer that has to equal the token. return_loan depends on this pairing,
  // which is why data and infos must go back together.
  EXPECT_EQ(dataToken, static_cast<void *>(DDS_StringSeq_get_discontiguous_bufferI(&data)));
  EXPECT_EQ(DDS_SampleInfoSeq_get_length(&infos), 3);

  // A second read into the lent pair is refused by the untyped read, and the loan stays.
  EXPECT_EQ(DDS_StringDataReader_read(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  // The refused read must not touch the pair: losing the loan here would leave the reader's
  // samples lent with nothing to return them by.
  EXPECT_FALSE(DDS_StringSeq_has_ownership(&data));
  EXPECT_EQ(DDS_StringSeq_get_length(&data), 3);

  ASSERT_EQ(DDS_StringDataReader_return_loan(stringReader_, &data, &infos), DDS_RETCODE_OK);
  // One set of checks runs over both sequences. Length 0, maximum 0 and ownership together are the
  // state of a new pair, so after the return the same variables can receive another loan.
  for (auto [length, maximum, owns] : {std::tuple{DDS_StringSeq_get_length(&data), DDS_StringSeq_get_maximum(&data),
                                                  DDS_StringSeq_has_ownership(&data)},
                                       std::tuple{DDS_SampleInfoSeq_get_length(&infos),
                                                  DDS_SampleInfoSeq_get_maximum(&infos),
                                                  DDS_SampleInfoSeq_has_ownership(&infos)}}) {
    EXPECT_EQ(length, 0);
    EXPECT_EQ(maximum, 0);
    EXPECT_TRUE(owns);
  }
}

TEST_F(TypedEndpointsTest, StringReaderCopiesIntoAnOwningSequenceAndItsReturnLoanCallsNoReader) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  ASSERT_NO_FATAL_FAILURE(writeStrings({"one", "two", "three"}));
  DDS_StringSeq data;
  DDS_SampleInfoSeq infos;
  // Reserving room in both sequences before the read turns it into a copying one. Ten places are
  // enough for the three samples, and the maximum stays 10 afterwards instead of shrinking to the
  // number received.
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&data, 10));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 10));
  ASSERT_EQ(DDS_StringDataReader_read(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&data));
  EXPECT_EQ(DDS_StringSeq_get_maximum(&data), 10);
  EXPECT_EQ(textsOf(&data), (std::vector<std::string>{"one", "two", "three"}));
  // Nothing was lent: the return does not reach the reader (a null one would be refused there).
  EXPECT_EQ(DDS_StringDataReader_return_loan(nullptr, &data, &infos), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringSeq_get_length(&data), 3) << "an owning pair is left as it is";

  // The take empties the reader; a read that finds nothing sets the length to 0, in both forms.
  ASSERT_EQ(DDS_StringDataReader_take(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_OK);
  // Three again, because the read before it removed nothing. The owning pair is used a second time
  // without being reset: the take overwrites the old texts and sets the length anew.
  EXPECT_EQ(DDS_StringSeq_get_length(&data), 3);
  EXPECT_EQ(DDS_StringDataReader_read(stringReader_, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_NO_DATA);
  // The sequence still held three texts from the take. Setting the length to 0 on NO_DATA keeps a
  // caller who looks only at the length from handling those old samples again.
  EXPECT_EQ(DDS_StringSeq_get_length(&data), 0);
  DDS_StringSeq lent;
  DDS_SampleInfoSeq lentInfos;
  EXPECT_EQ(DDS_StringDataReader_take(stringReader_, &lent, &lentInfos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_NO_DATA);
  EXPECT_EQ(DDS_StringSeq_get_length(&lent), 0);
  // With NO_DATA nothing was lent, so there is no loan to give back and the pair can go straight
  // into the next call.
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&lent));
}

TEST_F(TypedEndpointsTest, ReturnLoanOfAnotherReadersLoanIsRefusedAndTheLoanStays) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  DDS_DataReader *otherUntyped = makeReader(stringTopic_);
  ASSERT_NE(otherUntyped, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(stringWriter_, otherUntyped));
  DDS_StringDataReader *other = DDS_StringDataReader_narrow(otherUntyped);
  ASSERT_NE(other, nullptr);
  ASSERT_NO_FATAL_FAILURE(writeStrings({"shared"}));
  // writeStrings has waited for the first reader only, and awaitStrings always polls
  // stringReader_. Swapping in the other reader for one call makes sure that it too has the sample
  // before both are read.
  DDS_StringDataReader *saved = stringReader_;
  stringReader_ = other;
  ASSERT_NO_FATAL_FAILURE(awaitStrings(1));
  stringReader_ = saved;

  DDS_StringSeq mine;
  DDS_SampleInfoSeq mineInfos;
  DDS_StringSeq theirs;
  DDS_SampleInfoSeq theirsInfos;
  ASSERT_EQ(DDS_StringDataReader_read(stringReader_, &mine, &mineInfos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_StringDataReader_read(other, &theirs, &theirsInfos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny),
            DDS_RETCODE_OK);
  // Each row breaks one half of the pairing kept in the read tokens. In the first the array
  // matches but the reader does not; in the second and third the reader matches the infos, but the
  // data sequence borrows a different array. Both readers hold the same text, "shared", so the
  // refusal has to come from the addresses and not from the contents.
  struct Case {
    const char *name;
    DDS_StringDataReader *reader;
    DDS_StringSeq *data;
    DDS_SampleInfoSeq *infos;
  } cases[] = {
      {"the other reader's pair", stringReader_, &theirs, &theirsInfos},
      {"this reader's infos with another pointer array", stringReader_, &theirs, &mineInfos},
      {"the other reader's infos with this reader's array", other, &mine, &theirsInfos},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DDS_StringDataReader_return_loan(c.reader, c.data, c.infos), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_FALSE(DDS_StringSeq_has_ownership(c.data)) << "the data sequence keeps its loan";
    // Length 1 together with the missing ownership shows that the refusal came before any part of
    // the loan was undone.
    EXPECT_EQ(DDS_StringSeq_get_length(c.data), 1);
  }
  EXPECT_EQ(textsOf(&mine), std::vector<std::string>{"shared"});
  // The right pairings still succeed after three refused attempts, so a caller who mixed up the
  // sequences can correct the call and return the loan.
  EXPECT_EQ(DDS_StringDataReader_return_loan(stringReader_, &mine, &mineInfos), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringDataReader_return_loan(other, &theirs, &theirsInfos), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&mine));
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&theirs));
}

TEST_F(TypedEndpointsTest, NullDataSequenceIsRefusedUnderEachOperationsLogName) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  DDS_SampleInfoSeq infos;
  const DDS_InstanceHandle_t nil = DDS_HANDLE_NIL;
  // Each row gives the function name expected in the log and a call with a null data sequence. The
  // log names cover a read and its take together, so one of the two is enough for a row. The
  // conditions passed are null as well, yet received_data must be the parameter reported, which
  // fixes the order of the checks.
  struct Case {
    const char *logName;
    std::function<DDS_ReturnCode_t()> call;
  } cases[] = {
      {"DDS_StringDataReader_read_or_take",
       [&] { return DDS_StringDataReader_take(stringReader_, nullptr, &infos, 1, kAny, kAny, kAny); }},
      {"DDS_StringDataReader_read_or_take_w_conditionI",
       [&] { return DDS_StringDataReader_read_w_condition(stringReader_, nullptr, &infos, 1, nullptr); }},
      {"DDS_StringDataReader_read_or_take_instanceI",
       [&] { return DDS_StringDataReader_read_instance(stringReader_, nullptr, &infos, 1, &nil, kAny, kAny, kAny); }},
      {"DDS_StringDataReader_read_or_take_instance_w_conditionI",
       [&] { return DDS_StringDataReader_take_instance_w_condition(stringReader_, nullptr, &infos, 1, &nil, nullptr); }},
      {"DDS_StringDataReader_read_or_take_next_instanceI",
       [&] {
         return DDS_StringDataReader_read_next_instance(stringReader_, nullptr, &infos, 1, &nil, kAny, kAny, kAny);
       }},
      {"DDS_StringDataReader_read_or_take_next_instance_w_conditionI",
       [&] {
         return DDS_StringDataReader_take_next_instance_w_condition(stringReader_, nullptr, &infos, 1, &nil, nullptr);
       }},
      {"DDS_StringDataReader_return_loan", [&] { return DDS_StringDataReader_return_loan(stringReader_, nullptr, &infos); }},
      {"TDataReader_read_or_take",
       [&] {
         // The reader is null too, and the log must still name received_data: the data sequence is
         // checked ahead of the reader. The same holds for the return_loan row below.
         return DDS_ServiceRequestDataReader_read(nullptr, nullptr, &infos, 1, kAny, kAny, kAny);
       }},
      {"TDataReader_return_loan",
       [&] { return DDS_ParticipantGenericMessageDataReader_return_loan(nullptr, nullptr, &infos); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.logName);
    // A new capture for each row keeps the counts of 1 from including messages logged by the rows
    // before it.
    ApiLogCapture log;
    EXPECT_EQ(c.call(), DDS_RETCODE_BAD_PARAMETER);
    ASSERT_EQ(log.count("ERROR: Bad parameter: received_data"), 1) << log.text();
    EXPECT_EQ(log.count(c.logName), 1) << log.text();
  }
}

TEST_F(TypedEndpointsTest, StringNextSampleCopiesIntoTheCallersBufferAndRefusesANullOne) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  // Written directly and not through writeStrings, whose polling reads would mark both samples as
  // read. The next-sample calls below look for samples not yet read, and would then find none.
  for (const char *text : {"first", "second"}) {
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(stringWriter_, nullptr, nullptr, &text, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  DDS_SampleInfo info{};
  {
    ApiLogCapture log;
    // This comes before any wait for arrival, so the result may not depend on whether a sample is
    // there yet. A failed copy must not use up a sample either: the read below still expects
    // "first".
    EXPECT_EQ(DDS_StringDataReader_take_next_sample(stringReader_, nullptr, &info), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("ERROR: Failed to copy sample"), 1) << log.text();
    EXPECT_EQ(log.count("DDS_StringDataReader_read_or_take_next_sampleI"), 1) << log.text();
  }
  // The next-sample call is given no buffer size, so enough room is the caller's duty. The longest
  // text here, "second", needs 7 bytes with its terminator.
  char buffer[64] = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  DDS_ReturnCode_t rc = DDS_RETCODE_NO_DATA;
  // Only NO_DATA is tried again; another code ends the loop at once and fails the assertion after
  // it. The deadline is shared with the take loop further down, so the two waits together get ten
  // seconds.
  while ((rc = DDS_StringDataReader_read_next_sample(stringReader_, buffer, &info)) == DDS_RETCODE_NO_DATA &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "first");
  EXPECT_TRUE(info.valid_data);
  while ((rc = DDS_StringDataReader_take_next_sample(stringReader_, buffer, &info)) == DDS_RETCODE_NO_DATA &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "second") << "the read left the first sample read; the take moves on to the unread one";
}

TEST_F(TypedEndpointsTest, NarrowComparesTheTypeNameExactly) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  // A type whose endpoint type name differs from "DDS::String" only in letter case.
  TestType lookalike(TestTypeKind::Unkeyed);
  // Set before the type is registered and the reader is made, so that the reader is created with
  // this name. The topic goes by kKey8TypeName and only the plug-in's endpoint type name resembles
  // the String one.
  lookalike.plugin.endpointTypeName = "DDS::string";
  ASSERT_EQ(registerKey8Type(participant_, lookalike), DDS_RETCODE_OK);
  DDS_Topic *lookalikeTopic = createTopic(participant_, "LookalikeTopic", kKey8TypeName);
  ASSERT_NE(lookalikeTopic, nullptr);
  DDS_DataReader *lookalikeReader = makeReader(lookalikeTopic);
  ASSERT_NE(lookalikeReader, nullptr);

  // The two pointer types are unrelated, so both are cast to void * to compare addresses. Equal
  // addresses mean that narrowing creates no object, and as_datareader is simply the way back.
  EXPECT_EQ(static_cast<void *>(DDS_StringDataReader_narrow(stringUntyped_)), static_cast<void *>(stringUntyped_));
  EXPECT_EQ(DDS_StringDataReader_as_datareader(stringReader_), stringUntyped_);
  // Each row gives a call that must return null, the reason it must log and the function named in
  // the log. Results are cast to void * so that readers and writers of different types fit one
  // table. The String functions log their own names, while the service-request and generic-message
  // ones share the TDataReader and TDataWriter names, so the log alone does not tell those two
  // types apart.
  struct Case {
    const char *name;
    std::function<void *()> call;
    const char *message;
    const char *logName;
  } cases[] = {
      {"String reader of a case-changed type name",
       [&] { return static_cast<void *>(DDS_StringDataReader_narrow(lookalikeReader)); }, "wrong type reader",
       "DDS_StringDataReader_narrow"},
      {"service-request reader of a String topic",
       [&] { return static_cast<void *>(DDS_ServiceRequestDataReader_narrow(stringUntyped_)); },
       "wrong type reader", "TDataReader_narrow"},
      {"generic-message reader of a String topic",
       [&] { return static_cast<void *>(DDS_ParticipantGenericMessageDataReader_narrow(stringUntyped_)); },
       "wrong type reader", "TDataReader_narrow"},
      {"null reader", [&] { return static_cast<void *>(DDS_StringDataReader_narrow(nullptr)); }, "null reader",
       "DDS_StringDataReader_narrow"},
      {"null typed reader", [&] { return static_cast<void *>(DDS_StringDataReader_as_datareader(nullptr)); },
       "null reader", "DDS_StringDataReader_as_datareader"},
      {"service-request writer of a String topic",
       [&] { return static_cast<void *>(DDS_ServiceRequestDataWriter_narrow(stringWriter_)); }, "wrong type writer",
       "TDataWriter_narrow"},
      {"null writer", [&] { return static_cast<void *>(DDS_ParticipantGenericMessageDataWriter_narrow(nullptr)); },
       "null writer", "TDataWriter_narrow"},
      {"null typed writer",
       [&] { return static_cast<void *>(DDS_ServiceRequestDataWriter_as_datawriter(nullptr)); }, "null writer",
       "TDataWriter_as_datawriter"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ApiLogCapture log;
    EXPECT_EQ(c.call(), nullptr);
    EXPECT_EQ(log.count(std::string("ERROR: Bad parameter: ") + c.message), 1) << log.text();
    EXPECT_EQ(log.count(c.logName), 1) << log.text();
  }
}

// The generic-message endpoints on a topic of that type. (A write of this type on a user topic
// fails in the writer history's serialization today, so nothing is written here.)
TEST_F(TypedEndpointsTest, GenericMessageEndpointsNarrowAndPassTheUntypedResultsThrough) {
  // The type is registered under the name from get_type_name, but the topic below asks for the
  // literal "ParticipantGenericMessage". The two must stay the same text, or the topic would name
  // a type that is not registered.
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_register_type(
                participant_, DDS_ParticipantGenericMessageTypeSupport_get_type_name()),
            DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "MessageTopic", "ParticipantGenericMessage");
  ASSERT_NE(topic, nullptr);
  DDS_DataWriter *untypedWriter = nullptr;
  DDS_DataReader *untypedReader = nullptr;
  ASSERT_NO_FATAL_FAILURE(makePair(topic, &untypedWriter, &untypedReader));
  DDS_ParticipantGenericMessageDataWriter *writer = DDS_ParticipantGenericMessageDataWriter_narrow(untypedWriter);
  DDS_ParticipantGenericMessageDataReader *reader = DDS_ParticipantGenericMessageDataReader_narrow(untypedReader);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDS_ParticipantGenericMessageDataWriter_as_datawriter(writer), untypedWriter);
  EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_as_datareader(reader), untypedReader);
  // The refusal also works in this direction: a generic-message reader is neither a String reader
  // nor a service-request one.
  EXPECT_EQ(DDS_StringDataReader_narrow(untypedReader), nullptr);
  EXPECT_EQ(DDS_ServiceRequestDataReader_narrow(untypedReader), nullptr);

  DDS_ParticipantGenericMessage message;
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_initialize_data(&message), DDS_RETCODE_OK);
  // Nothing written: a take into an empty owning pair finds nothing and leaves it so.
  DDS_ParticipantGenericMessageSeq data;
  DDS_SampleInfoSeq infos;
  EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_take(reader, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny,
                                                         kAny),
            DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(DDS_ParticipantGenericMessageSeq_has_ownership(&data));
  EXPECT_EQ(DDS_ParticipantGenericMessageSeq_get_length(&data), 0);
  // The take lent nothing, and returning the owning pair is still OK. A caller can therefore call
  // return_loan after each take without first asking whether there was a loan.
  EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_return_loan(reader, &data, &infos), DDS_RETCODE_OK);

  // The next-sample form checks its sample in the untyped read.
  DDS_SampleInfo info{};
  ApiLogCapture log;
  // The String form reports a null sample differently: there the copy fails and the result is
  // RETCODE_ERROR. Here the null reaches the untyped read, which answers BAD_PARAMETER under its
  // own log name.
  EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_read_next_sample(reader, nullptr, &info),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("DDS_DataReader_read_or_take_next_sample_untypedI:ERROR: Bad parameter: received_data"), 1)
      << log.text();
  EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_take_next_sample(reader, &message, &info), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(DDS_ParticipantGenericMessageTypeSupport_finalize_data(&message), DDS_RETCODE_OK);
}

// A service-request writer and reader of an application's own topic, made with the default QoS
// (no pool-size property): the key buffers are sized by the 20 octets of the key, so both are
// made, match, and hash an instance's key as every endpoint of the type does.
TEST_F(TypedEndpointsTest, ServiceRequestEndpointsWithTheDefaultQosAreMadeAndHashTheirKeys) {
  ASSERT_EQ(DDS_ServiceRequestTypeSupport_register_type(participant_, DDS_ServiceRequestTypeSupport_get_type_name()),
            DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "RequestTopic", DDS_ServiceRequestTypeSupport_get_type_name());
  ASSERT_NE(topic, nullptr);
  // Started before the endpoints are made, so that a failed creation, registration or write can
  // print the log that explains it.
  ApiLogCapture log;
  DDS_DataWriter *untypedWriter = DDS_Publisher_create_datawriter(publisher_, topic, &DDS_DATAWRITER_QOS_DEFAULT,
                                                                  nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(untypedWriter, nullptr) << log.text();
  DDS_DataReader *untypedReader = DDS_Subscriber_create_datareader(
      subscriber_, DDS_Topic_as_topicdescription(topic), &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(untypedReader, nullptr) << log.text();
  ASSERT_NO_FATAL_FAILURE(awaitMatch(untypedWriter, untypedReader));
  DDS_ServiceRequestDataWriter *writer = DDS_ServiceRequestDataWriter_narrow(untypedWriter);
  DDS_ServiceRequestDataReader *reader = DDS_ServiceRequestDataReader_narrow(untypedReader);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);

  // Service 1, instance 0x10..0x1f: the MD5 digest of its 20 key octets, as on the built-in
  // service-request endpoints.
  DDS_ServiceRequest request;
  request.service_id = 1;
  for (int i = 0; i < 16; ++i) request.instance_id.value[i] = static_cast<DDS_Octet>(0x10 + i);
  // A key of up to 16 octets is itself the key hash, filled up with zeros; a longer one is
  // replaced by its MD5 digest. The service id and the 16 instance octets make 20, so the digest
  // applies. The LotState test at the end shows the short case.
  const unsigned char digest[16] = {0xcd, 0xb2, 0x71, 0x1b, 0xce, 0x5d, 0x55, 0x41,
                                    0xed, 0x5f, 0x9e, 0x59, 0x06, 0xcc, 0xf0, 0xb9};
  const DDS_InstanceHandle_t handle = DDS_ServiceRequestDataWriter_register_instance(writer, &request);
  ASSERT_EQ(handle.isValid, 1) << log.text();
  EXPECT_EQ(std::memcmp(handle.keyHash, digest, 16), 0);
  // Compares the whole handle and not just the hash, so the length and the valid flag must agree
  // too. An unequal result would mean that the lookup had found no instance or a different one.
  const DDS_InstanceHandle_t found = DDS_ServiceRequestDataWriter_lookup_instance(writer, &request);
  EXPECT_EQ(std::memcmp(&found, &handle, sizeof handle), 0);
  // A request with a body is written into the writer's default pool and reaches the reader whole
  // (its buffer comes from the size the history asks for: a sample of unbounded size has none of
  // its own).
  const DDS_Octet body[3] = {0xB0, 0xD1, 0xE5};
  // The body is set after the instance was registered. It is not part of the 20 key octets, so the
  // handle from before still belongs to this request and can be passed to the write.
  ASSERT_TRUE(DDS_OctetSeq_from_array(&request.request_body, body, 3));
  ASSERT_EQ(DDS_ServiceRequestDataWriter_write(writer, &request, &handle), DDS_RETCODE_OK) << log.text();
  DDS_ServiceRequestSeq taken;
  DDS_SampleInfoSeq infos;
  DDS_ReturnCode_t took = DDS_RETCODE_NO_DATA;
  // Up to 1000 tries with a pause of 5 ms after each empty one, so at least about five seconds
  // pass before the test gives up. A result other than NO_DATA ends the loop early.
  for (int i = 0; i < 1000 && took == DDS_RETCODE_NO_DATA; ++i) {
    took = DDS_ServiceRequestDataReader_take(reader, &taken, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny);
    if (took == DDS_RETCODE_NO_DATA) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(took, DDS_RETCODE_OK);
  ASSERT_EQ(DDS_ServiceRequestSeq_get_length(&taken), 1);
  // Points into the loan, so the checks on the request and its body must come before return_loan.
  DDS_ServiceRequest *got = DDS_ServiceRequestSeq_get_reference(&taken, 0);
  EXPECT_EQ(got->service_id, 1);
  EXPECT_EQ(std::memcmp(got->instance_id.value, request.instance_id.value, 16), 0);
  ASSERT_EQ(DDS_OctetSeq_get_length(&got->request_body), 3);
  EXPECT_EQ(std::memcmp(DDS_OctetSeq_get_contiguous_buffer(&got->request_body), body, 3), 0);
  // The loan goes back before the reader is deleted, since a reader with samples still lent cannot
  // be deleted.
  EXPECT_EQ(DDS_ServiceRequestDataReader_return_loan(reader, &taken, &infos), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ServiceRequestDataWriter_unregister_instance(writer, &request, &handle), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher_, untypedWriter), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, untypedReader), DDS_RETCODE_OK);
}

TEST_F(TypedEndpointsTest, RegistrationsAndLookupsGiveTheNilHandleOnEveryFailure) {
  ASSERT_NO_FATAL_FAILURE(makeStringPair());
  DDS_ServiceRequest request;
  // The calls run while the list is being built, before the first pass of the loop; the body only
  // inspects the handles they returned. The last row is a valid reader whose type has no key, so
  // it fails for a different reason than the null endpoints.
  for (auto [name, handle] : {
           std::pair{"register on a null writer", DDS_ServiceRequestDataWriter_register_instance(nullptr, &request)},
           std::pair{"register with a timestamp on a null writer",
                     DDS_ParticipantGenericMessageDataWriter_register_instance_w_timestamp(nullptr, nullptr,
                                                                                           nullptr)},
           std::pair{"lookup on a null reader", DDS_ServiceRequestDataReader_lookup_instance(nullptr, &request)},
           std::pair{"lookup of an unkeyed reader",
                     DDS_StringDataReader_lookup_instance(stringReader_, nullptr)},
       }) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(handle.isValid);
    // The nil handle still states a key-hash length of 16, with 16 zero octets behind it. Callers
    // must go by isValid: a length other than 0 does not mean that an instance was found.
    EXPECT_EQ(handle.length, 16u);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(std::memcmp(handle.keyHash, zeros, 16), 0);
  }
}

TEST_F(TypedEndpointsTest, TypeSupportsRegisterTwiceAndRefuseANullParticipant) {
  // Both register functions have the same signature, so their addresses fit one list of tuples and
  // share the checks below.
  for (auto [name, reg, typeName] :
       {std::tuple{"service request", &DDS_ServiceRequestTypeSupport_register_type, "DDS_ServiceRequest"},
        std::tuple{"generic message", &DDS_ParticipantGenericMessageTypeSupport_register_type,
                   "ParticipantGenericMessage"}}) {
    SCOPED_TRACE(name);
    ApiLogCapture log;
    EXPECT_EQ(reg(nullptr, typeName), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.text(), "") << "a null participant is refused without a log";
    // The name is an alias and not the type's own, so a type can be registered under a name of the
    // application's choosing.
    EXPECT_EQ(reg(participant_, "TypedCopy"), DDS_RETCODE_OK);
    EXPECT_EQ(reg(participant_, "TypedCopy"), DDS_RETCODE_OK) << "a second registration of the same type is OK";
    // A single unregister undoes both registrations. It is needed before the next pass, which
    // registers a different type under the same alias; a name still bound to the first type would
    // make that fail.
    EXPECT_EQ(DDS_DomainParticipant_unregister_type(participant_, "TypedCopy"), DDS_RETCODE_OK);
  }
}

TEST_F(TypedEndpointsTest, TypeSupportSampleOperationsMapTheElementResults) {
  DDS_ServiceRequest *sample = DDS_ServiceRequestTypeSupport_create_data();
  ASSERT_NE(sample, nullptr);
  sample->service_id = 7;
  sample->instance_id.value[15] = 0x5A;
  const DDS_Octet body[2] = {0xCA, 0xFE};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&sample->request_body, body, 2));

  DDS_ServiceRequest *copy = DDS_ServiceRequestTypeSupport_create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_copy_data(copy, sample), DDS_RETCODE_OK);
  EXPECT_EQ(copy->service_id, 7);
  // A null source gives RETCODE_ERROR, not BAD_PARAMETER: the type support turns the element
  // copy's plain failure into the general error code.
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_copy_data(copy, nullptr), DDS_RETCODE_ERROR);

  // The CDR buffer: measured, written, and read back; too small a buffer or a cut stream fail.
  unsigned int length = 0;
  // With a null buffer nothing is written and length receives the size needed. The sample must not
  // change between this call and the writing one, or the buffer may no longer fit.
  ASSERT_EQ(DDS_ServiceRequestTypeSupport_serialize_data_to_cdr_buffer(nullptr, &length, sample), DDS_RETCODE_OK);
  ASSERT_GT(length, 4u);
  std::vector<char> buffer(length);
  // A variable of its own, because the length argument is also an output. The failing call can
  // then not disturb length, which the successful call and the read-back still need.
  unsigned int small = length - 1;
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_serialize_data_to_cdr_buffer(buffer.data(), &small, sample),
            DDS_RETCODE_ERROR);
  ASSERT_EQ(DDS_ServiceRequestTypeSupport_serialize_data_to_cdr_buffer(buffer.data(), &length, sample),
            DDS_RETCODE_OK);
  DDS_ServiceRequest back;
  ASSERT_EQ(DDS_ServiceRequestTypeSupport_deserialize_data_from_cdr_buffer(&back, buffer.data(), length),
            DDS_RETCODE_OK);
  EXPECT_EQ(back.service_id, 7);
  EXPECT_EQ(back.instance_id.value[15], 0x5A);
  EXPECT_EQ(DDS_OctetSeq_get_length(&back.request_body), 2);
  // Two bytes of the same valid stream: the content is sound, so the failure comes from the length
  // alone. It is the last use of back, whose contents are not relied on after a failed read.
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_deserialize_data_from_cdr_buffer(&back, buffer.data(), 2),
            DDS_RETCODE_ERROR);

  // Initialize, finalize and delete report OK whatever the element operation did, a null sample
  // included.
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_initialize_data(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ParticipantGenericMessageTypeSupport_initialize_data(nullptr), DDS_RETCODE_OK);
  // Finalizing gives up the contents but not the sample itself, so copy can be initialized again
  // in place. The check for 0 below shows that the 7 copied earlier is gone, and delete_data then
  // ends the sample.
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_finalize_data(copy), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_initialize_data_ex(copy, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_EQ(copy->service_id, 0);
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_delete_data(copy), DDS_RETCODE_OK);
  // The plain and the _ex forms are deliberately mixed: sample came from create_data and goes
  // through delete_data_ex, while copy went the other way round. Samples from either form can be
  // passed to either delete.
  EXPECT_EQ(DDS_ServiceRequestTypeSupport_delete_data_ex(sample, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  DDS_ServiceRequestTypeSupport_finalize();

  // Asked for after the type support was finalized, so finalizing must leave the type code usable.
  const DDS_TypeCode *tc = DDS_ServiceRequestTypeSupport_get_typecode();
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc, DDS_ServiceRequestTypeSupport_get_typecode()) << "one static type code";
  EXPECT_NE(DDS_ParticipantGenericMessageTypeSupport_get_typecode(), nullptr);

  DDS_ParticipantGenericMessage *message = DDS_ParticipantGenericMessageTypeSupport_create_data();
  ASSERT_NE(message, nullptr);
  // create_data has already set up the string member, which DDS_String_replace needs: it frees the
  // old string before storing a copy of the new one.
  DDS_String_replace(&message->message_class_id, "class");
  DDS_ParticipantGenericMessage messageCopy;
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_initialize_data(&messageCopy), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_copy_data(&messageCopy, message), DDS_RETCODE_OK);
  EXPECT_STREQ(messageCopy.message_class_id, "class");
  unsigned int messageLength = 0;
  // The same two steps as for the service request: a null buffer measures, then a buffer of just
  // that size is filled. messageLength serves as the capacity for the second call and then as the
  // stream length for reading back.
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_serialize_data_to_cdr_buffer(nullptr, &messageLength, message),
            DDS_RETCODE_OK);
  std::vector<char> messageBuffer(messageLength);
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_serialize_data_to_cdr_buffer(messageBuffer.data(),
                                                                                  &messageLength, message),
            DDS_RETCODE_OK);
  DDS_ParticipantGenericMessage messageBack;
  ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_deserialize_data_from_cdr_buffer(
                &messageBack, messageBuffer.data(), messageLength),
            DDS_RETCODE_OK);
  EXPECT_STREQ(messageBack.message_class_id, "class");
  EXPECT_EQ(DDS_ParticipantGenericMessageTypeSupport_delete_data(message), DDS_RETCODE_OK);
}

// The KeyedString round trip through the typed test endpoints: register, write, loaned take with
// the instance handle, key value from the reader.
TEST_F(TypedEndpointsTest, KeyedStringTypedWriteThenTakeRoundTrip) {
  DDS_DataWriter *untypedWriter = nullptr;
  DDS_DataReader *untypedReader = nullptr;
  ASSERT_NO_FATAL_FAILURE(makePair(keyedTopic_, &untypedWriter, &untypedReader));
  KeyedStringTestWriter *writer = KeyedStringTypedWriter::narrow(untypedWriter);
  KeyedStringTestReader *reader = KeyedStringTypedReader::narrow(untypedReader);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  // Narrowing to another of the test types is refused, so the typed test endpoints compare type
  // names as the library's own do.
  EXPECT_EQ(Key8TypedReader::narrow(untypedReader), nullptr);

  DDS_KeyedString sample;
  // Heap copies rather than literals, because DDS_String_replace below frees the old value.
  sample.key = DDS_String_dup("k1");
  sample.value = DDS_String_dup("v1");
  const DDS_InstanceHandle_t handle = KeyedStringTypedWriter::registerInstance(writer, &sample);
  ASSERT_TRUE(handle.isValid);
  ASSERT_EQ(KeyedStringTypedWriter::write(writer, &sample, &handle), DDS_RETCODE_OK);
  DDS_String_replace(&sample.value, "v2");
  // The first write passes the registered handle and this one the nil handle, which leaves the
  // instance to be worked out from the key "k1". Both samples must end up in one instance, or the
  // instance take below would not find two.
  ASSERT_EQ(KeyedStringTypedWriter::write(writer, &sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);

  DDS_KeyedStringSeq data;
  DDS_SampleInfoSeq infos;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Reads with the take flag false, so that both samples stay in the reader. Going on after the
    // first one arrived could make the instance take return one sample instead of two.
    const DDS_ReturnCode_t rc = KeyedStringTypedReader::readOrTake(reader, &data, &infos, DDS_LENGTH_UNLIMITED, kAny,
                                                                   kAny, kAny, DDS_BOOLEAN_FALSE);
    ASSERT_TRUE(rc == DDS_RETCODE_OK || rc == DDS_RETCODE_NO_DATA) << rc;
    // Taken before the loan is returned, which would reset it to 0, and still needed afterwards to
    // decide whether both samples have come.
    const DDS_Long n = DDS_KeyedStringSeq_get_length(&data);
    if (rc == DDS_RETCODE_OK) {
      ASSERT_EQ(KeyedStringTypedReader::returnLoan(reader, &data, &infos), DDS_RETCODE_OK);
    }
    if (n >= 2) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The handle was made by the writer and is used on the reader. This works because both sides
  // derive it from the same key, as the key-hash comparison below confirms.
  ASSERT_EQ(KeyedStringTypedReader::readOrTakeInstance(reader, &data, &infos, DDS_LENGTH_UNLIMITED, &handle, kAny,
                                                       kAny, kAny, DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_KeyedStringSeq_get_length(&data), 2);
  EXPECT_STREQ(DDS_KeyedStringSeq_get_reference(&data, 0)->value, "v1");
  EXPECT_STREQ(DDS_KeyedStringSeq_get_reference(&data, 1)->value, "v2");
  EXPECT_STREQ(DDS_KeyedStringSeq_get_reference(&data, 1)->key, "k1");
  EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&infos, 0)->instance_handle.keyHash, handle.keyHash, 16), 0);
  ASSERT_EQ(KeyedStringTypedReader::returnLoan(reader, &data, &infos), DDS_RETCODE_OK);

  DDS_KeyedString key;
  // The samples have been taken by now, so the key comes from what the reader still knows about
  // the instance and not from a stored sample.
  ASSERT_EQ(KeyedStringTypedReader::getKeyValue(reader, &key, &handle), DDS_RETCODE_OK);
  EXPECT_STREQ(key.key, "k1");
  // The sample's value is "v2" at this point, but the lookup goes by the key alone, so the result
  // equals the handle registered while the value was "v1".
  EXPECT_EQ(std::memcmp(KeyedStringTypedReader::lookupInstance(reader, &sample).keyHash, handle.keyHash, 16), 0);
  // The instance take has to have removed both samples, so a take over all instances finds nothing
  // more.
  EXPECT_EQ(KeyedStringTypedReader::readOrTake(reader, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny,
                                               DDS_BOOLEAN_TRUE),
            DDS_RETCODE_NO_DATA);
}

// Key8 samples (the presentation tests' plug-in registered as a data type) copied into an owning
// sequence of maximum 10 by their stride.
TEST_F(TypedEndpointsTest, Key8TypedWriteThenCopyingTake) {
  TestType key8(TestTypeKind::Key8);
  ASSERT_EQ(registerKey8Type(participant_, key8), DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "Key8Topic", kKey8TypeName);
  ASSERT_NE(topic, nullptr);
  DDS_DataWriter *untypedWriter = nullptr;
  DDS_DataReader *untypedReader = nullptr;
  ASSERT_NO_FATAL_FAILURE(makePair(topic, &untypedWriter, &untypedReader));
  Key8TestWriter *writer = Key8TypedWriter::narrow(untypedWriter);
  Key8TestReader *reader = Key8TypedReader::narrow(untypedReader);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  for (uint8_t k = 0; k < 3; ++k) {
    // The passes use 0, 10 and 20 as first argument and the values 100, 101 and 102, each with a
    // payload of 64 bytes. The sample is released at the end of its pass, so the test depends on
    // the write having finished with it by then.
    auto sample = makeTestSample(static_cast<uint8_t>(10 * k), 100 + k, 64);
    ASSERT_EQ(Key8TypedWriter::write(writer, sample.get(), &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  Key8TestSampleSeq data;
  DDS_SampleInfoSeq infos;
  ASSERT_TRUE(Key8TestSampleSeq_set_maximum(&data, 10));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 10));
  DDS_Long taken = 0;
  std::vector<int32_t> values;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // One take may return fewer than three samples, and each take replaces the contents of data.
  // Values and counts are therefore gathered after each take until three have come, for example 1
  // and then 2. No loan is returned, because the pair owns its memory.
  while (taken < 3 && std::chrono::steady_clock::now() < deadline) {
    const DDS_ReturnCode_t rc =
        Key8TypedReader::readOrTake(reader, &data, &infos, 10, kAny, kAny, kAny, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(Key8TestSampleSeq_has_ownership(&data));
      for (DDS_Long i = 0; i < Key8TestSampleSeq_get_length(&data); ++i) {
        const TestTypeSample *s = Key8TestSampleSeq_get_reference(&data, i);
        values.push_back(s->value);
        EXPECT_EQ(s->payloadLength, 64u);
        // The last of the 64 payload bytes, so a copy that stopped short or used the wrong stride
        // for the following elements would show here.
        EXPECT_EQ(s->payload[63], 63);
      }
      taken += Key8TestSampleSeq_get_length(&data);
    } else {
      ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_EQ(taken, 3);
  // Sorted so that the test does not depend on the order in which the takes deliver the samples.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{100, 101, 102}));
}

TEST_F(TypedEndpointsTest, LotStateTypedWriteThenLoanedTake) {
  ASSERT_EQ(LotStateTypeSupport_register_type(participant_, LotStateTypeSupport_get_type_name()), DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "LotTopic", LotStateTypeSupport_get_type_name());
  ASSERT_NE(topic, nullptr);
  DDS_DataWriter *untypedWriter = nullptr;
  DDS_DataReader *untypedReader = nullptr;
  ASSERT_NO_FATAL_FAILURE(makePair(topic, &untypedWriter, &untypedReader));
  LotStateTestWriter *writer = LotStateTypedWriter::narrow(untypedWriter);
  LotStateTestReader *reader = LotStateTypedReader::narrow(untypedReader);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  LotState lot;
  // Has to come before the members are filled: DDS_String_replace frees what recipe points to, and
  // the sequence must be valid before it can take the two ingredients.
  ASSERT_TRUE(LotState_initialize(&lot));
  lot.lotID = 8;
  DDS_String_replace(&lot.recipe, "Dark");
  ASSERT_TRUE(DDS_StringSeq_from_delimited_string(&lot.ingredients, "SUGAR,COCOA_BUTTER", ',') == DDS_RETCODE_OK);
  ASSERT_EQ(LotStateTypedWriter::write(writer, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);

  LotStateSeq data;
  DDS_SampleInfoSeq infos;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  DDS_ReturnCode_t rc = DDS_RETCODE_NO_DATA;
  // The loop ends on the first result that is not NO_DATA. On OK the pair stays lent while the
  // sample is checked, and got points into that loan until returnLoan.
  while ((rc = LotStateTypedReader::readOrTake(reader, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny,
                                               DDS_BOOLEAN_TRUE)) == DDS_RETCODE_NO_DATA &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  ASSERT_EQ(LotStateSeq_get_length(&data), 1);
  const LotState *got = LotStateSeq_get_reference(&data, 0);
  EXPECT_EQ(got->lotID, 8);
  EXPECT_STREQ(got->recipe, "Dark");
  // The sequence getters take a non-const pointer, though neither the length nor the element call
  // here is used to change the sequence. The cast lets got stay a pointer to const.
  ASSERT_EQ(DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&got->ingredients)), 2);
  EXPECT_STREQ(DDS_StringSeq_get(const_cast<DDS_StringSeq *>(&got->ingredients), 1), "COCOA_BUTTER");
  // The key is lotID 8, as four octets with the highest first: 0, 0, 0, 8. Four octets fit into
  // the 16 of the key hash, so they are stored as they are and the remaining twelve are zero; no
  // digest is taken, unlike the 20-octet key of the service request.
  const unsigned char expected[16] = {0, 0, 0, 8};
  EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&infos, 0)->instance_handle.keyHash, expected, 16), 0);
  EXPECT_EQ(LotStateTypedReader::returnLoan(reader, &data, &infos), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
