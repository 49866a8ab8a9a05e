#include "serverframework/http/WebAddress.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace ostrel {
namespace {

TEST(BaseAddress, joinsPathsOrRefusesThem) {
    struct Case {
        const char* base;
        const char* path;
        const char* joined;  // null: refused
    };
    const Case cases[] = {
        {"http://host", "/article/articles_json.html", "http://host:80/article/articles_json.html"},
        {"http://host/", "article/image_update?id=4&text=a%20b", "http://host:80/article/image_update?id=4&text=a%20b"},
        {"https://Host:8443/app/", "/a", "https://host:8443/app/a"},
        {"https://host/app", "a/../b", "https://host:443/app/a/../b"},
        {"http://[::1]:8080", "a", "http://[::1]:8080/a"},
        {"http://host", "", "http://host:80/"},
        {"http://host", "a b\xC3\xA9", "http://host:80/a%20b%C3%A9"},
        {"http://host", "a?next=http://other/", "http://host:80/a?next=http://other/"},
        {"http://host", "http://other/a", nullptr},
        {"http://host", "HTTP:other", nullptr},
        {"http://host", "//other/a", nullptr},
        {"http://host", "a\r\nCookie: b", nullptr},
        {"http://host", "a\x7f", nullptr},
    };
    for (const Case& one : cases) {
        const auto base = BaseAddress::parse(one.base, nullptr);
        ASSERT_TRUE(base) << one.base;
        std::string error;
        const auto joined = base->join(one.path, &error);
        EXPECT_EQ(joined.value_or("refused"), one.joined ? one.joined : "refused") << one.base << " " << one.path;
        EXPECT_EQ(error.empty(), one.joined != nullptr) << one.path;
    }
}

TEST(BaseAddress, refusesWhatIsNoBaseAddress) {
    for (const char* text : {"", "host", "/path", "ftp://host", "http://", "http://user:word@host", "http://host/?a=b",
                             "http://host/#a", "http://ho st", "http://host:99999", "file:///etc/passwd"}) {
        std::string error;
        EXPECT_FALSE(BaseAddress::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(WebAddress, comparesOriginsNotTexts) {
    EXPECT_EQ(originOfAddress("http://HOST/a"), originOfAddress("http://host:80/b?c"));
    EXPECT_NE(originOfAddress("http://host/a"), originOfAddress("https://host/a"));
    EXPECT_NE(originOfAddress("http://host/a"), originOfAddress("http://host:81/a"));
    for (const char* none : {"host/a", "http:/host", "file:///a", "http://me@host/", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(originOfAddress(none)) << none;
    }
}

TEST(QueryEncoder, leavesUnreservedCharactersAndEncodesEveryOtherByte) {
    const std::string unreserved = "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~";
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        char encoded[4];
        std::snprintf(encoded, sizeof encoded, "%%%02X", static_cast<unsigned>(byte));
        const bool stays = unreserved.find(text) != std::string::npos;
        EXPECT_EQ(percentEncoded("a" + text), "a" + (stays ? text : encoded)) << byte;
    }
}

}  // namespace
}  // namespace ostrel
