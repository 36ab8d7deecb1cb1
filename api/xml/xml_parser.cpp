/*
 * Sets up an XML parser for configuration documents and loads documents into one tree from files,
 * texts, URL groups or URL lists. Initialization builds the default QoS values, fills the include
 * context and registers a class for each row of a tag table; finalization undoes this through the
 * same parser. The URL readers work in layers: a list is split into groups, a group into pieces,
 * and a piece ends in a file or text parse. The root returned by one parse is passed to the next,
 * so that several sources build on the same tree.
 */
#include "api/xml/xml_parser.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_config_dtd.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_library.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_save.h"
#include "api/xml/xml_topic_config.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_include.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_string_seq.h"
#include "platform/file_utility.h"
#include "platform/heap.h"
#include "platform/log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// Compared with initializationMarker to tell a live parser from raw memory:
// DDS_XMLParser_initialize returns at once when it finds this value, and DDS_XMLParser_finalize
// does so when it does not.
constexpr uint32_t kInitialized = 0x7344;
// Groups nested in groups ("[[a|b]|c]") are read by recursion: deeper nesting is refused as a
// malformed URL rather than exhausting the stack.
constexpr int kMaxGroupDepth = 32;

const QEXLogMessage kLoading_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x60), "Loading : %s\n"};
const QEXLogMessage kRegisteringExtension_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x61),
                                               "Error registering the extension %s\n"};
const QEXLogMessage kVersionAttention_ss = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x62),
    "ATTENTION: The version declared in this file (\"%s\") is different from the version of QEX Data "
    "Distribution Service (\"%s\"). If these versions are not compatible, that incompatibility could be the "
    "cause of this error\n"};
const QEXLogMessage kCreateClass_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x63),
                                       "%s:!create XML class extension %s\n"};
const QEXLogMessage kNoSpaceString_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x64),
                                        "no space on heap for string of %d characters\n"};

// Selects the pointer a class receives as its user data: none, the parser itself, or the address
// of the parser's includeContext. The last two point into the DDS_XMLParser object, so an
// initialized parser must stay at its address.
enum class UserData { NONE, PARSER, INCLUDE_CONTEXT };

// How the parser makes the class of each configuration tag, in registration order.
struct ClassRow {
  const char *tag;
  DDS_XMLExtensionClass_OnStartTagFunction onStartTag;
  DDS_XMLExtensionClass_OnEndTagFunction onEndTag;
  DDS_XMLExtensionClass_NewObjectFunction newObject;
  DDS_XMLExtensionClass_DeleteObjectFunction deleteObject;
  // Null for the tags that have no function to write them back, such as the domain and participant
  // elements.
  DDS_XMLExtensionClass_SaveFunction save;
  UserData userData;
  bool reopenable;
  bool root;
  bool typeClass;        // shared with the nested parsers of the includes
  // An empty string is a third case, used by the two participant library tags: the failure is then
  // logged with kCreateClass_ss, which takes the method and the tag.
  const char *logName;   // the name a creation failure gives (null: the tag in angle brackets)
};

// The QoS tags share one set of functions, so a row differs in its tag and save function alone.
// The handlers therefore cannot tell the kinds apart by which function was called.
#define KORVANE_XML_QOS_ROW(TAG, SAVE)                                                                     \
  {TAG, DDS_XMLQos_on_start_tag, DDS_XMLQos_on_end_tag, DDS_XMLQos_new, DDS_XMLQos_delete, SAVE,          \
   UserData::NONE, false, false, false, nullptr}

