#include "serverframework/http/WebAddress.h"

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
        {"http://host/", "article/image_update?id=4&text=a%20b",
         "http://host:80/article/image_update?id=4&text=a%20b"},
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
        EXPECT_EQ(joined.value_or("refused"), one.joined ? one.joined : "refused")
            << one.base << " " << one.path;
        EXPECT_EQ(error.empty(), one.joined != nullptr) << one.path;
    }
}

TEST(BaseAddress, refusesWhatIsNoBaseAddress) {
    for (const char* text :
         {"", "host", "/path", "ftp://host", "http://", "http://user:word@host", "http://host/?a=b",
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
    for (const char* none :
         {"host/a", "http:/host", "file:///a", "http://me@host/", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(originOfAddress(none)) << none;
    }
}

/// RFC 3986, section 2.1, read the other way round.
std::string decoded(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        result += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return result;
}

void appendUtf8(std::string& to, unsigned int c) {
    if (c < 0x80) {
        to += static_cast<char>(c);
    } else if (c < 0x800) {
        to += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        to += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        to += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
}

TEST(QueryEncoder, everyCharacterOfEveryPlaneComesBack) {
    for (unsigned int plane = 0; plane <= 16; ++plane) {
        std::string text;
        for (unsigned int c = plane << 16; c < (plane + 1) << 16; ++c) {
            if (c < 0xD800 || c > 0xDFFF) appendUtf8(text, c);
        }
        const std::string encoded = percentEncoded(text);
        ASSERT_EQ(
            encoded.find_first_not_of("%0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~"),
            std::string::npos)
            << "plane " << plane;
        ASSERT_EQ(decoded(encoded), text) << "plane " << plane;
    }
    EXPECT_EQ(percentEncoded("a b&c=d+e/\xC3\xA9~"), "a%20b%26c%3Dd%2Be%2F%C3%A9~");
}

}  // namespace
}  // namespace ostrel
