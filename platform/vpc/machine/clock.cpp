#include "platform/vpc/machine/clock.h"

#include <time.h>

namespace vpc {

namespace {

timespec Timespec(Nanos duration) {
    timespec time;
    time.tv_sec = static_cast<time_t>(duration / kSecond);
    time.tv_nsec = static_cast<long>(duration % kSecond);
    return time;
}

class MonotonicTime : public HostTime {
public:
    Nanos Monotonic() override {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<Nanos>(now.tv_sec) * kSecond + static_cast<Nanos>(now.tv_nsec);
    }
    void Sleep(Nanos duration) override {
        timespec pause = Timespec(duration);
        nanosleep(&pause, nullptr);
    }
    int Poll(std::vector<pollfd>& set, Nanos timeout) override {
        timespec time = Timespec(timeout);
        return ppoll(set.data(), set.size(), timeout == kNever ? nullptr : &time, nullptr);
    }
};

}  // namespace

HostTime& SystemTime() {
    static MonotonicTime time;
    return time;
}

MachineClock::MachineClock(bool manual, HostTime& host)
    : manual_(manual), host_(host), hostStart_(host.Monotonic()) {}

Nanos MachineClock::HostNow() const { return host_.Monotonic() - hostStart_; }

Nanos MachineClock::RealTime() const { return HostNow() - forgiven_; }

void MachineClock::ForgiveLag(Nanos& real) {
    if (real <= now_ + kLagLimit) return;
    Nanos excess = real - now_ - kLagLimit;
    forgiven_ += excess;
    real -= excess;
}

// A machine ahead of real time by more than it may be waits until real time has caught up, so
// that it then has the whole lead to run on before it waits again.
void MachineClock::HoldBackToRealTime(Nanos real) {
    // A signal ends the pause early; the next check pauses again if need be.
    if (now_ > real + kLeadLimit) host_.Sleep(now_ - real);
}

void MachineClock::EndBoundaryWork(Nanos next) {
    if (peripheralsWantingService_ != 0) {
        for (HostPeripheral* peripheral : peripherals_) {
            if (peripheral->ServiceWanted()) peripheral->Service();
        }
    }
    workAt_ = Manual() ? next : std::min(next, checkAt_);
}

void MachineClock::CheckHostIfDue() {
    if (Manual()) {
        boundariesSinceCheck_ = 0;
        return;
    }
    if (boundariesSinceCheck_ < kBoundariesPerHostCheck && now_ < checkAt_) return;
    CheckHost();
}

void MachineClock::CheckHost() {
    boundariesSinceCheck_ = 0;
    Nanos real = RealTime();
    ForgiveLag(real);
    HoldBackToRealTime(real);
    Nanos host = HostNow();
    checkAt_ = host - forgiven_ + kLeadLimit;
    if (host >= kRunningGrace) RunDuePeripherals(host - kRunningGrace);
    if (host - descriptorsCheckedAt_ >= kDescriptorInterval) {
        descriptorsCheckedAt_ = host;
        PollDescriptors(0);
    }
}

bool MachineClock::RunDuePeripherals(Nanos host) {
    bool ran = false;
    for (size_t i = 0; i < peripherals_.size(); ++i) {
        HostPeripheral* peripheral = peripherals_[i];
        if (peripheral->Deadline() > host) continue;
        peripheral->Due();
        ran = true;
    }
    return ran;
}

void MachineClock::PollDescriptors(Nanos timeout) {
    pollSet_.clear();
    pollOwners_.clear();
    for (size_t i = 0; i < peripherals_.size(); ++i) {
        int fd = peripherals_[i]->WakeDescriptor();
        if (fd < 0) continue;
        pollSet_.push_back(pollfd{fd, peripherals_[i]->WakeEvents(), 0});
        pollOwners_.push_back(i);
    }
    // A signal ends the poll early (EINTR), which is what a waiting machine wants.
    if (host_.Poll(pollSet_, timeout) <= 0) return;
    inputWaitStart_ = kNever;
    for (size_t k = 0; k < pollSet_.size(); ++k) {
        if (pollSet_[k].revents == 0) continue;
        if (pollOwners_[k] < peripherals_.size()) peripherals_[pollOwners_[k]]->Woken();
    }
}

// From real time as just read to real time after the wait: the clock is read once more only,
// since in a virtual machine a read may cost as much as the rest of a wake-up.
Nanos MachineClock::BlockUntil(Nanos event, Nanos deadline, Nanos real) {
    Nanos host = real + forgiven_;
    if (event != kNever) inputWaitStart_ = kNever;
    else if (inputWaitStart_ == kNever) inputWaitStart_ = host;
    waitingForInputSince_ = inputWaitStart_;
    RunDuePeripherals(host);
    Nanos wake = std::min(event == kNever ? kNever : event + kWakeSlack, deadline);
    if (wake != kNever) wake += forgiven_;
    for (HostPeripheral* peripheral : peripherals_) wake = std::min(wake, peripheral->Deadline());
    PollDescriptors(wake == kNever ? kNever : wake > host ? wake - host : 0);
    host = HostNow();
    // What a peripheral did there (a display drawn) took time of its own.
    if (RunDuePeripherals(host)) host = HostNow();
    waitingForInputSince_ = kNever;
    return host - forgiven_;
}

void MachineClock::WaitUntil(Nanos event, Nanos deadline) {
    Nanos target = std::min(event, deadline);
    if (Manual()) {
        if (target != kNever) now_ = std::max(now_, target);
        return;
    }
    boundariesSinceCheck_ = 0;
    // Within the lead of real time as last read: no need to read the clock for it.
    if (target <= checkAt_) {
        now_ = std::max(now_, target);
        return;
    }
    Nanos real = RealTime();
    if (target <= real + kLeadLimit) {
        // Due already, or soon enough to go on without the host.
        now_ = std::max(now_, target);
    } else {
        real = BlockUntil(event, deadline, real);
        now_ = std::max(now_, std::min(target, real));
    }
    ForgiveLag(real);
    checkAt_ = real + kLeadLimit;
    NoteWorkAt(checkAt_);
}

void MachineClock::Attach(HostPeripheral* peripheral) {
    peripherals_.push_back(peripheral);
    peripheral->wantingCount_ = &peripheralsWantingService_;
    if (peripheral->ServiceWanted()) ++peripheralsWantingService_;
}

void MachineClock::Detach(HostPeripheral* peripheral) {
    for (size_t i = 0; i < peripherals_.size(); ++i) {
        if (peripherals_[i] == peripheral) {
            peripherals_.erase(peripherals_.begin() + static_cast<std::ptrdiff_t>(i));
            if (peripheral->ServiceWanted()) --peripheralsWantingService_;
            peripheral->wantingCount_ = nullptr;
            return;
        }
    }
}

}  // namespace vpc
