// The HTTP response reader of DownloadFile.
#include "system/http_response_c.h"

namespace kestrel {

namespace {

constexpr std::string_view kProtocolPrefix = "HTTP/";
constexpr int kStatusDigits = 3;
constexpr int kFirstSuccess = 200;
constexpr int kLastSuccess = 299;
// 18 nines, 999,999,999,999,999,999, is below 2^63 ≈ 9.22e18, so value * 10 + digit cannot
// overflow.
constexpr size_t kMaxLengthDigits = 18;  // stays below 2^63

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Strips blanks at both ends and a trailing carriage return, so "Content-Length: 12\r" gives "12".
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A decimal number of 1..18 digits, or kNoContentLength.
int64_t DecimalOrNone(std::string_view text) {
    // Signs and inner blanks are rejected ("+5" fails); leading zeros are kept ("007" is 7).
    if (text.empty() || text.size() > kMaxLengthDigits) return kNoContentLength;
    int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return kNoContentLength;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

HttpResponseReader::HttpResponseReader(size_t maxHeaderBytes) : maxHeaderBytes(maxHeaderBytes) {}

// A single piece can end the header and begin the body. With 100 bytes and the header ending at
// 40, TakeBody(60) runs and 40 is returned; if those 60 overrun Content-Length, size is returned
// so nothing is written.
size_t HttpResponseReader::Take(const char* bytes, size_t size) {
    if (stage == Stage::Header) {
        size_t bodyStart = TakeHeader(bytes, size);
        if (stage != Stage::Body) return size;
        return TakeBody(size - bodyStart) ? bodyStart : size;
    }
    // A piece taken in the body stage is all body, so 0 is returned; after failure the whole piece
    // is reported as not body.
    if (stage == Stage::Body && TakeBody(size)) return 0;
    return size;
}

bool HttpResponseReader::CompleteAtClose() const {
    // Without Content-Length, whatever arrived before the close is whole; with it, the count must
    // match exactly. A header that never ended gives false.
    return stage == Stage::Body && (contentLength == kNoContentLength || bodyBytes == contentLength);
}

// Header bytes up to its end; returns where the body starts (size while the header goes on).
size_t HttpResponseReader::TakeHeader(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // Checked before each byte is appended, so the kept header never exceeds the cap.
        if (header.size() >= maxHeaderBytes) {
            stage = Stage::Failed;
            return size;
        }
        char c = bytes[i];
        header += c;
        if (c == '\n') {
            // Carriage returns leave the count alone, so "\r\n\r\n" and "\n\n" both end the
            // header; any other byte resets it.
            if (++lineFeedsInARow == 2) {
                stage = ReadHeader() ? Stage::Body : Stage::Failed;
                return i + 1;
            }
        } else if (c != '\r') {
            lineFeedsInARow = 0;
        }
    }
    return size;
}

bool HttpResponseReader::TakeBody(size_t size) {
    bodyBytes += static_cast<int64_t>(size);
    // Only an overrun fails here; a short body shows up at CompleteAtClose.
    if (contentLength != kNoContentLength && bodyBytes > contentLength) stage = Stage::Failed;
    return stage == Stage::Body;
}

bool HttpResponseReader::ReadHeader() {
    std::string_view rest = header;
    bool first = true;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The empty tail after the final line feed ends the loop. The blank "\r" line has no colon
        // and passes ReadField.
        if (first ? !ReadStatusLine(Trimmed(line)) : !ReadField(line)) return false;
        first = false;
    }
    // The status is judged only after every field passed, so a 404 fails here.
    return status >= kFirstSuccess && status <= kLastSuccess;
}

// "HTTP/" and a version, blanks, three digits, then the end or a blank and a reason.
bool HttpResponseReader::ReadStatusLine(std::string_view line) {
    if (line.substr(0, kProtocolPrefix.size()) != kProtocolPrefix) return false;
    size_t at = line.find_first_of(" \t");
    if (at == std::string_view::npos) return false;
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::string_view code = line.substr(at, kStatusDigits);
    if (code.size() != kStatusDigits || !IsDigit(code[0]) || !IsDigit(code[1]) || !IsDigit(code[2])) return false;
    // "HTTP/1.0 2000" fails on its fourth digit; "HTTP/1.1 200" with nothing after it passes.
    if (at + kStatusDigits < line.size() && !IsBlank(line[at + kStatusDigits])) return false;
    status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return true;
}

// Content-Length must be a number, the same each time it is given; a transfer coding is a
// body we would save in its coded form, so it fails.
bool HttpResponseReader::ReadField(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    std::string_view name = line.substr(0, colon);
    std::string_view value = Trimmed(line.substr(colon + 1));
    // The whole value is compared, so "chunked" or "identity, chunked" fails.
    if (SameWordIgnoringCase(name, "Transfer-Encoding")) return SameWordIgnoringCase(value, "identity");
    if (!SameWordIgnoringCase(name, "Content-Length")) return true;
    int64_t length = DecimalOrNone(value);
    if (length == kNoContentLength) return false;
    // A repeated Content-Length with the same value is allowed.
    if (contentLength != kNoContentLength && contentLength != length) return false;
    contentLength = length;
    return true;
}

}  // namespace kestrel
