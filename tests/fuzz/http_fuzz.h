// One fuzz input through the HTTP response reader, with the invariants every outcome keeps:
// the outcome does not depend on how the bytes arrive in pieces, a body starts right after the
// first two line feeds in a row (carriage returns between them aside) and is every byte after
// them, only a 2xx header gets there, and the header cap holds. Shared by the libFuzzer target
// and by the corpus replay test.
//
// Input: one byte choosing the header cap, one byte choosing a piece size, then the response.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/http_response_c.h"

namespace kestrel::fuzz {

constexpr size_t kHttpCapBase = 16;
constexpr size_t kHttpCapStep = 64;
constexpr size_t kHttpPieceChoices = 17;

struct HttpOutcome {
    bool failed = false;
    bool inBody = false;
    bool complete = false;
    bool startsInPiece = true;  // every answer of Take lay within its piece
    int status = 0;
    int64_t contentLength = 0;
    int64_t bodyBytes = 0;
    std::string body;
};

// The bytes fed in pieces of `piece` bytes (0: all at once).
inline HttpOutcome ReadHttpInPieces(const char* data, size_t size, size_t piece, size_t cap) {
    HttpResponseReader reader(cap);
    HttpOutcome out;
    size_t step = piece ? piece : std::max<size_t>(size, 1);
    for (size_t at = 0; at < size; at += step) {
        size_t n = std::min(step, size - at);
        size_t start = reader.Take(data + at, n);
        if (start > n) out.startsInPiece = false;
        else out.body.append(data + at + start, n - start);
    }
    out.failed = reader.Failed();
    out.inBody = reader.InBody();
    out.complete = reader.CompleteAtClose();
    out.status = reader.Status();
    out.contentLength = reader.ContentLength();
    out.bodyBytes = reader.BodyBytes();
    return out;
}

constexpr size_t kNoHeaderEnd = SIZE_MAX;

// Where the body starts by the header rule, or kNoHeaderEnd.
inline size_t HttpHeaderEnd(const char* data, size_t size) {
    int lineFeeds = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            if (++lineFeeds == 2) return i + 1;
        } else if (data[i] != '\r') {
            lineFeeds = 0;
        }
    }
    return kNoHeaderEnd;
}

inline bool SameHttpOutcome(const HttpOutcome& a, const HttpOutcome& b) {
    if (a.failed != b.failed || a.inBody != b.inBody || a.complete != b.complete || a.status != b.status ||
        a.contentLength != b.contentLength)
        return false;
    // A failure mid-body stops the count wherever the failing piece ended.
    return a.failed || (a.bodyBytes == b.bodyBytes && a.body == b.body);
}

inline bool HttpOutcomeConsistent(const HttpOutcome& out, const char* data, size_t size, size_t cap) {
    if (!out.startsInPiece || (out.failed && (out.inBody || out.complete))) return false;
    size_t headerEnd = HttpHeaderEnd(data, size);
    if (out.inBody) {
        if (headerEnd == kNoHeaderEnd) return false;
        bool whole = out.contentLength == kNoContentLength || out.bodyBytes == out.contentLength;
        return headerEnd <= cap && out.status >= 200 && out.status <= 299 && out.complete == whole &&
               out.body == std::string(data + headerEnd, size - headerEnd) &&
               out.bodyBytes == static_cast<int64_t>(out.body.size());
    }
    if (!out.failed) return headerEnd == kNoHeaderEnd && size <= cap && !out.complete;
    // Failing takes a header that ended, or one that outgrew the cap.
    return headerEnd != kNoHeaderEnd || size > cap;
}

inline bool HttpInput(const uint8_t* data, size_t size) {
    size_t cap = kMaxHttpHeaderBytes, piece = 1;
    if (size >= 2) {
        cap = kHttpCapBase + data[0] * kHttpCapStep;
        piece = data[1] % kHttpPieceChoices;
        data += 2;
        size -= 2;
    }
    auto bytes = reinterpret_cast<const char*>(data);
    HttpOutcome whole = ReadHttpInPieces(bytes, size, 0, cap);
    HttpOutcome chosen = ReadHttpInPieces(bytes, size, piece, cap);
    HttpOutcome single = ReadHttpInPieces(bytes, size, 1, cap);
    return HttpOutcomeConsistent(whole, bytes, size, cap) && SameHttpOutcome(whole, chosen) &&
           SameHttpOutcome(whole, single);
}

}  // namespace kestrel::fuzz
