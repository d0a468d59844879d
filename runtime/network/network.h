// Network: messages between running games over UDP (ENet), IPv4 only.
//
// A game hosts on a port for a number of peers, or joins a host by name or address; the name
// is looked up away from the game thread, so frames go on meanwhile, and NetworkState tells how
// far it got. Peers are numbered from 1 (a joined game sees its host as peer 1); a number is
// reused only after its leave has been read. Texts (any bytes, NUL included) and numbers go to
// one peer or to all (peer 0), reliably and in order (texts up to 65536 bytes) or unreliably,
// where a late older message is dropped for a newer one (texts up to 1200 bytes). Arrivals,
// joins and leaves wait in one queue, read in arrival order with ReceiveNet. A host refuses
// peers of another game identity and peers beyond its limit. Hosts that advertise a text are
// found by a search on the local network (a broadcast to the port).
//
// Nothing here raises a runtime error: failures come back as 0, -1 or "NO_DATA". Malformed
// messages and messages over a queue's limit are dropped and counted; a peer that keeps sending
// malformed ones, or that overflows the queue with reliable ones, is disconnected.
#pragma once

#include "values/value_string.h"

namespace kestrel {

double HostGame(double port, double maxPeers);          // 1 when hosting (port 0: a free one; 1 .. 64 peers), else 0
double HostPort();                                      // the port hosted on, or 0
double JoinGame(const ValueString& host, double port);  // 1 when the join has begun, else 0
double NetworkState();          // 0 idle, 1 looking up, 2 connecting, 3 joined, 4 hosting, 5 closing, 6 failed
double NetworkFailure();        // after a failure: 1 no such host, 2 no answer, 3 host full, 4 another game, 5 lost; else 0
void CloseNetwork();                                    // ends hosting or the joined game; what was sent still arrives
void SetGameIdentity(const ValueString& identity);      // hosts refuse, and searches skip, another identity
double AdvertiseGame(const ValueString& text);          // 1: searches find this host with the text (up to 200 bytes), else 0
double FindGames(double port);                          // 1 when a search of the local network has begun, else 0
double GamesFound();                                    // hosts that answered the search so far
ValueString FoundGameAddress(double index);             // "a.b.c.d" of the index-th answer (from 0), or "NO_DATA"
double FoundGamePort(double index);                     // its port, or -1
ValueString FoundGameText(double index);                // its advertised text, or "NO_DATA"
double SendNetText(double peer, const ValueString& text, double reliable);  // 1 when sent (peer 0: all), else 0
double SendNetNumber(double peer, double number, double reliable);         // 1 when sent (peer 0: all), else 0
double ReceiveNet();            // the next event: 0 none, 1 peer joined, 2 peer left, 3 text, 4 number
double NetEventPeer();                                  // the peer of the event read last, or 0
ValueString NetEventText();                             // its text, or "NO_DATA"
double NetEventNumber();                                // its number, or 0
ValueString PeerAddress(double peer);                   // "a.b.c.d" of a connected peer, or "NO_DATA"
double PeerRoundTrip(double peer);                      // its round-trip time in ms, or -1
double NetDropped();                                    // messages dropped since hosting or joining

}  // namespace kestrel
