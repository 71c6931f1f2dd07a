// Reading an HTTP or HTTPS resource as a byte stream, following redirections by hand.
#ifndef VORNCOMMON_URI_VXURISTREAM_H
#define VORNCOMMON_URI_VXURISTREAM_H

#include <istream>
#include <streambuf>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// Stream buffer over one HTTP(S) GET. The constructor sends the request, follows up to nine
/// redirections (http and https only) and reads the response headers; the body arrives as the
/// reader asks for it. When the open fails, `getErrorMessage()` says why and the buffer reads
/// as empty: the message's fixed text and code, then the transfer's own reason ("Cannot open
/// URL: 0007 (Failed to connect to ...)", "HTTP status is 302: redirect loop after 10 hops"). When
/// the body fails after the open (the connection closes before the announced length, the transfer
/// stalls or breaks), the bytes that came are delivered, then the buffer reads as ended,
/// `hasBodyFailed()` turns true, `getErrorMessage()` gives the reason, and the stream given to
/// setStateStream (a VxUriStream gives itself) gets badbit, so the failure does not pass for a
/// complete body. Never throws for network or server problems (setting badbit throws when that
/// stream's exceptions ask for it).
class VxUriStreamBuf : public std::streambuf {
public:
    /// Bytes kept in front of the read position for putting characters back.
    static constexpr int PUTBACK_SIZE = 16;
    /// Redirections followed at most; one more fails.
    static constexpr int MAX_REDIRECTIONS = 9;

    /// Limits of every HTTP transfer, headers and body. A transfer that breaks one ends: before
    /// the headers the open fails ("Cannot open URL: 001C (...)"), later the body ends as a
    /// cut-short one (badbit, "Transfer failed: ..."), the reason in the message either way.
    struct TransferLimits {
        /// A transfer slower than this many bytes per second...
        long lowSpeedBytesPerSecond = 1024;
        /// ...for this many seconds on end is given up (0: no speed check).
        long lowSpeedSeconds = 30;
        /// The whole transfer may take at most this long (0: no limit). Generous, so that
        /// large bodies arriving at a sound speed are not cut.
        long totalMilliseconds = 3600L * 1000;
    };
    /// Sets the limits of the transfers opened from now on, process-wide (the host's setting;
    /// transfers already open keep theirs). Negative values count as 0.
    static void setTransferLimits(const TransferLimits& limits);
    static TransferLimits getTransferLimits();

    /// Opens `uri`. With `headOnly` it stops after the redirections (nothing is read).
    explicit VxUriStreamBuf(const UnicodeString& uri, bool headOnly = false);
    /// Closes the connection and frees the buffer.
    ~VxUriStreamBuf() override;
    VxUriStreamBuf(const VxUriStreamBuf&) = delete;
    VxUriStreamBuf& operator=(const VxUriStreamBuf&) = delete;

    /// True when the body can be read (status 2xx, buffer allocated).
    bool isOpen() const { return buffer != nullptr; }
    int getStatusCode() const { return statusCode; }
    /// Media type without parameters, trimmed.
    const UnicodeString& getContentType() const { return contentType; }
    /// The charset parameter of Content-Type, without quotes; empty when absent.
    const UnicodeString& getCharset() const { return charset; }
    const UnicodeString& getContentLanguage() const { return contentLanguage; }
    /// Content-Length, -1 when not announced.
    int getContentLength() const { return contentLength; }
    /// Empty while the open and the body's transfer have not failed.
    const UnicodeString& getErrorMessage() const { return errorMessage; }
    /// The URL reached through redirections; empty when there was none.
    const UnicodeString& getFinalUri() const { return finalUri; }
    /// True when the body's transfer failed after the open (the body read is incomplete).
    bool hasBodyFailed() const { return bodyFailed; }
    /// The stream whose state reports a failed body (not owned; null for none).
    void setStateStream(std::ios* stream) { stateStream = stream; }
    /// Bytes asked of the connection per refill.
    unsigned int getChunkSize() const { return chunkSize; }
    /// The user agent sent with every request: the library, its version and the platform.
    static const char* getUserAgent();

protected:
    int_type underflow() override;

private:
    struct Transfer;

    char* buffer = nullptr;
    int statusCode = 0;
    UnicodeString contentType;
    UnicodeString charset;
    UnicodeString contentLanguage;
    int contentLength = -1;
    UnicodeString errorMessage;
    UnicodeString finalUri;
    Transfer* transfer = nullptr; // the libcurl session and request
    std::ios* stateStream = nullptr;
    bool bodyFailed = false;
    unsigned int chunkSize = 0;
};

/// An input stream over a VxUriStreamBuf it owns.
class VxUriStream : public std::istream {
public:
    explicit VxUriStream(const UnicodeString& uri, bool headOnly = false)
        : std::istream(nullptr), buf(uri, headOnly) {
        rdbuf(&buf);
        buf.setStateStream(this);
    }
    VxUriStreamBuf& getStreamBuf() { return buf; }
    const VxUriStreamBuf& getStreamBuf() const { return buf; }

private:
    VxUriStreamBuf buf;
};

} // namespace VornCommon

#endif
