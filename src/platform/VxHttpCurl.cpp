// HTTP(S) fetching over libcurl. One easy handle driven through a multi handle, so that the
// body is delivered as it arrives: the constructor runs the transfer until the response headers
// are in, and underflow drives it on only when the reader has used up what came so far.
// Redirections are followed here, not by libcurl, so that each hop is checked and counted.
#include <vorncommon/uri/VxUriStream.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>

#include <vorncommon/common/VxChar.h>
#include <vorncommon/common/VxLibrary.h>

namespace VornCommon {

namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr unsigned int kMinChunk = 4096;
constexpr unsigned int kMaxChunk = 65536;

UnicodeString hexMessage(const char* text, long code) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%04lX", text, code);
    return UnicodeString(buf, -1, US_INV);
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The URL as libcurl wants it: UTF-8 with bytes outside printable ASCII percent-escaped.
std::string toWireUrl(const UnicodeString& uri) {
    std::string utf8, out;
    uri.toUTF8String(utf8);
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The host's limits, read by every transfer as it opens.
std::mutex g_limitsMutex;
VxUriStreamBuf::TransferLimits g_limits;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct VxUriStreamBuf::Transfer {
    CURLM* session = nullptr;
    CURL* request = nullptr;
    curl_slist* requestHeaders = nullptr;
    bool attached = false; // request is in the multi handle
    bool done = false;     // the transfer has finished (result in `result`)
    CURLcode result = CURLE_OK;
    bool headersComplete = false;
    long httpStatus = 0;
    std::vector<std::pair<std::string, std::string>>
        headers;          // of the last response, names lower-case
    std::string incoming; // body bytes received and not yet handed to the reader
    size_t incomingPos = 0;
    char errorText[CURL_ERROR_SIZE] = {0}; // libcurl's account of a failure

    // libcurl's own words for the failure `code`, more precise than the code's generic text
    // when it left any ("SSL certificate problem: self-signed certificate").
    UnicodeString reason(CURLcode code) const {
        const char* text = errorText[0] ? errorText : curl_easy_strerror(code);
        std::string t(text);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return UnicodeString::fromUTF8(t);
    }

    ~Transfer() {
        detach();
        if (request) curl_easy_cleanup(request);
        if (session) curl_multi_cleanup(session);
        if (requestHeaders) curl_slist_free_all(requestHeaders);
    }
    void detach() {
        if (attached) curl_multi_remove_handle(session, request);
        attached = false;
    }
    const std::string* header(const char* name) const {
        for (const auto& h : headers)
            if (h.first == name) return &h.second;
        return nullptr;
    }
    size_t available() const { return incoming.size() - incomingPos; }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        std::string line(data, size * count);
        if (startsWithNoCase(line, "http/")) { // a new response begins (after 1xx or a hop)
            t->headers.clear();
            t->headersComplete = false;
            long code = 0;
            size_t sp = line.find(' ');
            if (sp != std::string::npos) code = std::strtol(line.c_str() + sp + 1, nullptr, 10);
            t->httpStatus = code;
        } else if (trim(line).empty()) {
            if (t->httpStatus >= 200 || t->httpStatus < 100) t->headersComplete = true;
        } else {
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                t->headers.emplace_back(trim(name), trim(line.substr(colon + 1)));
            }
        }
        return size * count;
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (t->incomingPos > 0 && t->incomingPos == t->incoming.size()) {
            t->incoming.clear();
            t->incomingPos = 0;
        }
        t->incoming.append(data, size * count);
        return size * count;
    }

