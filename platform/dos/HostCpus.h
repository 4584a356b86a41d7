// The CPUs this process may run on: its affinity, which taskset and the
// limits of a container narrow, rather than the machine's count.
#ifndef QUILLON_DOS_HOST_CPUS_H
#define QUILLON_DOS_HOST_CPUS_H

namespace pm {

// Looked at anew on each call; at least one.
unsigned cpusAllowedNow();

} // namespace pm

#endif
