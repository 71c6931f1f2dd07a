// The serializer's fast paths against a plain reference: random text through every escape option
// set and output form, the output buffer (blocks, flushing, failing streams) and cached names.
#include <vorncommon/xml/VxXmlSerializer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <streambuf>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <vorncommon/common/VxError.h>

#include "support/VxTestSupport.h"
#include <unicode/utf16.h>

#include <vorncommon/common/VxCompactText.h>
#include <vorncommon/common/VxError.h>

using namespace VornCommon;

namespace {

// The character writer spelled out one unit at a time, as the contract states it.
std::string reference(const UnicodeString& s, unsigned options,
                      XmlSerializerImpl::OutputForm form) {
    // r collects the expected bytes, and ref appends a decimal character reference. For example,
    // an apostrophe (U+0027) becomes "&#39;" and é (U+00E9) becomes "&#233;".
    std::string r;
    auto ref = [&](UChar32 c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(c));
        r += buf;
    };
    // Walks UTF-16 code units and pairs surrogates by hand, so that the expected output is built
    // without any of the serializer's block or chunk logic.
    for (int i = 0; i < s.length(); ++i) {
        UChar c = s.charAt(i);
        // An ASCII unit is written the same way in every output form; only its options decide how.
        // The form matters only from U+0080 up.
        if (c < 0x80) {
            const bool ws = c == 0x09 || c == 0x0A || c == 0x0D;
            // Any nonzero option set, even one with only unknown bits such as 0x20, escapes &, <
            // and >. Option set 0 writes ASCII raw and only drops controls.
            if (options != 0) {
                if (c == '&') {
                    r += "&amp;";
                    continue;
                }
                if (c == '<') {
                    r += "&lt;";
                    continue;
                }
                if (c == '>') {
                    r += "&gt;";
                    continue;
                }
                // Bit 0x02 turns a double quote into the named entity, while bit 0x04 turns an
                // apostrophe into the numeric reference "&#39;".
                if (c == '"' && (options & 0x02)) {
                    r += "&quot;";
                    continue;
                }
                if (c == '\'' && (options & 0x04)) {
                    ref(c);
                    continue;
                }
                // Bit 0x08 references every C0 control and DEL, while bit 0x10 references only
                // tab, LF and CR. With only 0x10 set, U+0001 falls through here and is dropped
                // further down.
                if ((c < 0x20 || c == 0x7F) && ((options & 0x08) || (ws && (options & 0x10)))) {
                    ref(c);
                    continue;
                }
                // CR is referenced whenever any option is set, even without 0x10. For example,
                // option set 0x01 turns CR into "&#13;" but leaves tab and LF raw.
                if (c == 0x0D) { // read back raw, it would become LF
                    ref(c);
                    continue;
                }
            }
            // Controls other than tab, LF and CR that get this far are dropped. DEL (0x7F) is not
            // below 0x20, so without bit 0x08 it is written raw.
            if (c < 0x20 && !ws) continue;
            r += static_cast<char>(c);
            continue;
        }
        // A valid pair is combined into one code point (D83D DE00 gives U+1F600), and the trail
        // unit is consumed by ++i. A lone lead or trail becomes U+FFFD.
        UChar32 cp = c;
        if (U16_IS_LEAD(c) && i + 1 < s.length() && U16_IS_TRAIL(s.charAt(i + 1)))
            cp = U16_GET_SUPPLEMENTARY(c, s.charAt(++i));
        else if (U16_IS_SURROGATE(c))
            cp = 0xFFFD;
        // The ASCII form references every non-ASCII code point, including U+FFFD that stands for a
        // lone surrogate.
        if (form == XmlSerializerImpl::FORM_ASCII) {
            ref(cp);
        } else if (form == XmlSerializerImpl::FORM_UTF8) {
            UnicodeString(cp).toUTF8String(r);
        } else {
            // This cache is static, so it is filled once per code point and shared by every later
            // call in the process. An empty entry records that the code point must be written as a
            // reference.
            static std::map<UChar32, std::string> known; // bytes, or empty for a reference
            auto it = known.find(cp);
            if (it != known.end()) {
                if (it->second.empty())
                    ref(cp);
                else
                    r += it->second;
                continue;
            }
            // The cp932 converter gives the bytes expected for the Shift_JIS form. Bytes are kept
            // only if converting them back gives the same code point. A code point that fails to
            // convert, or whose bytes decode to something else, keeps an empty entry and is
            // written as a reference.
            UErrorCode status = U_ZERO_ERROR;
            UConverter* cnv = ucnv_open("cp932", &status);
            const UnicodeString in(cp);
            char bytes[8];
            const int32_t n =
                ucnv_fromUChars(cnv, bytes, sizeof bytes, in.getBuffer(), in.length(), &status);
            UChar back[4];
            const int32_t m =
                U_SUCCESS(status) ? ucnv_toUChars(cnv, back, 4, bytes, n, &status) : 0;
            ucnv_close(cnv);
            // Creating the entry before the check means a failed conversion is cached as empty
            // too, so it is not converted again.
            std::string& entry = known[cp];
            if (U_SUCCESS(status) && UnicodeString(back, m) == in) entry.assign(bytes, n);
            if (entry.empty())
                ref(cp);
            else
                r += entry;
        }
    }
    return r;
}