    // Runs the transfer a step: true while it may still deliver something.
    bool step() {
        if (done) return false;
        int running = 0;
        CURLMcode mc = curl_multi_perform(session, &running);
        if (mc != CURLM_OK) {
            done = true;
            result = CURLE_RECV_ERROR;
            return false;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(session, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                result = msg->data.result;
            }
        }
        if (done) return false;
        if (running) curl_multi_poll(session, nullptr, 0, 1000, nullptr);
        return true;
    }
    // Drives the transfer until the headers of a final (non-1xx) response are in or it ends.
    void runUntilHeaders() {
        while (!headersComplete && step()) {
        }
    }
    // Drives the transfer until body bytes are waiting or it ends.
    void runUntilData() {
        while (available() == 0 && step()) {
        }
    }
};

void VxUriStreamBuf::setTransferLimits(const TransferLimits& limits) {
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    g_limits.lowSpeedBytesPerSecond = std::max(0L, limits.lowSpeedBytesPerSecond);
    g_limits.lowSpeedSeconds = std::max(0L, limits.lowSpeedSeconds);
    g_limits.totalMilliseconds = std::max(0L, limits.totalMilliseconds);
}

VxUriStreamBuf::TransferLimits VxUriStreamBuf::getTransferLimits() {
    std::lock_guard<std::mutex> guard(g_limitsMutex);
    return g_limits;
}

const char* VxUriStreamBuf::getUserAgent() {
    static const std::string agent = [] {
        int v = getLibVersion();
        char buf[160];
        struct utsname u;
        const bool haveUname = uname(&u) == 0;
        std::snprintf(buf, sizeof buf, "VornCommon/%d.%d.%d (%s; %s)", v / 100, v / 10 % 10, v % 10,
                      haveUname ? u.sysname : "Linux", haveUname ? u.machine : "unknown");
        return std::string(buf);
    }();
    return agent.c_str();
}

