// An input stream over a UnicodeString's code units, as UTF-16LE bytes.
#ifndef VORNCOMMON_STREAMS_VXSTRSTREAM_H
#define VORNCOMMON_STREAMS_VXSTRSTREAM_H

#include <istream>
#include <streambuf>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// Yields the text as UTF-16LE bytes, two per code unit, reading the string's own buffer.
class VxStrStream : public std::istream {
public:
    /// The stream shares the text (UnicodeString copies share their buffer); the characters
    /// are not copied.
    explicit VxStrStream(const UnicodeString& text);
    ~VxStrStream() override;

    /// Get area over the text's buffer; seeks within it.
    class StrStreamBuf : public std::streambuf {
    public:
        explicit StrStreamBuf(const UnicodeString& text);

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                         std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    private:
        UnicodeString m_text;
    };

private:
    StrStreamBuf m_buf;
};

} // namespace VornCommon

#endif