// Random UTF-16 text weighted towards what the writer treats specially.
UnicodeString randomText(std::mt19937& rng, int length) {
    static const UChar specials[] = {'&',  '<',  '>',  '"',  '\'', 0x09, 0x0A, 0x0D,
                                     0x00, 0x01, 0x1F, 0x7F, ']',  ';',  '#'};
    static const UChar bmp[] = {0x00E9, 0x00FF, 0x0100, 0x07FF, 0x0800, 0x3042, 0x65E5,
                                0x2016, 0x2225, 0xFF5E, 0xFFFD, 0xFFFF, 0x00A5, 0x203E};
    UnicodeString s;
    for (int i = 0; i < length; ++i) {
        // Weights: 45% printable ASCII U+0020–U+007E, 20% specials, 10% U+0080–U+07FF, 10% the
        // fixed BMP list, 8% supplementary up to U+10FFFF, 3% lone lead and 4% lone trail. A lone
        // lead followed by a lone trail forms a valid pair.
        const unsigned k = rng() % 100;
        if (k < 45)
            s += static_cast<UChar>(0x20 + rng() % 0x5F);
        else if (k < 65)
            s += specials[rng() % (sizeof specials / sizeof *specials)];
        else if (k < 75)
            s += static_cast<UChar>(0x80 + rng() % 0x780);
        else if (k < 85)
            s += bmp[rng() % (sizeof bmp / sizeof *bmp)];
        else if (k < 93)
            s += static_cast<UChar32>(0x10000 + rng() % 0x100000);
        else if (k < 96)
            s += static_cast<UChar>(0xD800 + rng() % 0x400); // lone lead (unless a trail follows)
        else
            s += static_cast<UChar>(0xDC00 + rng() % 0x400); // lone trail
    }
    return s;
}

// Pairs the encoding name given to setOutput with the form that the reference function uses for
// the same output.
struct FormCase {
    const char16_t* encoding;
    XmlSerializerImpl::OutputForm form;
};
const FormCase kForms[] = {{u"UTF-8", XmlSerializerImpl::FORM_UTF8},
                           {u"US-ASCII", XmlSerializerImpl::FORM_ASCII},
                           {u"Shift_JIS", XmlSerializerImpl::FORM_SHIFT_JIS}};

// Every text goes through encodeText under each option set and each output form, and must equal
// the unit-by-unit reference.
TEST(SerializerOutput, RandomTextMatchesReferenceForEveryOptionSetAndForm) {
    // A fixed seed makes every run produce the same texts, so a failing index printed below stays
    // reproducible.
    std::mt19937 rng(20240611);
    std::vector<UnicodeString> texts;
    for (int i = 0; i < 150; ++i) texts.push_back(randomText(rng, static_cast<int>(rng() % 40)));
    for (int i = 0; i < 2; ++i) texts.push_back(randomText(rng, 9000)); // several chunks
    // Pairs and lone surrogates where a block of units or a chunk ends.
    for (int at : {7, 8, 15, 4095, 4096}) {
        UnicodeString pre(at, u'a', at);
        texts.push_back(pre + UnicodeString(static_cast<UChar32>(0x1F600)) + u"tail<");
        texts.push_back(pre + UnicodeString(static_cast<UChar>(0xD83D)));
        texts.push_back(pre + UnicodeString(static_cast<UChar>(0xDE00)) + u"x");
    }
    // A single & after 5000 plain units checks that an escape deep inside a long unescaped run
    // lands in the right place.
    texts.push_back(UnicodeString(5000, u'x', 5000) + u"&" + UnicodeString(3000, u'y', 3000));
    texts.push_back(UnicodeString());
    // encodeText returns the encoded string, so the sink's content is never checked. It only gives
    // setOutput a stream to fix the form.
    std::ostringstream sink;
    for (const FormCase& f : kForms) {
        // A fresh serializer for each form, because setOutput with the encoding name is what
        // selects the form that encodeText follows.
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&sink, UnicodeString(f.encoding));
        // 0x20, 0x40 and 0x80 are bits the reference treats only as "nonzero", 0x1FF sets all
        // bits, and 0 to 0x1F covers every combination of the five known bits.
        std::vector<unsigned> optionSets = {0x20, 0x40, 0x80, 0x1FF};
        for (unsigned options = 0; options < 0x20; ++options) optionSets.push_back(options);
        for (unsigned options : optionSets) {
            for (size_t t = 0; t < texts.size(); ++t) {
                ASSERT_EQ(ser->encodeText(texts[t], options), reference(texts[t], options, f.form))
                    << "form " << f.form << " options " << options << " text " << t;
            }
        }
    }
}

