// A cable whose far end can go and come back (a tty that hangs up, a connection that ends): an
// unplugged cable from the hang-up until the cable reaches its far end again. Here the cycle both
// kinds share: the hang-up seen, the descriptor closed so that nothing polls it, the far end
// tried again now and then, and the new one given the line and the modem outputs as the UART
// last programmed them; the user told at each turn.
#pragma once
#include <functional>
#include <string>

#include "platform/vpc/cable/serial_cable.h"

namespace vpc {

class ReconnectingCable : public SerialCable {
public:
    using Report = std::function<void(bool unplugged, const std::string& why)>;
    ~ReconnectingCable() override;

    // Told true when the far end goes, false when it is back; told true again, with why, when
    // what the cable reaches is not taken for it.
    void OnUnplugged(Report report) { report_ = std::move(report); }
    bool Unplugged() const { return fd_ < 0; }

protected:
    // Unplugged until the cable plugs its far end in; after a hang-up it is tried again every
    // `retryInterval`.
    explicit ReconnectingCable(Nanos retryInterval);

    // What the UART programmed, kept for the next far end; true when there is one to take it now.
    bool KeepLine(const LineSettings& settings);
    bool KeepModemOutputs(bool dtr, bool rts);
    // A hang-up seen is taken: the descriptor closed and the next try set. False when none was.
    bool CloseAfterHangUp(Nanos now);
    void Tell(bool unplugged, const std::string& why) const {
        if (report_) report_(unplugged, why);
    }

    int fd_ = -1;  // -1 while unplugged
    bool hungUp_ = false;  // seen, not yet taken
    bool shutDown_ = false;
    Nanos retryAt_ = 0;  // while unplugged
    // What the UART last programmed.
    LineSettings line_;
    bool lineKnown_ = false;
    bool dtr_ = false, rts_ = false;

private:
    Nanos retryInterval_;
    Report report_;
};

}  // namespace vpc
