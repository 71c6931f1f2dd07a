#include <vorncommon/common/VxString.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace VornCommon;

namespace {

TEST(VxCStr, KeepsNarrowCopy) {
    VxCStr a(UnicodeString(u"/tmp/vx-1.tmp"));
    EXPECT_STREQ(a.c_str(), "/tmp/vx-1.tmp");
    EXPECT_EQ(static_cast<const UnicodeString&>(a), UnicodeString(u"/tmp/vx-1.tmp"));
    VxCStr b("plain");
    EXPECT_STREQ(static_cast<const char*>(b), "plain");
    EXPECT_EQ(b.length(), 5);
    VxCStr n(static_cast<const char*>(nullptr));
    EXPECT_STREQ(n.c_str(), "");
    EXPECT_TRUE(n.isEmpty());
    VxCStr empty;
    EXPECT_STREQ(empty.c_str(), "");
    VxCStr copy = a;
    EXPECT_STREQ(copy.c_str(), "/tmp/vx-1.tmp");
}

TEST(VxUtfStr, KeepsUtf8Copy) {
    VxUtfStr a(UnicodeString(u"a\u3042\U0001F600"));
    EXPECT_EQ(a.utf8(), std::string("a\xE3\x81\x82\xF0\x9F\x98\x80"));
    EXPECT_STREQ(a.c_str(), "a\xE3\x81\x82\xF0\x9F\x98\x80");
    EXPECT_EQ(a.length(), 4);
    VxUtfStr b("\xE3\x81\x82");
    EXPECT_EQ(static_cast<const UnicodeString&>(b), UnicodeString(u"\u3042"));
    EXPECT_STREQ(b.c_str(), "\xE3\x81\x82");
    VxUtfStr n(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.isEmpty());
    EXPECT_STREQ(n.c_str(), "");
}

TEST(VxString, SharedEmptyAndBogus) {
    EXPECT_TRUE(VxEmptyString::EMPTY_VALUE.isEmpty());
    EXPECT_FALSE(VxEmptyString::EMPTY_VALUE.isBogus());
    EXPECT_TRUE(VxBogusString::BOGUS_VALUE.isBogus());
    EXPECT_NE(static_cast<const UnicodeString&>(VxBogusString::BOGUS_VALUE),
              static_cast<const UnicodeString&>(VxEmptyString::EMPTY_VALUE));
}

} // namespace
