// The machine's clock: machine time, the PC's own, and when a boundary next has work; what the
// program did since it last looked for input, which tells when it waits; and how machine time
// keeps to real time while it runs (the lead it may take, the lag it forgives) and while it waits
// (the host blocks until a device event is due or a descriptor or a peripheral's deadline wakes
// it).
//
// Every port access costs kBusCycle, and a program that waits moves machine time straight to the
// next device event. The manual clock (tests) moves only so and by hand. The program clock also
// never runs more than a few milliseconds ahead of real time (the host waits for it), and a
// machine that fell behind, because the host was busy, catches up by running on at its own pace,
// so that no character is lost to the pause.
#pragma once
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/vpc/cable/time.h"
#include "platform/vpc/machine/host_peripheral.h"

namespace vpc {

// Where the program clock reads real time and waits: the system's, or a test's by hand.
class HostTime {
public:
    virtual ~HostTime() = default;
    virtual Nanos Monotonic() = 0;
    // A signal may end either wait early.
    virtual void Sleep(Nanos duration) = 0;
    // Until one of `set` is readable or `timeout` (kNever: none) has passed; the number ready.
    virtual int Poll(std::vector<pollfd>& set, Nanos timeout) = 0;
};
HostTime& SystemTime();

// Machine time may be this far ahead of real time before the host waits for real time to come.
// A few milliseconds: a line never delivers noticeably faster than its rate, and a machine that
// runs on its own wakes the host only a few hundred times a second.
constexpr Nanos kLeadLimit = 4 * kMillisecond;
// A machine further behind real time than this was stopped with its host (a suspended process, a
// debugger): the rest of the lag is forgiven rather than run through.
constexpr Nanos kLagLimit = 250 * kMillisecond;
// While the machine runs without waiting, the descriptors are looked at at most this often.
constexpr Nanos kDescriptorInterval = kMillisecond;
// A running machine leaves a peripheral's deadline that long for the program to wait first, so
// that a screen the program is still writing (the first one, say) is drawn whole once it waits.
constexpr Nanos kRunningGrace = 50 * kMillisecond;
// How late a waiting machine may wake for a device event: the events of that time are then taken
// in one wake-up, a stream of characters costing the host some ten wake-ups a second rather than
// one for every few; longer than the display's frame while lines scroll (a tenth of a second), so
// that on a screen being drawn they are taken at its redraws. Machine time then lags real time
// for a moment, which no program sees; keys, signals and deadlines still wake it at once.
constexpr Nanos kWakeSlack = 110 * kMillisecond;

// While the machine runs without waiting, the host (its clock, the peripherals' deadlines) is
// looked at every so many boundaries.
constexpr unsigned kBoundariesPerHostCheck = 64;
// Input checks in a row with nothing changed that tell the program waits.
constexpr unsigned kQuietChecksToWait = 2;

class MachineClock {
public:
    // The manual clock moves machine time by hand alone; `host` still tells host time.
    MachineClock(bool manual, HostTime& host);
    MachineClock(const MachineClock&) = delete;
    MachineClock& operator=(const MachineClock&) = delete;

    Nanos Now() const { return now_; }
    bool Manual() const { return manual_; }
    // An access took this long (a bus cycle).
    void Pass(Nanos duration) { now_ += duration; }
    // The manual clock set forward by hand, from event to event.
    void MoveTo(Nanos time) { now_ = time; }
    // Real time on the same origin as machine time, for host deadlines (HostPeripheral).
    Nanos HostNow() const;

    // A boundary has work at `at` (a device's service, a BIOS tick): BoundaryDue says so then.
    void NoteWorkAt(Nanos at) { workAt_ = std::min(workAt_, at); }
    // Counts the boundary for the host's check; true when work or a peripheral's service is due.
    bool BoundaryDue() {
        bool due = now_ >= workAt_;
        due |= ++boundariesSinceCheck_ >= kBoundariesPerHostCheck;
        return due || peripheralsWantingService_ != 0;
    }
    // A boundary with work: first the host's check if due ...
    void BeginBoundaryWork() { CheckHostIfDue(); }
    // ... last the peripherals' service, and the next work: the machine's own (`next`), or the
    // host's check if sooner.
    void EndBoundaryWork(Nanos next);

