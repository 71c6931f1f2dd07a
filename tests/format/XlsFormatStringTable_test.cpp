// XlsFormatString against the reference table made by gen_xlsfmt_cases.js (answers of the npm
// package ssf). Where the two differ, spreadsheet display (the SpreadsheetML number-format
// codes as spreadsheet applications show them) decides: each such row is listed in
// xlsfmt_differences.tsv with our answer and one of the kinds below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <vorncommon/format/XlsFormatString.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;

// One usable line of xlsfmt_cases.tsv. kind decides how render runs it: "t" formats the value as
// text, "n1904" formats it as a number in the 1904 date system, and any other kind formats it as a
// number in the default system.
struct Row {
    // Physical line number in the file, with blank and # lines counted, so failure messages point
    // at the line an editor shows.
    int line;
    // kind is kept as read; format, value and expected have had their backslash escapes undone.
    std::string kind, format, value, expected;
};

// Undoes the table's escapes. \t and \n become a tab and a newline, a backslash before any other
// character yields that character (two backslashes give one), and a lone backslash at the very end
// is kept. Example: a\tb gives a, a tab, b.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

/// The kinds of expected difference from ssf, each with its reason.
const std::map<std::string, const char*> kDifferenceKinds = {
    {"round-half", "halves round away from zero on the value rounded to 15 significant digits "
                   "(9.995 gives 10.00, -2.5 gives -3); ssf rounds the binary value and rounds "
                   "negative halves towards +infinity"},
    {"negative-zero", "a negative value that rounds to zero keeps its minus sign and its zero "
                      "digits (-0.04 in 0.0 gives -0.0), as a cell holding a negative number "
                      "shows; ssf drops the sign or the digits"},
    {"beyond-15-digits", "digits past the 15th significant one are zeros (1E+20 in 0.000 gives "
                         "100000000000000000000.000); ssf prints the binary expansion or "
                         "JavaScript's 1e+22"},
    {"integer-zeros", "every 0 placeholder before the point shows a digit (1 in 000.000 gives "
                      "001.000); ssf drops the leading zeros"},
    {"literal-between-digits", "with literals between integer placeholders the digits that do "
                               "not fit go in front and the sign stays (123 in 0-0 gives 12-3); "
                               "ssf loses digits and the sign"},
    {"exponent-forms", "0E+0 shows no decimals; 0.00E-00 pads the exponent to its two "
                       "placeholders; the integer placeholders of the mantissa fix its digits "
                       "(00.00E+00 gives 12.35E+00 for 12.345) and a leading # makes "
                       "engineering steps of that many places (##0.0E+0, #0.0E+00)"},
    {"general-width", "General fits the value in 11 characters, its sign included: "
                      "scientific from an integer part of 99999999999, 8 - L decimals after an "
                      "integer part of L characters, 9 - s decimals below 1 "
                      "(12345.6789012 gives 12345.679, -1234.56789012 gives -1234.568, "
                      "1.23456789012e-8 gives 0.000000012); ssf keeps up to 10 significant "
                      "digits and switches to scientific below 1e-4"},
    {"hash-before-point", "a # before the point shows no digit for a value below 1, negative "
                          "or not (-0.5 in #.## gives -.5); ssf writes -0.5"},
    {"fraction-zero", "a whole value under a fixed-denominator fraction shows its integer, 0 "
                      "included, and blanks the fraction as with ?/?; ssf drops the 0"},
    {"literal-after-general", "literal text after General is shown; ssf drops it"},
    {"sign-before-literals", "the minus sign of a one-section format stands in front of the "
                             "whole text, also with General and before the spaces of ? places "
                             "(-1 in \"Value: \"General gives -Value: 1, in ??0 gives -  1)"},
    {"negative-section-sign", "a negative value in the second section is shown as its "
                              "magnitude; the section's own '-' is the only sign; ssf doubles it"},
    {"locale-only", "[$-409] names a locale and no currency text, so nothing is shown; ssf "
                    "adds $"},
    {"ampm-case", "am/pm and a/p show their markers in the case written (am, p); ssf writes "
                  "upper case"},
    {"time-carry", "the time is rounded to the shown precision before the day is split, so "
                   "23:59:59.9 shows as 0:00 of the next day and 59.96 s as the next minute; "
                   "ssf shows 24:00 or truncates"},
    {"question-decimals", "each ? after the point shows a digit or, for an insignificant zero, "
                          "a space (1 in 0.0?? gives 1.0 and two spaces); ssf drops those places"},
    {"elapsed-fraction", "elapsed seconds are the whole seconds of the time rounded to the shown "
                         "decimals (874666.5984 s in [s].00 gives 874666.60); ssf rounds the "
                         "seconds and the decimals apart (874667.60)"},
    {"last-date", "serial 2958465 (31 December 9999) is the last valid date and is shown; ssf "
                  "gives an empty text"},
};