VxUriStreamBuf::VxUriStreamBuf(const UnicodeString& uri, bool headOnly) {
    globalInit();
    transfer = new Transfer();
    Transfer& t = *transfer;
    t.session = curl_multi_init();
    t.request = curl_easy_init();
    if (!t.session || !t.request) {
        errorMessage = hexMessage("Cannot access the Internet: ", CURLE_FAILED_INIT);
        return;
    }
    CURL* h = t.request;
    t.requestHeaders = curl_slist_append(nullptr, "Accept: */*");
    // Proxies come from the environment (http_proxy, https_proxy, no_proxy) as libcurl reads it.
    curl_easy_setopt(h, CURLOPT_USERAGENT, getUserAgent());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.requestHeaders);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    const TransferLimits limits = getTransferLimits();
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalMilliseconds);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer);

    std::string url = toWireUrl(uri);
    int redirections = 0;
    std::vector<std::string> visited; // to tell a loop from a long chain
    for (;;) {
        t.errorText[0] = 0;
        t.headers.clear();
        t.headersComplete = false;
        t.httpStatus = 0;
        t.done = false;
        t.result = CURLE_OK;
        t.incoming.clear();
        t.incomingPos = 0;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        if (curl_multi_add_handle(t.session, h) != CURLM_OK) {
            errorMessage = hexMessage("Cannot open URL: ", CURLE_FAILED_INIT);
            return;
        }
        t.attached = true;
        t.runUntilHeaders();
        if (!t.headersComplete) {
            const CURLcode code = t.result != CURLE_OK ? t.result : CURLE_RECV_ERROR;
            errorMessage = hexMessage("Cannot open URL: ", code) + UnicodeString(u" (") +
                           t.reason(code) + UnicodeString(u")");
            return;
        }
        long code = 0;
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
            code = t.httpStatus;
        if (code <= 0) {
            errorMessage = hexMessage("Cannot get HTTP status: ", CURLE_WEIRD_SERVER_REPLY);
            return;
        }
        statusCode = static_cast<int>(code);
        if (code < 300 || code > 399) break;

        const UnicodeString statusText = UnicodeString("HTTP status is ", -1, US_INV) +
                                         UnicodeString(std::to_string(code).c_str(), -1, US_INV);
        ++redirections;
        visited.push_back(url);
        char* next = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) {
            errorMessage = statusText + UnicodeString(u": redirection without a Location");
            return;
        }
        std::string nextUrl(next);
        if (redirections > MAX_REDIRECTIONS) {
            const bool loop = std::find(visited.begin(), visited.end(), nextUrl) != visited.end();
            const std::string why =
                (loop ? ": redirect loop after " : ": too many redirections, ") +
                std::to_string(redirections) + " hops";
            errorMessage = statusText + UnicodeString(why.c_str(), -1, US_INV);
            return;
        }
        if (!startsWithNoCase(nextUrl, "http://") && !startsWithNoCase(nextUrl, "https://")) {
            errorMessage = statusText;
            errorMessage +=
                UnicodeString(": redirection to a URL that is neither http nor https", -1, US_INV);
            return;
        }
        t.detach();
        url = nextUrl;
        finalUri = UnicodeString::fromUTF8(url);
    }
    if (headOnly) return;
    if (statusCode < 200 || statusCode > 299) {
        errorMessage = UnicodeString("HTTP status is ", -1, US_INV) +
                       UnicodeString(std::to_string(statusCode).c_str(), -1, US_INV);
        return;
    }

    if (const std::string* ct = t.header("content-type")) {
        size_t semi = ct->find(';');
        contentType = UnicodeString::fromUTF8(trim(ct->substr(0, semi)));
        if (semi != std::string::npos) {
            std::string params = ct->substr(semi + 1);
            std::string lower = params;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            size_t at = lower.find("charset=");
            if (at != std::string::npos) {
                size_t i = at + 8;
                if (i < params.size() && params[i] == '"') ++i;
                size_t end = i;
                while (end < params.size() &&
                       VxChar::isNameChar(static_cast<unsigned char>(params[end])))
                    ++end;
                charset = UnicodeString::fromUTF8(params.substr(i, end - i));
            }
        }
    }
    if (const std::string* cl = t.header("content-language"))
        contentLanguage = UnicodeString::fromUTF8(*cl);
    if (const std::string* len = t.header("content-length")) {
        char* endp = nullptr;
        long long n = std::strtoll(len->c_str(), &endp, 10);
        if (endp != len->c_str() && n >= 0 && n <= 0x7FFFFFFF) contentLength = static_cast<int>(n);
    }

    // The read size follows what has arrived with the headers, within sensible bounds.
    chunkSize = static_cast<unsigned int>(std::clamp<size_t>(t.available(), kMinChunk, kMaxChunk));
    buffer = new char[chunkSize + PUTBACK_SIZE];
    setg(buffer, buffer, buffer);
}

VxUriStreamBuf::~VxUriStreamBuf() {
    delete transfer;
    delete[] buffer;
}

VxUriStreamBuf::int_type VxUriStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!buffer || !transfer) return traits_type::eof();
    const size_t keep = std::min<size_t>(PUTBACK_SIZE, static_cast<size_t>(gptr() - eback()));
    std::memmove(buffer, gptr() - keep, keep);
    Transfer& t = *transfer;
    t.runUntilData();
    const size_t n = std::min<size_t>(t.available(), chunkSize);
    if (n == 0) {
        setg(buffer, buffer + keep, buffer + keep);
        if (t.done && t.result != CURLE_OK && !bodyFailed) {
            // A body cut short (connection closed before the announced length, a stalled or
            // broken transfer) must not read as a complete one: the stream goes bad (throwing
            // only when its exceptions ask for that), and the reason is kept.
            bodyFailed = true;
            if (errorMessage.isEmpty())
                errorMessage = UnicodeString("Transfer failed: ", -1, US_INV) + t.reason(t.result);
            if (stateStream) stateStream->setstate(std::ios::badbit);
        }
        return traits_type::eof();
    }
    std::memcpy(buffer + keep, t.incoming.data() + t.incomingPos, n);
    t.incomingPos += n;
    setg(buffer, buffer + keep, buffer + keep + n);
    return traits_type::to_int_type(*gptr());
}

} // namespace VornCommon
