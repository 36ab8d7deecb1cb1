// The partition and property readers, called as the end-tag reader calls them; the start-tag
// reader's part (what opening property and an entry element does) is played by the helpers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_partition_property.h"
#include "korvane/dds_property_qos_policy.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the list into std::string so that a test can compare it in one expectation. A null entry
// becomes the text "<null>", because building a std::string from a null pointer is undefined;
// FailedCopyNeverStoresANullName looks for that text.
std::vector<std::string> namesOf(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) {
    const char *s = *DDS_StringSeq_get_reference(seq, i);
    out.push_back(s == nullptr ? std::string("<null>") : std::string(s));
  }
  return out;
}

// Joins the names with commas and lets the sequence split them again, so {"A", "B"} travels as
// "A,B" and a name must not contain a comma itself. A failing ASSERT leaves only this helper: the
// failure is recorded, but the calling test goes on.
void setNames(DDS_StringSeq *seq, const std::vector<std::string> &names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    joined += (i == 0 ? "" : ",") + names[i];
  }
  ASSERT_EQ(DDS_StringSeq_from_delimited_string(seq, joined.c_str(), ','), DDS_RETCODE_OK);
}

// ---------------------------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------------------------

void partition(QosRecord &r, const char *tag, const char *text, DDS_XMLContext *context) {
  DDS_XMLQos_onEndPartitionElement(r.get(), tag, text, context);
}

