// The library's one error record and exception, and the message formatter.
#ifndef VORNCOMMON_COMMON_VXERROR_H
#define VORNCOMMON_COMMON_VXERROR_H

#include <exception>
#include <new>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// Error categories: bits 15-11 of an error code.
enum VxErrorCategory : unsigned short {
    VX_ERROR_CATEGORY_NONE = 0x0000,
    VX_ERROR_CATEGORY_SYSTEM = 0x0800,
    VX_ERROR_CATEGORY_IO = 0x1000,
    VX_ERROR_CATEGORY_XML = 0x1800,
};

/// Bit 10 of a code: a warning that is not fatal.
constexpr unsigned short VX_ERROR_WARNING_BIT = 0x0400;

/// Error record, thrown by value. Code layout: category in bits 15-11, severity flags in
/// bits 10-8 (0x0400 = warning), number in bits 7-0; 0 means no error. Line and column are -1
/// when unknown.
class VxError {
public:
    VxError() = default;
    VxError(unsigned short code, const UnicodeString& message, const UnicodeString& source,
            int line, int column, const UnicodeString& uri);
    /// Code 0x0801, "Out of memory."
    VxError(std::bad_alloc& e, const UnicodeString& source);
    /// Code 0x0802, "C++ exception: " + what().
    VxError(std::exception& e, const UnicodeString& source);

    unsigned short getErrorCode() const { return code; }
    VxErrorCategory getErrorCategory() const { return static_cast<VxErrorCategory>(code & 0xF800); }
    void setErrorCode(unsigned short c) { code = c; }
    const UnicodeString& getRawMessage() const { return rawMessage; }
    void setRawMessage(const UnicodeString& m) { rawMessage = m; }
    const UnicodeString& getSource() const { return source; }
    void setSource(const UnicodeString& s) { source = s; }
    const UnicodeString& getUri() const { return uri; }
    void setUri(const UnicodeString& u) { uri = u; }
    int getLineNumber() const { return lineNumber; }
    void setLineNumber(int n) { lineNumber = n; }
    int getColumnNumber() const { return columnNumber; }
    void setColumnNumber(int n) { columnNumber = n; }

    /// "Line n, " and "Col n, " when known, then the URI.
    UnicodeString getPositionDescription() const;
    /// The raw message, plus a line feed and the position description when that is not empty.
    UnicodeString getMessage() const;
    /// Inverse of getMessage(): stores the text, cutting off a trailing position description.
    void setMessage(const UnicodeString& message);
    /// Appends a text on a new line (nothing for an empty text).
    void appendMessage(const UnicodeString& message);
    /// Throws a copy of this error unless the code is 0 or carries the warning bit.
    void throwFatalError() const;

private:
    unsigned short code = 0;
    UnicodeString rawMessage;
    UnicodeString source;
    int lineNumber = -1;
    int columnNumber = -1;
    UnicodeString uri;
};

/// A message pattern (ICU MessageFormat syntax, arguments {0} to {3}) formatted with four
/// string arguments.
class VxMessage {
public:
    VxMessage(const UnicodeString& pattern, const UnicodeString& arg0 = UnicodeString(),
              const UnicodeString& arg1 = UnicodeString(),
              const UnicodeString& arg2 = UnicodeString(),
              const UnicodeString& arg3 = UnicodeString());

    const UnicodeString& toString() const { return text; }
    operator const UnicodeString&() const { return text; }

private:
    UnicodeString text;
};

} // namespace VornCommon

#endif
