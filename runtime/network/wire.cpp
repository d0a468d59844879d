// The message and search datagram formats (see wire_c.h).
#include "network/wire_c.h"

#include <cstring>

namespace kestrel {

namespace {

// The version is byte 3 of every probe and reply; one of another version fails HasPreamble.
constexpr uint8_t kWireVersion = 1;
constexpr char kProbeMagic[3] = {'K', 'N', 'Q'};
constexpr char kReplyMagic[3] = {'K', 'N', 'A'};
// The 32-bit FNV-1a offset basis and prime used by GameIdentityHash.
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

void PutUint32(std::string& out, uint32_t value) {
    // Little-endian, low byte first: 0x01020304 appends 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t GetUint32(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

// Magic, version and identity: the first 8 bytes of probes and replies alike.
std::string Preamble(const char (&magic)[3], uint32_t identityHash) {
    // Three magic bytes, one version byte and four hash bytes make the 8-byte preamble.
    std::string out(magic, sizeof magic);
    out.push_back(static_cast<char>(kWireVersion));
    PutUint32(out, identityHash);
    return out;
}

bool HasPreamble(const uint8_t* data, size_t size, const char (&magic)[3], uint32_t identityHash) {
    // The size test precedes any read of the bytes, so a short datagram never reads past its end.
    return data && size >= kProbeBytes && std::memcmp(data, magic, sizeof magic) == 0 &&
           data[3] == kWireVersion && GetUint32(data + 4) == identityHash;
}

}  // namespace

void WriteText(uint8_t* out, std::string_view text) {
    // The caller supplies TextMessageBytes(text.size()) bytes; the copy is skipped for an empty
    // text, whose data pointer may be null.
    out[0] = kTextMessage;
    if (!text.empty()) std::memcpy(out + 1, text.data(), text.size());
}

void WriteNumber(uint8_t* out, double number) {
    uint64_t bits = 0;
    // The double's bits go after the type byte, low byte first, making nine bytes; DecodeMessage
    // rebuilds them from two little-endian halves.
    std::memcpy(&bits, &number, sizeof bits);
    out[0] = kNumberMessage;
    for (size_t i = 0; i < sizeof bits; ++i) out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

std::string EncodeText(std::string_view text) {
    std::string out(TextMessageBytes(text.size()), '\0');
    WriteText(reinterpret_cast<uint8_t*>(out.data()), text);
    return out;
}

std::string EncodeNumber(double number) {
    std::string out(kNumberMessageBytes, '\0');
    WriteNumber(reinterpret_cast<uint8_t*>(out.data()), number);
    return out;
}

std::string EncodeWelcome() { return std::string(1, static_cast<char>(kWelcomeMessage)); }

DecodedMessage DecodeMessage(const uint8_t* data, size_t size, bool reliable) {
    DecodedMessage message;
    // A packet matching none of the forms comes back default-constructed. Texts face the same cap
    // as on sending, and a welcome is valid only as one reliable byte; size - 1 cannot wrap
    // because size is nonzero here.
    if (!data || size == 0) return message;
    size_t cap = reliable ? kMaxReliableTextBytes : kMaxUnreliableTextBytes;
    if (data[0] == kTextMessage && size - 1 <= cap) {
        message.kind = MessageKind::Text;
        message.text = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
    } else if (data[0] == kNumberMessage && size == kNumberMessageBytes) {
        uint64_t bits = GetUint32(data + 1) | static_cast<uint64_t>(GetUint32(data + 5)) << 32;
        std::memcpy(&message.number, &bits, sizeof bits);
        message.kind = MessageKind::Number;
    } else if (data[0] == kWelcomeMessage && size == 1 && reliable) {
        message.kind = MessageKind::Welcome;
    }
    return message;
}

uint32_t GameIdentityHash(std::string_view identity) {
    uint32_t hash = kFnvOffset;
    for (char c : identity) hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime;
    return hash;
}

std::string EncodeProbe(uint32_t identityHash) { return Preamble(kProbeMagic, identityHash); }

bool IsProbe(const uint8_t* data, size_t size, uint32_t identityHash) {
    return size == kProbeBytes && HasPreamble(data, size, kProbeMagic, identityHash);
}

std::string EncodeReply(uint32_t identityHash, int peers, int maxPeers, std::string_view text) {
    std::string out = Preamble(kReplyMagic, identityHash);
    // Peer counts fit one byte each, since a host allows 1 to 64 peers; the text is truncated so
    // its length fits the single length byte.
    out.push_back(static_cast<char>(peers));
    out.push_back(static_cast<char>(maxPeers));
    text = text.substr(0, kMaxAdvertBytes);
    out.push_back(static_cast<char>(text.size()));
    out.append(text);
    return out;
}

bool ParseReply(const uint8_t* data, size_t size, uint32_t identityHash, GameReply& reply) {
    if (size < kReplyHeaderBytes || !HasPreamble(data, size, kReplyMagic, identityHash)) return false;
    int peers = data[8], maxPeers = data[9];
    size_t textBytes = data[10];
    // The length byte must account exactly for the rest: a text length of 5 needs a datagram of
    // kReplyHeaderBytes + 5 bytes, and a reply claiming more peers than its maximum is rejected.
    if (peers > maxPeers || textBytes > kMaxAdvertBytes || size != kReplyHeaderBytes + textBytes) return false;
    reply.peers = peers;
    reply.maxPeers = maxPeers;
    reply.text.assign(reinterpret_cast<const char*>(data + kReplyHeaderBytes), textBytes);
    return true;
}

}  // namespace kestrel