// Text given as stored UTF-8 (as text nodes keep it) comes out as the same text given as UTF-16.
TEST(SerializerOutput, Utf8TextMatchesUtf16Text) {
    std::mt19937 rng(99);
    std::vector<UnicodeString> texts;
    for (int i = 0; i < 300; ++i) {
        // Mostly ASCII, so that the UTF-8 form is the one kept; surrogates and specials mixed in.
        UnicodeString t = randomText(rng, static_cast<int>(rng() % 60));
        // The appended run of 'a' makes most texts mostly ASCII, so that VxCompactText chooses its
        // UTF-8 storage for them.
        const int32_t run = static_cast<int32_t>(rng() % 80);
        t += UnicodeString(run, u'a', run);
        texts.push_back(t);
    }
    texts.push_back(UnicodeString(9000, u'q', 9000) + randomText(rng, 200)); // several chunks
    const VxName r(UnicodeString(u"r"));
    for (const FormCase& f : kForms) {
        std::ostringstream viaUtf8, viaUtf16;
        VxPtr<XmlSerializerImpl> a(new XmlSerializerImpl()), b(new XmlSerializerImpl());
        a->setOutput(&viaUtf8, UnicodeString(f.encoding));
        b->setOutput(&viaUtf16, UnicodeString(f.encoding));
        // Both serializers open element r first, so every text is written as element content.
        a->startTag(VxName(), r);
        b->startTag(VxName(), r);
        int utf8Texts = 0;
        for (const UnicodeString& t : texts) {
            const VxCompactText stored(t);
            const VxCompactText::View v = stored.view();
            // Texts that VxCompactText keeps as UTF-16 are skipped on both sides, so the two
            // outputs stay aligned text for text.
            if (v.utf16) continue;
            ++utf8Texts;
            a->textUtf8(static_cast<const char*>(v.data), v.size);
            b->text(t);
        }
        a->endDocument();
        b->endDocument();
        // At least 200 of the 301 texts must have taken the UTF-8 path, otherwise the equality
        // below would prove little about textUtf8.
        EXPECT_GT(utf8Texts, 200);
        EXPECT_EQ(viaUtf8.str(), viaUtf16.str()) << "form " << f.form;
    }
}

