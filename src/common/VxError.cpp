/*
 * Holds an error's code, raw message, source and position, and builds the text shown for it.
 * getMessage adds a line with the position after the raw message. setMessage strips such a
 * trailing line from text it is given, so a message read with getMessage and set again does not
 * carry its position twice. throwFatalError throws a copy only for a nonzero code without the
 * warning bit. VxMessage fills a pattern with four string arguments through ICU's MessageFormat.
 */
#include <vorncommon/common/VxError.h>

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>

namespace VornCommon {

VxError::VxError(unsigned short c, const UnicodeString& message, const UnicodeString& src, int line,
                 int column, const UnicodeString& u)
    : code(c), rawMessage(message), source(src), lineNumber(line), columnNumber(column), uri(u) {}

VxError::VxError(std::bad_alloc&, const UnicodeString& src)
    : code(0x0801), rawMessage(u"Out of memory."), source(src) {}

VxError::VxError(std::exception& e, const UnicodeString& src) : code(0x0802), source(src) {
    // The what() text is in the platform's narrow encoding: ICU's default converter.
    rawMessage = UnicodeString(u"C++ exception: ");
    rawMessage += UnicodeString(e.what());
}

UnicodeString VxError::getPositionDescription() const {
    UnicodeString d;
    if (lineNumber != -1) {
        d += u"Line ";
        d += UnicodeString::fromUTF8(std::to_string(lineNumber));
        d += u", ";
    }
    if (columnNumber != -1) {
        d += u"Col ";
        d += UnicodeString::fromUTF8(std::to_string(columnNumber));
        d += u", ";
    }
    d += uri;
    return d;
}

UnicodeString VxError::getMessage() const {
    UnicodeString position = getPositionDescription();
    if (position.isEmpty()) return rawMessage;
    UnicodeString m(rawMessage);
    m += char16_t(0x0A);
    m += position;
    return m;
}

void VxError::setMessage(const UnicodeString& message) {
    rawMessage = message;
    UnicodeString position = getPositionDescription();
    if (position.isEmpty()) return;
    // The tail is a newline plus the current position, the exact text getMessage appends.
    UnicodeString tail(char16_t(0x0A));
    tail += position;
    if (rawMessage.endsWith(tail)) rawMessage.truncate(rawMessage.length() - tail.length());
}

void VxError::appendMessage(const UnicodeString& message) {
    if (message.isEmpty()) return;
    if (!rawMessage.isEmpty()) rawMessage += char16_t(0x0A);
    rawMessage += message;
}

void VxError::throwFatalError() const {
    // Code 0 means no error, and warnings are never thrown.
    if (code == 0 || (code & VX_ERROR_WARNING_BIT) != 0) return;
    throw VxError(*this);
}

VxMessage::VxMessage(const UnicodeString& pattern, const UnicodeString& arg0,
                     const UnicodeString& arg1, const UnicodeString& arg2,
                     const UnicodeString& arg3) {
    icu::Formattable args[4] = {icu::Formattable(arg0), icu::Formattable(arg1),
                                icu::Formattable(arg2), icu::Formattable(arg3)};
    UErrorCode status = U_ZERO_ERROR;
    // The text is kept whatever status ICU reports: a bad pattern yields what ICU produced.
    icu::MessageFormat::format(pattern, args, 4, text, status);
}

} // namespace VornCommon
