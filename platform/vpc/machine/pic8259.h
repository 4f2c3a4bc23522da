// The 8259 interrupt controller as a PC BIOS leaves it initialised: vector base 08h,
// edge-triggered inputs, IRQ0 highest until the priority command or a rotating EOI turns the
// order; non-specific, specific and rotating EOIs; OCW3 chooses whether port 20h reads IRR or ISR.
// A program may initialise it again: ICW1 clears the mask, the requests and the in-service bits,
// ICW2 sets the vector base, ICW3 and ICW4 are taken as the words they are (one 8259 in 8086 mode
// with normal EOIs is all that is modelled), and only then does port 21h write the mask again.
// Once it has raised INTR for a request, the acknowledge comes: a request withdrawn before it is
// answered with IR7's vector and no in-service bit (a spurious IRQ 7), as on the 8259A.
#pragma once
#include <cstdint>

#include "platform/pc/pic.h"

namespace vpc {

class Pic8259 {
public:
    // Ports 20h (IRR, or ISR after OCW3 0Bh) and 21h (IMR).
    uint8_t Read(uint16_t port) const;
    void Write(uint16_t port, uint8_t value);

    // The level of an IRQ input; only a rising edge makes a request.
    void SetLine(uint8_t line, bool level);
    // All eight inputs at once, bit n for IRQ n. Inline, as are PendingLine and Acknowledge: an
    // interrupt from a UART is two edges and an acknowledge.
    void SetLines(uint8_t levels) {
        // No edge: no request made or withdrawn, and INTR already follows the requests.
        if (levels == levels_) return;
        uint8_t rising = levels & ~levels_;
        uint8_t falling = levels_ & ~levels;
        irr_ |= rising;
        // A request withdrawn before it was acknowledged is gone; INTR, once raised, stays.
        irr_ &= static_cast<uint8_t>(~falling);
        levels_ = levels;
        RaiseIntrIfRequested();
    }

    // The line the CPU would be interrupted for now (7 too for a spurious one), or -1.
    int PendingLine() const {
        int line = RequestedLine();
        return line < 0 && intr_ ? kSpuriousLine : line;
    }
    // PendingLine() is -1 for the plain reason: no unmasked request, INTR low.
    bool Quiet() const { return !intr_ && (irr_ & ~imr_) == 0; }
    // The CPU's acknowledge of PendingLine(): request to in-service, INTR low. Returns the
    // vector; for a withdrawn request IR7's, nothing put in service.
    uint8_t Acknowledge(int line) {
        intr_ = false;
        uint8_t bit = static_cast<uint8_t>(1u << line);
        if (RequestedLine() != line) return static_cast<uint8_t>(vectorBase_ + kSpuriousLine);
        irr_ &= static_cast<uint8_t>(~bit);
        isr_ |= bit;
        return static_cast<uint8_t>(vectorBase_ + line);
    }

    uint8_t Imr() const { return imr_; }
    uint8_t Irr() const { return irr_; }
    uint8_t Isr() const { return isr_; }
    uint8_t Levels() const { return levels_; }  // the IRQ inputs, bit n for IRQ n

private:
    // The 8259A answers a withdrawn request with IR7's vector.
    static constexpr int kSpuriousLine = 7;

    // The unmasked request that has the priority now, or -1. Inline: every edge, acknowledge and
    // end of interrupt asks.
    int RequestedLine() const {
        uint8_t unmasked = static_cast<uint8_t>(irr_ & ~imr_);
        if (unmasked == 0) return -1;
        int rank = __builtin_ctz(ByPriority(unmasked));
        // A line in service blocks itself and everything below it.
        if (isr_ != 0 && (ByPriority(isr_) & ((2u << rank) - 1))) return -1;
        return LineAtPriority(rank);
    }
    void WriteRegister(uint16_t port, uint8_t value);
    void Initialise(uint8_t icw1);
    void TakeInitialisationWord(uint8_t value);
    void RaiseIntrIfRequested() { intr_ = intr_ || RequestedLine() >= 0; }
    int HighestInService() const;
    // Clears the highest in-service bit; returns its line, or -1 when none was in service.
    int EndHighestInService();
    uint8_t LineAtPriority(int rank) const { return static_cast<uint8_t>((lowest_ + 1 + rank) & 7); }
    // The lines' bits reordered so that bit n is the line at priority rank n.
    unsigned ByPriority(uint8_t lines) const {
        unsigned first = (lowest_ + 1u) & 7u;
        return ((lines >> first) | (lines << (8 - first))) & 0xFFu;
    }

    uint8_t imr_ = 0xB8;  // timer, keyboard, cascade and floppy enabled, as after POST
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t levels_ = 0;
    uint8_t lowest_ = 7;
    bool readIsr_ = false;
    bool intr_ = false;  // raised for a request and not yet acknowledged
    uint8_t vectorBase_ = PicVectorBase;
    uint8_t initWordsDue_ = 0;  // the ICWs still to come on port 21h, as kIcw2/kIcw3/kIcw4 bits
};

}  // namespace vpc
