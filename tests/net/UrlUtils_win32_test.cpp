// Our portable SplitURL against the platform's URL cracker on one table of URLs.
#include "net/UrlUtils.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <string>

namespace tw {
namespace {

struct Cracked {
    bool ok = false;
    TpkURLParts parts;
};

// The cracker with our component limits (each buffer one character longer for its zero).
Cracked Crack(const std::string& url, DWORD flags) {
    char scheme[MaxSchemeLength + 1], host[MaxHostLength + 1], user[MaxUserNameLength + 1],
        password[MaxPasswordLength + 1], path[MaxPathLength + 1], extra[MaxExtraLength + 1];
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    uc.lpszScheme = scheme;
    uc.dwSchemeLength = sizeof scheme;
    uc.lpszHostName = host;
    uc.dwHostNameLength = sizeof host;
    uc.lpszUserName = user;
    uc.dwUserNameLength = sizeof user;
    uc.lpszPassword = password;
    uc.dwPasswordLength = sizeof password;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = sizeof path;
    uc.lpszExtraInfo = extra;
    uc.dwExtraInfoLength = sizeof extra;
    Cracked c;
    std::string full = url.find("://") == std::string::npos ? "http://" + url : url;
    c.ok = InternetCrackUrlA(full.c_str(), static_cast<DWORD>(full.size()), flags, &uc) != FALSE;
    if (c.ok) {
        c.parts.Scheme.assign(scheme, uc.dwSchemeLength);
        c.parts.Host.assign(host, uc.dwHostNameLength);
        c.parts.Port = uc.nPort;
        c.parts.Path.assign(path, uc.dwUrlPathLength);
        c.parts.Extra.assign(extra, uc.dwExtraInfoLength);
        c.parts.UserName.assign(user, uc.dwUserNameLength);
        c.parts.Password.assign(password, uc.dwPasswordLength);
    }
    return c;
}

std::string Show(const Cracked& c) {
    if (!c.ok) return "(fails)";
    const TpkURLParts& p = c.parts;
    return p.Scheme + " | " + p.Host + " | " + std::to_string(p.Port) + " | " + p.Path + " | " + p.Extra + " | " +
           p.UserName + " | " + p.Password;
}

TEST(SplitURLAgainstCracker, AgreesOnTheTable) {
    const std::string urls[] = {
        "http://example.com/feed.xml",
        "example.com/feed.xml",
        "https://example.com/a/b?x=1&y=2#top",
        "http://example.com:8080/",
        "ftp://files.example.com/pub",
        "http://user:secret@host/p",
        "http://user@host:81/",
        "http://host",
        "http://host?id=5",
        "http://host/media/ep%201.mp3",
        "http://host/p?q=%41b",
        "http://host:65535/x",
        "http://host#frag",
        "http://[::1]:8080/x",
        "news://server/group",
        "http://host/a%2fb",
        "http://host/p%zz",
        "http://host/p%4",
        "HTTP://Host:0443/",
        "http://" + std::string(256, 'h') + "/",
        "http://host/" + std::string(2047, 'p'),
    };
    for (const std::string& url : urls) {
        Cracked ours;
        ours.ok = SplitURL(url, ours.parts);
        // Wine's cracker decodes %xx only with ICU_DECODE, not with ICU_ESCAPE; Windows does with
        // either. ICU_DECODE gives the decoded parts on both.
        const Cracked theirs = Crack(url, ICU_DECODE);
        EXPECT_EQ(Show(ours), Show(theirs)) << url;
    }
}

TEST(SplitURLAgainstCracker, OverLongPartsFailOnBoth) {
    const std::string urls[] = {
        "http://" + std::string(257, 'h') + "/",
        "http://" + std::string(129, 'u') + "@host/",
        "http://u:" + std::string(129, 'p') + "@host/",
        "http://host/" + std::string(2048, 'p'),
        "http://host/?" + std::string(2048, 'e'),
    };
    for (const std::string& url : urls) {
        TpkURLParts parts;
        EXPECT_FALSE(SplitURL(url, parts)) << url.substr(0, 40);
        EXPECT_FALSE(Crack(url, ICU_DECODE).ok) << url.substr(0, 40);
    }
}

// Where we part from the cracker on purpose. Our answer is judged; the cracker's is printed so
// a change of either shows in the log.
TEST(SplitURLAgainstCracker, DeliberateDifferences) {
    struct Case {
        std::string url;
        const char* ours;
        const char* why;
    };
    const Case cases[] = {
        {"http://host/a%3Fb", "http | host | 80 | /a?b |  |  | ",
         "the cracker decodes the whole URL before splitting, so an escaped ? starts the query"},
        {"http://us%40er:p%3Aw@host/", "http | host | 80 | / |  | us@er | p:w",
         "same: an escaped @ or : would be taken for a delimiter"},
        {"http://host/nul%00x", "http | host | 80 | /nul%00x |  |  | ",
         "a decoded NUL cuts the path short at every C-string API; we leave %00 escaped"},
        {"http://host:port/", "(fails)", "the cracker takes a non-numeric port as port 0"},
        {"http://host:65536/", "(fails)", "the cracker takes an out-of-range port as port 0"},
        {"http:///path", "(fails)", "an http URL without a host cannot be fetched"},
        {"http://host:/x", "http | host | 80 | /x |  |  | ",
         "the cracker answers port 0, which the connect call reads as the default port anyway"},
        {"http://a@b@host/", "http | host | 80 | / |  | a@b | ",
         "the cracker splits at the first @ and gives the host b@host"},
        {"file:///tmp/feed.rss", "file |  | 0 | /tmp/feed.rss |  |  | ",
         "the cracker turns / into \\ and, with ICU_DECODE, moves the path into the host"},
    };
    for (const Case& c : cases) {
        Cracked ours;
        ours.ok = SplitURL(c.url, ours.parts);
        EXPECT_EQ(Show(ours), c.ours) << c.url;
        std::printf("%s\n  ours:    %s\n  cracker: %s\n  why:     %s\n", c.url.c_str(), Show(ours).c_str(),
                    Show(Crack(c.url, ICU_DECODE)).c_str(), c.why);
    }
}

}  // namespace
}  // namespace tw
