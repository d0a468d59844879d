// The HTTP response reader of DownloadFile: where the header ends, which headers it takes,
// what a body must be to count as whole, the header cap, and the committed fuzz corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/http_fuzz.h"
#include "support/process.h"
#include "system/http_response_c.h"

namespace kestrel {
namespace {

// A piece size of 0 gives the outcome that PiecesOfAnySizeGiveTheSameOutcome treats as the whole
// reading and compares every split against; the cap defaults to the runtime's header limit.
fuzz::HttpOutcome ReadAll(const std::string& response, size_t cap = kMaxHttpHeaderBytes) {
    return fuzz::ReadHttpInPieces(response.data(), response.size(), 0, cap);
}

TEST(HttpResponse, HeaderEndsAtTwoLineFeedsWithOnlyCarriageReturnsBetween) {
    struct Case {
        const char* response;
        const char* body;  // nullptr: the header has not ended
    };
    // A line holding only a space is not blank, so the header goes on, and a trailing \r still
    // waits for its line feed. A header ending at the last byte enters the body with an empty
    // body, and blank lines after the end belong to the body.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\nbody\r\n\r\nmore", "body\r\n\r\nmore"},
        {"HTTP/1.0 200 OK\n\nbody", "body"},
        {"HTTP/1.0 200 OK\n\r\nbody", "body"},
        {"HTTP/1.0 200 OK\r\r\n\r\r\nbody", "body"},
        {"HTTP/1.0 200 OK\r\nA: b\r\n \r\nstill header", nullptr},
        {"HTTP/1.0 200 OK\r\n\r", nullptr},
        {"HTTP/1.0 200 OK\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        fuzz::HttpOutcome out = ReadAll(c.response);
        EXPECT_FALSE(out.failed) << c.response;
        EXPECT_EQ(out.inBody, c.body != nullptr) << c.response;
        if (c.body) EXPECT_EQ(out.body, c.body) << c.response;
    }
}

TEST(HttpResponse, OnlyA2xxStatusLineLeadsToTheBody) {
    struct Case {
        const char* statusLine;
        int status;  // 0: not a status line
        bool accepted;
    };
    // The status is exactly three digits after spaces or tabs that follow the upper-case HTTP
    // version, so 2000, 20, 2x0, ICY and lower-case http give 0. Of real statuses only 200 to 299
    // lead on, with 199 and 300 just outside.
    const Case cases[] = {
        {"HTTP/1.0 200 OK", 200, true},       {"HTTP/1.1 204", 204, true},
        {"HTTP/1.0  299 Odd", 299, true},     {"HTTP/1.0\t206 Partial", 206, true},
        {"HTTP/1.0 404 Not Found", 404, false}, {"HTTP/1.0 301 Moved", 301, false},
        {"HTTP/1.0 199 Early", 199, false},   {"HTTP/1.0 300 Choices", 300, false},
        {"HTTP/1.0 2000 OK", 0, false},       {"HTTP/1.0 20 OK", 0, false},
        {"HTTP/1.0 2x0 OK", 0, false},        {"HTTP/1.0", 0, false},
        {"ICY 200 OK", 0, false},             {"", 0, false},
        {"http/1.0 200 OK", 0, false},
    };
    for (const Case& c : cases) {
        // Every line gets the same well-formed fields and two-byte body, so the status alone
        // decides: a rejected one fails and hands out no body.
        fuzz::HttpOutcome out = ReadAll(std::string(c.statusLine) + "\r\nContent-Length: 2\r\n\r\nhi");
        EXPECT_EQ(out.status, c.status) << c.statusLine;
        EXPECT_EQ(out.inBody, c.accepted) << c.statusLine;
        EXPECT_EQ(out.failed, !c.accepted) << c.statusLine;
        EXPECT_EQ(out.body, c.accepted ? "hi" : "") << c.statusLine;
    }
}

TEST(HttpResponse, ContentLengthMustMatchWhatArrives) {
    struct Case {
        const char* fields;
        const char* body;
        bool failed;     // as soon as the header or the body is read
        bool complete;   // when the server then closes
    };
    // Field names match in any case, and trailing spaces after the value are ignored; without a
    // length, any body is complete at close. An equal repeat is allowed, while a differing repeat,
    // a word, a sign, an empty value or this 19-digit value fails, and so does chunked encoding.
    // Identity reads as plain, and a line without a colon is passed over.
    const Case cases[] = {
        {"Content-Length: 5\r\n", "hello", false, true},
        {"content-LENGTH:5 \r\n", "hello", false, true},
        {"Content-Length: 5\r\n", "hell", false, false},
        {"Content-Length: 5\r\n", "hello!", true, false},
        {"Content-Length: 0\r\n", "", false, true},
        {"", "any length", false, true},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", "hello", false, true},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", "hello", true, false},
        {"Content-Length: five\r\n", "hello", true, false},
        {"Content-Length: -5\r\n", "hello", true, false},
        {"Content-Length:\r\n", "hello", true, false},
        {"Content-Length: 1234567890123456789\r\n", "hello", true, false},
        {"Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n", true, false},
        {"Transfer-Encoding: identity\r\n", "hello", false, true},
        {"X-Not-A-Field\r\nContent-Type: text/plain\r\n", "hello", false, true},
    };
    for (const Case& c : cases) {
        std::string response = std::string("HTTP/1.0 200 OK\r\n") + c.fields + "\r\n" + c.body;
        fuzz::HttpOutcome out = ReadAll(response);
        EXPECT_EQ(out.failed, c.failed) << c.fields << c.body;
        EXPECT_EQ(out.complete, c.complete) << c.fields << c.body;
    }
}

TEST(HttpResponse, ABodyLongerThanItsLengthFailsWithoutHandingOutTheSurplus) {
    HttpResponseReader reader;
    std::string header = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nab";
    // Take answers with the number of bytes it keeps out of the body: here the 38 header bytes,
    // while the trailing ab is handed out as body.
    EXPECT_EQ(reader.Take(header.data(), header.size()), header.size() - 2);
    // cd brings the body to its length of 4, so every byte is body and the response is whole if
    // the server closes now.
    EXPECT_EQ(reader.Take("cd", 2), 0u);
    EXPECT_TRUE(reader.CompleteAtClose());
    // One byte past the length is kept back and fails the reader, which also withdraws
    // completeness; from then on every byte is kept back.
    EXPECT_EQ(reader.Take("e", 1), 1u);
    EXPECT_TRUE(reader.Failed());
    EXPECT_FALSE(reader.CompleteAtClose());
    EXPECT_EQ(reader.Take("more", 4), 4u);
}

TEST(HttpResponse, TheHeaderCapCountsEveryHeaderByte) {
    const std::string statusLine = "HTTP/1.0 200 OK\r\n";
    const std::string field = "X-Filler: " + std::string(100, 'a') + "\r\n";
    std::string header = statusLine;
    while (header.size() + field.size() + 2 <= kMaxHttpHeaderBytes) header += field;
    // The padding line of cap - size - 3 letters plus its CR LF brings the header to cap - 1
    // bytes, one short of the cap.
    header += std::string(kMaxHttpHeaderBytes - header.size() - 3, 'b') + "\r\n";
    ASSERT_EQ(header.size(), kMaxHttpHeaderBytes - 1);

    // A lone line feed ends the header at exactly the cap, which is allowed; CR LF instead makes
    // it one byte over, which fails before any body.
    fuzz::HttpOutcome fits = ReadAll(header + "\nbody");
    EXPECT_TRUE(fits.inBody);
    EXPECT_EQ(fits.body, "body");
    fuzz::HttpOutcome tooLong = ReadAll(header + "\r\nbody");
    EXPECT_TRUE(tooLong.failed);
    EXPECT_EQ(tooLong.body, "");

    // An endless header fails once it passes the cap, whatever the pieces.
    HttpResponseReader reader(64);
    // With a cap of 64 and no line end at all, nothing but the cap can end this header.
    std::string endless(200, 'x');
    for (size_t at = 0; at < endless.size(); at += 7) reader.Take(endless.data() + at, 7);
    EXPECT_TRUE(reader.Failed());
}

TEST(HttpResponse, PiecesOfAnySizeGiveTheSameOutcome) {
    const std::string responses[] = {
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n0123456789",
        "HTTP/1.0 200 OK\n\n\r\n\r\nbody with blank lines",
        "HTTP/1.0 404 Not Found\r\n\r\nerror page",
        "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\ntoo long",
    };
    for (const std::string& response : responses) {
        fuzz::HttpOutcome whole = ReadAll(response);
        EXPECT_TRUE(fuzz::HttpOutcomeConsistent(whole, response.data(), response.size(), kMaxHttpHeaderBytes))
            << response;
        // Every piece size from 1 byte up to the whole response is tried, so splits fall inside
        // the status line, a field, each CR LF pair and the body.
        for (size_t piece = 1; piece <= response.size(); ++piece)
            EXPECT_TRUE(fuzz::SameHttpOutcome(
                whole, fuzz::ReadHttpInPieces(response.data(), response.size(), piece, kMaxHttpHeaderBytes)))
                << response << " in pieces of " << piece;
    }
}

// Replays the committed fuzz corpus, so that each input that once found a fault stays checked
// without clang.
TEST(HttpResponse, FuzzCorpusKeepsTheReaderConsistent) {
    std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus/http";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string bytes = test::ReadFile(entry.path().string());
        // Each file's bytes go to HttpInput as raw uint8_t data, and every file must answer true.
        EXPECT_TRUE(fuzz::HttpInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path();
        ++inputs;
    }
    // An empty folder would leave nothing checked, so at least one input must have been replayed.
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace kestrel
