// The clock, the platform-call boundary, interrupt delivery and idling.
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/machine_impl.h"

namespace vpc {

namespace {

constexpr Nanos kBusCycle = kMicrosecond;
// A longer gap between two boundaries is the host pausing, not the machine running.
constexpr Nanos kCatchUpCap = 100 * kMicrosecond;
constexpr unsigned kBoundariesPerSample = 32;
// Boundaries without activity before the host may sleep.
constexpr unsigned kIdleRun = 1024;
// So that a loop that polls for something no descriptor announces still moves on.
constexpr Nanos kLongestSleep = 50 * kMillisecond;

}  // namespace

Nanos Machine::RealNow() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Nanos>(now.tv_sec) * kSecond + static_cast<Nanos>(now.tv_nsec) -
           impl_->realStart;
}

void Machine::ChargeBusCycle() {
    if (!impl_->options.manualClock) now_ += kBusCycle;
}

void Machine::CatchUpClock() {
    if (impl_->options.manualClock) return;
    // A boundary takes well under a microsecond, so sampling the clock now and then catches up
    // as well as sampling it every time, at a fraction of the cost.
    if (++impl_->unsampledBoundaries < kBoundariesPerSample) return;
    impl_->unsampledBoundaries = 0;
    Nanos real = RealNow();
    if (real > now_) {
        now_ += std::min(real - now_, kCatchUpCap);
        ForgivePause(real);
    }
}

// Real time beyond machine time was the host's, not the machine's: the clock's origin moves.
void Machine::ForgivePause(Nanos real) {
    if (real > now_) impl_->realStart += real - now_;
}

void Machine::ServiceDevices() {
    for (auto& uart : impl_->uarts) {
        uart->Service(now_);
        if (uart->TakeActivity()) impl_->pendingActivity = true;
    }
    UpdateIrqLines();
}

void Machine::UpdateIrqLines() {
    uint8_t levels = 0;
    for (auto& uart : impl_->uarts) {
        uint8_t line = uart->Options().irqLine;
        if (line < 8 && uart->IrqOutput()) levels |= static_cast<uint8_t>(1u << line);
    }
    impl_->pic.SetLines(levels);
}

bool Machine::DeliverInterrupts() {
    bool delivered = false;
    while (interruptFlag_) {
        int line = impl_->pic.PendingLine();
        if (line < 0) break;
        uint8_t vector = impl_->pic.Acknowledge(line);
        delivered = true;
        HostHandler handler = HandlerAt(Vector(vector));
        if (!handler) continue;  // an interrupt return: no end of interrupt either
        interruptFlag_ = false;
        handler();
        interruptFlag_ = true;  // the interrupt return restores the flags
    }
    if (delivered) impl_->pendingActivity = true;
    return delivered;
}

bool Machine::RunBoundary(bool deliver) {
    ServiceDevices();
    for (size_t i = 0; i < impl_->peripherals.size(); ++i) impl_->peripherals[i]->Service();
    if (deliver) DeliverInterrupts();
    bool active = impl_->pendingActivity;
    impl_->pendingActivity = false;
    return active;
}

void Machine::Tick(bool activity, bool deliver) {
    CatchUpClock();
    if (RunBoundary(deliver) || activity) {
        impl_->idleRun = 0;
        return;
    }
    if (++impl_->idleRun < kIdleRun) return;
    impl_->idleRun = 0;
    if (Idle(kNever)) RunBoundary(deliver);
}

void Machine::Boundary(bool activity) { Tick(activity, true); }

Nanos Machine::NextDeviceEvent() const {
    Nanos next = kNever;
    for (auto& uart : impl_->uarts) next = std::min(next, uart->NextEvent(now_));
    return next;
}

void Machine::SleepUntilWake(Nanos duration) {
    std::vector<pollfd> wake;
    for (auto& uart : impl_->uarts) {
        int fd = uart->Listening() ? uart->Cable().WakeDescriptor() : -1;
        if (fd >= 0) wake.push_back(pollfd{fd, POLLIN, 0});
    }
    for (HostPeripheral* peripheral : impl_->peripherals) {
        int fd = peripheral->WakeDescriptor();
        if (fd >= 0) wake.push_back(pollfd{fd, POLLIN, 0});
    }
    timespec timeout;
    timeout.tv_sec = static_cast<time_t>(duration / kSecond);
    timeout.tv_nsec = static_cast<long>(duration % kSecond);
    // A signal ends the sleep early (EINTR), which is what the caller wants.
    ppoll(wake.data(), wake.size(), &timeout, nullptr);
}

bool Machine::Idle(Nanos deadline) {
    Nanos target = std::min(NextDeviceEvent(), deadline);
    if (impl_->options.manualClock) {
        if (target == kNever) return false;
        now_ = std::max(now_, target);
        return true;
    }
    target = std::min(target, now_ + kLongestSleep);
    for (HostPeripheral* peripheral : impl_->peripherals) peripheral->BeforeSleep();
    Nanos real = RealNow();
    if (target > real) SleepUntilWake(target - real);
    // Real time slept moves the machine on, but never past what the sleep was for.
    Nanos woke = RealNow();
    now_ = std::min(target, std::max(now_, woke));
    ForgivePause(woke);
    return true;
}

bool Machine::Wait(Nanos deadline, const std::function<bool()>& done) {
    for (;;) {
        CatchUpClock();
        RunBoundary(true);
        if (done && done()) return true;
        if (now_ >= deadline || !Idle(deadline)) return false;
    }
}

void Machine::AdvanceTime(Nanos delta) {
    Nanos target = now_ + delta;
    RunBoundary(true);  // what became due by now starts before time moves
    for (;;) {
        Nanos next = NextDeviceEvent();
        if (next > target) break;
        now_ = next;
        RunBoundary(true);
    }
    now_ = target;
    RunBoundary(true);
}

}  // namespace vpc
