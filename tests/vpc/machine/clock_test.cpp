// The machine's clock on host time set by hand: the lead it may take on real time, the lag it
// forgives, what ends a wait, and when a program counts as waiting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vpc/machine/clock.h"

namespace vpc {
namespace {

// Host time that moves only when the clock sleeps or polls, by as much as it asked for; a poll
// ends early, with `ready` readable, when `wakeAfter` comes first.
class HandHostTime : public HostTime {
public:
    Nanos Monotonic() override { return now; }
    void Sleep(Nanos duration) override {
        sleeps.push_back(duration);
        now += duration;
    }
    int Poll(std::vector<pollfd>& set, Nanos timeout) override {
        polls.push_back(timeout);
        if (wakeAfter < timeout) {
            now += wakeAfter;
            int count = 0;
            for (pollfd& entry : set) {
                entry.revents = entry.fd == ready ? POLLIN : 0;
                count += entry.revents != 0;
            }
            return count;
        }
        if (timeout != kNever) now += timeout;
        return 0;
    }

    Nanos now = 1000 * kSecond;
    Nanos wakeAfter = kNever;
    int ready = -1;
    std::vector<Nanos> sleeps;
    std::vector<Nanos> polls;
};

class Peripheral : public HostPeripheral {
public:
    int WakeDescriptor() const override { return fd; }
    void Woken() override { ++woken; }
    Nanos Deadline() const override { return deadline; }
    void Due() override {
        ++due;
        deadline = kNever;
    }
    void Service() override { ++served; }
    void Want(bool wanted) { WantService(wanted); }

