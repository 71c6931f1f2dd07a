/*
 * Converts text between encodings through iconv, one context at a time. openDestination must come
 * first: it records the target name and options, and openSource refuses to run until a target name
 * is set. openSource then opens the iconv descriptor and a Converter that the context owns until
 * release. Each convert call handles one chunk and reports how much input it consumed and how much
 * output it wrote, so the caller resubmits the rest; the last chunk carries kFlagFinal.
 * Separately, the file keeps a table path shared under a mutex, runs ICU charset detection on a
 * sample and checks encoding names.
 */
#include "platform/VxConvLayer.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <iconv.h>
#include <unicode/ucsdet.h>
#include <unicode/utypes.h>

namespace VornCommon {
namespace VxConvLayer {

// Per-conversion state, created by openSource and deleted by release; cd starts at iconv's failure
// value.
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    bool fromUnits = false;  // the source side is UTF-16 in host order
    bool stopOnError = true; // decoding: invalid input ends the conversion
    bool substitute = false; // encoding: unmappable characters are replaced
    bool bomPending = false; // a byte-order mark is still to be written
    // Two UTF-16 substitutes packed together: the high 16 bits hold a wide one, the low 16 bits a
    // narrow one, and zero means none; convertRun tries the wide one first.
    uint32_t substChars = 0;
    uint32_t lineEnds = kLineEndsKeep;
};

namespace {

#if U_IS_BIG_ENDIAN
const char* const kHostUtf16 = "UTF-16BE";
#else
const char* const kHostUtf16 = "UTF-16LE";
#endif

// Folds only ASCII letters, and requires both strings to end together, so "utf-16" matches
// "UTF-16" but not "UTF-16LE".
bool equalsIgnoreCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// Our canonical names (see VxUtil::getCanonicalEncoding) that iconv spells differently.
// `decoding` picks the form for the side read from: byte-order marks are honoured there.
const char* iconvName(const char* name, bool decoding) {
    // The canonical UTF-16 name maps to host order in both directions, because convert and
    // convertRun read such input as raw host units with memcpy. UCS-2 decodes as plain "UTF-16" so
    // that iconv honours a byte-order mark; names not listed pass through unchanged.
    struct Entry {
        const char* canonical;
        const char* forDecoding;
        const char* forEncoding;
    };
    static const Entry kNames[] = {
        {"UTF-16", kHostUtf16, kHostUtf16},        {"ISO-10646-UCS-2", "UTF-16", "UTF-16LE"},
        {"ISO-10646-UCS-4", "UTF-32", "UTF-32LE"}, {"WINDOWS31J", "CP932", "CP932"},
        {"KoreanKSC", "CP949", "CP949"},           {"ChineseGBK", "GBK", "GBK"},
        {"ChineseBIG5", "BIG5", "BIG5"},
    };
    for (const Entry& e : kNames)
        if (equalsIgnoreCase(name, e.canonical)) return decoding ? e.forDecoding : e.forEncoding;
    return name;
}

// A prefix check only; openSource uses it to decide whether a byte-order mark may be written.
bool isUnicodeName(const char* iconvTarget) {
    return std::strncmp(iconvTarget, "UTF-", 4) == 0 || std::strncmp(iconvTarget, "UCS-", 4) == 0;
}

// s_tablePath is read and written only while s_pathMutex is held.
std::mutex s_pathMutex;
std::string s_tablePath;

// Converts a few UTF-16 units in one piece (a line end, a substitute, a byte-order mark).
// False when the output has no room or the target cannot represent them; nothing is written
// then.
bool emitUnits(Converter* c, const uint16_t* units, size_t count, char*& out, size_t& outLeft) {
    // Requires 32 bytes of room before trying. iconv advances local copies, so on failure out and
    // outLeft stay where they were.
    if (outLeft < 32) return false;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(units));
    size_t inLeft = count * 2;
    char* o = out;
    size_t oLeft = outLeft;
    // Output is committed only on success; iconv picks the target charset before it writes
    // a shift sequence, so a character it cannot represent leaves its state alone.
    if (iconv(c->cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    out = o;
    outLeft = oLeft;
    return true;
}

// Done stops for now and leaves the rest for a later call, Failed is a conversion error, and
// Continue means the whole run was consumed.
enum class Step { Done, Failed, Continue };

// One iconv pass over [in, in + inLeft) with the error policy of the converter.
Step convertRun(Converter* c, char*& in, size_t& inLeft, char*& out, size_t& outLeft,
                bool& failed) {
    while (inLeft > 0) {
        if (iconv(c->cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            return Step::Continue;
        // E2BIG (output full) and EINVAL (input ends inside a character) are not errors: the
        // remaining bytes stay unconsumed.
        if (errno == E2BIG || errno == EINVAL) return Step::Done;
        if (errno != EILSEQ) {
            failed = true;
            return Step::Failed;
        }
        // On the encoding side, an unmappable character becomes the wide substitute, or failing
        // that the narrow one. If neither can be written and room is short, the step returns Done
        // so it can be retried with more output space.
        if (c->fromUnits) {
            if (!c->substitute) {
                failed = true;
                return Step::Failed;
            }
            const uint32_t wide = c->substChars >> 16, narrow = c->substChars & 0xFFFF;
            const uint16_t w = static_cast<uint16_t>(wide), n = static_cast<uint16_t>(narrow);
            if (!(wide && emitUnits(c, &w, 1, out, outLeft)) &&
                !(narrow && emitUnits(c, &n, 1, out, outLeft))) {
                if (outLeft < 32) return Step::Done;
                failed = true;
                return Step::Failed;
            }
            // Skips the offending character. A high surrogate followed by a low one is a single
            // character, so both units (4 bytes) go, for example D83D DE00.
            uint16_t unit;
            std::memcpy(&unit, in, 2);
            size_t skip = 2;
            if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4) {
                uint16_t next;
                std::memcpy(&next, in + 2, 2);
                if (next >= 0xDC00 && next < 0xE000) skip = 4;
            }
            in += skip;
            inLeft -= skip;
        } else {
            if (c->stopOnError) {
                failed = true;
                return Step::Failed;
            }
            // On the decoding side the output is host UTF-16, so U+FFFD takes two bytes and
            // exactly one input byte is dropped.
            if (outLeft < 2) return Step::Done;
            // U+FFFD in the UTF-16 the decoding side produces.
            const uint16_t fffd = 0xFFFD;
            std::memcpy(out, &fffd, 2);
            out += 2;
            outLeft -= 2;
            ++in;
            --inLeft;
        }
    }
    return Step::Continue;
}

} // namespace

// Rejects the call unless the valid flag is 1; the name is cut to fit destName and always
// terminated.
int openDestination(Context* ctx, const uint32_t* options, const char* encoding) {
    if (!ctx || !options || !encoding || !isAcceptableName(encoding)) return -1;
    if (options[kDestOptValid] != 1) return -1;
    std::strncpy(ctx->destName, encoding, sizeof(ctx->destName) - 1);
    ctx->destName[sizeof(ctx->destName) - 1] = 0;
    std::memcpy(ctx->destOptions, options, sizeof(ctx->destOptions));
    return 0;
}

int openSource(Context* ctx, const uint32_t* options, const char* encoding) {
    if (!ctx || !options || !encoding || !ctx->destName[0] || !isAcceptableName(encoding))
        return -1;
    if (options[kSourceOptValid] != 1) return -1;
    // Frees any earlier converter, so opening a source again does not leak the previous
    // descriptor.
    release(ctx);
    // Line-end and byte-order-mark options apply only when the source is the canonical UTF-16,
    // whose input is host-order units.
    const bool fromUnits = equalsIgnoreCase(encoding, "UTF-16");
    const char* to = iconvName(ctx->destName, false);
    const char* from = iconvName(encoding, true);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    Converter* c = new Converter;
    c->cd = cd;
    c->fromUnits = fromUnits;
    c->stopOnError = options[kSourceOptStopOnError] != 0;
    c->substitute = ctx->destOptions[kDestOptSubstitute] != 0;
    c->substChars = ctx->destOptions[kDestOptSubstChars];
    c->lineEnds = fromUnits ? ctx->destOptions[kDestOptLineEnds] : kLineEndsKeep;
    c->bomPending = fromUnits && ctx->destOptions[kDestOptWriteBOM] != 0 && isUnicodeName(to);
    ctx->converter = c;
    ctx->status = kStatusOK;
    return 0;
}

void convert(Context* ctx) {
    // Counts are zeroed first, so a failed or empty call reports no progress.
    ctx->inputConsumed = 0;
    ctx->outputLength = 0;
    Converter* c = ctx->converter;
    if (!c) {
        ctx->status = kStatusFailed;
        return;
    }
    char* in = const_cast<char*>(ctx->input);
    size_t inLeft = ctx->input ? ctx->inputLength : 0;
    char* out = ctx->output;
    size_t outLeft = ctx->output ? ctx->outputSize : 0;
    bool failed = false;

    // The mark is written once, ahead of everything else, and only when input exists or this is
    // the final call.
    if (c->bomPending && (inLeft > 0 || (ctx->flags & kFlagFinal))) {
        const uint16_t bom = 0xFEFF;
        if (emitUnits(c, &bom, 1, out, outLeft)) c->bomPending = false;
    }

    // A pending mark blocks all other output in this call.
    if (c->bomPending) {
        // No room yet for the byte-order mark; nothing else may precede it.
    } else if (c->lineEnds == kLineEndsKeep) {
        convertRun(c, in, inLeft, out, outLeft, failed);
    } else {
        // Each CR, LF or CR LF pair in the input becomes the chosen sequence. Index 0 is CR LF, 1
        // is LF and 2 is CR; any larger value other than keep falls back to LF.
        static const uint16_t kEnds[3][2] = {{0x0D, 0x0A}, {0x0A, 0}, {0x0D, 0}};
        const uint16_t* end = kEnds[c->lineEnds < 3 ? c->lineEnds : 1];
        const size_t endCount = end[1] ? 2 : 1;
        while (inLeft >= 2 && !failed) {
            // The run up to the next CR or LF converts unchanged.
            size_t run = 0;
            for (; run + 1 < inLeft; run += 2) {
                uint16_t u;
                std::memcpy(&u, in + run, 2);
                if (u == 0x0A || u == 0x0D) break;
            }
            // For example, with inLeft 5 and no line end, run becomes 5, so iconv sees the odd
            // byte and reports EINVAL for it.
            if (run + 1 >= inLeft) run = inLeft; // no line end: the rest (with an odd byte)
            size_t runLeft = run;
            char* runStart = in;
            Step s = convertRun(c, in, runLeft, out, outLeft, failed);
            inLeft -= static_cast<size_t>(in - runStart);
            // Stops when the run was not fully converted or no whole unit is left to inspect.
            if (s != Step::Continue || runLeft != 0 || inLeft < 2) break;
            uint16_t u;
            std::memcpy(&u, in, 2);
            size_t take = 2;
            if (u == 0x0D) {
                // A CR at the very end of a non-final chunk stays unconsumed, so that a CR LF
                // split across two calls still counts as one line end.
                if (inLeft < 4) {
                    if (!(ctx->flags & kFlagFinal)) break; // an LF may follow in the next call
                } else {
                    uint16_t next;
                    std::memcpy(&next, in + 2, 2);
                    if (next == 0x0A) take = 4;
                }
            }
            // When the line end does not fit, it stays in the input for the next call.
            if (!emitUnits(c, end, endCount, out, outLeft)) break;
            in += take;
            inLeft -= take;
        }
    }

    // The shift state is flushed only on the final call, with all input consumed and no failure.
    if ((ctx->flags & kFlagFinal) && !failed && inLeft == 0) {
        // Return a stateful target (ISO-2022) to its initial shift state.
        iconv(c->cd, nullptr, nullptr, &out, &outLeft);
    }
    ctx->inputConsumed = static_cast<uint32_t>(in - ctx->input);
    ctx->outputLength = static_cast<uint32_t>(out - ctx->output);
    // A failure counts only when nothing was produced; partial output is reported as OK, with the
    // consumed count marking where conversion stopped.
    ctx->status = (failed && ctx->outputLength == 0) ? kStatusFailed : kStatusOK;
}

void release(Context* ctx) {
    if (!ctx || !ctx->converter) return;
    iconv_close(ctx->converter->cd);
    delete ctx->converter;
    ctx->converter = nullptr;
}

void setTablePath(const char* path) {
    std::lock_guard<std::mutex> guard(s_pathMutex);
    s_tablePath = path ? path : "";
}

const char* getTablePath() {
    std::lock_guard<std::mutex> guard(s_pathMutex);
    return s_tablePath.c_str();
}

// Returns 1 and fills the sample only when ICU finds a match whose name fits in sample->name.
// Confidence is ICU's 0–100 score, treated as confident at 50 or above.
int detect(DetectSample* sample) {
    if (!sample || !sample->data) return 0;
    sample->name[0] = 0;
    sample->confidence = 0;
    sample->confident = false;
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* det = ucsdet_open(&err);
    if (U_FAILURE(err)) return 0;
    int result = 0;
    ucsdet_setText(det, sample->data, static_cast<int32_t>(sample->length), &err);
    const UCharsetMatch* match = U_SUCCESS(err) ? ucsdet_detect(det, &err) : nullptr;
    if (match && U_SUCCESS(err)) {
        const char* name = ucsdet_getName(match, &err);
        int32_t confidence = ucsdet_getConfidence(match, &err);
        if (U_SUCCESS(err) && name && std::strlen(name) < sizeof(sample->name)) {
            std::strcpy(sample->name, name);
            sample->confidence = confidence;
            sample->confident = confidence >= 50;
            result = 1;
        }
    }
    ucsdet_close(det);
    return result;
}

// Accepts 1 to 39 characters drawn from letters, digits and . _ : - + ( ). The check on n happens
// before the increment, so the 40th character is rejected.
bool isAcceptableName(const char* name) {
    if (!name) return false;
    size_t n = 0;
    for (const char* p = name; *p; ++p, ++n) {
        const char ch = *p;
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                        (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == ':' ||
                        ch == '-' || ch == '+' || ch == '(' || ch == ')';
        if (!ok || n >= 39) return false;
    }
    return n > 0;
}

} // namespace VxConvLayer
} // namespace VornCommon