    // What changes the program's state, so that an input check that follows is not a quiet one:
    // a port write, an interrupt, a character completed or taken; a use of memory (a byte taken
    // from a ring, a row painted) and a video write too.
    void NoteActivity() { activitySinceCheck_ = true; }
    void NoteMemoryUse() { memoryUsed_ = true; }
    // Every write into video or text memory, for redraw decisions.
    void NoteVideoWrite() { ++videoGeneration_; }
    uint64_t VideoGeneration() const { return videoGeneration_; }
    // The program looks for input: true when it did so twice in a row with nothing changed in
    // between, that is, when it waits.
    bool ProgramWaits() {
        bool changed = activitySinceCheck_ || memoryUsed_ || videoGeneration_ != videoAtCheck_;
        activitySinceCheck_ = false;
        memoryUsed_ = false;
        videoAtCheck_ = videoGeneration_;
        quietChecks_ = changed ? 0 : quietChecks_ + 1;
        return quietChecks_ >= kQuietChecksToWait;
    }

    // Moves machine time to `event` (the next device event) or `deadline`, whichever is sooner;
    // the program clock has the host wait for it in real time. Time waited passes on the machine
    // too, never past what the wait was for; a descriptor or a deadline may end it early.
    void WaitUntil(Nanos event, Nanos deadline);

    // Since when, in host time, the machine has been blocked with no device event due and no
    // descriptor woken: the program has taken all its input; kNever while it is not so blocked.
    // (A display draws then what it would otherwise leave for later.)
    Nanos WaitingForInputSince() const { return waitingForInputSince_; }

    // Keyboard, display and the like, served at the boundaries while they want it, woken by their
    // descriptor and their deadline.
    void Attach(HostPeripheral* peripheral);
    void Detach(HostPeripheral* peripheral);

private:
    void CheckHostIfDue();
    void CheckHost();
    Nanos RealTime() const;
    void ForgiveLag(Nanos& real);
    void HoldBackToRealTime(Nanos real);
    bool RunDuePeripherals(Nanos host);
    Nanos BlockUntil(Nanos event, Nanos deadline, Nanos real);
    void PollDescriptors(Nanos timeout);

    bool manual_;
    HostTime& host_;
    Nanos now_ = 0;
    // Before this a boundary has nothing to do but be counted (see BoundaryDue).
    Nanos workAt_ = 0;
    unsigned boundariesSinceCheck_ = 0;
    int peripheralsWantingService_ = 0;

    bool activitySinceCheck_ = false;
    bool memoryUsed_ = false;
    uint64_t videoGeneration_ = 0;
    uint64_t videoAtCheck_ = 0;
    unsigned quietChecks_ = 0;
    // Blocks in a row with nothing due and no descriptor woken are one wait for input.
    Nanos inputWaitStart_ = kNever;
    Nanos waitingForInputSince_ = kNever;

    // Host time's origin in the monotonic clock, and the lag forgiven so far: real time as the
    // machine follows it is host time less that.
    Nanos hostStart_ = 0;
    Nanos forgiven_ = 0;
    // When the host is looked at next: after so many boundaries, or once machine time passes
    // checkAt_ (where it could first be ahead of real time by more than it may).
    Nanos checkAt_ = 0;
    Nanos descriptorsCheckedAt_ = 0;

    std::vector<HostPeripheral*> peripherals_;
    // Kept between polls: the descriptors and whose they are.
    std::vector<pollfd> pollSet_;
    std::vector<size_t> pollOwners_;
};

}  // namespace vpc
