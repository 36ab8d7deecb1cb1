// Attribute values written back into documents: names and references that reach an attribute
// ("name", "base_name", "topic_filter" ...) go through one writer, so that a name holding a quote,
// an ampersand or an angle bracket (legal in a document when escaped) saves a document that parses
// back to the same name.
#pragma once

#include "xml/save_context.h"

// Writes text (not null) into dst with the five characters double quote, ampersand, apostrophe,
// less-than and greater-than as their entities and every other character as it stands, whatever
// the context's failed mark: the one escaping routine of attribute values and element texts.
void DDS_XMLHelper_save_escaped_textI(QEXXMLSaveContext *dst, const char *text);

// Writes text into dst with the five characters double quote, ampersand, apostrophe, less-than and
// greater-than as their entities, and nothing else around it (no quotes, no tag). A null text
// writes nothing; a failed context writes nothing more.
void DDS_XMLHelper_save_attribute_textI(QEXXMLSaveContext *dst, const char *text);
