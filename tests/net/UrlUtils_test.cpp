#include "net/UrlUtils.h"

#include <gtest/gtest.h>

#include <utility>

namespace tw {
namespace {

struct SplitCase {
    const char* url;
    const char* scheme;
    const char* host;
    std::uint16_t port;
    const char* path;
    const char* extra;
    const char* user;
    const char* password;
};

TEST(SplitURL, TakesUrlsApart) {
    const SplitCase cases[] = {
        {"http://example.com/feed.xml", "http", "example.com", 80, "/feed.xml", "", "", ""},
        {"example.com/feed.xml", "http", "example.com", 80, "/feed.xml", "", "", ""},
        {"https://example.com/a/b?x=1&y=2#top", "https", "example.com", 443, "/a/b", "?x=1&y=2#top", "", ""},
        {"http://example.com:8080/", "http", "example.com", 8080, "/", "", "", ""},
        {"http://example.com:/x", "http", "example.com", 80, "/x", "", "", ""},
        {"ftp://files.example.com/pub", "ftp", "files.example.com", 21, "/pub", "", "", ""},
        {"http://user:pa:ss@host/p", "http", "host", 80, "/p", "", "user", "pa:ss"},
        {"http://user@host:81", "http", "host", 81, "/", "", "user", ""},
        {"http://us%40er:p%3Aw@host/", "http", "host", 80, "/", "", "us@er", "p:w"},
        {"http://host", "http", "host", 80, "/", "", "", ""},
        {"http://host?id=5", "http", "host", 80, "", "?id=5", "", ""},
        {"http://host#frag", "http", "host", 80, "", "#frag", "", ""},
        {"http://host/media/ep%201.mp3", "http", "host", 80, "/media/ep 1.mp3", "", "", ""},
        {"http://host/a%2fb%zz%4", "http", "host", 80, "/a/b%zz%4", "", "", ""},
        {"http://host/nul%00here", "http", "host", 80, "/nul%00here", "", "", ""},
        {"http://host/p?q=%41", "http", "host", 80, "/p", "?q=A", "", ""},
        {"HTTP://Host/", "HTTP", "Host", 80, "/", "", "", ""},
        {"http://[::1]:8080/x", "http", "[::1]", 8080, "/x", "", "", ""},
        {"file:///tmp/feed.rss", "file", "", 0, "/tmp/feed.rss", "", "", ""},
        {"news://server/group", "news", "server", 0, "/group", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        TpkURLParts p;
        ASSERT_TRUE(SplitURL(c.url, p)) << c.url;
        EXPECT_EQ(p.Scheme, c.scheme) << c.url;
        EXPECT_EQ(p.Host, c.host) << c.url;
        EXPECT_EQ(p.Port, c.port) << c.url;
        EXPECT_EQ(p.Path, c.path) << c.url;
        EXPECT_EQ(p.Extra, c.extra) << c.url;
        EXPECT_EQ(p.UserName, c.user) << c.url;
        EXPECT_EQ(p.Password, c.password) << c.url;
    }
}

TEST(SplitURL, RefusesMalformedUrlsAndLeavesOutputs) {
    const std::string tooLongScheme = std::string(33, 's') + "://host/";
    const std::string tooLongHost = "http://" + std::string(257, 'h') + "/";
    const std::string tooLongUser = "http://" + std::string(129, 'u') + "@host/";
    const std::string tooLongPassword = "http://u:" + std::string(129, 'p') + "@host/";
    const std::string tooLongPath = "http://host/" + std::string(2048, 'p');
    const std::string tooLongExtra = "http://host/?" + std::string(2048, 'e');
    const std::string inputs[] = {
        "",  "http://", "http:///path", "http://host:port/", "http://host:65536/", "http://host:-1/",
        "://host", "ht tp://host", "a:b://c", "http://[::1/", "http://[::1]x/", tooLongScheme, tooLongHost,
        tooLongUser, tooLongPassword, tooLongPath, tooLongExtra,
    };
    for (const std::string& url : inputs) {
        TpkURLParts p;
        p.Scheme = "keep";
        p.Port = 7;
        EXPECT_FALSE(SplitURL(url, p)) << url;
        EXPECT_EQ(p.Scheme, "keep") << url;
        EXPECT_EQ(p.Port, 7) << url;
    }
}

TEST(SplitURL, LimitsAreInclusive) {
    TpkURLParts p;
    EXPECT_TRUE(SplitURL(std::string(32, 's') + "://host/", p));
    EXPECT_TRUE(SplitURL("http://" + std::string(256, 'h') + "/", p));
    EXPECT_TRUE(SplitURL("http://" + std::string(128, 'u') + ":" + std::string(128, 'p') + "@h/", p));
    EXPECT_TRUE(SplitURL("http://host/" + std::string(2047, 'p'), p));
    EXPECT_TRUE(SplitURL("http://host/?" + std::string(2047, 'e'), p));
    // The limit counts the decoded text: three escaped bytes are three characters.
    EXPECT_TRUE(SplitURL("http://host/" + std::string(2044, 'p') + "%41%42%43", p));
}

TEST(SplitURL, OutParameterForm) {
    std::string scheme = "s", host = "h", path = "p", extra = "e", user = "u", password = "w";
    std::uint16_t port = 1;
    EXPECT_FALSE(SplitURL("http://h:x/", scheme, host, port, path, extra, user, password));
    EXPECT_EQ(host, "h");
    ASSERT_TRUE(SplitURL("https://a:b@site:99/p?q", scheme, host, port, path, extra, user, password));
    EXPECT_EQ(scheme, "https");
    EXPECT_EQ(host, "site");
    EXPECT_EQ(port, 99);
    EXPECT_EQ(path, "/p");
    EXPECT_EQ(extra, "?q");
    EXPECT_EQ(user, "a");
    EXPECT_EQ(password, "b");
}

TEST(EscapeURLPart, EscapesExactlyTheListedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b%", "a%20b%25"},
        {"?id=5&x=/a:b", "?id=5&x=/a:b"},
        {"#*+<>", "%23%2A%2B%3C%3E"},
        {std::string("\x01\x1f\x7f\x80\xff", 5), "%01%1F\x7f%80%FF"},
        {std::string("\0", 1), "%00"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeURLPart(in), out) << in;
}

TEST(URLToFileName, LastPathSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://host/media/ep%201.mp3", "ep 1.mp3"},
        {"http://host/media/file.mp3?id=5", "file.mp3"},
        {"http://host", ""},
        {"http://host/", ""},
        {"http://host/dir/", ""},
        {"http://host/a\\b", "b"},
        {"http://host/c:name", "name"},
        {"http://host:bad/x.mp3", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(URLToFileName(url), name) << url;
}

TEST(URLToLocalName, FlatAndFolderForms) {
    struct Case {
        const char* url;
        const char* flat;
        const char* folders;
    };
    const Case cases[] = {
        {"http://www.alpha.beta/media/ep 1.mp3", "alpha-beta_media_ep_1.mp3", "alpha-beta_media\\ep 1.mp3"},
        {"http://www.alpha.beta/media/ep%201.mp3", "alpha-beta_media_ep_1.mp3", "alpha-beta_media\\ep 1.mp3"},
        {"http://WWW.Alpha.beta/x.mp3?id=5", "Alpha-beta_x.mp3", "Alpha-beta\\x.mp3"},
        {"http://wwwx.site/a.b/c.d.mp3", "wwwx-site_a-b_c.d.mp3", "wwwx-site_a-b\\c.d.mp3"},
        {"http://host", "host_", "host\\"},
        {"http://host/", "host_", "host\\"},
        {"http://host/a%23b*c+d<e>f%25g.mp3", "host_a_b_c_d_e_f_g.mp3", "host\\a#b_c+d_e_f%g.mp3"},
        {"http://h/../../etc/passwd", "h_--_--_etc_passwd", "h_--_--_etc\\passwd"},
        {"http://h/dir/c:stream", "h_dir_c__stream", "h_dir_c_\\stream"},
        {"http://h/q%3Fx%22y%7Cz", "h_q_x_y_z", "h\\q_x_y_z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLToLocalName(c.url, false), c.flat) << c.url;
        EXPECT_EQ(URLToLocalName(c.url, true), c.folders) << c.url;
    }
    EXPECT_EQ(URLToLocalName("http://host:99999/", false), "");
}

TEST(ResolveURL, ReferencesAgainstABaseAsRfc3986ResolvesThem) {
    // The examples of RFC 3986, section 5.4, on its base.
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},           {"g", "http://a/b/c/g"},        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},           {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"}, {";x", "http://a/b/c/;x"},   {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},    {"..", "http://a/b/"},          {"../g", "http://a/b/g"},
        {"../..", "http://a/"},    {"../../../g", "http://a/g"},   {"/./g", "http://a/g"},
        {"g.", "http://a/b/c/g."}, {"g/../h", "http://a/b/c/h"},   {"http://x/./y/../z", "http://x/z"},
    };
    for (const auto& [reference, resolved] : cases)
        EXPECT_EQ(ResolveURL("http://a/b/c/d;p?q", reference), resolved) << reference;
    EXPECT_EQ(ResolveURL("http://host", "x"), "http://host/x");
    EXPECT_EQ(ResolveURL("", "/x/../y"), "/x/../y") << "no base, nothing to resolve against";
}

}  // namespace
}  // namespace tw