TEST(XmlQosPartition, AListReplacesTheInheritedOne) {
  // The two kinds keep their partition in different policies of the record, so the list to check
  // is picked by kind and both must behave alike.
  for (DDS_XMLQosKind kind : {DDS_XML_PUBLISHER_QOS, DDS_XML_SUBSCRIBER_QOS}) {
    QosRecord r(kind);
    DDS_StringSeq *names =
        kind == DDS_XML_PUBLISHER_QOS ? &r->qos.publisher.partition.name : &r->qos.subscriber.partition.name;
    setNames(names, {"A", "B"});
    DDS_XMLContext context{};
    r->_appendToSequence = 0;  // partition opened
    // With the flag at 0 this first element drops "A" and "B". The elements after it must append,
    // or {"C", "C", ""} could not come out of the calls below.
    partition(r, "element", "C", &context);
    // The tag matches in another case too, and a repeated name is kept rather than merged.
    partition(r, "Element", "C", &context);
    // Empty text is a name in its own right and takes a place in the list.
    partition(r, "element", "", &context);
    partition(r, "other", "ignored", &context);
    // Closing the container after elements have come must leave them alone; the same call without
    // elements, further down, empties the list.
    partition(r, "name", "", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(namesOf(names), (std::vector<std::string>{"C", "C", ""}));
  }

  // An empty name container empties the list; a partition without members leaves it.
  QosRecord r(DDS_XML_PUBLISHER_QOS);
  setNames(&r->qos.publisher.partition.name, {"A", "B"});
  DDS_XMLContext context{};
  r->_appendToSequence = 0;
  // An unknown member neither fails nor touches the list. This is checked before name closes,
  // since the list is empty afterwards and would no longer show a difference.
  partition(r, "unknown", "", &context);
  EXPECT_EQ(namesOf(&r->qos.publisher.partition.name), (std::vector<std::string>{"A", "B"}));
  partition(r, "name", "", &context);
  EXPECT_EQ(context.error, 0);
  EXPECT_TRUE(namesOf(&r->qos.publisher.partition.name).empty());
}

TEST(XmlQosPartition, RefusalsNameTheTag) {
  // The second spelling shows that the message quotes the tag as it was passed, not a fixed form
  // of it. The handler is called without a parsed document behind it, so the line given is 0.
  for (const char *tag : {"name", "NAME"}) {
    QosRecord r(DDS_XML_SUBSCRIBER_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    partition(r, tag, "A", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(std::string("Parse error at line 0: The element ") + tag + " cannot contain text"));
  }
  // A topic record gives the handler no partition policy to fill, so the call must end in a logged
  // precondition and the error flag.
  QosRecord r(DDS_XML_TOPIC_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  partition(r, "element", "A", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("!precondition: partition == ((void *)0)"));
}

// Every allocation of appending a name fails in turn: each failure is reported with the error
// flag, and no entry of the list is ever null.
TEST(XmlQosPartition, FailedCopyNeverStoresANullName) {
  // Set once a countdown has hit the copy of the string. Without the check at the end, the test
  // could pass on failures of the sequence's growth alone.
  bool copyFailed = false;
  // Countdown 0 fails the first allocation of the call, 1 the second, and so on. The loop leaves
  // at the first countdown that the call does not use up; 20 is only an upper bound.
  for (int64_t countdown = 0; countdown < 20; ++countdown) {
    QosRecord r(DDS_XML_PUBLISHER_QOS);
    DDS_XMLContext context{};
    r->_appendToSequence = 0;
    partition(r, "element", "first", &context);
    ASSERT_EQ(context.error, 0);
    // Capturing starts after "first" is stored, so the messages found below come from the append
    // under test.
    ApiLogCapture log;
    // Armed for this one call only: allocations of the setup above would otherwise use up the
    // countdown and move the failure elsewhere.
    QEXOsapiHeap_setFailureCountdown(countdown);
    partition(r, "element", "second", &context);
    // Has to be read before the reset on the next line, which sets the countdown to -1 as well. If
    // the failure fired but error stayed 0, the run counts as not failed and must then show both
    // names.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1 && context.error == 1;
    QEXOsapiHeap_setFailureCountdown(-1);
    const std::vector<std::string> names = namesOf(&r->qos.publisher.partition.name);
    for (const std::string &n : names) {
      EXPECT_NE(n, "<null>") << "countdown " << countdown;
    }
    if (!failed) {
      EXPECT_EQ(context.error, 0);
      EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
      break;
    }
    // A failed append leaves the list as it was, with no empty place at its end.
    EXPECT_EQ(names, (std::vector<std::string>{"first"}));
    // An append can fail in two places, growing the sequence or copying the name, and each has its
    // own message. Any other message fails the test.
    if (log.contains("Internal error while parsing line 0: duplicate string")) {
      copyFailed = true;
    } else {
      EXPECT_TRUE(log.contains("Internal error while parsing line 0: failed to ensure sequence length"));
    }
  }
  EXPECT_TRUE(copyFailed);
}

// ---------------------------------------------------------------------------------------------
// Property
// ---------------------------------------------------------------------------------------------

DDS_PropertyQosPolicy *propertyOf(QosRecord &r) {
  // The default branch stands for the data reader but also catches every kind not listed. Call
  // this only for the participant, writer and reader kinds; for another, such as the publisher, it
  // would return the reader's field.
  switch (r->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &r->qos.participant.property;
    case DDS_XML_DATAWRITER_QOS:
      return &r->qos.writer.property;
    default:
      return &r->qos.reader.property;
  }
}

// Keeps the order of the sequence, so comparisons with an Entries list check the order too. Name
// and value of each entry must be non-null, as both are turned into std::string.
Entries entriesOf(QosRecord &r) {
  Entries out;
  DDS_PropertyQosPolicy *p = propertyOf(r);
  for (DDS_Long i = 0; i < DDS_PropertySeq_get_length(&p->value); ++i) {
    DDS_Property_t *e = DDS_PropertySeq_get_reference(&p->value, i);
    out.emplace_back(e->name, e->value);
  }
  return out;
}

DDS_Boolean propagateOf(QosRecord &r, const char *name) {
  // A missing entry gives 99, which equals neither boolean, so an expectation of true or of false
  // fails instead of passing by chance.
  DDS_Property_t *e = DDS_PropertyQosPolicyHelper_lookup_property(propertyOf(r), name);
  return e == nullptr ? static_cast<DDS_Boolean>(99) : e->propagate;
}

// What the start-tag reader does when property opens.
void openProperty(QosRecord &r, bool inherit) {
  // openEntry puts this to 0, so the 1 lasts only as long as no entry has been opened, as in a
  // container that closes empty.
  r->_propertyExpectingValue = 1;
  // Both flags follow the inherit attribute: with 1 the entries are merged into the list that is
  // there, with 0 they take its place.
  r->_propertyInherit = inherit ? 1 : 0;
  r->_appendToSequence = inherit ? 1 : 0;
}

void end(QosRecord &r, const char *tag, const char *text, DDS_XMLContext *context) {
  DDS_XMLQos_onEndPropertyElement(r.get(), tag, text, context);
}

// What the start-tag reader does when an entry element opens.
void openEntry(QosRecord &r) {
  // State that belongs to one entry starts over: a name is due first, and propagation is off until
  // a propagate element turns it on.
  r->_propertyExpectingValue = 0;
  r->_propertyPropagate = 0;
}

// Plays one entry in document order; the closing element is the call that stores it. A null
// propagate means that the element is absent, not that it is empty. The calls go on after a
// refusal, so callers look at context.error afterwards.
void entry(QosRecord &r, const char *name, const char *value, DDS_XMLContext *context,
           const char *propagate = nullptr) {
  openEntry(r);
  end(r, "name", name, context);
  end(r, "value", value, context);
  if (propagate != nullptr) {
    end(r, "propagate", propagate, context);
  }
  end(r, "element", "", context);
}

// The participant's default list holds system properties: the tests start from a known one.
void emptyList(QosRecord &r) { ASSERT_TRUE(DDS_PropertySeq_set_length(&propertyOf(r)->value, 0)); }

// Sets the inherited list to p=1, q=2, neither propagated. Tests override p and leave q alone, so
// q shows whether the inherited entries survived.
void withBase(QosRecord &r) {
  emptyList(r);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(propertyOf(r), "p", "1", DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(propertyOf(r), "q", "2", DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
}

TEST(XmlQosProperty, MergeByNameOrReplaceWithInheritFalse) {
  struct Row {
    DDS_XMLQosKind kind;
    bool inherit;
    Entries expected;
  };
  // The base is p=1, q=2 and the document brings p=9 and r=3. Inheriting overwrites p in its
  // place, keeps q and appends r, giving p, q, r; replacing drops q and leaves p, r.
  const Row rows[] = {
      {DDS_XML_PARTICIPANT_QOS, true, {{"p", "9"}, {"q", "2"}, {"r", "3"}}},
      {DDS_XML_DATAWRITER_QOS, true, {{"p", "9"}, {"q", "2"}, {"r", "3"}}},
      {DDS_XML_DATAREADER_QOS, true, {{"p", "9"}, {"q", "2"}, {"r", "3"}}},
      {DDS_XML_PARTICIPANT_QOS, false, {{"p", "9"}, {"r", "3"}}},
      {DDS_XML_DATAREADER_QOS, false, {{"p", "9"}, {"r", "3"}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + (row.inherit ? " inherit" : " replace"));
    QosRecord r(row.kind);
    withBase(r);
    DDS_XMLContext context{};
    openProperty(r, row.inherit);
    entry(r, "p", "9", &context);
    // Only r asks for propagation, so the two propagate checks below show that the setting goes to
    // its own entry and to no other.
    entry(r, "r", "3", &context, "true");
    // With no entry open, this closing tag with empty text is not taken as the value of an entry
    // and must leave the list alone.
    end(r, "value", "", &context);  // the container
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(entriesOf(r), row.expected);
    EXPECT_EQ(propagateOf(r, "r"), DDS_BOOLEAN_TRUE);
    EXPECT_EQ(propagateOf(r, "p"), DDS_BOOLEAN_FALSE);
  }
}

TEST(XmlQosProperty, EmptyContainerAndRepeatedNames) {
  for (bool inherit : {true, false}) {
    QosRecord r(DDS_XML_PARTICIPANT_QOS);
    withBase(r);
    DDS_XMLContext context{};
    openProperty(r, inherit);
    // No entry came before the container closed. Inherited, the two base entries stay; with
    // inherit false this call alone has to empty the list.
    end(r, "value", "", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(entriesOf(r).size(), inherit ? 2u : 0u);
  }

  // inherit="false": the first of two entries of one name stays, the add says so, the document
  // goes on. Inherited: the second wins.
  {
    QosRecord r(DDS_XML_DATAWRITER_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    openProperty(r, false);
    entry(r, "p", "first", &context);
    entry(r, "p", "second", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(entriesOf(r), (Entries{{"p", "first"}}));
    EXPECT_TRUE(log.contains("PROPERTY ALREADY EXISTS"));
  }
  {
    // The list is not emptied here, so expecting exactly one entry relies on a writer's default
    // list having no properties, unlike the participant's.
    QosRecord r(DDS_XML_DATAWRITER_QOS);
    DDS_XMLContext context{};
    openProperty(r, true);
    entry(r, "p", "first", &context);
    entry(r, "p", "second", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(entriesOf(r), (Entries{{"p", "second"}}));
  }
  // An entry without propagate is not propagated even after one that was.
  {
    QosRecord r(DDS_XML_DATAREADER_QOS);
    DDS_XMLContext context{};
    openProperty(r, true);
    entry(r, "a", "1", &context, "yes");
    entry(r, "b", "2", &context);
    EXPECT_EQ(propagateOf(r, "a"), DDS_BOOLEAN_TRUE);
    EXPECT_EQ(propagateOf(r, "b"), DDS_BOOLEAN_FALSE);
  }
}

// Each row is a small script of closing tags played against one record. Together they pin the
// order within an entry: a name, then its value, with the closing element and propagate accepted
// only around a complete pair.
TEST(XmlQosProperty, StateMachineRefusals) {
  using Step = std::pair<const char *, const char *>;  // closing tag, text; "+" opens an entry
  struct Row {
    const char *what;
    std::vector<Step> steps;
    const char *error;
  };
  // The message names what is missing at that moment. In "two values", a and 1 complete the pair,
  // so the value 2 finds no name waiting and the name is reported; in "two names", b arrives while
  // a still waits for its value.
  const Row rows[] = {
      {"value before name", {{"+", ""}, {"value", "v"}}, "property element has no name specified"},
      {"two names", {{"+", ""}, {"name", "a"}, {"name", "b"}}, "property element has no value specified"},
      {"name without value", {{"+", ""}, {"name", "a"}, {"element", ""}}, "property element has no value specified"},
      {"two values", {{"+", ""}, {"name", "a"}, {"value", "1"}, {"value", "2"}},
       "property element has no name specified"},
      // An entry with neither name nor value, right after a stored one: refused, never a second
      // copy of the previous entry.
      {"empty entry", {{"+", ""}, {"name", "a"}, {"value", "1"}, {"element", ""}, {"+", ""}, {"element", ""}},
       "property element has no name specified"},
      {"propagate only", {{"+", ""}, {"propagate", "true"}, {"element", ""}}, "property element has no name specified"},
      {"bad propagate", {{"+", ""}, {"name", "a"}, {"value", "1"}, {"propagate", "on"}}, "boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    QosRecord r(DDS_XML_PARTICIPANT_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    openProperty(r, false);
    for (const Step &s : row.steps) {
      // Compared as std::string because the step holds a char pointer, and == on two pointers
      // would compare addresses.
      if (std::string(s.first) == "+") {
        openEntry(r);
      } else if (context.error == 0) {
        end(r, s.first, s.second, &context);
      }
    }
    EXPECT_EQ(context.error, 1);
    EXPECT_TRUE(log.contains(row.error));
    // One entry is allowed because "empty entry" stores a=1 before its second entry is refused;
    // two would mean that a was stored again.
    EXPECT_LE(entriesOf(r).size(), 1u);
  }

  // A property handler reached for a kind without the policy.
  QosRecord r(DDS_XML_PUBLISHER_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  end(r, "name", "a", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.contains("!precondition: property == ((void *)0)"));
}

TEST(XmlQosProperty, NameAndValueLimits) {
  struct Row {
    size_t nameLength;
    size_t valueLength;
    const char *error;  // null: stored
    // Whether an accepted value is held outside the reader's fixed buffer afterwards. Refused rows
    // do not look at it.
    bool heapValue;
  };
  // Each limit is tried from both sides, in characters without the terminating null. A name may
  // have 2047. A value up to 2047 stays in the buffer, from 2048 to 32767 it goes to the heap, and
  // 32768 is refused.
  const Row rows[] = {
      {2047, 1, nullptr, false},
      {2048, 1, "property name too long", false},
      {1, 2047, nullptr, false},
      {1, 2048, nullptr, true},
      {1, 32767, nullptr, true},
      {1, 32768, "property value too long", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.nameLength) + "/" + std::to_string(row.valueLength));
    QosRecord r(DDS_XML_DATAWRITER_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    const std::string name(row.nameLength, 'n');
    const std::string value(row.valueLength, 'v');
    openProperty(r, true);
    entry(r, name.c_str(), value.c_str(), &context);
    if (row.error != nullptr) {
      EXPECT_EQ(context.error, 1);
      EXPECT_TRUE(log.contains(row.error));
      // After the refusal the remaining calls of entry still ran on a failed document, so the list
      // is not examined.
      continue;
    }
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(entriesOf(r), (Entries{{name, value}}));
    // Compares addresses: the value pointer is the buffer itself unless the value was too long for
    // it. The calls above never close property, so both pointers are still there.
    EXPECT_EQ(r->_propertyValue != r->_propertyValueBuffer, row.heapValue);
  }

  // A short value after a long one releases the heap copy and uses the buffer again.
  QosRecord r(DDS_XML_DATAWRITER_QOS);
  DDS_XMLContext context{};
  openProperty(r, true);
  // 5000 lies between the buffer's limit of 2047 and the maximum of 32767, so this value needs the
  // heap.
  const std::string longValue(5000, 'x');
  entry(r, "a", longValue.c_str(), &context);
  entry(r, "b", "short", &context);
  EXPECT_EQ(r->_propertyValue, r->_propertyValueBuffer);
  // The long value is still complete after the reader has moved on to "short", so the stored entry
  // has its own copy.
  EXPECT_EQ(entriesOf(r), (Entries{{"a", longValue}, {"b", "short"}}));
}

// Entries that would carry a code address as text are never taken from a document.
TEST(XmlQosProperty, CodeAddressPropertiesAreSkippedWithAWarning) {
  QosRecord r(DDS_XML_PARTICIPANT_QOS);
  emptyList(r);
  DDS_XMLContext context{};
  ApiLogCapture log;
  openProperty(r, false);
  // The first two names end in a function pointer suffix and are dropped. The third has driver_ptr
  // only at its start and is kept, so finding the word anywhere in the name is not enough.
  entry(r, "x.create_function_ptr", "0x401000", &context);
  entry(r, "dds.data_reader.state.odbc.driver_ptr", "0x402000", &context);
  entry(r, "driver_ptr.count", "1", &context);
  // Skipping an entry is not an error; the document goes on, and each skipped name is logged once.
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(entriesOf(r), (Entries{{"driver_ptr.count", "1"}}));
  EXPECT_EQ(log.count("x.create_function_ptr"), 1);
  EXPECT_EQ(log.count("dds.data_reader.state.odbc.driver_ptr"), 1);
}

// Every allocation of storing an entry fails in turn: a property that was not stored always
// fails the document with "failed to store property".
TEST(XmlQosProperty, FailedStoreFailsTheDocument) {
  // The two modes store through different calls, assert when inheriting and add when replacing, so
  // each has its own failures to go through.
  for (bool inherit : {true, false}) {
    bool sawFailure = false;
    for (int64_t countdown = 0; countdown < 30; ++countdown) {
      SCOPED_TRACE(std::to_string(countdown) + (inherit ? " assert" : " add"));
      QosRecord r(DDS_XML_PARTICIPANT_QOS);
      emptyList(r);
      DDS_XMLContext context{};
      openProperty(r, inherit);
      // Stored before the failure is armed, so the failing store works on a list that already has
      // an entry, and losing that one would show in the count.
      entry(r, "first", "1", &context);
      ASSERT_EQ(context.error, 0);
      ApiLogCapture log;
      openEntry(r);
      end(r, "name", "dds.transport.load_plugins", &context);
      end(r, "value", "dds.transport.UDPv4.builtin", &context);
      // Name and value are read in full before the countdown is armed; only the allocations made
      // by the closing element are to fail.
      ASSERT_EQ(context.error, 0);
      QEXOsapiHeap_setFailureCountdown(countdown);
      end(r, "element", "", &context);
      // Says only that an allocation failed, not that the entry was lost, which is why the lookup
      // below decides that separately.
      const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
      QEXOsapiHeap_setFailureCountdown(-1);
      const bool stored = DDS_PropertyQosPolicyHelper_lookup_property(propertyOf(r), "dds.transport.load_plugins") !=
                          nullptr;
      if (!injected) {
        EXPECT_TRUE(stored);
        EXPECT_EQ(context.error, 0);
        break;
      }
      if (!stored) {
        sawFailure = true;
        EXPECT_EQ(context.error, 1);
        EXPECT_TRUE(log.contains("Internal error while parsing line 0: failed to store property"));
      }
      // The count is exact: "first" plus the new entry when it was stored, "first" alone when not,
      // so no half-built entry may stay behind.
      EXPECT_EQ(DDS_PropertyQosPolicyHelper_get_number_of_properties(propertyOf(r)), stored ? 2 : 1);
    }
    EXPECT_TRUE(sawFailure);
  }
}

// A whole document: each QoS element's property reader has its buffers while a property element is
// read and none once it has closed, values on the heap included; the entries are all there.
TEST(XmlQosProperty, TheReadersBuffersLastOnlyWhileAPropertyElementIsRead) {
  DDS_XMLParser *parser = korvane::test::XmlQosParser_create();
  ASSERT_NE(parser, nullptr);
  // 3000 characters are more than the buffer holds, so reading w.long needs a heap copy that must
  // be gone when the element has closed.
  const std::string longValue(3000, 'v');
  // The durability element after property shows that the writer is read on normally, and the empty
  // topic_qos gives an element that never had a property to read.
  const std::string document =
      "<dds><qos_library name=\"L\"><qos_profile name=\"P\">"
      "<datawriter_qos><property><value>"
      "<element><name>w.short</name><value>1</value></element>"
      "<element><name>w.long</name><value>" + longValue + "</value></element>"
      "</value></property><durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability>"
      "</datawriter_qos>"
      "<datareader_qos><property><value><element><name>r.one</name><value>2</value></element>"
      "</value></property></datareader_qos>"
      "<topic_qos/>"
      "</qos_profile></qos_library></dds>";
  DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser, document.c_str());
  ASSERT_NE(root, nullptr);
  DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root, "L::P");
  ASSERT_NE(profile, nullptr);
  int qosElements = 0;
  for (QEXXMLObject *child = QEXXMLObject_getFirstChild(profile); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    // The cast holds because the profile in this document has QoS elements as its only children.
    // The count of 3 after the loop shows that each of them was visited.
    const auto *qos = reinterpret_cast<const DDS_XMLQos *>(child);
    EXPECT_EQ(nullptr, qos->_propertyName) << QEXXMLObject_getTagName(child);
    EXPECT_EQ(nullptr, qos->_propertyValueBuffer);
    EXPECT_EQ(nullptr, qos->_propertyValue);
    ++qosElements;
  }
  EXPECT_EQ(3, qosElements);
  DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
  const DDS_DataWriterQos *writer =
      DDS_XMLQosProfile_get_datawriter_dds_qos(reinterpret_cast<DDS_XMLQosProfile *>(profile), &isDefault, nullptr);
  ASSERT_NE(writer, nullptr);
  // The lookup takes a non-const policy; the test only reads through it.
  auto *writerProperty = const_cast<DDS_PropertyQosPolicy *>(&writer->property);
  DDS_Property_t *shortEntry = DDS_PropertyQosPolicyHelper_lookup_property(writerProperty, "w.short");
  DDS_Property_t *longEntry = DDS_PropertyQosPolicyHelper_lookup_property(writerProperty, "w.long");
  ASSERT_NE(shortEntry, nullptr);
  ASSERT_NE(longEntry, nullptr);
  EXPECT_STREQ(shortEntry->value, "1");
  EXPECT_EQ(std::string(longEntry->value), longValue);
  EXPECT_EQ(writer->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  const DDS_DataReaderQos *reader =
      DDS_XMLQosProfile_get_datareader_dds_qos(reinterpret_cast<DDS_XMLQosProfile *>(profile), &isDefault, nullptr);
  ASSERT_NE(reader, nullptr);
  DDS_Property_t *readerEntry =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(&reader->property), "r.one");
  ASSERT_NE(readerEntry, nullptr);
  EXPECT_STREQ(readerEntry->value, "2");
  // The tree is freed through its parser, so it has to go first, and the QoS pointers taken above
  // are not used after this.
  korvane::test::XmlQosParser_freeTree(parser, root);
  korvane::test::XmlQosParser_destroy(parser);
}

}  // namespace
