// Transport and thread settings elements in whole documents, through the QoS element's start-tag
// and end-tag readers: lists that replace what a base element gave (also after another list
// member of the same QoS element), inherited lists kept when the element does not name them, and
// refusals reported with the document's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_reader_fixture.h"
#include "api/xml/xml_qos_save.h"
#include "korvane/dds_transport_qos.h"

namespace korvane::test {
namespace {

// Whole documents are parsed here and the resulting QoS structures compared with what the text
// says, so inheritance through base_name, nesting and line counting take part as well as the
// member handlers. The first tests give a base element and derived ones in a single document, look
// them up by their full names and compare the lists, which these two helpers copy into vectors.
// The refusal test expects no tree, just one log line with the right position. The last test goes
// round the full circle: parse, save, parse the saved text with a second parser, and compare both
// structures.
std::vector<DDS_Long> longs(DDS_LongSeq &s) {
  std::vector<DDS_Long> v;
  for (int32_t i = 0; i < s.length(); ++i) v.push_back(s[i]);
  return v;
}

std::vector<std::string> strings(DDS_StringSeq &s) {
  std::vector<std::string> v;
  // A null entry is shown as a word, because building a std::string from a null pointer is
  // undefined.
  for (int32_t i = 0; i < s.length(); ++i) v.push_back(s[i] != nullptr ? s[i] : "(null)");
  return v;
}

// A cpu_list read after another list member of the same QoS element (here the property list)
// still replaces the CPUs of the base element.
TEST(XmlQosTransportDocument, CpuListAfterAnotherListReplacesTheInheritedCpus) {
  QosTree tree;
  ApiLogCapture log;
  // The base b gives CPU 5. The element x reads a property list first and then its own cpu_list,
  // while y names no cpu_list at all. If the append state left by the property list carried over
  // to the CPUs, x would end with 5 and 0 instead of 0.
  ASSERT_NE(tree.parse(profileDocument(
                "<participant_qos name=\"b\">\n"
                "<event><thread><cpu_list><element>5</element></cpu_list></thread></event>\n"
                "</participant_qos>\n"
                "<participant_qos name=\"x\" base_name=\"L::P::b\">\n"
                "<property><value><element><name>p</name><value>1</value></element></value></property>\n"
                "<event><thread><cpu_list><element>0</element></cpu_list></thread></event>\n"
                "</participant_qos>\n"
                "<participant_qos name=\"y\" base_name=\"L::P::b\">\n"
                "<event><thread><priority>2</priority></thread></event>\n"
                "</participant_qos>\n")),
            nullptr)
      << log.text();
  DDS_XMLQos *b = tree.qos("L::P::b");
  DDS_XMLQos *x = tree.qos("L::P::x");
  DDS_XMLQos *y = tree.qos("L::P::y");
  // The lookups are asserted before use, as the checks below read through these pointers.
  ASSERT_NE(b, nullptr);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // The base is checked as well: reading x and y must work on their own copies of the list and
  // leave the base's 5 alone.
  EXPECT_EQ(longs(b->qos.participant.event.thread.cpu_list), std::vector<DDS_Long>{5});
  EXPECT_EQ(longs(x->qos.participant.event.thread.cpu_list), std::vector<DDS_Long>{0});
  // The property list was read (into the inherited properties) before the cpu_list.
  bool propertyRead = false;
  DDS_PropertySeq &properties = x->qos.participant.property.value;
  // The entry is searched for by name instead of at a fixed index, because the list also holds
  // what x inherited.
  for (int32_t i = 0; i < properties.length(); ++i) {
    propertyRead = propertyRead || std::string(properties[i].name) == "p";
  }
  EXPECT_TRUE(propertyRead);
  // Without a cpu_list the base's CPUs stay.
  EXPECT_EQ(longs(y->qos.participant.event.thread.cpu_list), std::vector<DDS_Long>{5});
  // The inherited CPUs and the element's own priority end up in the same structure, so naming one
  // member of thread does not reset the others.
  EXPECT_EQ(y->qos.participant.event.thread.priority, 2);
}

TEST(XmlQosTransportDocument, EndpointListsReplaceOrKeepTheBaseLists) {
  QosTree tree;
  ApiLogCapture log;
  // What counts is whether the list's own tag appears. In keep, an empty unicast element never
  // names value, so the base's two entries stay. In replace, an empty enabled_transports names the
  // list and so empties it, and pe does the same with an empty value inside default_unicast.
  ASSERT_NE(tree.parse(profileDocument(
                "<writer_qos name=\"w\">\n"
                "<unicast><value><element><transports><element>udpv4</element><element>shmem</element></transports>"
                "<receive_port>7411</receive_port></element><element><receive_port>0x1CF4</receive_port></element>"
                "</value></unicast>\n"
                "<transport_selection><enabled_transports><element>builtin.udpv4</element></enabled_transports>"
                "</transport_selection>\n"
                "<encapsulation><value><element><transports><element>builtin.shmem</element></transports>"
                "<encapsulations><element>ENCAPSULATION_ID_CDR_LE</element><element>0x81</element></encapsulations>"
                "</element></value></encapsulation>\n"
                "<transport_priority><value>-5</value></transport_priority>\n"
                "</writer_qos>\n"
                "<writer_qos name=\"keep\" base_name=\"L::P::w\">\n"
                "<unicast/>\n"
                "</writer_qos>\n"
                "<writer_qos name=\"replace\" base_name=\"L::P::w\">\n"
                "<unicast><value><element><receive_port>1</receive_port></element></value></unicast>\n"
                "<transport_selection><enabled_transports/></transport_selection>\n"
                "</writer_qos>\n"
                "<reader_qos name=\"r\">\n"
                "<multicast><value><element><receive_address>239.255.0.1</receive_address></element></value>"
                "<kind>UNICAST_ONLY_TRANSPORT_MULTICAST_QOS</kind></multicast>\n"
                "</reader_qos>\n"
                "<participant_qos name=\"p\">\n"
                "<transport_builtin><mask>UDPv4 | SHMEM</mask></transport_builtin>\n"
                "<default_unicast><value><element><transports><element>builtin.udpv4</element></transports>"
                "</element></value></default_unicast>\n"
                "</participant_qos>\n"
                "<participant_qos name=\"pe\" base_name=\"L::P::p\">\n"
                "<default_unicast><value/></default_unicast>\n"
                "</participant_qos>\n")),
            nullptr)
      << log.text();
  DDS_DataWriterQos &w = tree.qos("L::P::w")->qos.writer;
  // Asserted, because the entries are indexed straight after; the same holds for the other length
  // assertions in this test.
  ASSERT_EQ(w.unicast.value.length(), 2);
  EXPECT_EQ(strings(w.unicast.value[0].transports), (std::vector<std::string>{"udpv4", "shmem"}));
  EXPECT_EQ(w.unicast.value[0].receive_port, 7411);
  // The second entry names no transports and must not take over udpv4 and shmem from the first
  // one.
  EXPECT_EQ(w.unicast.value[1].transports.length(), 0);
  // The port was written as 0x1CF4, which is 4096 + 3072 + 240 + 4 = 7412.
  EXPECT_EQ(w.unicast.value[1].receive_port, 7412);
  EXPECT_EQ(strings(w.transport_selection.enabled_transports), std::vector<std::string>{"builtin.udpv4"});
  ASSERT_EQ(w.encapsulation.value.length(), 1);
  EXPECT_EQ(strings(w.encapsulation.value[0].transports), std::vector<std::string>{"builtin.shmem"});
  ASSERT_EQ(w.encapsulation.value[0].encapsulations.length(), 2);
  // The symbolic name and the hexadecimal number go into one list, in document order: the name
  // gives 1, the number 0x81.
  EXPECT_EQ(w.encapsulation.value[0].encapsulations[0], 1);
  EXPECT_EQ(w.encapsulation.value[0].encapsulations[1], 0x81);
  EXPECT_EQ(w.transport_priority.value, -5);

  DDS_DataWriterQos &keep = tree.qos("L::P::keep")->qos.writer;
  // Had the empty unicast element counted as a new list, this length would be 0.
  EXPECT_EQ(keep.unicast.value.length(), 2);
  EXPECT_EQ(strings(keep.transport_selection.enabled_transports), std::vector<std::string>{"builtin.udpv4"});
  DDS_DataWriterQos &replace = tree.qos("L::P::replace")->qos.writer;
  ASSERT_EQ(replace.unicast.value.length(), 1);
  // One entry, not three: the new list takes the place of the base's two entries instead of
  // following them.
  EXPECT_EQ(replace.unicast.value[0].receive_port, 1);
  EXPECT_EQ(replace.transport_selection.enabled_transports.length(), 0);
  // Replacing two of the lists leaves the encapsulation list alone, since the derived element does
  // not mention it.
  EXPECT_EQ(replace.encapsulation.value.length(), 1);

  DDS_DataReaderQos &r = tree.qos("L::P::r")->qos.reader;
  ASSERT_EQ(r.multicast.value.length(), 1);
  EXPECT_STREQ(r.multicast.value[0].receive_address, "239.255.0.1");
  // The kind follows the closed value list in the document, so it has to be read as a member of
  // multicast and not as part of an entry.
  EXPECT_EQ(r.multicast.kind, DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS);

  DDS_DomainParticipantQos &p = tree.qos("L::P::p")->qos.participant;
  // UDPv4 | SHMEM spells out the two transports of the default mask, so the named form and the
  // constant must agree.
  EXPECT_EQ(p.transport_builtin.mask, DDS_TRANSPORTBUILTIN_MASK_DEFAULT);
  EXPECT_EQ(p.default_unicast.value.length(), 1);
  DDS_DomainParticipantQos &pe = tree.qos("L::P::pe")->qos.participant;
  // The empty value clears the entry inherited from the base, while the mask, which this element
  // does not mention, comes through unchanged.
  EXPECT_EQ(pe.default_unicast.value.length(), 0);
  EXPECT_EQ(pe.transport_builtin.mask, DDS_TRANSPORTBUILTIN_MASK_DEFAULT);
  EXPECT_EQ(log.count("ERROR"), 0) << log.text();
}

TEST(XmlQosTransportDocument, RefusalsNameTheDocumentLine) {
  struct Case {
    std::string body;  // the QoS element, starting on line 4 of the document
    std::string line;
  };
  const Case cases[] = {
      {"<participant_qos name=\"p\">\n<transport_builtin>\n<mask>UDPv4|</mask>\n</transport_builtin>\n"
       "</participant_qos>\n",
       "Parse error at line 6: The value associated to the tag 'mask' is not valid"},
      {"<reader_qos name=\"r\">\n<multicast><kind>UNICAST</kind></multicast>\n</reader_qos>\n",
       "Internal error while parsing line 5: kind not valid"},
      {"<writer_qos name=\"w\">\n<encapsulation><value><element><encapsulations>\n<element>65536</element>\n"
       "</encapsulations></element></value></encapsulation>\n</writer_qos>\n",
       "Parse error at line 6: unsigned short expected"},
      {"<participant_qos name=\"p\">\n<event><thread>\n<cpu_rotation>ROUND_ROBIN</cpu_rotation>\n"
       "</thread></event>\n</participant_qos>\n",
       "Parse error at line 6: The value associated to the tag 'cpu_rotation' is not valid"},
  };
  for (const Case &c : cases) {
    // A new tree and log for each case keep a refused document and its lines out of the next one.
    QosTree tree;
    ApiLogCapture log;
    // One bad member refuses the whole document, so there is no partly filled tree to look at.
    EXPECT_EQ(tree.parse(profileDocument(c.body)), nullptr) << c.body;
    // The count has to be exactly one: the refusal must not be reported again as the enclosing
    // elements close.
    EXPECT_EQ(log.count(c.line), 1) << c.body << "\n" << log.text();
  }
}

// What these readers take in and the QoS saves write out agree: each element saved and read into
// a new tree gives an equal QoS (the saves write CPU lists, rotations, multicast kinds and
// built-in masks in their own forms; multicast mappings and encapsulations are never written).
TEST(XmlQosTransportDocument, SavedElementsReadBackEqual) {
  // Each entry becomes a document of its own, so the profile has a single child to save. The
  // second one holds the two values that are easily lost in saving, a mask of zero and a list that
  // was emptied on purpose.
  const char *const elements[] = {
      "<participant_qos name=\"e\">"
      "<event><thread><mask>STDIO</mask><cpu_list><element>1</element><element>3</element></cpu_list>"
      "<cpu_rotation>CPU_RR_ROTATION</cpu_rotation><stack_size>THREAD_STACK_SIZE_DEFAULT</stack_size>"
      "</thread></event>"
      "<receiver_pool><thread><cpu_list><element>2</element></cpu_list></thread></receiver_pool>"
      "<transport_builtin><mask>MASK_DEFAULT | UDPv6</mask></transport_builtin>"
      "<default_unicast><value><element><receive_port>7411</receive_port></element></value></default_unicast>"
      "</participant_qos>",
      "<participant_qos name=\"none\"><transport_builtin><mask>MASK_NONE</mask></transport_builtin>"
      "<default_unicast><value/></default_unicast></participant_qos>",
      "<datareader_qos name=\"r\">"
      "<multicast><value><element><transports><element>udpv4</element></transports>"
      "<receive_address>239.255.0.9</receive_address><receive_port>7401</receive_port></element></value>"
      "<kind>UNICAST_ONLY_TRANSPORT_MULTICAST_QOS</kind></multicast>"
      "<transport_selection><enabled_transports><element>a</element><element>b</element>"
      "</enabled_transports></transport_selection>"
      "<transport_priority><value>-5</value></transport_priority>"
      "</datareader_qos>",
  };
  for (const char *element : elements) {
    ApiLogCapture log;
    // Two parsers keep both trees alive together, which the comparison needs, and give the second
    // reading nothing left over from the first.
    DDS_XMLParser *firstParser = XmlQosParser_create();
    DDS_XMLParser *secondParser = XmlQosParser_create();
    ASSERT_NE(firstParser, nullptr);
    ASSERT_NE(secondParser, nullptr);
    DDS_XMLObject *first = XmlQosParser_parseString(firstParser, profileDocument(element).c_str());
    ASSERT_NE(first, nullptr) << element << log.text();
    // L::P is the enclosing profile; its first child is the QoS element under test, whatever name
    // or kind it has.
    DDS_XMLObject *object = DDS_XMLObject_get_first_child(XmlQosParser_lookup(first, "L::P"));
    ASSERT_NE(object, nullptr);
    SaveBuffer out(0);
    // The save writes the element without its surroundings, so the text is wrapped by
    // profileDocument again before it is parsed.
    DDS_XMLQos_save(object, &out.context);
    DDS_XMLObject *second = XmlQosParser_parseString(secondParser, profileDocument(out.text()).c_str());
    ASSERT_NE(second, nullptr) << out.text() << log.text();
    // The cast does no type check. It holds because the profile contains nothing but a QoS
    // element, so an entry added above must keep to that.
    auto *a = reinterpret_cast<DDS_XMLQos *>(object);
    auto *b = reinterpret_cast<DDS_XMLQos *>(DDS_XMLObject_get_first_child(XmlQosParser_lookup(second, "L::P")));
    ASSERT_NE(b, nullptr);
    // The kinds are compared first, because the branch below picks the structure for both sides by
    // looking at the first one's kind.
    ASSERT_EQ(a->qosKind, b->qosKind);
    if (a->qosKind == DDS_XML_PARTICIPANT_QOS) {
      EXPECT_TRUE(DDS_DomainParticipantQos_equals(&a->qos.participant, &b->qos.participant)) << out.text();
    } else {
      EXPECT_TRUE(DDS_DataReaderQos_equals(&a->qos.reader, &b->qos.reader)) << out.text();
    }
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
    // Searched for separately, since the ERROR count above would miss a line that reports a
    // difference without that word.
    EXPECT_FALSE(log.contains("unequal")) << log.text();
    // The trees are released after the last comparison, as a and b point into them, and before the
    // parsers that made them.
    XmlQosParser_freeTree(firstParser, first);
    XmlQosParser_freeTree(secondParser, second);
    XmlQosParser_destroy(firstParser);
    XmlQosParser_destroy(secondParser);
  }
}

}  // namespace
}  // namespace korvane::test
