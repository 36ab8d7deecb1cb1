// The built-in transport mask and the transport selection: their alias lists, XML, checks,
// comparisons and the endpoint properties' enabled-transports list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/qos/transport_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_test_support.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"
#include "presentation/service/records/endpoint_property.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SavedText;

// Sizes the sequence to the list and then fills it element by element; a null pointer in the list
// becomes a null element, which the consistency and conversion tests need. The ASSERT macros
// return from this helper alone, so after a failure the calling test is marked failed but goes on
// with a partly filled sequence.
void setAliases(DDS_StringSeq *seq, const std::vector<const char *> &aliases) {
  const auto n = static_cast<DDS_Long>(aliases.size());
  ASSERT_TRUE(DDS_StringSeq_ensure_length(seq, n, n));
  for (DDS_Long i = 0; i < n; ++i) {
    const char *a = aliases[static_cast<size_t>(i)];
    if (a == nullptr) {
      // The element's string is freed before its pointer is overwritten, since nothing else would
      // release it afterwards.
      DDS_String_free((*seq)[i]);
      (*seq)[i] = nullptr;
    } else {
      ASSERT_NE(nullptr, DDS_String_replace(&(*seq)[i], a));
    }
  }
}

// Each mask is turned into its comma-separated list. The order is that of the names and not of the
// bits: intra is 0x4, shmem 0x2, udpv4 0x1 and udpv6 0x8, so 0x9 gives udpv4 and then udpv6, and a
// mask without known bits gives an empty string.
TEST(TransportQosBuiltin, AliasListsFollowTheFixedOrder) {
  struct Case {
    DDS_TransportBuiltinKindMask mask;
    const char *list;
  } cases[] = {
      {DDS_TRANSPORTBUILTIN_MASK_NONE, ""},
      {DDS_TRANSPORTBUILTIN_MASK_DEFAULT, "builtin.shmem,builtin.udpv4"},
      {0x9, "builtin.udpv4,builtin.udpv6"},
      {0x4, "builtin.intra"},
      {0xF0, ""},  // bits beyond the four are carried but ignored
      {DDS_TRANSPORTBUILTIN_MASK_ALL, "builtin.intra,builtin.shmem,builtin.udpv4,builtin.udpv6"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    DDS_TransportBuiltinQosPolicy p{c.mask};
    // The conversion takes no size argument, so the caller's buffer must have exactly this
    // capacity.
    char list[DDS_TRANSPORT_ALIAS_LIST_SIZE];
    // Filling with a visible character first makes the zero check below meaningful: a zero tail
    // can then only have been written by the conversion.
    std::memset(list, 'x', sizeof list);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportBuiltinQosPolicy_to_AliasList(&p, list));
    EXPECT_STREQ(c.list, list);
    // Zeroed behind the text: lists are compared over all their bytes.
    for (size_t i = std::strlen(list); i < sizeof list; ++i) ASSERT_EQ('\0', list[i]) << i;
  }
}