    int fd = -1;
    Nanos deadline = kNever;
    int woken = 0, due = 0, served = 0;
};

// A boundary as the machine has one: counted, and its work done when due.
void Boundary(MachineClock& clock, Nanos machineWorkAt = kNever) {
    if (!clock.BoundaryDue()) return;
    clock.BeginBoundaryWork();
    clock.EndBoundaryWork(machineWorkAt);
}

class ClockTest : public ::testing::Test {
protected:
    HandHostTime host;
    MachineClock clock{false, host};
};

TEST_F(ClockTest, AMachineAheadOfRealTimeByMoreThanTheLeadWaitsForRealTime) {
    struct Case {
        Nanos ahead;
        bool sleeps;
    };
    for (Case c : {Case{kLeadLimit / 2, false}, Case{kLeadLimit, false}, Case{kLeadLimit + kMicrosecond, true},
                   Case{10 * kLeadLimit, true}}) {
        HandHostTime time;
        MachineClock ahead(false, time);
        ahead.Pass(c.ahead);
        Boundary(ahead);  // past the check's time: the host is looked at
        ASSERT_EQ(time.sleeps.empty(), !c.sleeps) << c.ahead;
        if (c.sleeps) {
            EXPECT_EQ(time.sleeps[0], c.ahead) << "it sleeps until real time has caught up";
        }
    }
}

TEST_F(ClockTest, TheHostIsLookedAtEverySoManyBoundariesWhileMachineTimeStandsStill) {
    clock.Pass(kMicrosecond);
    Boundary(clock);
    host.now += kSecond;  // real time runs on, the machine does not
    for (unsigned i = 1; i < kBoundariesPerHostCheck; ++i) {
        ASSERT_FALSE(clock.BoundaryDue()) << i;
    }
    EXPECT_TRUE(clock.BoundaryDue());
}

TEST_F(ClockTest, LagBeyondTheLimitIsForgivenAndTheRestRunThrough) {
    host.now += 3 * kSecond;  // the host was stopped
    clock.Pass(kMicrosecond);
    Boundary(clock);
    EXPECT_TRUE(host.sleeps.empty());
    // The machine now runs behind by the lag limit only: as far again, and a little more, and it
    // is ahead of real time, which did not move.
    clock.Pass(kLagLimit + kLeadLimit + kMillisecond);
    Boundary(clock);
    ASSERT_EQ(host.sleeps.size(), 1u);
    EXPECT_EQ(host.sleeps[0], kLeadLimit + kMillisecond);
}

TEST_F(ClockTest, AWaitForAnEventSleepsInThePollUntilTheEventAndItsSlackThenReachesTheEvent) {
    const Nanos event = clock.Now() + 300 * kMillisecond;
    clock.WaitUntil(event, kNever);
    ASSERT_EQ(host.polls.size(), 1u);
    EXPECT_EQ(host.polls[0], 300 * kMillisecond + kWakeSlack);
    EXPECT_EQ(clock.Now(), event) << "never past what the wait was for";
}

TEST_F(ClockTest, AnEventWithinTheLeadIsReachedWithoutTheHost) {
    clock.WaitUntil(clock.Now() + kLeadLimit / 2, kNever);
    EXPECT_EQ(clock.Now(), kLeadLimit / 2);
    EXPECT_TRUE(host.polls.empty());
    EXPECT_TRUE(host.sleeps.empty());
}

TEST_F(ClockTest, ADeadlineBeforeTheEventEndsTheWaitWithoutTheSlack) {
    clock.WaitUntil(kSecond, 200 * kMillisecond);
    ASSERT_EQ(host.polls.size(), 1u);
    EXPECT_EQ(host.polls[0], 200 * kMillisecond);
    EXPECT_EQ(clock.Now(), 200 * kMillisecond);
}

TEST_F(ClockTest, ADescriptorEndsTheWaitEarlyAndTheMachineHasWaitedAsLongAsTheHost) {
    Peripheral keyboard;
    keyboard.fd = 7;
    clock.Attach(&keyboard);
    host.ready = 7;
    host.wakeAfter = 30 * kMillisecond;
    clock.WaitUntil(kNever, kNever);
    EXPECT_EQ(host.polls, std::vector<Nanos>{kNever});
    EXPECT_EQ(keyboard.woken, 1);
    EXPECT_EQ(clock.Now(), 30 * kMillisecond);
    clock.Detach(&keyboard);
}

TEST_F(ClockTest, APeripheralsDeadlineBoundsTheWaitAndIsRunAtIt) {
    Peripheral display;
    display.deadline = clock.HostNow() + 40 * kMillisecond;
    clock.Attach(&display);
    clock.WaitUntil(kSecond, kNever);
    EXPECT_EQ(host.polls, std::vector<Nanos>{40 * kMillisecond});
    EXPECT_EQ(display.due, 1);
    EXPECT_EQ(clock.Now(), 40 * kMillisecond);
    clock.Detach(&display);
}

TEST_F(ClockTest, TheManualClockMovesStraightToWhatTheWaitIsForAndNeverAsksTheHost) {
    MachineClock manual(true, host);
    manual.WaitUntil(5 * kSecond, 2 * kSecond);
    EXPECT_EQ(manual.Now(), 2 * kSecond);
    manual.WaitUntil(kNever, kNever);
    EXPECT_EQ(manual.Now(), 2 * kSecond);
    manual.Pass(kSecond);
    Boundary(manual);
    EXPECT_TRUE(host.polls.empty());
    EXPECT_TRUE(host.sleeps.empty());
}

TEST_F(ClockTest, TheProgramWaitsAfterTwoInputChecksWithNothingChangedInBetween) {
    struct Case {
        const char* what;
        void (*change)(MachineClock&);
    };
    const Case cases[] = {
        {"activity", [](MachineClock& c) { c.NoteActivity(); }},
        {"memory used", [](MachineClock& c) { c.NoteMemoryUse(); }},
        {"video written", [](MachineClock& c) { c.NoteVideoWrite(); }},
    };
    for (const Case& c : cases) {
        MachineClock manual(true, host);
        EXPECT_FALSE(manual.ProgramWaits()) << c.what;
        EXPECT_TRUE(manual.ProgramWaits()) << c.what;
        c.change(manual);
        EXPECT_FALSE(manual.ProgramWaits()) << c.what;
        EXPECT_FALSE(manual.ProgramWaits()) << c.what << ": one quiet check is not yet a wait";
        EXPECT_TRUE(manual.ProgramWaits()) << c.what;
    }
}

TEST_F(ClockTest, ABoundaryHasWorkAtTheTimeNotedAndEveryOneWhileAPeripheralWantsService) {
    MachineClock manual(true, host);
    Boundary(manual, 10 * kMicrosecond);
    manual.Pass(9 * kMicrosecond);
    EXPECT_FALSE(manual.BoundaryDue());
    manual.NoteWorkAt(5 * kMicrosecond);
    EXPECT_TRUE(manual.BoundaryDue()) << "work noted for a time already passed";
    Boundary(manual, 10 * kMicrosecond);

    Peripheral display;
    manual.Attach(&display);
    display.Want(true);
    Boundary(manual, kNever);
    Boundary(manual, kNever);
    EXPECT_EQ(display.served, 2);
    display.Want(false);
    EXPECT_FALSE(manual.BoundaryDue());
    manual.Detach(&display);
}

}  // namespace
}  // namespace vpc