// An attribute value given as UTF-8 is escaped exactly as the same value given as UTF-16, in
// every form, for plain, prefixed and declaring attributes alike.
TEST(SerializerOutput, Utf8AttributeMatchesUtf16Attribute) {
    struct Value {
        std::string utf8;
        UnicodeString utf16;
    };
    // Hand-picked values: empty, the three escaped characters, both quote kinds, tab/LF/CR, other
    // controls with an embedded NUL (hence the explicit length 5), multi-byte characters, an
    // encoded surrogate, a run long enough for the block path, and a value over 9000 bytes.
    std::vector<Value> values = {
        {"", UnicodeString()},
        {"plain", UnicodeString(u"plain")},
        {"a<b>&c", UnicodeString(u"a<b>&c")},
        {"\"q\" 'a'", UnicodeString(u"\"q\" 'a'")},
        {"t\tn\nr\rend", UnicodeString(u"t\tn\nr\rend")},
        {std::string("\x01\x1F\x7F\0z", 5), UnicodeString(u"\x01\x1F\x7F") + u'\0' + u"z"},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", UnicodeString(u"\u00E9\u65E5\U0001F600")},
        {"x\xED\xA0\x80y", UnicodeString(u"x") + UnicodeString(static_cast<UChar>(0xD800)) + u"y"},
        {"0123456789abcdef0123456789&<>\"\t\n\r0123456789abcdef",
         UnicodeString(u"0123456789abcdef0123456789&<>\"\t\n\r0123456789abcdef")},
        {std::string(9000, 'v') + "&\"\xC3\xA9", UnicodeString(9000, u'v', 9000) + u"&\"\u00E9"},
    };
    // An encoded surrogate just before the last sixteen bytes, and at other distances.
    for (int tail = 12; tail <= 17; ++tail)
        values.push_back(
            {"\xED\xA0\x80" + std::string(static_cast<size_t>(tail), 'w'),
             UnicodeString(static_cast<UChar>(0xD800)) + UnicodeString(tail, u'w', tail)});
    // Random values are built from UTF-16 text turned into UTF-8 bytes and read back, so both
    // sides hold the same characters.
    std::mt19937 rng(5);
    for (int i = 0; i < 100; ++i) {
        // A lone surrogate is made U+FFFD on conversion: both forms then say the same.
        std::string bytes;
        randomText(rng, static_cast<int>(rng() % 40)).toUTF8String(bytes);
        values.push_back({bytes, UnicodeString::fromUTF8(bytes)});
    }
    const VxName r(UnicodeString(u"r")), a(UnicodeString(u"a")), p(UnicodeString(u"p"));
    const VxName ns(UnicodeString(u"urn:p")), xmlns(UnicodeString(u"xmlns"));
    const VxName q(UnicodeString(u"q"));
    for (const FormCase& f : kForms) {
        std::ostringstream viaUtf8, viaUtf16;
        VxPtr<XmlSerializerImpl> u8(new XmlSerializerImpl()), u16(new XmlSerializerImpl());
        u8->setOutput(&viaUtf8, UnicodeString(f.encoding));
        u16->setOutput(&viaUtf16, UnicodeString(f.encoding));
        for (const Value& v : values) {
            // Each value gets its own element r, so the same attribute names never repeat within
            // one element.
            for (XmlSerializerImpl* s : {u8.get(), u16.get()}) s->startTag(VxName(), r);
            // Three attribute kinds per value: unprefixed, prefixed with p bound to urn:p, and a
            // namespace declaration xmlns:q whose declared value is the test value itself.
            u8->attributeUtf8(VxName(), VxName(), a, v.utf8.data(), v.utf8.size());
            u16->attribute(VxName(), VxName(), a, v.utf16);
            u8->attributeUtf8(ns, p, a, v.utf8.data(), v.utf8.size());
            u16->attribute(ns, p, a, v.utf16);
            u8->attributeUtf8(VxName(), xmlns, q, v.utf8.data(), v.utf8.size());
            u16->attribute(VxName(), xmlns, q, v.utf16);
            for (XmlSerializerImpl* s : {u8.get(), u16.get()}) s->endTag(VxName(), r);
        }
        u8->endDocument();
        u16->endDocument();
        // Spot checks on the UTF-16 side show that a plain attribute escapes <, > and & and that a
        // declaration is written as xmlns:q. The equality then carries these checks to the UTF-8
        // side.
        EXPECT_NE(std::string::npos, viaUtf16.str().find(" a=\"a&lt;b&gt;&amp;c\""));
        EXPECT_NE(std::string::npos, viaUtf16.str().find("xmlns:q=\"plain\""));
        EXPECT_EQ(viaUtf8.str(), viaUtf16.str()) << "form " << f.form;
    }
}

