// Parts of the host (keyboard, display) that the machine serves at its boundaries and wakes for.
#pragma once

#include "platform/vpc/machine/time.h"

namespace vpc {

class HostPeripheral {
public:
    virtual ~HostPeripheral() = default;
    // Called at every boundary; must be cheap when there is nothing to do.
    virtual void Service() {}
    // A descriptor whose readability wakes the machine (standard input), else -1.
    virtual int WakeDescriptor() const { return -1; }
    // The descriptor became readable.
    virtual void Woken() {}
    // When, in host time (Machine::HostNow), the peripheral next wants Due to run; kNever for
    // no such time. A deadline wakes a waiting machine like a descriptor.
    virtual Nanos Deadline() const { return kNever; }
    virtual void Due() {}
};

}  // namespace vpc
