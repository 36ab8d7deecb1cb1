/*
 * Holds the data behind the XML module's logging: the mask pair, the functions that read and
 * change it, and the message constants. Each message joins an id, built from the module, submodule
 * 1 and its own number, to a printf-style format. Including the header matters for linkage: its
 * extern declarations make these const objects visible to other source files.
 */
#include "xml/xml_log.h"

// 0xFFFF already includes the submodule bit 0x1000, so at first the level mask alone holds
// warnings back.
QEXLogModule QEXXMLLog_g_module = {0xFFFFu, 0x1u};

QEXLog_DEFINE_MODULE_TRIPLE(QEXXMLLog, QEXXMLLog_g_module)

#define QEXXML_MESSAGE(NAME, NUMBER, TEXT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_XML, 1, (NUMBER)), TEXT}

QEXXML_MESSAGE(QEXXML_LOG_NOT_SUPPORTED, 0x00, "There is no XML support for this architecture\n");
// The letters ending a name give the argument order: s for a string, d for an int.
QEXXML_MESSAGE(QEXXML_LOG_BASE_NOT_FOUND_s, 0x01, "Base object '%s' not found\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_PARSE_FAILURE_s, 0x02, "Parse error: %s\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_PARSE_FAILURE_ds, 0x03, "Parse error at line %d: %s\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_PARSE_FILE_FAILURE_s, 0x04, "Parse error in file '%s'\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_PROCESS_TAG_FAILURE_ds, 0x05,
               "Parse error at line %d: Error processing tag '%s'\n");
// Same text as number 0x03, so only the id tells the two apart.
QEXXML_MESSAGE(QEXXML_LOG_DTD_PARSE_FAILURE_ds, 0x06, "Parse error at line %d: %s\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_UNEXPECTED_TAG_ds, 0x07, "Parse error at line %d: Unexpected tag '%s'\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_TAG_NOT_SUPPORTED_ds, 0x08, "Parse error at line %d: tag '%s' not supported\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_ds, 0x09,
               "Parse error at line %d: Unexpected attribute '%s'\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_VALUE_ds, 0x0A,
               "Parse error at line %d: Unexpected value for attribute '%s'\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_TEXT_NOT_ALLOWED_ds, 0x0B,
               "Parse error at line %d: The element %s cannot contain text\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds, 0x0C, "Parse error at line %d: Attribute '%s' is required\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_INTERNAL_FAILURE_s, 0x0D, "Internal error: %s\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds, 0x0E, "Internal error while parsing line %d: %s\n");
QEXXML_MESSAGE(QEXXML_LOG_PARSER_INVALID_VALUE_ds, 0x0F,
               "Parse error at line %d: The value associated to the tag '%s' is not valid\n");
// Takes the current line, the tag, then the line of the earlier definition.
QEXXML_MESSAGE(QEXXML_LOG_PARSER_TAG_ALREADY_DEFINED_dsd, 0x10,
               "Parse error at line %d: tag '%s' already defined on line %d\n");
QEXXML_MESSAGE(QEXXML_LOG_UNDEFINED_ENVIRONMENT_VARIABLE_s, 0x11, "Undefined environment variable %s\n");
