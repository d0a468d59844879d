// HttpResponseReader: an HTTP/1.0 response read as its bytes arrive, in pieces of any size.
//
// The header ends where two line feeds follow each other with nothing but carriage returns
// between them. It must fit in a byte cap, start with a status line "HTTP/x.y NNN" whose status
// is 2xx, name no transfer coding, and give Content-Length (when it does) as one decimal
// number. Everything after the header is body; a body longer than its Content-Length fails.
// The reader only reads: it allocates nothing beyond the header it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

constexpr size_t kMaxHttpHeaderBytes = 65536;
constexpr int64_t kNoContentLength = -1;

class HttpResponseReader {
public:
    explicit HttpResponseReader(size_t maxHeaderBytes = kMaxHttpHeaderBytes);

    // Takes the next bytes received; returns where the body starts among them (size when none
    // of them is body: still header, or the response has failed).
    size_t Take(const char* bytes, size_t size);

    bool Failed() const { return stage == Stage::Failed; }
    bool InBody() const { return stage == Stage::Body; }
    int Status() const { return status; }                 // 0 until a status line was read
    int64_t ContentLength() const { return contentLength; }  // kNoContentLength when not given
    int64_t BodyBytes() const { return bodyBytes; }
    bool CompleteAtClose() const;  // at the peer's orderly close: a whole 2xx body has arrived

private:
    enum class Stage { Header, Body, Failed };

    size_t TakeHeader(const char* bytes, size_t size);
    bool TakeBody(size_t size);
    bool ReadHeader();
    bool ReadStatusLine(std::string_view line);
    bool ReadField(std::string_view line);

    size_t maxHeaderBytes;
    Stage stage = Stage::Header;
    std::string header;
    int lineFeedsInARow = 0;
    int status = 0;
    int64_t contentLength = kNoContentLength;
    int64_t bodyBytes = 0;
};

}  // namespace kestrel
