// What travels between games: the messages inside ENet packets and the datagrams of the search
// for games on the local network. Pure byte work, so that the fuzz targets reach it alone.
//
// A message is one kind byte and its body: 'T' and the text's bytes (any, NUL included), or
// 'N' and a double in 8 little-endian bytes. A host's first message to a peer it accepts is 'W'
// alone: ENet tells a joining game it is connected before the host has looked at it. A search probe asks hosts of one game identity to
// answer; a host's reply carries its peer count, its limit and its advertised text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

constexpr size_t kMaxReliableTextBytes = 64 * 1024;
// An unreliable message fits one datagram of ENet's default MTU (1400) with its headers.
constexpr size_t kMaxUnreliableTextBytes = 1200;
constexpr size_t kMaxAdvertBytes = 200;
constexpr uint8_t kTextMessage = 'T';
constexpr uint8_t kNumberMessage = 'N';
constexpr uint8_t kWelcomeMessage = 'W';
constexpr size_t kNumberMessageBytes = 9;

enum class MessageKind { Malformed, Text, Number, Welcome };

struct DecodedMessage {
    MessageKind kind = MessageKind::Malformed;
    std::string_view text;   // points into the decoded bytes
    double number = 0;
};

constexpr size_t TextMessageBytes(size_t textBytes) { return 1 + textBytes; }
// The message written into `out`, which holds TextMessageBytes or kNumberMessageBytes bytes.
void WriteText(uint8_t* out, std::string_view text);
void WriteNumber(uint8_t* out, double number);
std::string EncodeText(std::string_view text);
std::string EncodeNumber(double number);
std::string EncodeWelcome();
// Unknown kinds, numbers of another length and texts over the cap of their way read Malformed.
DecodedMessage DecodeMessage(const uint8_t* data, size_t size, bool reliable);

// The game identity as the 32-bit value an ENet connection request carries.
uint32_t GameIdentityHash(std::string_view identity);

constexpr size_t kProbeBytes = 8;
constexpr size_t kReplyHeaderBytes = 11;

struct GameReply {
    int peers = 0;
    int maxPeers = 0;
    std::string text;
};

std::string EncodeProbe(uint32_t identityHash);
bool IsProbe(const uint8_t* data, size_t size, uint32_t identityHash);
std::string EncodeReply(uint32_t identityHash, int peers, int maxPeers, std::string_view text);
// False for anything but a whole, consistent reply of the same game identity.
bool ParseReply(const uint8_t* data, size_t size, uint32_t identityHash, GameReply& reply);

}  // namespace kestrel