// Two null policies count as equal and one null does not, in either position. The XML part then
// checks the mask names, the effect of an equal base, a context that has already failed, and a
// null policy.
TEST(TransportQosBuiltin, EqualityAndSave) {
  DDS_TransportBuiltinQosPolicy a{0x3}, b{0x3}, c{0x1};
  EXPECT_TRUE(DDS_TransportBuiltinQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TransportBuiltinQosPolicy_equals(&a, nullptr));
  EXPECT_FALSE(DDS_TransportBuiltinQosPolicy_equals(nullptr, &a));
  EXPECT_TRUE(DDS_TransportBuiltinQosPolicy_equals(&a, &b));
  EXPECT_FALSE(DDS_TransportBuiltinQosPolicy_equals(&a, &c));

  // The names come out as UDPv4, SHMEM, UDPv6, unlike the alias list, which puts shmem first. As
  // the intra bit has no name here, 0x4 alone reads the same as 0x0, and the full mask yields
  // three names and not four.
  struct Case {
    DDS_TransportBuiltinKindMask mask;
    const char *names;
  } cases[] = {
      {0x5, "UDPv4"},  // the intra bit is never written
      {0x0, "MASK_NONE"},
      {0x4, "MASK_NONE"},
      {0xA, "SHMEM | UDPv6"},
      {DDS_TRANSPORTBUILTIN_MASK_ALL, "UDPv4 | SHMEM | UDPv6"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mask);
    DDS_TransportBuiltinQosPolicy p{k.mask};
    SavedText out;
    DDS_TransportBuiltinQosPolicy_save(&p, nullptr, &out.context);
    EXPECT_EQ(std::string("<transport_builtin>\n    <mask>") + k.names + "</mask>\n</transport_builtin>\n",
              out.text());
  }
  // Against an equal base the mask element stays, empty.
  SavedText same;
  // Both masks are 0x3, so there is no difference to write.
  DDS_TransportBuiltinQosPolicy_save(&a, &b, &same.context);
  EXPECT_EQ("<transport_builtin>\n    <mask></mask>\n</transport_builtin>\n", same.text());

  SavedText failed;
  // With the failure flag set beforehand, the save must add no text at all, not even the opening
  // tag.
  failed.context.failed = 1;
  DDS_TransportBuiltinQosPolicy_save(&a, nullptr, &failed.context);
  EXPECT_EQ("", failed.text());

  ApiLogCapture log;
  // The argument check comes before the look at the failure flag: the message is logged although
  // this context is already marked as failed.
  DDS_TransportBuiltinQosPolicy_save(nullptr, nullptr, &failed.context);
  korvane::test::expectOneLine(log, "DDS_TransportBuiltinQosPolicy_save",
                               "!precondition: (self == (0) || dst == (0))");
}

// An empty list is consistent, and so is an alias such as "x" that matches no built-in name,
// because only null and empty strings are refused. A refusal logs exactly one line, even when the
// list holds both kinds.
TEST(TransportQosSelection, ConsistencyReportsTheFirstBadAlias) {
  struct Case {
    std::vector<const char *> aliases;
    const char *message;  // null: consistent
  } cases[] = {
      {{}, nullptr},
      {{"builtin.udpv4", "x"}, nullptr},
      {{"a", ""}, "enabled_transports (empty string)"},
      {{"a", nullptr}, "enabled_transports (null string)"},
      {{"", nullptr}, "enabled_transports (null string)"},  // the null check wins
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message == nullptr ? "consistent" : c.message);
    DDS_TransportSelectionQosPolicy p;
    setAliases(&p.enabled_transports, c.aliases);
    // The capture starts after the aliases are set, so that it holds only what the check itself
    // logs.
    ApiLogCapture log;
    EXPECT_EQ(c.message == nullptr, DDS_TransportSelectionQosPolicy_is_consistentI(&p) != 0);
    if (c.message == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      korvane::test::expectOneLine(log, "DDS_TransportSelectionQosPolicy_is_consistentI",
                                   std::string("inconsistent QoS policy: ") + c.message);
    }
  }
}

