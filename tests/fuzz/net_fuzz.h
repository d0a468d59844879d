// One fuzz input through the network's wire formats, with the invariants every outcome keeps.
// Shared by the libFuzzer targets and by the corpus replay test.
//
// Messages: a decoded text is every byte after the kind byte and within its way's cap, a
// number is exactly 9 bytes and encodes back to the same bytes, and the way only narrows what
// is accepted. Search replies: a parsed reply holds its counts in order and its text whole,
// and encodes back to the very bytes; a probe is exactly the encoded probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "network/wire_c.h"

namespace kestrel::fuzz {

inline bool SameBytes(const std::string& encoded, const uint8_t* data, size_t size) {
    return encoded.size() == size && (size == 0 || std::memcmp(encoded.data(), data, size) == 0);
}

inline bool MessageInputHolds(const uint8_t* data, size_t size) {
    DecodedMessage reliable = DecodeMessage(data, size, true);
    DecodedMessage unreliable = DecodeMessage(data, size, false);
    if (unreliable.kind != MessageKind::Malformed && unreliable.kind != MessageKind::Welcome &&
        unreliable.kind != reliable.kind)
        return false;
    if (unreliable.kind == MessageKind::Welcome) return false;  // a welcome comes reliably only
    for (const DecodedMessage& message : {reliable, unreliable}) {
        switch (message.kind) {
            case MessageKind::Text:
                if (!SameBytes(EncodeText(message.text), data, size) || message.text.size() > kMaxReliableTextBytes)
                    return false;
                break;
            case MessageKind::Number:
                if (!SameBytes(EncodeNumber(message.number), data, size)) return false;
                break;
            case MessageKind::Welcome:
                if (!SameBytes(EncodeWelcome(), data, size)) return false;
                break;
            case MessageKind::Malformed: break;
        }
    }
    return unreliable.kind != MessageKind::Text || unreliable.text.size() <= kMaxUnreliableTextBytes;
}

// Input: 4 bytes of identity, then the datagram.
inline bool ReplyInputHolds(const uint8_t* data, size_t size) {
    if (size < 4) return true;
    uint32_t identity = 0;
    std::memcpy(&identity, data, 4);
    data += 4;
    size -= 4;
    GameReply reply;
    if (ParseReply(data, size, identity, reply)) {
        if (reply.peers > reply.maxPeers || reply.text.size() > kMaxAdvertBytes) return false;
        if (!SameBytes(EncodeReply(identity, reply.peers, reply.maxPeers, reply.text), data, size)) return false;
    }
    return !IsProbe(data, size, identity) || SameBytes(EncodeProbe(identity), data, size);
}

}  // namespace kestrel::fuzz
