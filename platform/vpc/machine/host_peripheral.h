// Parts of the host (keyboard, display) that the machine serves at every platform-call boundary.
#pragma once

namespace vpc {

class HostPeripheral {
public:
    virtual ~HostPeripheral() = default;
    // Called at every boundary; must be cheap when there is nothing to do.
    virtual void Service() = 0;
    // Called once before the host sleeps: bring what the user sees up to date.
    virtual void BeforeSleep() {}
    // A descriptor whose readability ends an idle sleep (standard input), else -1.
    virtual int WakeDescriptor() const { return -1; }
};

}  // namespace vpc