// One entry of xlsfmt_differences.tsv. kind must name an entry of kDifferenceKinds, ours is the
// answer this code must give, and reference is ssf's answer, which must still equal the table's
// expected column.
struct Difference {
    std::string kind, ours, reference;
};

// Tab-joined lookup key shared by difference entries and table rows. The expected text is left
// out, so a row is found whatever ssf answered.
std::string key(const std::string& kind, const std::string& format, const std::string& value) {
    return kind + '\t' + format + '\t' + value;
}

// Reads tests/format/data/<name> under VX_SOURCE_DIR. It skips empty and # lines and splits the
// rest on tabs, unescaping every column. A file that cannot be opened gives no rows rather than an
// error.
std::vector<std::vector<std::string>> loadTsv(const char* name) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/format/data/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            cols.push_back(
                unescape(line.substr(start, tab == std::string::npos ? tab : tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(cols);
    }
    return rows;
}

// Keys each six-column row (difference kind, table kind, format, value, ours, reference) by its
// table kind, format and value. Rows of any other width are ignored, and a repeated key keeps the
// later row.
std::map<std::string, Difference> loadDifferences() {
    std::map<std::string, Difference> out;
    for (const auto& c : loadTsv("xlsfmt_differences.tsv"))
        if (c.size() == 6) out[key(c[1], c[2], c[3])] = {c[0], c[4], c[5]};
    return out;
}

// Like loadTsv, but it keeps the line count for messages, leaves the kind column escaped, and
// drops any line that does not split into exactly four columns.
std::vector<Row> loadTable() {
    std::vector<Row> rows;
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/format/data/xlsfmt_cases.tsv");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            cols.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (cols.size() != 4) continue;
        rows.push_back({n, cols[0], unescape(cols[1]), unescape(cols[2]), unescape(cols[3])});
    }
    return rows;
}

// A fresh formatter per row keeps the 1904 setting of one row from leaking into the next. Numeric
// values go through strtod, so a value with no leading number is formatted as 0.
std::string render(const Row& r) {
    XlsFormatString x;
    if (r.kind == "n1904") x.setDate1904(true);
    UnicodeString fmt = UnicodeString::fromUTF8(r.format);
    if (r.kind == "t") return utf8(x.FormatText(fmt, UnicodeString::fromUTF8(r.value)));
    return utf8(x.FormatString(fmt, std::strtod(r.value.c_str(), nullptr)));
}

} // namespace

// Each row is rendered once. A row found among the listed differences is checked against that
// entry instead of against ssf, and every other row must equal ssf exactly.
TEST(XlsFormatStringTable, MatchesReference) {
    const std::vector<Row> rows = loadTable();
    // An unreadable table loads as empty, so this guard turns a missing file into one clear
    // failure instead of a silent pass.
    ASSERT_GE(rows.size(), 2000u) << "reference table missing or short";
    const std::map<std::string, Difference> differences = loadDifferences();
    ASSERT_FALSE(differences.empty());
    int mismatches = 0;
    std::set<std::string> used;
    for (const Row& r : rows) {
        const std::string ours = render(r);
        auto d = differences.find(key(r.kind, r.format, r.value));
        if (d != differences.end()) {
            // A listed difference: ssf still says what was reviewed, we say what was decided.
            used.insert(d->first);
            // Three checks: the kind is one of the documented ones; the recorded ssf answer still
            // matches the table, so a regenerated table with a new answer fails here; and our
            // output equals the decided one.
            EXPECT_EQ(kDifferenceKinds.count(d->second.kind), 1u) << d->second.kind;
            EXPECT_EQ(d->second.reference, r.expected) << "line " << r.line;
            EXPECT_EQ(ours, d->second.ours)
                << "line " << r.line << ": format «" << r.format << "» value «" << r.value << "» ("
                << d->second.kind << ")";
            // Skips the plain comparison, which would fail by design for a listed row.
            continue;
        }
        if (ours == r.expected) continue;
        ++mismatches;
        // When VX_XLSFMT_DUMP names a file, each unlisted mismatch is appended as kind, format,
        // value, ours, expected. These are the last five columns of a differences row, which lacks
        // only the difference kind.
        if (const char* dump = std::getenv("VX_XLSFMT_DUMP")) {
            std::ofstream(dump, std::ios::app) << r.kind << '\t' << r.format << '\t' << r.value
                                               << '\t' << ours << '\t' << r.expected << '\n';
        }
        ADD_FAILURE() << "line " << r.line << ": format «" << r.format << "» value «" << r.value
                      << "»: ours «" << ours << "», reference «" << r.expected << "»";
    }
    EXPECT_EQ(mismatches, 0);
    // Every listed difference must have met a table row, so an entry whose row was removed or
    // changed fails here instead of lingering.
    EXPECT_EQ(used.size(), differences.size()) << "difference rows without a table row";
}
