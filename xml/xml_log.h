// Logging of the XML module: its mask pair, the get/set/verbosity triple and the message catalogue.
//
// The module has one submodule (mask bit 0x1000). Its masks start as submodule mask 0xFFFF and
// instrumentation mask 0x1 (errors only). A failed argument check in this module logs
// "!precondition\n" without the expression and calls no hook (QEXXMLLog_precondition).
#pragma once

#include <cstdint>

#include "platform/log.h"

extern QEXLogModule QEXXMLLog_g_module;

constexpr uint32_t QEXXMLLog_SUBMODULE_PARSER = 0x1000;

QEXLog_DECLARE_MODULE_TRIPLE(QEXXMLLog);

// Logs at error level under the module's one submodule.
#define QEXXMLLog_error(METHOD, ...) \
  QEXLog_emit(QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define QEXXMLLog_warn(METHOD, ...) \
  QEXLog_emit(QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)

// The argument check of this module: "!precondition\n", no hook, then ACTION.
#define QEXXMLLog_precondition(METHOD, COND, ACTION)               \
  do {                                                             \
    if (COND) {                                                    \
      QEXXMLLog_error((METHOD), &QEX_LOG_PRECONDITION);            \
      ACTION;                                                      \
    }                                                              \
  } while (0)

// The module's catalogue (ids 0x021B1000 + number).
extern const QEXLogMessage QEXXML_LOG_NOT_SUPPORTED;                  // 0x00
extern const QEXLogMessage QEXXML_LOG_BASE_NOT_FOUND_s;               // 0x01
extern const QEXLogMessage QEXXML_LOG_PARSER_PARSE_FAILURE_s;         // 0x02
extern const QEXLogMessage QEXXML_LOG_PARSER_PARSE_FAILURE_ds;        // 0x03
extern const QEXLogMessage QEXXML_LOG_PARSER_PARSE_FILE_FAILURE_s;    // 0x04
extern const QEXLogMessage QEXXML_LOG_PARSER_PROCESS_TAG_FAILURE_ds;  // 0x05
extern const QEXLogMessage QEXXML_LOG_DTD_PARSE_FAILURE_ds;           // 0x06
extern const QEXLogMessage QEXXML_LOG_PARSER_UNEXPECTED_TAG_ds;       // 0x07
extern const QEXLogMessage QEXXML_LOG_PARSER_TAG_NOT_SUPPORTED_ds;    // 0x08
extern const QEXLogMessage QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_ds; // 0x09
extern const QEXLogMessage QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_VALUE_ds; // 0x0A
extern const QEXLogMessage QEXXML_LOG_PARSER_TEXT_NOT_ALLOWED_ds;     // 0x0B
extern const QEXLogMessage QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds;   // 0x0C
extern const QEXLogMessage QEXXML_LOG_PARSER_INTERNAL_FAILURE_s;      // 0x0D
extern const QEXLogMessage QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds;     // 0x0E
extern const QEXLogMessage QEXXML_LOG_PARSER_INVALID_VALUE_ds;        // 0x0F
extern const QEXLogMessage QEXXML_LOG_PARSER_TAG_ALREADY_DEFINED_dsd; // 0x10
extern const QEXLogMessage QEXXML_LOG_UNDEFINED_ENVIRONMENT_VARIABLE_s; // 0x11
