/*
 * Escapes a field, doubling backslashes to keep them distinct from escapes.
 */
#include "escaped_field.h"

#include "sms/visible_text.h"

std::string EscapedField(std::string_view text) {
    return sms::VisibleText(text, sms::Backslash::Doubled);
}
