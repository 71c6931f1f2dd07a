// Generated data: the per-language alphabets of list numbering (capital and small letters in
// counting order). Do not edit by hand. Ukrainian counts with ghe with upturn
// (U+0490/U+0491), the letter of its alphabet, not the Macedonian gje (U+0403/U+0453).
#ifndef VORNCOMMON_SRC_FORMAT_VXNUMBERALPHABETDATA_H
#define VORNCOMMON_SRC_FORMAT_VXNUMBERALPHABETDATA_H

namespace VornCommon {
namespace NumberFormat {

enum class AlphabetScript { Latin, Greek, Cyrillic };

struct LanguageAlphabet {
    const char* language;
    AlphabetScript script;
    const char16_t* capital; // null: none
    const char16_t* small;
};

const LanguageAlphabet kLanguageAlphabets[] = {
    {"de", AlphabetScript::Latin, nullptr, u"abcdefghijklmnopqrstuvwxyz\u00DF"},
    {"it", AlphabetScript::Latin, u"ABCDEFGHILMNOPQRSTUVZ", u"abcdefghilmnopqrstuvz"},
    {"fi", AlphabetScript::Latin, u"ADEGHIJKLMNOPRSTUVY\u00C4\u00D6",
     u"adeghijklmnoprstuvy\u00E4\u00F6"},
    {"da", AlphabetScript::Latin, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C6\u00D8\u00C5",
     u"abcdefghijklmnopqrstuvwxyz\u00E6\u00F8\u00E5"},
    {"no", AlphabetScript::Latin, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C6\u00D8\u00C5",
     u"abcdefghijklmnopqrstuvwxyz\u00E6\u00F8\u00E5"},
    {"sv", AlphabetScript::Latin, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C5\u00C4\u00D6",
     u"abcdefghijklmnopqrstuvwxyz\u00E5\u00E4\u00F6"},
    {"nl", AlphabetScript::Latin, u"ABCDEFGHIJKLMNOPQRSTUVWXY\u0132Z",
     u"abcdefghijklmnopqrstuvwxy\u0133z"},
    {"hu", AlphabetScript::Latin,
     u"A\u00C1BCDE\u00C9FGHI\u00CDJKLMNO\u00D3\u00D6\u0150PRSTU\u00DA\u00DC\u0170VZ",
     u"a\u00E1bcde\u00E9fghi\u00EDjklmno\u00F3\u00F6\u0151prstu\u00FA\u00FC\u0171vz"},
    {"et", AlphabetScript::Latin, u"ABCDEFGHIJKLMNOPQRS\u0160Z\u017DTUVW\u00D5\u00C4\u00D6\u00DCXY",
     u"abcdefghijklmnopqrs\u0161z\u017Etuvw\u00F5\u00E4\u00F6\u00FCxy"},
    {"es", AlphabetScript::Latin, u"ABCDEFGHIJKLMN\u00D1OPQRSTUVWXYZ",
     u"abcdefghijklmn\u00F1opqrstuvwxyz"},
    {"pl", AlphabetScript::Latin,
     u"A\u0104BC\u0106DE\u0118FGHIJKL\u0141MN\u0143O\u00D3PRS\u015ATUWYZ\u0179\u017B",
     u"a\u0105bc\u0107de\u0119fghijkl\u0142mn\u0144o\u00F3prs\u015Btuwyz\u017A\u017C"},
    {"cs", AlphabetScript::Latin,
     u"A\u00C1BC\u010CD\u010EE\u00C9\u011AFGHI\u00CDJKLMN\u0143O\u00D3PQR\u0158S\u015AT\u0164U"
     u"\u00DA\u016EVWXY\u00DDZ\u017D",
     u"a\u00E1bc\u010Dd\u010Fe\u00E9\u011Bfghi\u00EDjklmn\u0144o\u00F3pqr\u0159s\u015Bt\u0165u"
     u"\u00FA\u016Fvwxy\u00FDz\u017E"},
    {"sk", AlphabetScript::Latin,
     u"A\u00C1\u00C4BC\u010CD\u010EE\u00C9FGHI\u00CDJKL\u0139\u013DMN\u0143O\u00D3\u00D4PQRS\u015AT"
     u"\u0164U\u00DAVWXY\u00DDZ\u017D",
     u"a\u00E1\u00E4bc\u010Dd\u010Fe\u00E9fghi\u00EDjkl\u013A\u013Emn\u0144o\u00F3\u00F4pqrs\u015Bt"
     u"\u0165u\u00FAvwxy\u00FDz\u017E"},
    {"sl", AlphabetScript::Latin, u"ABC\u010CDEFGHIJKLMNOPRS\u015ATUVZ\u017D",
     u"abc\u010Ddefghijklmnoprs\u015Btuvz\u017E"},
    {"lt", AlphabetScript::Latin,
     u"A\u0104BC\u010CDE\u0118\u0116FGHI\u012EYJKLMNOPRS\u015ATU\u0172\u016AVZ\u017D",
     u"a\u0105bc\u010Dde\u0119\u0117fghi\u012Fyjklmnoprs\u015Btu\u0173\u016Bvz\u017E"},
    {"tr", AlphabetScript::Latin, u"ABC\u00C7DEFG\u011EHI\u0130JKLMNO\u00D6PRS\u015ETU\u00DCVYZ",
     u"abc\u00E7defg\u011Fh\u0131ijklmno\u00F6prs\u015Ftu\u00FCvyz"},
    {"is", AlphabetScript::Latin,
     u"A\u00C1BCD\u00D0E\u00C9FGHI\u00CDJKLMNO\u00D3PRSTU\u00DAVXY\u00DDZ\u00DE\u00C6\u00D6",
     u"a\u00E1bcd\u00F0e\u00E9fghi\u00EDjklmno\u00F3prstu\u00FAvxy\u00FDz\u00FE\u00E6\u00F6"},
    {"eo", AlphabetScript::Latin, u"ABC\u0108DEFG\u011CH\u0124IJ\u0134KLMNOPRS\u015CTU\u016CVZ",
     u"abc\u0109defg\u011Dh\u0125ij\u0135klmnoprs\u015Dtu\u016Dvz"},
    {"ro", AlphabetScript::Latin, u"A\u0102\u00C2BCDEFGHI\u00CEJKLMNOPRS\u015ET\u0162UVXZ",
     u"a\u0103\u00E2bcdefghi\u00EEjklmnoprs\u015Ft\u0163uvxz"},
    {"ga", AlphabetScript::Latin, u"ABCDEFGHILMNOPRSTU", u"abcdefghilmnoprstu"},
    {"lv", AlphabetScript::Latin,
     u"A\u0100BC\u010CDE\u0112FG\u0122HI\u012AJK\u0136L\u013BMN\u0145OPRS\u0160TU\u016AVZ\u017D",
     u"a\u0101bc\u010Dde\u0113fg\u0123hi\u012Bjk\u0137l\u013Cmn\u0146oprs\u0161tu\u016Bvz\u017E"},
    {"sq", AlphabetScript::Latin, u"ABC\u00C7DE\u00CBFGHIJKLMNOPQRSTUVXYZ",
     u"abc\u00E7de\u00EBfghijklmnopqrstuvxyz"},
    {"eu", AlphabetScript::Latin, u"ABCDEFGHIJKLMN\u00D1OPQRSTUVWXYZ",
     u"abcdefghijklmn\u00F1opqrstuvwxyz"},
    {"mt", AlphabetScript::Latin, u"AB\u010ADEF\u0120GH\u0126IJKLMNOPQRSTUVWX\u017BZ",
     u"ab\u010Bdef\u0121gh\u0127ijklmnopqrstuvwx\u017Cz"},
    {"vi", AlphabetScript::Latin,
     u"A\u0102\u00C2BCD\u0110E\u00CAGHIKLMNO\u00D4\u01A0PQRSTU\u01AFVXY",
     u"a\u0103\u00E2bcd\u0111e\u00EAghiklmno\u00F4\u01A1pqrstu\u01B0vxy"},
    {"el", AlphabetScript::Greek,
     u"\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039A\u039B\u039C\u039D\u039E\u039F"
     u"\u03A0\u03A1\u03A3\u03A4\u03A5\u03A6\u03A7\u03A8\u03A9",
     u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC\u03BD\u03BE\u03BF"
     u"\u03C0\u03C1\u03C3\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9"},
    {"ru", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D\u041E\u041F"
     u"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042B\u042D\u042E\u042F",
     u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F"
     u"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044B\u044D\u044E\u044F"},
    {"uk", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0490\u0414\u0415\u0404\u0416\u0417\u0418\u0406\u0407\u041A\u041B"
     u"\u041C\u041D\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042E"
     u"\u042F\u042C",
     u"\u0430\u0431\u0432\u0433\u0491\u0434\u0435\u0454\u0436\u0437\u0438\u0456\u0457\u043A\u043B"
     u"\u043C\u043D\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044E"
     u"\u044F\u044C"},
    {"bg", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D\u041E\u041F"
     u"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042A\u042C\u042E\u042F",
     u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F"
     u"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044A\u044C\u044E\u044F"},
    {"sr", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0402\u0415\u0416\u0417\u0418\u0408\u041A\u041B\u0409\u041C"
     u"\u041D\u040A\u041E\u041F\u0420\u0421\u0422\u040B\u0423\u0424\u0425\u0426\u0427\u040F\u0428",
     u"\u0430\u0431\u0432\u0433\u0434\u0452\u0435\u0436\u0437\u0438\u0458\u043A\u043B\u0459\u043C"
     u"\u043D\u045A\u043E\u043F\u0440\u0441\u0442\u045B\u0443\u0444\u0445\u0446\u0447\u045F\u0448"},
    {"mk", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0403\u0415\u0416\u0417\u0405\u0418\u0408\u041A\u041B\u0409"
     u"\u041C\u041D\u040A\u041E\u041F\u0420\u0421\u0422\u040C\u0423\u0424\u0425\u0426\u0427\u040F"
     u"\u0428",
     u"\u0430\u0431\u0432\u0433\u0434\u0453\u0435\u0436\u0437\u0455\u0438\u0458\u043A\u043B\u0459"
     u"\u043C\u043D\u045A\u043E\u043F\u0440\u0441\u0442\u045C\u0443\u0444\u0445\u0446\u0447\u045F"
     u"\u0448"},
    {"be", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0406\u041A\u041B\u041C\u041D\u041E\u041F"
     u"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u042B\u042C\u042D\u042E\u042F",
     u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0456\u043A\u043B\u043C\u043D\u043E\u043F"
     u"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u044B\u044C\u044D\u044E\u044F"},
    {"tg", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D\u041E\u041F"
     u"\u0420\u0421\u0422\u0423\u0424\u0425\u0427\u0428\u042A\u042C\u042D\u042E\u042F\u0492\u04E2"
     u"\u049A\u04EE\u04B2\u04B6",
     u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F"
     u"\u0440\u0441\u0442\u0443\u0444\u0445\u0447\u0448\u044A\u044C\u044D\u044E\u044F\u0493\u04E3"
     u"\u049B\u04EF\u04B3\u04B7"},
    {"uz", AlphabetScript::Cyrillic,
     u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D\u041E\u041F"
     u"\u0420\u0421\u0422\u0423\u0424\u0425\u0427\u0428\u042A\u042D\u042E\u042F\u049A\u0492\u04B2",
     u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F"
     u"\u0440\u0441\u0442\u0443\u0444\u0445\u0447\u0448\u044A\u044D\u044E\u044F\u049B\u0493\u04B3"},
};

} // namespace NumberFormat
} // namespace VornCommon

#endif
