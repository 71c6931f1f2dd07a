// Property texts of any shape through the value parsers and the tokenizer's readers.
// Byte 0: bits 0-1 tokenizer type, bit 2 extended colours, bit 3 text as UTF-16LE (lone
// surrogates included) instead of UTF-8; bits 4-7 pick the separator for list items.
#include <cstdint>
#include <cstdlib>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxTokenizer.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/values/VxValueArray.h>

using namespace VornCommon;

namespace {

void touch(const VxValue& v) {
    v.toString();
    v.toValueText();
    v.toCssText();
    v.getIntegerValue();
    v.getRealValue(VX_UNIT_PT);
    v.getLengthValue();
    VxColor c = v.getColorValue();
    c.toString(false);
    c.toString(true);
    VxValue n(v);
    n.normalizeUnit();
}

// Reads values until the end; every read must move on, or the text must be at its end.
template <class Read> void drain(VxTokenizer tok, Read read, VxValue& last) {
    for (int guard = 0; guard < 100000; ++guard) {
        int before = tok.getOffset();
        VxValue v = read(tok);
        if (tok.getTokenType() == VxTokenizer::TOKEN_END && v.isNull()) return;
        if (tok.getOffset() == before) std::abort(); // no progress: a caller would hang
        touch(v);
        VxValue sum = v + last, prod = v * last, quot = v / last, rem = v % last;
        (void)(v == last);
        (void)(v < last);
        last = v;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    uint8_t flags = data[0];
    auto type = static_cast<VxTokenizer::TokenizerType>(flags & 3);
    bool extended = (flags & 4) != 0;
    UnicodeString text;
    if (flags & 8) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.append(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        text = UnicodeString::fromUTF8(icu::StringPiece(reinterpret_cast<const char*>(data + 1),
                                                        static_cast<int32_t>(size - 1)));
    }
    static const char16_t seps[16] = {u',',  u' ', u';', u'/', u'\t', u'(', u')', u'"',
                                      u'\'', u'#', u'-', u'.', u'e',  u'%', 0,    u'a'};
    char16_t sep = seps[flags >> 4];

    touch(VxParser::parse(text, type));
    touch(VxParser::parseNonNumeric(text, type));
    touch(VxParser::parseColor(text, extended));

    VxTokenizer tok(text, type);
    VxValue last;
    drain(
        tok, [](VxTokenizer& t) { return t.nextTokenValue(); }, last);
    drain(
        tok, [](VxTokenizer& t) { return t.nextTokenValueSigned(); }, last);
    drain(
        tok, [](VxTokenizer& t) { return t.nextTokenValueExp(); }, last);
    drain(
        tok, [](VxTokenizer& t) { return t.nextTokenValueFunc(); }, last);

    VxTokenizer items(text, type);
    for (int guard = 0; guard < 100000; ++guard) {
        int before = items.getOffset();
        UnicodeString item = items.nextSeparatedValue(sep);
        if (items.getTokenType() == VxTokenizer::TOKEN_END) break;
        if (items.getOffset() == before) std::abort();
    }

    // Mixed token and separator reads with push-back.
    VxTokenizer mixed(text, type);
    for (int guard = 0; guard < 100000; ++guard) {
        int t = mixed.nextToken();
        if (t == VxTokenizer::TOKEN_END) break;
        if (guard % 3 == 0) {
            mixed.pushBack();
            mixed.nextTokenValueSigned();
        }
        mixed.skipSeparator(sep);
        mixed.scanSeparator(sep);
        mixed.nextTokenDoubleExp();
    }
    return 0;
}