// The table must have exactly DDS_XMLParser_CLASS_COUNT rows. An extra one does not compile, while
// a missing one would leave a row with a null tag that the loops below still visit. The row order
// is also the order of creation and registration, and it fixes the order of the entries in
// typeClasses. Two tags may share all their functions and still need a row each, as writer_qos and
// datawriter_qos do, because classes are found by tag.
const ClassRow kClassRows[DDS_XMLParser_CLASS_COUNT] = {
    {"dds", DDS_XMLDds_on_start_tag, DDS_XMLDds_on_end_tag, DDS_XMLDds_new, DDS_XMLDds_delete, DDS_XMLDds_save,
     UserData::NONE, false, true, false, nullptr},
    {"qos_library", DDS_XMLQosLibrary_on_start_tag, DDS_XMLQosLibrary_on_end_tag, DDS_XMLQosLibrary_new,
     DDS_XMLQosLibrary_delete, DDS_XMLQosLibrary_save, UserData::NONE, true, false, false, nullptr},
    KORVANE_XML_QOS_ROW("participant_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("topic_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("publisher_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("subscriber_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("writer_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("datawriter_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("reader_qos", DDS_XMLQos_save),
    KORVANE_XML_QOS_ROW("datareader_qos", DDS_XMLQos_save),
    {"qos_profile", DDS_XMLQosProfile_on_start_tag, DDS_XMLQosProfile_on_end_tag, DDS_XMLQosProfile_new,
     DDS_XMLQosProfile_delete, DDS_XMLQosProfile_save, UserData::PARSER, false, false, false, nullptr},
    KORVANE_XML_QOS_ROW("participant_factory_qos", nullptr),
    {"domain_library", DDS_XMLDomainLibrary_on_start_tag, DDS_XMLDomainLibrary_on_end_tag, DDS_XMLDomainLibrary_new,
     DDS_XMLDomainLibrary_delete, nullptr, UserData::NONE, false, false, false, "DomainLibrary"},
    {"domain", DDS_XMLDomain_on_start_tag, DDS_XMLDomain_on_end_tag, DDS_XMLDomain_new, DDS_XMLDomain_delete, nullptr,
     UserData::NONE, false, false, false, "XML class extension Domain"},
    {"register_type", DDS_XMLRegisterType_on_start_tag, DDS_XMLRegisterType_on_end_tag, DDS_XMLRegisterType_new,
     DDS_XMLRegisterType_delete, nullptr, UserData::NONE, false, false, false, "RegisterType"},
    {"topic", DDS_XMLTopic_on_start_tag, DDS_XMLTopic_on_end_tag, DDS_XMLTopic_new, DDS_XMLTopic_delete, nullptr,
     UserData::NONE, false, false, false, "Topic"},
    {"domain_participant_library", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete, nullptr, UserData::NONE, false, false, false,
     ""},
    {"participant_library", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete, nullptr, UserData::NONE, false, false, false,
     ""},
    {"application", DDS_XMLParticipantLibrary_on_start_tag, DDS_XMLParticipantLibrary_on_end_tag,
     DDS_XMLParticipantLibrary_new, DDS_XMLParticipantLibrary_delete, nullptr, UserData::NONE, false, false, false,
     "Application"},
    {"domain_participant", DDS_XMLParticipant_on_start_tag, DDS_XMLParticipant_on_end_tag, DDS_XMLParticipant_new,
     DDS_XMLParticipant_delete, nullptr, UserData::NONE, false, false, false, "Participant"},
    {"publisher", DDS_XMLPublisher_on_start_tag, DDS_XMLPublisher_on_end_tag, DDS_XMLPublisher_new,
     DDS_XMLPublisher_delete, nullptr, UserData::NONE, false, false, false, "Publisher"},
    {"subscriber", DDS_XMLSubscriber_on_start_tag, DDS_XMLSubscriber_on_end_tag, DDS_XMLSubscriber_new,
     DDS_XMLSubscriber_delete, nullptr, UserData::NONE, false, false, false, "Subscriber"},
    {"data_writer", DDS_XMLDataWriter_on_start_tag, DDS_XMLDataWriter_on_end_tag, DDS_XMLDataWriter_new,
     DDS_XMLDataWriter_delete, nullptr, UserData::NONE, false, false, false, "DataWriter"},
    {"data_reader", DDS_XMLDataReader_on_start_tag, DDS_XMLDataReader_on_end_tag, DDS_XMLDataReader_new,
     DDS_XMLDataReader_delete, nullptr, UserData::NONE, false, false, false, "DataReader"},
    {"type_library", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
     nullptr, UserData::INCLUDE_CONTEXT, true, false, false, nullptr},
    {"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
     DDS_XMLTypes_save, UserData::INCLUDE_CONTEXT, true, true, true, nullptr},
    {"module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new, DDS_XMLModule_delete,
     DDS_XMLModule_save, UserData::NONE, true, false, true, nullptr},
    {"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete, DDS_XMLEnum_save,
     UserData::NONE, true, false, true, nullptr},
    {"bitset", DDS_XMLBitset_on_start_tag, DDS_XMLBitset_on_end_tag, DDS_XMLBitset_new, DDS_XMLBitset_delete,
     DDS_XMLBitset_save, UserData::NONE, true, false, true, nullptr},
    {"struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
     DDS_XMLStruct_save, UserData::INCLUDE_CONTEXT, true, false, true, nullptr},
    {"valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, DDS_XMLValueType_save, UserData::INCLUDE_CONTEXT, true, false, true, nullptr},
    {"sparse_valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, DDS_XMLValueType_save, UserData::INCLUDE_CONTEXT, true, false, true, nullptr},
    {"union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new, DDS_XMLUnion_delete,
     DDS_XMLUnion_save, UserData::INCLUDE_CONTEXT, true, false, true, nullptr},
    {"typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
     DDS_XMLTypedef_save, UserData::INCLUDE_CONTEXT, true, false, true, nullptr},
    {"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete,
     DDS_XMLConst_save, UserData::NONE, true, false, true, nullptr},
    {"include", DDS_XMLInclude_on_start_tag, DDS_XMLInclude_on_end_tag, DDS_XMLInclude_new, DDS_XMLInclude_delete,
     DDS_XMLInclude_save, UserData::INCLUDE_CONTEXT, false, false, true, nullptr},
};

#undef KORVANE_XML_QOS_ROW

// Forgets the directory of the last parsed file. The include context keeps the address of
// baseDirectory, not its value, so clearing the field here is enough for later includes to stop
// seeing the old directory. Calling this twice in a row is harmless, since the pointer is null
// after the first call.
void freeBaseDirectory(DDS_XMLParser *self) {
  if (self->baseDirectory != nullptr) QEXOsapiHeap_freeString(self->baseDirectory);
  self->baseDirectory = nullptr;
  self->baseDirectoryEnd = nullptr;
}

// After a failed parse: the ATTENTION line when the document failed the document check and its
// root declared a version other than the library's.
void reportVersionMismatch(DDS_XMLParser *self, const char *method) {
  // Other failures, such as a file that cannot be read, get no version hint. A root that declared
  // no version gets none either.
  if (self->parser.context.parseStatus != QEXXMLContext_PARSE_STATUS_DTD_FAILURE) return;
  const char *declared = DDS_XMLParser_get_last_xml_version(self);
  if (declared == nullptr) return;
  DDS_ProductVersion_t version{};
  DDS_ProductVersion_t_get_current(&version);
  char current[32];
  // The versions are compared as text in the form major.minor.release. With a library at 5.2.0, a
  // declared "5.2.0" is silent, while "5.2" brings the message although the leading numbers agree.
  std::snprintf(current, sizeof(current), "%d.%d.%d", version.major, version.minor, version.release);
  if (std::strcmp(declared, current) != 0) {
    DDSLog_error(kSubmodule, method, &kVersionAttention_ss, declared, current);
  }
}

// The common end of file and text parses. A tree is passed through, with its default marks cleared
// if the parser was set up to ignore them. Without a tree it logs the failure text under the
// calling method's name, then adds the version hint. The hint must come before another parse,
// because it reads the status and version of the last one from the parser.
DDS_XMLObject *afterParse(DDS_XMLParser *self, DDS_XMLObject *result, const char *failure, const char *method) {
  if (result != nullptr) {
    if (self->ignoreDefaultMarks) DDS_XMLDds_clearDefaultMarksI(result);
    return result;
  }
  DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, failure);
  reportVersionMismatch(self, method);
  return nullptr;
}

// A text parsed against the DTD pieces given (none: no DTD is read) into root.
DDS_XMLObject *parseText(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount, const char **textPieces,
                         int textPieceCount, DDS_XMLObject *root, const char *method) {
  // Includes inside a text have no directory to be looked for in.
  freeBaseDirectory(self);
  DDS_XMLObject *result =
      QEXXMLParser_parseFromString(&self->parser, dtdPieces, dtdPieceCount, textPieces, textPieceCount, root, nullptr);
  return afterParse(self, result, "Error parsing string", method);
}

// A heap copy of length characters of text; null when memory runs out.
char *copyText(const char *text, size_t length) {
  char *copy = nullptr;
  // The terminator goes to copy[length], so the block must have room for one character more than
  // length. The source need not end at length, which lets a group's content be cut out of the
  // middle of a URL.
  if (QEXOsapiHeap_allocateString(&copy, length) == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Whether the brackets of a group's content pair up ("a|[b|c]" does, "a|[b" and "a]|b" do not).
bool bracketsBalance(const char *content) {
  int level = 0;
  for (const char *c = content; *c != '\0'; ++c) {
    if (*c == '[') {
      ++level;
    } else if (*c == ']' && --level < 0) {
      // A closing bracket without an earlier opening one fails at once. Testing the final level
      // alone is not enough: "a]|[b" ends at level 0 although its brackets do not pair up.
      return false;
    }
  }
  return level == 0;
}

// The "|" that ends the piece starting at piece, or its terminating zero. With nesting, a "|"
// inside an inner group belongs to that group.
char *pieceEnd(char *piece, bool nested) {
  // In "[a|b]|c" the first "|" stands at level 1 and is passed over, so the piece ends at the
  // second one. The count relies on balanced brackets, which loadUrlGroup checks beforehand: an
  // unclosed "[" would hide each later separator.
  int level = 0;
  for (char *c = piece; *c != '\0'; ++c) {
    if (nested && *c == '[') {
      ++level;
    } else if (nested && *c == ']') {
      --level;
    } else if (*c == '|' && level == 0) {
      return c;
    }
  }
  return piece + std::strlen(piece);
}

// Loads the first piece of a group that turns out to exist. The url is either bracketed, "[a|b]",
// or bare. A bare one goes straight to DDS_XMLParser_load_urlI unless the rules treat it as a
// group. With nested groups a piece is read by this same function one level deeper. Rules must not
// set both nestedGroups and bareTextIsGroup: a bare piece would be read as a group of itself
// without end, since the depth limit applies to bracketed text. newRoot holds the tree reached so
// far, on failure too.
DDS_ReturnCode_t loadUrlGroup(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules, DDS_XMLObject **newRoot,
                              DDS_Boolean *found, const char **dtdPieces, int dtdPieceCount, const char *xmlUrl,
                              DDS_XMLObject *root, DDS_Boolean mustExist, int depth) {
  *found = 0;
  *newRoot = root;
  // Leading blanks are skipped just to look for the bracket. A url without one is passed on with
  // its blanks.
  const char *first = xmlUrl + std::strspn(xmlUrl, " \t");
  const char *content = xmlUrl;
  size_t contentLength = std::strlen(xmlUrl);
  if (*first == '[') {
    // The last "]" closes the group, so inner groups stay inside the content and whatever follows
    // that bracket is dropped: "[a|b]xyz" is read as "a|b".
    const char *close = std::strrchr(xmlUrl, ']');
    // The outermost group has depth 0, so brackets may be nested 32 deep and the 33rd level is
    // refused.
    if (close == nullptr || close < first || (rules->nestedGroups && depth >= kMaxGroupDepth)) {
      rules->log(DDS_XMLParser_URL_GROUP_MALFORMED, 0, xmlUrl);
      return DDS_RETCODE_ERROR;
    }
    content = first + 1;
    contentLength = static_cast<size_t>(close - content);
  } else if (!rules->bareTextIsGroup) {
    return DDS_XMLParser_load_urlI(self, rules, newRoot, found, dtdPieces, dtdPieceCount, xmlUrl, root, mustExist);
  }
  // A writable copy is needed because the separators are overwritten with terminators below. The
  // pieces point into it, so it must outlive the loop.
  char *list = copyText(content, contentLength);
  if (list == nullptr) {
    rules->log(DDS_XMLParser_URL_GROUP_NO_MEMORY, 0, xmlUrl);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Taking the first "[" and the last "]" can join two separate groups: "[a]|[b]" gives the
  // content "a]|[b", which is refused here. Groups that do not nest skip this test, and brackets
  // in their pieces are ordinary characters.
  if (rules->nestedGroups && !bracketsBalance(list)) {
    QEXOsapiHeap_freeString(list);
    rules->log(DDS_XMLParser_URL_GROUP_MALFORMED, 0, xmlUrl);
    return DDS_RETCODE_ERROR;
  }
  DDS_XMLObject *current = root;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  char *piece = list;
  for (;;) {
    // The pieces are taken as they stand, blanks included.
    char *end = pieceEnd(piece, rules->nestedGroups);
    // This must be read before the terminator is written, since afterwards every piece ends in a
    // zero. An empty group "[]" still yields one empty piece, which is also the last.
    const bool last = *end == '\0';
    *end = '\0';
    DDS_XMLObject *pieceRoot = current;
    // Pieces are loaded with mustExist 0, because a missing one is no error while others may
    // follow. Whether the group as a whole has to exist is decided after the loop. An inner group
    // clears found when it starts, which is harmless because the loop ends as soon as found is
    // set.
    DDS_ReturnCode_t pieceResult =
        rules->nestedGroups
            ? loadUrlGroup(self, rules, &pieceRoot, found, dtdPieces, dtdPieceCount, piece, current, 0, depth + 1)
            : DDS_XMLParser_load_urlI(self, rules, &pieceRoot, found, dtdPieces, dtdPieceCount, piece, current, 0);
    // Taken over before the result is tested, so that a tree begun by an earlier piece still
    // reaches the caller when this one fails.
    current = pieceRoot;
    if (pieceResult != DDS_RETCODE_OK) {
      // piece points into list, so the message has to come before the list is freed.
      rules->log(DDS_XMLParser_URL_PIECE_FAILED, 0, piece);
      result = pieceResult;
      break;
    }
    // The alternatives end at the first hit: for "[a.xml|b.xml]", b.xml is tried when a.xml cannot
    // be opened. A text piece that the rules do not count as found leaves found at 0, so reading
    // goes on with the next piece and the new tree as its root.
    if (*found || last) break;
    piece = end + 1;
  }
  QEXOsapiHeap_freeString(list);
  *newRoot = current;
  // A piece's own failure has been logged already, so this message is kept for groups in which
  // each piece went by without an error or a find.
  if (result == DDS_RETCODE_OK && !*found && mustExist) {
    rules->log(DDS_XMLParser_URL_GROUP_NOT_FOUND, 0, xmlUrl);
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// The parser's own wording of the URL readers' failures.
void logParserUrlEvent(DDS_XMLParserUrlEvent event, DDS_Boolean fileUrl, const char *) {
  // The group reader's name is the default, and the two list events replace it below. The third
  // argument, the url or piece concerned, is not logged by this wording.
  const char *method = "DDS_XMLParser_parse_from_url_group";
  const char *text = nullptr;
  switch (event) {
    case DDS_XMLParser_URL_GROUP_MALFORMED: text = "malformed url"; break;
    case DDS_XMLParser_URL_GROUP_NO_MEMORY: text = "out of resources: url list"; break;
    case DDS_XMLParser_URL_PIECE_FAILED: text = "load profile"; break;
    case DDS_XMLParser_URL_GROUP_NOT_FOUND: text = "open profiles file"; break;
    case DDS_XMLParser_URL_TEXT_NO_MEMORY: text = "out of resources: xmlString"; break;
    case DDS_XMLParser_URL_TEXT_MALFORMED: text = "Malformed xml url"; break;
    case DDS_XMLParser_URL_TEXT_PARSE_FAILED: text = "load profile"; break;
    case DDS_XMLParser_URL_FILE_MISSING: text = fileUrl ? "open profiles file" : "open profile file"; break;
    case DDS_XMLParser_URL_FILE_PARSE_FAILED: text = fileUrl ? "load profiles" : "Malformed xml url"; break;
    case DDS_XMLParser_URL_LIST_NO_MEMORY:
      method = "DDS_XMLParser_parse_from_url_list";
      text = "out of resources: url list";
      break;
    case DDS_XMLParser_URL_LIST_GROUP_FAILED:
      method = "DDS_XMLParser_parse_from_url_list";
      text = "load profiles form url group";
      break;
  }
  DDSLog_error(kSubmodule, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// Groups nest; a text URL does not end its group; the file URL is looked for before the text URL.
const DDS_XMLParserUrlRules kParserUrlRules = {0, 1, 0, 0, logParserUrlEvent};

// Works from the flags, so it also fits a parser whose set-up stopped halfway. Clearing the flags
// afterwards keeps a second call from finalizing the same value again.
void finalizeDefaults(DDS_XMLParser *self) {
  if (self->defaultParticipantQosInitialized) DDS_DomainParticipantQos_finalize(&self->defaultParticipantQos);
  if (self->defaultParticipantFactoryQosInitialized) {
    DDS_DomainParticipantFactoryQos_finalize(&self->defaultParticipantFactoryQos);
  }
  if (self->defaultTopicQosInitialized) DDS_TopicQos_finalize(&self->defaultTopicQos);
  if (self->defaultPublisherQosInitialized) DDS_PublisherQos_finalize(&self->defaultPublisherQos);
  if (self->defaultSubscriberQosInitialized) DDS_SubscriberQos_finalize(&self->defaultSubscriberQos);
  if (self->defaultDataWriterQosInitialized) DDS_DataWriterQos_finalize(&self->defaultDataWriterQos);
  if (self->defaultDataReaderQosInitialized) DDS_DataReaderQos_finalize(&self->defaultDataReaderQos);
  self->defaultParticipantFactoryQosInitialized = 0;
  self->defaultParticipantQosInitialized = 0;
  self->defaultTopicQosInitialized = 0;
  self->defaultPublisherQosInitialized = 0;
  self->defaultSubscriberQosInitialized = 0;
  self->defaultDataWriterQosInitialized = 0;
  self->defaultDataReaderQosInitialized = 0;
}

// Each default: initialized, set to the built-in default of its kind, marked.
bool initializeDefaults(DDS_XMLParser *self) {
  // A false return leaves the values done so far to finalizeDefaults, which
  // DDS_XMLParser_initialize reaches through DDS_XMLParser_finalize. A value whose own initialize
  // failed is not marked and so is not finalized.
  if (DDS_DomainParticipantFactoryQos_initialize(&self->defaultParticipantFactoryQos) != DDS_RETCODE_OK) return false;
  DDS_DomainParticipantFactoryQos_get_defaultI(&self->defaultParticipantFactoryQos);
  self->defaultParticipantFactoryQosInitialized = 1;
  if (DDS_DomainParticipantQos_initialize(&self->defaultParticipantQos) != DDS_RETCODE_OK) return false;
  // Marked before the defaults are read, unlike the others, because this read can fail after the
  // value has been initialized and the value must then still be finalized.
  self->defaultParticipantQosInitialized = 1;
  if (DDS_DomainParticipantQos_get_defaultI(&self->defaultParticipantQos) != DDS_RETCODE_OK) return false;
  if (DDS_TopicQos_initialize(&self->defaultTopicQos) != DDS_RETCODE_OK) return false;
  DDS_TopicQos_get_defaultI(&self->defaultTopicQos);
  self->defaultTopicQosInitialized = 1;
  if (DDS_PublisherQos_initialize(&self->defaultPublisherQos) != DDS_RETCODE_OK) return false;
  DDS_PublisherQos_get_defaultI(&self->defaultPublisherQos);
  self->defaultPublisherQosInitialized = 1;
  if (DDS_SubscriberQos_initialize(&self->defaultSubscriberQos) != DDS_RETCODE_OK) return false;
  DDS_SubscriberQos_get_defaultI(&self->defaultSubscriberQos);
  self->defaultSubscriberQosInitialized = 1;
  if (DDS_DataWriterQos_initialize(&self->defaultDataWriterQos) != DDS_RETCODE_OK) return false;
  DDS_DataWriterQos_get_defaultI(&self->defaultDataWriterQos);
  self->defaultDataWriterQosInitialized = 1;
  if (DDS_DataReaderQos_initialize(&self->defaultDataReaderQos) != DDS_RETCODE_OK) return false;
  DDS_DataReaderQos_get_defaultI(&self->defaultDataReaderQos);
  self->defaultDataReaderQosInitialized = 1;
  return true;
}

}  // namespace

// Creates the classes for all rows first and registers them in a second pass, so a failed creation
// leaves nothing registered. The local array remembers each class by row, which the clean-up needs
// to tell those the parser has taken from those it has not. On failure both kinds are deleted, the
// typeClasses entries are null again, and the result is 0.
DDS_Boolean DDS_XMLParser_register_builtin_extensions(DDS_XMLParser *self) {
  const char *const METHOD_NAME = "DDS_XMLParser_register_builtin_extensions";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  DDS_XMLExtensionClass *classes[DDS_XMLParser_CLASS_COUNT] = {};
  // Entries beyond the ones filled below stay null.
  for (DDS_XMLExtensionClass *&entry : self->typeClasses) entry = nullptr;
  int nextTypeClass = 0;
  bool ok = true;
  for (int i = 0; i < DDS_XMLParser_CLASS_COUNT; ++i) {
    const ClassRow &row = kClassRows[i];
    void *userData = nullptr;
    if (row.userData == UserData::PARSER) {
      userData = self;
    } else if (row.userData == UserData::INCLUDE_CONTEXT) {
      userData = &self->includeContext;
    }
    classes[i] = DDS_XMLExtensionClass_new(row.tag, userData, row.reopenable ? 1 : 0, row.root ? 1 : 0,
                                           row.onStartTag, row.onEndTag, row.newObject, row.deleteObject, row.save);
    if (classes[i] == nullptr) {
      // For the topic_qos row, which has no logName, the text is "XML class extension
      // <topic_qos>"; for topic it is the plain "Topic".
      if (row.logName != nullptr && row.logName[0] == '\0') {
        DDSLog_error(kSubmodule, METHOD_NAME, &kCreateClass_ss, METHOD_NAME, row.tag);
      } else {
        char what[96];
        if (row.logName == nullptr) {
          std::snprintf(what, sizeof(what), "XML class extension <%s>", row.tag);
        } else {
          std::snprintf(what, sizeof(what), "%s", row.logName);
        }
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATED_s, what);
      }
      ok = false;
      // The rows after this one keep null in classes, and the cleared ok skips the registration
      // loop, so no null is ever registered.
      break;
    }
    // typeClasses needs room for every row with typeClass set, which are the 11 rows from types to
    // include. A further type tag needs a larger array. The entries are borrowed: the registered
    // class is the one that gets deleted.
    if (row.typeClass) self->typeClasses[nextTypeClass++] = classes[i];
  }
  for (int i = 0; ok && i < DDS_XMLParser_CLASS_COUNT; ++i) {
    if (!QEXXMLParser_registerExtensionClass(&self->parser, classes[i])) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kRegisteringExtension_s, kClassRows[i].tag);
      ok = false;
    }
  }
  if (ok) return 1;
  // The registered classes go through the unregistration; the others were never handed over.
  for (int i = 0; i < DDS_XMLParser_CLASS_COUNT; ++i) {
    // A class that the parser does not return for its tag was never registered and is deleted
    // here. This must come before the unregistration below. Once the tags are empty, the lookup
    // could no longer tell the two kinds apart, and classes already deleted there would be deleted
    // again.
    if (classes[i] != nullptr && QEXXMLParser_findExtensionClass(&self->parser, kClassRows[i].tag) != classes[i]) {
      DDS_XMLExtensionClass_delete(classes[i]);
    }
  }
  DDS_XMLParser_unregister_builtin_extensions(self);
  return 0;
}

// Goes by tag, not by remembered pointers: whatever class stands under a built-in tag at this
// moment is taken out and deleted, and a tag without one is skipped. It therefore also serves a
// registration that stopped halfway. typeClasses is cleared as well, since its entries would point
// to deleted classes.
void DDS_XMLParser_unregister_builtin_extensions(DDS_XMLParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParser_unregister_builtin_extensions", self == ((void *)0), return);
  for (const ClassRow &row : kClassRows) {
    DDS_XMLExtensionClass *extensionClass = QEXXMLParser_unregisterExtensionClass(&self->parser, row.tag);
    if (extensionClass != nullptr) DDS_XMLExtensionClass_delete(extensionClass);
  }
  for (DDS_XMLExtensionClass *&entry : self->typeClasses) entry = nullptr;
}

// Returns 1 without doing anything for a parser already initialized, and the new
// ignoreDefaultMarks is then not taken over. The marker is read before anything is written, so
// whoever supplies the memory must clear it first, as DDS_XMLParser_new does. Later steps that
// fail call DDS_XMLParser_finalize, which releases what has been set up by then.
DDS_Boolean DDS_XMLParser_initialize(DDS_XMLParser *self, DDS_Boolean ignoreDefaultMarks) {
  const char *const METHOD_NAME = "DDS_XMLParser_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  if (self->parser.initializationMarker == kInitialized) return 1;
  // Constructs the object in place before anything can fail, because the finalization reads its
  // QoS flags, directory and file list even after a partial set-up.
  new (self) DDS_XMLParser();
  if (!QEXXMLParser_initialize(&self->parser)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "parser");
    return 0;
  }
  self->ignoreDefaultMarks = ignoreDefaultMarks ? 1 : 0;
  if (!initializeDefaults(self)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "default QoS");
    DDS_XMLParser_finalize(self);
    return 0;
  }
  self->includeContext.defaultStringMaxLength = 255;
  self->includeContext.defaultSequenceMaxLength = 100;
  // Both pointers lead to fields of this same object. A new directory or a filled class list is
  // thus visible to includes without touching the context again.
  self->includeContext.includePaths = &self->baseDirectory;
  self->includeContext.typeClasses = self->typeClasses;
  self->fileInfoList = DDS_XMLFileInfoList_new();
  if (self->fileInfoList == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATED_s, "XML include file info list");
    DDS_XMLParser_finalize(self);
    return 0;
  }
  self->includeContext.fileInfoList = self->fileInfoList;
  // Comes last because the classes are given the include context, which is complete by now.
  if (!DDS_XMLParser_register_builtin_extensions(self)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "Error registering builtin XML extensions");
    DDS_XMLParser_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLParser_finalize(DDS_XMLParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParser_finalize", self == ((void *)0), return);
  if (self->parser.initializationMarker != kInitialized) return;
  // The classes go first and the underlying parser last, since unregistering works through
  // self->parser.
  DDS_XMLParser_unregister_builtin_extensions(self);
  finalizeDefaults(self);
  freeBaseDirectory(self);
  if (self->fileInfoList != nullptr) DDS_XMLFileInfoList_delete(self->fileInfoList);
  self->fileInfoList = nullptr;
  // The context held a second pointer to the deleted list.
  self->includeContext.fileInfoList = nullptr;
  QEXXMLParser_finalize(&self->parser);
}

DDS_XMLParser *DDS_XMLParser_new(DDS_Boolean ignoreDefaultMarks) {
  const char *const METHOD_NAME = "DDS_XMLParser_new";
  DDS_XMLParser *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLParser", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // Fresh memory could happen to hold the initialized value, and DDS_XMLParser_initialize would
  // then skip all its work.
  self->parser.initializationMarker = 0;
  if (!DDS_XMLParser_initialize(self, ignoreDefaultMarks)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "parser");
    // Freed without another finalize, since the failed initialization has already cleaned up after
    // itself.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

// Frees the memory as well, so it is meant for parsers from DDS_XMLParser_new. One that lives in
// other storage is ended with DDS_XMLParser_finalize.
void DDS_XMLParser_delete(DDS_XMLParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParser_delete", self == ((void *)0), return);
  DDS_XMLParser_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

// Parses one file, building on root when that is given. Before the parse it replaces the state
// that includes depend on: the base directory becomes that of fileName, and the file list is
// restarted with this file as its first entry. The directory stays set after the call, until the
// next parse or the finalization.
DDS_XMLObject *DDS_XMLParser_parse_from_file(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                             const char *fileName, DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLParser_parse_from_file";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr || fileName == nullptr, "self", return nullptr);
  const char **pieces = nullptr;
  int count = 0;
  // Settles the DTD pieces from the caller's and those of the configuration DTD. A failure here
  // leaves the parser as it was.
  if (!DDS_XMLDtd_chooseI(dtdPieces, dtdPieceCount, DDS_XMLConfigDtd_get_pieces, &pieces, &count, METHOD_NAME)) {
    return nullptr;
  }
  freeBaseDirectory(self);
  const size_t length = std::strlen(fileName);
  char *directory = copyText(fileName, length);
  if (directory == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &kNoSpaceString_d, static_cast<int>(length));
    return nullptr;
  }
  DDSLog_warning(kSubmodule, METHOD_NAME, &kLoading_s, fileName);
  // On this platform only "/" separates directories: "\" is a character of file names.
  char *separator = std::strrchr(directory, '/');
  if (separator == nullptr) {
    QEXOsapiHeap_freeString(directory);
  } else {
    // Cuts after the slash, so "conf/app.xml" leaves "conf/". The index is valid even when the
    // slash is the last character, where it lands on the terminator. A name without a slash leaves
    // baseDirectory null. Otherwise the copy now belongs to the parser, and freeBaseDirectory
    // frees it.
    separator[1] = '\0';
    self->baseDirectory = directory;
  }
  DDS_XMLFileInfoList_clear(self->fileInfoList);
  // Not looked at afterwards: the list was emptied just before, so the file cannot have been in
  // it.
  DDS_Boolean known = 0;
  if (!DDS_XMLFileInfoList_assertFile(self->fileInfoList, &known, fileName)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ASSERT_FAILURE_s, "file info");
    return nullptr;
  }
  DDS_XMLObject *result = QEXXMLParser_parseFromFile(&self->parser, pieces, count, fileName, root, nullptr);
  return afterParse(self, result, "Error parsing file", METHOD_NAME);
}

DDS_XMLObject *DDS_XMLParser_parse_from_string(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                               const char **textPieces, int textPieceCount, DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLParser_parse_from_string";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr || textPieces == nullptr || textPieceCount <= 0,
                        "self", return nullptr);
  const char **pieces = nullptr;
  int count = 0;
  if (!DDS_XMLDtd_chooseI(dtdPieces, dtdPieceCount, DDS_XMLConfigDtd_get_pieces, &pieces, &count, METHOD_NAME)) {
    return nullptr;
  }
  // Unlike a file parse, this leaves the file list as it was and clears the base directory.
  return parseText(self, pieces, count, textPieces, textPieceCount, root, METHOD_NAME);
}

// Skips the choice of a DTD that DDS_XMLParser_parse_from_string makes, and so parses the text
// with no document check. Everything after that is shared with it.
DDS_XMLObject *DDS_XMLParser_parse_builtin_stringI(DDS_XMLParser *self, const char **textPieces, int textPieceCount,
                                                   DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLParser_parse_builtin_stringI";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr || textPieces == nullptr || textPieceCount <= 0,
                        "self", return nullptr);
  return parseText(self, nullptr, 0, textPieces, textPieceCount, root, METHOD_NAME);
}

// Tests for existence by opening for reading, so a file that is there but may not be read counts
// as missing. The handle is closed at once, and the parse later starts from the path again.
DDS_Boolean DDS_XMLParser_file_opensI(const char *path) {
  FILE *file = QEXOsapiUtility_openFile(path, "rb");
  if (file == nullptr) return 0;
  QEXOsapiUtility_closeFile(file);
  return 1;
}

DDS_ReturnCode_t DDS_XMLParser_load_urlI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                         DDS_XMLObject **newRoot, DDS_Boolean *found, const char **dtdPieces,
                                         int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                         DDS_Boolean mustExist) {
  *newRoot = root;
  const char *fileUrl = std::strstr(xmlUrl, "file://");
  const char *textUrl = std::strstr(xmlUrl, "str://\"");
  if (rules->textFirst ? textUrl != nullptr : (fileUrl == nullptr && textUrl != nullptr)) {
    const char *text = textUrl + std::strlen("str://\"");
    char *copy = copyText(text, std::strlen(text));
    if (copy == nullptr) {
      rules->log(DDS_XMLParser_URL_TEXT_NO_MEMORY, 0, xmlUrl);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    // The last quote ends the text, so quotes around attribute values stay inside it, and anything
    // after that last quote is dropped. The opening quote belongs to the marker and is not in the
    // copy, so a text without a closing one is caught here.
    char *quote = std::strrchr(copy, '"');
    if (quote == nullptr) {
      rules->log(DDS_XMLParser_URL_TEXT_MALFORMED, 0, copy);
      QEXOsapiHeap_freeString(copy);
      return DDS_RETCODE_ERROR;
    }
    // Set before the parse, as for files, so under such rules a text ends its group.
    if (rules->textCountsAsFound) *found = 1;
    *quote = '\0';
    const char *pieces[] = {copy};
    DDS_XMLObject *parsed = DDS_XMLParser_parse_from_string(self, dtdPieces, dtdPieceCount, pieces, 1, root);
    // The pieces are needed just during the parse, so the copy goes before the result is examined.
    // The message below uses the original url.
    QEXOsapiHeap_freeString(copy);
    if (parsed == nullptr) {
      rules->log(DDS_XMLParser_URL_TEXT_PARSE_FAILED, 0, xmlUrl);
      return DDS_RETCODE_ERROR;
    }
    *newRoot = parsed;
    return DDS_RETCODE_OK;
  }
  // A file URL, or a plain path; the path is used as it stands.
  const char *path = fileUrl != nullptr ? fileUrl + std::strlen("file://") : xmlUrl;
  const DDS_Boolean isFileUrl = fileUrl != nullptr ? 1 : 0;
  if (!DDS_XMLParser_file_opensI(path)) {
    // A missing optional file is a success with found unchanged, which lets a group move on to its
    // next piece.
    if (!mustExist) return DDS_RETCODE_OK;
    rules->log(DDS_XMLParser_URL_FILE_MISSING, isFileUrl, path);
    return DDS_RETCODE_ERROR;
  }
  *found = 1;
  DDS_XMLObject *parsed = DDS_XMLParser_parse_from_file(self, dtdPieces, dtdPieceCount, path, root);
  if (parsed == nullptr) {
    rules->log(DDS_XMLParser_URL_FILE_PARSE_FAILED, isFileUrl, path);
    return DDS_RETCODE_ERROR;
  }
  *newRoot = parsed;
  return DDS_RETCODE_OK;
}

// Entry point for callers with their own rules. The nesting depth starts at 0 and is not theirs to
// choose.
DDS_ReturnCode_t DDS_XMLParser_load_url_groupI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                               DDS_XMLObject **newRoot, DDS_Boolean *found, const char **dtdPieces,
                                               int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                               DDS_Boolean mustExist) {
  return loadUrlGroup(self, rules, newRoot, found, dtdPieces, dtdPieceCount, xmlUrl, root, mustExist, 0);
}

// Loads the groups of a list separated by ";" in order, each on top of the tree left by the one
// before. For "a.xml;[b.xml|c.xml]" that is a.xml, then b.xml or, failing that, c.xml. The first
// group that fails ends the reading, and newRoot then holds what was built up to that point, so
// that the caller can dispose of it.
DDS_ReturnCode_t DDS_XMLParser_load_url_listI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                              DDS_XMLObject **newRoot, const char **dtdPieces, int dtdPieceCount,
                                              const char *urlList, DDS_XMLObject *root,
                                              DDS_Boolean groupsMustExist) {
  *newRoot = root;
  DDS_StringSeq groups;
  if (DDS_StringSeq_from_delimited_string(&groups, urlList, ';') != DDS_RETCODE_OK) {
    rules->log(DDS_XMLParser_URL_LIST_NO_MEMORY, 0, urlList);
    DDS_StringSeq_finalize(&groups);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  DDS_XMLObject *current = root;
  const DDS_Long length = DDS_StringSeq_get_length(&groups);
  for (DDS_Long i = 0; i < length; ++i) {
    const char *group = DDS_StringSeq_get(&groups, i);
    // A null entry is read as an empty url.
    if (group == nullptr) group = "";
    // Belongs to one group: a hit in one does not spare the next from being loaded.
    DDS_Boolean found = 0;
    DDS_XMLObject *groupRoot = current;
    rc = loadUrlGroup(self, rules, &groupRoot, &found, dtdPieces, dtdPieceCount, group, current, groupsMustExist,
                      0);
    current = groupRoot;
    if (rc != DDS_RETCODE_OK) {
      // group points into the sequence, so it is logged before the sequence is finalized.
      rules->log(DDS_XMLParser_URL_LIST_GROUP_FAILED, 0, group);
      break;
    }
  }
  DDS_StringSeq_finalize(&groups);
  *newRoot = current;
  return rc;
}

// Checks its pointers and reads one group under the parser's own rules. On an error newRoot may
// hold a tree begun during the call. It is not freed here, unlike in
// DDS_XMLParser_parse_from_url_list.
DDS_ReturnCode_t DDS_XMLParser_parse_from_url_group(DDS_XMLParser *self, DDS_XMLObject **newRoot,
                                                    DDS_Boolean *fileExist, const char **dtdPieces,
                                                    int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                                    DDS_Boolean mustExist) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParser_parse_from_url_group",
                      self == ((void *)0) || xmlUrl == ((void *)0) || fileExist == ((void *)0) ||
                          newRoot == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  return loadUrlGroup(self, &kParserUrlRules, newRoot, fileExist, dtdPieces, dtdPieceCount, xmlUrl, root, mustExist,
                      0);
}

// Reads a list under the parser's own rules, with groups allowed to be missing. With a null root,
// a null result can therefore mean either a failure, which is logged, or that no group led to a
// document. With a root given, a list that finds nothing returns that root, and null means
// failure.
DDS_XMLObject *DDS_XMLParser_parse_from_url_list(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                                 const char *urlList, DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLParser_parse_from_url_list";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || urlList == ((void *)0), return nullptr);
  DDS_XMLObject *current = root;
  if (DDS_XMLParser_load_url_listI(self, &kParserUrlRules, &current, dtdPieces, dtdPieceCount, urlList, root, 0) !=
      DDS_RETCODE_OK) {
    // A tree this call started belongs to nobody once the call fails: it goes with the failure.
    // A tree the caller gave stays the caller's.
    if (root == nullptr && current != nullptr) DDS_XMLParser_freeDOM(self, current);
    return nullptr;
  }
  return current;
}

// The tree is freed through the parser, so it has to be released before the parser is finalized. A
// null root is logged as a bad parameter, so callers that may have none test first, as the list
// reader above does.
void DDS_XMLParser_freeDOM(DDS_XMLParser *self, DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLParser_freeDOM";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, root == nullptr, "DOM", return);
  QEXXMLParser_freeDOM(&self->parser, root);
}

// Reflects the most recent parse and can be null, which reportVersionMismatch allows for.
const char *DDS_XMLParser_get_last_xml_version(DDS_XMLParser *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParser_get_last_xml_version", self == nullptr, "self", return nullptr);
  return QEXXMLParser_getLastXmlVersion(&self->parser);
}

DDS_XMLExtensionClass *DDS_XMLParser_find_extension_class(DDS_XMLParser *self, const char *tagName) {
  const char *const METHOD_NAME = "DDS_XMLParser_find_extension_class";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, tagName == nullptr, "tagName", return nullptr);
  return QEXXMLParser_findExtensionClass(&self->parser, tagName);
}

// Adds a class beyond the built-in ones. When this returns 0, the extension has not been deleted
// here. Under a tag of kClassRows the class would be deleted with the built-in ones at
// finalization. Under another tag DDS_XMLParser_unregister_builtin_extensions does not reach it.
DDS_Boolean DDS_XMLParser_register_extension_class(DDS_XMLParser *self, DDS_XMLExtensionClass *extension) {
  const char *const METHOD_NAME = "DDS_XMLParser_register_extension_class";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, extension == nullptr, "extension", return 0);
  if (!QEXXMLParser_registerExtensionClass(&self->parser, extension)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "Error registering extension");
    return 0;
  }
  return 1;
}

// Hands the class back without deleting it, so the caller has to do so, as the built-in
// unregistration does with DDS_XMLExtensionClass_delete. A built-in type class taken out this way
// is still listed in typeClasses.
DDS_XMLExtensionClass *DDS_XMLParser_unregister_extension_class(DDS_XMLParser *self, const char *tagName) {
  const char *const METHOD_NAME = "DDS_XMLParser_unregister_extension_class";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, tagName == nullptr, "tagName", return nullptr);
  return QEXXMLParser_unregisterExtensionClass(&self->parser, tagName);
}