// The entry points the library's saver calls directly write what the general ones write, with
// more names than the name cache holds, namespaces bound, rebound and left, declarations, and
// the errors of a wrong end tag.
TEST(SerializerOutput, DirectEntryPointsMatchGeneralOnes) {
    std::vector<VxName> names;
    // 600 distinct names, n0 to n599.
    for (int i = 0; i < 600; ++i)
        names.emplace_back(UnicodeString::fromUTF8("n" + std::to_string(i)));
    const VxName p(UnicodeString(u"p")), xml(UnicodeString(u"xml")), xmlns(UnicodeString(u"xmlns"));
    const VxName nsA(UnicodeString(u"urn:a")), nsB(UnicodeString(u"urn:b"));
    const VxName xmlNs(UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    struct Tag {
        VxName ns, prefix;
    };
    // Tag kinds: no namespace, p bound to urn:a, p rebound to urn:b, a default namespace urn:a,
    // and the reserved xml prefix.
    const Tag tags[] = {{VxName(), VxName()}, {nsA, p}, {nsB, p}, {nsA, VxName()}, {xmlNs, xml}};
    const Tag attrs[] = {{VxName(), VxName()}, {nsA, p}, {nsB, p}, {xmlNs, xml}};
    for (const char16_t* encoding : {u"UTF-8", u"US-ASCII"}) {
        std::ostringstream viaDirect, viaGeneral;
        VxPtr<XmlSerializerImpl> d(new XmlSerializerImpl()), g(new XmlSerializerImpl());
        d->setOutput(&viaDirect, UnicodeString(encoding));
        g->setOutput(&viaGeneral, UnicodeString(encoding));
        // Reseeded inside the encoding loop, so both encodings replay the same sequence of calls.
        std::mt19937 rng(11);
        // Mirrors the open elements so that correct end tags can be produced and a wrong one can
        // be aimed at the current element.
        std::vector<std::pair<VxName, VxName>> open; // ns and name of each open element
        int errors = 0;
        for (int i = 0; i < 4000; ++i) {
            // pick 0–3 (or an empty stack) opens an element, 4–5 writes text, 6 tries a wrong end
            // tag, and 7–9 closes the innermost element. That is about 40/20/10/30 percent.
            const unsigned pick = rng() % 10;
            if (pick < 4 || open.empty()) {
                const Tag& t = tags[rng() % 5];
                // Since names 598 and 599 never name an open element, ending with one of them is
                // always wrong for the current element.
                const VxName name = names[rng() % 598]; // the last two are never open
                d->startTagFast(t.ns, t.prefix, name);
                g->startTag(t.ns, t.prefix, name);
                open.emplace_back(t.ns, name);
                for (unsigned n = rng() % 4; n > 0; --n) {
                    const Tag& a = attrs[rng() % 4];
                    const VxName an = names[rng() % names.size()];
                    const UnicodeString v = randomText(rng, static_cast<int>(rng() % 12));
                    d->attributeFast(a.ns, a.prefix, an, v);
                    g->attribute(a.ns, a.prefix, an, v);
                }
                // About one element in eight also declares p as urn:b, on top of whatever binding
                // the tag and attributes chose.
                if (rng() % 8 == 0) {
                    d->attributeFast(VxName(), xmlns, p, UnicodeString(u"urn:b"));
                    g->attribute(VxName(), xmlns, p, UnicodeString(u"urn:b"));
                }
            } else if (pick < 6) {
                const UnicodeString t = randomText(rng, static_cast<int>(rng() % 20));
                std::string bytes;
                t.toUTF8String(bytes);
                d->textUtf8(bytes.data(), bytes.size());
                g->text(UnicodeString::fromUTF8(bytes));
            } else if (pick == 6) {
                // A wrong end tag: the same error from both, and nothing written.
                auto code = [](const std::function<void()>& f) {
                    try {
                        f();
                    } catch (const VxError& e) {
                        return static_cast<int>(e.getErrorCode());
                    }
                    return 0;
                };
                // A failed end tag leaves `open` unchanged, so both serializers continue with the
                // same element still open.
                const VxName wrong = names[(rng() % 2) + 598];
                const int c1 = code([&] { d->endTagFast(open.back().first, wrong); });
                const int c2 = code([&] { g->endTag(open.back().first, wrong); });
                EXPECT_EQ(c1, c2);
                errors += c1 != 0;
            } else {
                d->endTagFast(open.back().first, open.back().second);
                g->endTag(open.back().first, open.back().second);
                open.pop_back();
            }
        }
        d->endDocument();
        g->endDocument();
        // More than 100 wrong end tags must actually have raised an error, so the error path was
        // really taken.
        EXPECT_GT(errors, 100);
        EXPECT_GT(viaGeneral.str().size(), 50000u);
        // Generated prefixes are numbered process-wide: each serializer got its own numbers.
        const std::regex generated("ns[0-9]+");
        EXPECT_EQ(std::regex_replace(viaDirect.str(), generated, "ns#"),
                  std::regex_replace(viaGeneral.str(), generated, "ns#"));
    }
}

// Short UTF-8 texts and attribute values (the lengths the block paths take) with every ASCII
// byte, and some sequences, at the start, middle and end come out as their UTF-16 forms do.
TEST(SerializerOutput, ShortUtf8RunsMatchUtf16Runs) {
    std::vector<std::string> inserts;
    // Every ASCII byte 0–127 on its own, including NUL and the controls, then five multi-byte
    // sequences, one of them an encoded surrogate.
    for (int b = 0; b < 128; ++b) inserts.push_back(std::string(1, static_cast<char>(b)));
    for (const char* seq :
         {"\xC3\xA9", "\xE6\x97\xA5", "\xED\xA0\x80", "\xED\x9F\xBF", "\xF0\x9F\x98\x80"})
        inserts.push_back(seq);
    const VxName r(UnicodeString(u"r")), a(UnicodeString(u"a"));
    std::ostringstream viaUtf8, viaUtf16;
    VxPtr<XmlSerializerImpl> u8(new XmlSerializerImpl()), u16(new XmlSerializerImpl());
    u8->setOutput(&viaUtf8, UnicodeString(u"UTF-8"));
    u16->setOutput(&viaUtf16, UnicodeString(u"UTF-8"));
    for (XmlSerializerImpl* s : {u8.get(), u16.get()}) s->startTag(VxName(), r);
    for (size_t length = 1; length <= 20; ++length) {
        for (const std::string& insert : inserts) {
            // Start, middle and end positions. For length 1 all three are 0, so that case is
            // simply written three times.
            for (size_t at : {size_t(0), length / 2, length - 1}) {
                std::string text(length, 'x');
                // The insert replaces one 'x', so a multi-byte insert lengthens the text. For
                // example, length 4 with a three-byte insert at 2 gives 6 bytes.
                text.replace(at, 1, insert);
                // The UTF-16 form of the same characters (an encoded surrogate as U+FFFD).
                UnicodeString units = UnicodeString::fromUTF8(text);
                // Collapses a run of three U+FFFD into one, so the UTF-16 side carries a single
                // U+FFFD for the three encoded-surrogate bytes.
                if (insert == "\xED\xA0\x80")
                    units.findAndReplace(UnicodeString(u"\uFFFD\uFFFD\uFFFD"), u"\uFFFD");
                // Each case gets its own element inside r, with the attribute first and then the
                // text.
                u8->startTag(VxName(), VxName(), r);
                u16->startTag(VxName(), VxName(), r);
                u8->attributeUtf8(VxName(), VxName(), a, text.data(), text.size());
                u16->attribute(VxName(), VxName(), a, units);
                u8->textUtf8(text.data(), text.size());
                u16->text(units);
                u8->endTag(VxName(), r);
                u16->endTag(VxName(), r);
            }
        }
    }
    u8->endDocument();
    u16->endDocument();
    EXPECT_GT(viaUtf16.str().size(), 100000u);
    EXPECT_EQ(viaUtf8.str(), viaUtf16.str());
}

// A document of many elements (several output blocks) written call by call equals the
// reference put together piece by piece, in every form.
TEST(SerializerOutput, LargeDocumentMatchesReference) {
    const VxName root(UnicodeString(u"root"));
    const VxName e(UnicodeString(u"e"));
    const VxName a(UnicodeString(u"a"));
    for (const FormCase& f : kForms) {
        std::mt19937 rng(7);
        std::ostringstream out;
        // The expected text is built alongside the calls, from the same random values and the
        // reference function.
        std::string expected = "<root>";
        {
            VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
            ser->setOutput(&out, UnicodeString(f.encoding));
            ser->startTag(VxName(), root);
            for (int i = 0; i < 3000; ++i) {
                const UnicodeString v = randomText(rng, static_cast<int>(rng() % 30));
                const UnicodeString t = randomText(rng, static_cast<int>(rng() % 60));
                ser->startTag(VxName(), e);
                ser->attribute(VxName(), a, v);
                ser->text(t);
                ser->comment(v);
                ser->endTag(VxName(), e);
                // The attribute uses options 0x13: escapes, the double quote as &quot;, and
                // tab/LF/CR as references. The text uses 0x01, where CR is referenced but tab and
                // LF stay raw, and the comment uses 0, where everything is raw and other controls
                // are dropped. The comment always follows, so e never self-closes.
                expected += "<e a=\"" + reference(v, 0x13, f.form) + "\">" +
                            reference(t, 0x01, f.form) + "<!--" + reference(v, 0, f.form) +
                            "--></e>";
            }
            ser->endDocument();
        }
        // The serializer's block has ended, and endDocument already closed root, so out is
        // complete here.
        expected += "</root>";
        ASSERT_GT(expected.size(), 200000u);
        EXPECT_EQ(out.str(), expected) << "form " << f.form;
    }
}

TEST(SerializerOutput, WhatReachesTheStreamAndWhen) {
    std::ostringstream out;
    VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
    ser->setOutput(&out, UnicodeString(u"UTF-8"));
    ser->setGenerator(UnicodeString());
    ser->startDocument(UnicodeString(), UnicodeString());
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_EQ(out.str(), prolog); // nothing open: handed over at once
    const VxName e(UnicodeString(u"e"));
    ser->startTag(VxName(), e);
    ser->text(UnicodeString(u"a<b"));
    // The text after the start tag has already closed "<e", so flush hands over the complete start
    // tag and the escaped text while e stays open.
    ser->flush();
    EXPECT_EQ(out.str(), prolog + "<e>a&lt;b");
    // Writing to the stream directly after flush() keeps the order.
    out << "<!--direct-->";
    // e has content, so it closes with "</e>" rather than self-closing.
    ser->endTag(VxName(), e);
    EXPECT_EQ(out.str(), prolog + "<e>a&lt;b<!--direct--></e>");
    // An element left open is written when the output is replaced.
    std::ostringstream second;
    ser->startTag(VxName(), e);
    ser->text(UnicodeString(u"x"));
    // Only what was buffered reaches the old stream. e is still open, so no end tag is written
    // there.
    ser->setOutput(&second, UnicodeString());
    EXPECT_EQ(out.str(), prolog + "<e>a&lt;b<!--direct--></e><e>x");
    // ... and when the serializer goes.
    ser->startTag(VxName(), e);
    ser.reset();
    EXPECT_EQ(second.str(), "<e");
}

// Accepts `room` bytes, then fails every write.
class LimitedBuf : public std::streambuf {
public:
    // room is the total number of bytes the buffer will ever accept.
    explicit LimitedBuf(size_t room) : room(room) {}
    std::string data;

protected:
    // An eof argument is a plain flush request and reports success. Any character once room is
    // used up returns eof, which the stream treats as a failed write.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (data.size() >= room) return traits_type::eof();
        data += traits_type::to_char_type(c);
        return c;
    }
    // Takes as much as still fits and reports that count. A short count makes std::ostream::write
    // set badbit.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // data never grows past room, so the subtraction cannot wrap.
        const size_t take = std::min(static_cast<size_t>(n), room - data.size());
        data.append(s, take);
        return static_cast<std::streamsize>(take);
    }