// Covers the deep copy, the two comparisons and the failure paths of the copy. The plain
// comparison is silent, while the one with the logging flag names the policy that differs.
TEST(TransportQosSelection, CopiesAndComparisons) {
  DDS_TransportSelectionQosPolicy a, b;
  setAliases(&a.enabled_transports, {"builtin.udpv4", "builtin.shmem"});
  ASSERT_EQ(&b, DDS_TransportSelectionQosPolicy_copy(&b, &a));
  EXPECT_NE(a.enabled_transports[0], b.enabled_transports[0]);  // a copy of its own
  EXPECT_TRUE(DDS_TransportSelectionQosPolicy_equals(&a, &b));

  ApiLogCapture log;
  // The same two aliases in the other order make the policies unequal: the sequences are compared
  // position by position, not as sets.
  setAliases(&b.enabled_transports, {"builtin.shmem", "builtin.udpv4"});
  EXPECT_FALSE(DDS_TransportSelectionQosPolicy_equals(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();
  EXPECT_FALSE(DDS_TransportSelectionQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  korvane::test::expectOneLine(log, "DDS_TransportSelectionQosPolicy_is_equalI",
                               "ERROR: Trying to change immutable policy enabled_transports");
  EXPECT_TRUE(DDS_TransportSelectionQosPolicy_is_equalI(&a, &a, DDS_BOOLEAN_TRUE));

  // A failed copy reports null.
  log.clear();
  DDS_TransportSelectionQosPolicy c;
  // Index 0 makes the first allocation inside the lambda fail. The inner expectation is on the
  // copy's result, the outer one on what the helper itself returns.
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_TransportSelectionQosPolicy_copy(&c, &a)); }));
  EXPECT_TRUE(log.contains("DDS_TransportSelectionQosPolicy_copy:ERROR: Failed to copy enabled_transports"))
      << log.text();
  log.clear();
  // Both null cases run before the log is read, so each message is looked for separately.
  EXPECT_EQ(nullptr, DDS_TransportSelectionQosPolicy_copy(nullptr, &a));
  EXPECT_EQ(nullptr, DDS_TransportSelectionQosPolicy_copy(&c, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: from"));
}

TEST(TransportQosSelection, TheEnabledTransportsListHoldsAtMost127Characters) {
  // Eight aliases of 15 characters and their seven commas: 127 characters.
  std::vector<std::string> texts(8, std::string(15, 'a'));
  // Builds a new policy for each call, so nothing but the property carries over from one
  // conversion to the next. The pointers refer to strings owned by the caller's vector, which
  // outlives the call.
  auto convert = [&](const std::vector<std::string> &t, PRESPsWriterProperty *property) {
    DDS_TransportSelectionQosPolicy p;
    std::vector<const char *> ptrs;
    for (const std::string &s : t) ptrs.push_back(s.c_str());
    setAliases(&p.enabled_transports, ptrs);
    return DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(&p, property);
  };
  PRESPsWriterProperty property{};
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, convert(texts, &property));
  // 8 * 15 characters and 7 commas make 127, which with the terminating zero fills the 128 bytes
  // exactly.
  EXPECT_EQ(127u, std::strlen(property.enabledTransports));
  EXPECT_FALSE(log.contains("exceeded")) << log.text();

  // One more character makes 128, leaving no room for the terminating zero.
  texts.back() += "b";
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, convert(texts, &property));
  // The property still held the 127-character list of the first conversion, so the empty string
  // shows that an overflow clears the list and leaves neither the old text nor a shortened one.
  EXPECT_STREQ("", property.enabledTransports);
  EXPECT_EQ(1, log.count("DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq:exceeded internal alias list "
                         "capacity of 128 characters; using \"\" ignoring the rest"))
      << log.text();
}

// Aliases are joined into the reader property's text and split again into an equal policy. The
// writer property is used as well, since the conversion accepts both kinds.
TEST(TransportQosSelection, PresentationRoundTrip) {
  DDS_TransportSelectionQosPolicy p;
  setAliases(&p.enabled_transports, {"builtin.udpv4", "my.shmem"});
  PRESPsReaderProperty reader{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(&p, &reader));
  EXPECT_STREQ("builtin.udpv4,my.shmem", reader.enabledTransports);

  DDS_TransportSelectionQosPolicy back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportSelectionQosPolicy_from_presentation_qos_policy(&back, &reader));
  EXPECT_TRUE(DDS_TransportSelectionQosPolicy_equals(&p, &back));

  // A null list leaves the aliases; an empty one empties them.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(&back.enabled_transports, nullptr));
  // The two aliases from the round trip are still there after the null list.
  EXPECT_EQ(2, DDS_StringSeq_get_length(&back.enabled_transports));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(&back.enabled_transports, ""));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&back.enabled_transports));

  // A null alias does not make a list.
  setAliases(&p.enabled_transports, {"a", nullptr});
  // The property starts zeroed, so the check below shows that the valid alias "a" in front of the
  // null one does not stay behind as a partial list.
  PRESPsWriterProperty writer{};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(&p, &writer));
  EXPECT_STREQ("", writer.enabledTransports);
}

// Each alias becomes an element of its own, and markup characters inside it are escaped, so "a<b"
// is written as a&lt;b.
TEST(TransportQosSelection, SaveWritesTheAliases) {
  DDS_TransportSelectionQosPolicy p;
  setAliases(&p.enabled_transports, {"builtin.udpv4", "a<b"});
  SavedText out;
  // Passing the policy as its own base would leave nothing to write if differences were what
  // counted, yet both aliases appear.
  DDS_TransportSelectionQosPolicy_save(&p, &p, &out.context);  // the base is ignored
  EXPECT_EQ(
      "<transport_selection>\n    <enabled_transports>\n        <element>builtin.udpv4</element>\n"
      "        <element>a&lt;b</element>\n    </enabled_transports>\n</transport_selection>\n",
      out.text());
}

}  // namespace
