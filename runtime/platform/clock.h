// Platform clock: a monotonic millisecond clock, sleeping and process CPU time.
#pragma once

namespace kestrel::platform {

double MonotonicMs();          // milliseconds from an arbitrary fixed origin, never going back
void SleepFor(double ms);      // sleeps at least ms milliseconds (fractions allowed); <= 0 returns
void SleepUntil(double ms);    // sleeps until MonotonicMs() reaches ms; a reading passed returns
double ProcessCpuMs();         // CPU time this process has used, user and system, in ms

}  // namespace kestrel::platform