private:
    size_t room;
};

// Runs f and returns the VxError code it raised, or 0 if it returned normally.
unsigned short codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const VxError& e) {
        return e.getErrorCode();
    }
    return 0;
}

TEST(SerializerOutput, FailingStreamIsReportedAtHandOver) {
    const VxName root(UnicodeString(u"root"));
    const VxName e(UnicodeString(u"e"));
    // Each element is "<e>", 200 't' and "</e>", 207 bytes. 2000 of them give about 414,000 bytes,
    // far more than the 100,000-byte room, so the stream must fail before the end.
    const UnicodeString text(200, u't', 200);
    {
        // The stream fails inside a large document: some call up to endDocument raises
        // 0x1007, and every later call does too.
        LimitedBuf buf(100000);
        std::ostream out(&buf);
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        // An empty encoding is accepted here, and the tests below rely on it too.
        ser->setOutput(&out, UnicodeString());
        unsigned short code = 0;
        code = codeOf([&] {
            ser->startTag(VxName(), root);
            for (int i = 0; i < 2000; ++i) {
                ser->startTag(VxName(), e);
                ser->text(text);
                ser->endTag(VxName(), e);
            }
            ser->endDocument();
        });
        EXPECT_EQ(code, 0x1007);
        // Once raised, the error repeats on later calls, whether they add output or only flush.
        EXPECT_EQ(codeOf([&] { ser->text(text); }), 0x1007);
        EXPECT_EQ(codeOf([&] { ser->flush(); }), 0x1007);
        // The stream received exactly its room, so no bytes were lost before the failure and none
        // were written after it.
        EXPECT_EQ(buf.data.size(), 100000u);
    }
    {
        // Buffered output the stream cannot take: flush() reports it.
        LimitedBuf buf(3);
        std::ostream out(&buf);
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString());
        ser->startTag(VxName(), root);
        ser->text(text);
        EXPECT_EQ(codeOf([&] { ser->flush(); }), 0x1007);
    }
    {
        // ... endDocument() reports it.
        LimitedBuf buf(3);
        std::ostream out(&buf);
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString());
        ser->startTag(VxName(), root);
        ser->text(text);
        EXPECT_EQ(codeOf([&] { ser->endDocument(); }), 0x1007);
    }
    {
        // ... setOutput() reports it for the output it closes and sets no new one.
        LimitedBuf buf(3);
        std::ostream out(&buf);
        std::ostringstream next;
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString());
        ser->startTag(VxName(), root);
        ser->text(text);
        EXPECT_EQ(codeOf([&] { ser->setOutput(&next, UnicodeString()); }), 0x1007);
        // After the failed replacement no output is set, so writing raises a different code,
        // 0x1005, instead of the stream failure.
        EXPECT_EQ(codeOf([&] { ser->text(text); }), 0x1005);
        ser->setOutput(&next, UnicodeString()); // nothing buffered any more
        ser->text(UnicodeString(u"ok"));
        // The element root opened on the failed output is not carried over, so "ok" is written as
        // bare text.
        EXPECT_EQ(next.str(), "ok");
    }
    {
        // The destructor cannot report it, and does not throw.
        LimitedBuf buf(3);
        std::ostream out(&buf);
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString());
        ser->startTag(VxName(), root);
        ser->text(text);
        EXPECT_NO_THROW(ser.reset());
    }
}

