// Runs the link and destination parsers, unicode-range lists and paper lookups over arbitrary
// text (the input read as UTF-8, and again as UTF-16 code units) and checks their invariants.
#include <cstddef>
#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxPaper.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxUnicodeRange.h>
#include <vorncommon/values/VxValue.h>

namespace {

using namespace VornCommon;

void checkRanges(const VxUnicodeRange& u) {
    const auto& r = u.getRanges();
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i].first > r[i].last || r[i].first < 0) __builtin_trap();
        if (i > 0 && int64_t(r[i - 1].last) + 1 >= r[i].first) __builtin_trap();
        if (!u.inRange(r[i].first) || !u.inRange(r[i].last)) __builtin_trap();
    }
}

void run(const UnicodeString& text) {
    for (bool b : {false, true}) {
        VxValue v = VxParser::parseUriFragmentParameters(text, b);
        (void)v.toString();
        (void)VxParser::parsePDFOpenParameters(text, b).toString();
    }
    (void)VxParser::parseExcelOpenParameters(text).toString();
    (void)VxParser::parseDestinationType(text).toString();
    (void)VxParser::parseInternalDestination(text, 0).toString();
    (void)VxParser::parseInternalDestination(text, 1).toString();
    VxValue x = VxParser::parseXlinkHref(text);
    if (!x.isCompound()) __builtin_trap();
    (void)x.toString();

    VxUnicodeRange u;
    u.parseUnicodeRange(text);
    checkRanges(u);
    VxUnicodeRange::URange r;
    if (VxUnicodeRange::parseUnicodeRange(r, text) && r.first > r.last) __builtin_trap();

    float w, h;
    VxValueUnitType unit;
    if (VxPaper::searchPaper(text, w, h, unit) && !(w > 0 && h > 0)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // Keys are interned as run-time names: drop them after each input so that the shared
    // name table does not grow without bound over a long run.
    VxNameTable::addRefSharedNameTable();
    run(UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data), static_cast<int32_t>(size))));
    UnicodeString units;
    for (size_t i = 0; i + 1 < size; i += 2) units.append(char16_t(data[i] | (data[i + 1] << 8)));
    run(units);
    VxNameTable::releaseSharedNameTable();
    return 0;
}
