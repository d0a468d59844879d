// The network's part in the start-up, the frame and the ending, kept apart from the family's
// internals so that the core does not see ENet.
#pragma once

namespace kestrel {

// The worker starts; at the end, connections close (waiting a bounded time for what was sent to
// arrive) and the worker is waited for.
void StartNetwork();
void ReleaseNetwork();

// Sends what the commands queued since the last flush; the frame presentation calls it.
void FlushNetwork();

}  // namespace kestrel