TEST(SerializerOutput, NameBytesFollowTheOutputForm) {
    const VxName cafe(UnicodeString(u"caf\u00e9"));
    // This name is 41 bytes in UTF-8: 37 ASCII bytes plus two two-byte é.
    const VxName longName(UnicodeString(u"a-name-much-longer-than-thirty-bytes-\u00e9\u00e9"));
    auto write = [&](const char16_t* encoding) {
        std::ostringstream out;
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString(encoding));
        // Two identical rounds, the first filling the name cache and the second reading from it.
        for (int i = 0; i < 2; ++i) { // the second round comes from the cache
            ser->startTag(VxName(), cafe);
            ser->attribute(VxName(), longName, UnicodeString(u"v"));
            ser->startTag(VxName(), longName);
            ser->endTag(VxName(), longName);
            ser->endTag(VxName(), cafe);
        }
        return out.str();
    };
    // The inner element has no content and self-closes. The outer one holds the attribute, and é
    // is written as UTF-8 bytes in both names.
    const std::string one =
        "<caf\xC3\xA9 a-name-much-longer-than-thirty-bytes-\xC3\xA9\xC3\xA9=\"v\">"
        "<a-name-much-longer-than-thirty-bytes-\xC3\xA9\xC3\xA9/></caf\xC3\xA9>";
    // Both rounds must be byte for byte the same, so cached name bytes equal freshly encoded ones.
    EXPECT_EQ(write(u"UTF-8"), one + one);
    // A name the output form cannot carry cannot be written at all (a reference in a name is
    // not well-formed): an error names it, and nothing of the call reaches the output.
    for (const char16_t* encoding : {u"US-ASCII", u"SHIFT_JIS"}) {
        std::ostringstream out;
        VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
        ser->setOutput(&out, UnicodeString(encoding));
        // ok is opened first so that its pending start tag shows what the failing call wrote.
        // "<ok/>" at the end proves that not even the ">" of ok reached the output.
        ser->startTag(VxName(), VxName(u"ok"));
        try {
            ser->startTag(VxName(), encoding[0] == u'U' ? cafe : VxName(u"x\u0E01"));
            ADD_FAILURE() << "an unencodable name was written";
        } catch (const VxError& e) {
            EXPECT_EQ(e.getErrorCode(), 0x1008);
            // The error message carries the rejected name, compared here as UTF-8.
            EXPECT_NE(vxtest::utf8(e.getMessage())
                          .find(encoding[0] == u'U' ? "caf\xC3\xA9" : "x\xE0\xB8\x81"),
                      std::string::npos);
        }
        ser->endTag(VxName(), VxName(u"ok"));
        ser->endDocument();
        EXPECT_EQ(out.str(), "<ok/>");
    }

    // One serializer moving between forms, and more names than cache slots.
    std::ostringstream out;
    VxPtr<XmlSerializerImpl> ser(new XmlSerializerImpl());
    ser->setOutput(&out, UnicodeString(u"UTF-8"));
    ser->startTag(VxName(), cafe);
    ser->endTag(VxName(), cafe);
    std::ostringstream out2;
    // The same serializer now writes US-ASCII, so names it cached while writing UTF-8 must not be
    // reused as they are.
    ser->setOutput(&out2, UnicodeString(u"US-ASCII"));
    ser->startTag(VxName(), VxName(u"r"));
    std::string expected = "<r>";
    for (int round = 0; round < 2; ++round) {
        // 700 distinct names written twice, 1400 elements in all, all of them pure ASCII and valid
        // in this form.
        for (int i = 0; i < 700; ++i) {
            const std::string n = "n" + std::to_string(i);
            ser->startTag(VxName(), VxName(UnicodeString::fromUTF8(n)));
            ser->endTag(VxName(), VxName(UnicodeString::fromUTF8(n)));
            expected += "<" + n + "/>";
        }
    }
    // The failed start tag adds nothing to the output, so expected needs no change before r is
    // closed.
    EXPECT_THROW(ser->startTag(VxName(), cafe), VxError); // cached as UTF-8 bytes before
    ser->endTag(VxName(), VxName(u"r"));
    expected += "</r>";
    // The first output is left exactly as it was before the switch.
    EXPECT_EQ(out.str(), "<caf\xC3\xA9/>");
    EXPECT_EQ(out2.str(), expected);
}

} // namespace
