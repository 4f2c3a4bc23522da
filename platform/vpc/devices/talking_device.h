// What a device that talks to a terminal user does alike: its text goes out one character per
// character time at whatever speed and format the UART is programmed for (the receiver's usual
// 9600 8N1 until it is told), wrapped between words, and its modem inputs are always on.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/vpc/cable/serial_cable.h"
#include "platform/vpc/devices/command_line.h"
#include "platform/vpc/devices/word_wrap.h"

namespace vpc {

class TalkingDevice : public SerialCable {
public:
    void LineChanged(const LineSettings& settings) override { settings_ = settings; }
    // Held until the device has said what it is saying: a user typing ahead of an answer is
    // heard, a peer sending faster than the device answers loses what goes beyond a command
    // line, as a UART's overrun would.
    void Transmit(uint8_t byte, Nanos now) override;
    ModemInputs Inputs(Nanos now) override;

protected:
    TalkingDevice();

    // The conversation every talking device holds: the answer to a command it does not know,
    // the prompt after each answer, and the byte (Ctrl-C) by which the receiver ends a picture.
    static constexpr char kUnknownCommand[] = "Unknown command. Type HELP for the list.\r\n";
    static constexpr char kPrompt[] = "> ";
    static constexpr uint8_t kStopByte = 0x03;

    const LineSettings& Line() const { return settings_; }
    // Every call that brings the machine's time passes it here: text said between calls (when
    // DTR rises) starts from the latest.
    void See(Nanos now) { seen_ = std::max(seen_, now); }
    void Say(const std::string& text);
    void Hush() {
        text_.clear();
        heard_.clear();
        wrap_ = WordWrap();
    }
    // What the receiver sent, one byte at a time once what the device is saying is out.
    virtual void Hear(uint8_t byte) = 0;
    // Hears what is held as far as the device is not saying anything (again).
    void HearHeld();
    bool Saying() const { return !text_.empty(); }
    // The text's next character, if there is one and the line is free at `now`.
    bool SayNext(Nanos now, uint8_t& byte);
    // A byte of the device's own (a picture) may go out at `now`; Sent says it went.
    bool LineFree(Nanos now) const { return now >= lineFree_; }
    // Sent less than a character time after the line was free, a byte keeps the line's pace
    // (the next one a character time after this one was due), so that a host that wakes a
    // little late for each byte still sends at the line's speed.
    void Sent(Nanos now) {
        const Nanos character = settings_.CharacterTime();
        lineFree_ = (now < lineFree_ + character ? lineFree_ : now) + character;
    }
    Nanos LineFreeAt() const { return lineFree_; }
    // When the next byte can go out, not before `now`: the text's, else one of the device's own
    // that is due at `due` (kNever: none).
    Nanos NextByte(Nanos due, Nanos now) const;

private:
    static constexpr size_t kHeardLimit = CommandLine::kLimit + 1;

    LineSettings settings_;
    Nanos seen_ = 0;      // latest machine time any call brought
    Nanos lineFree_ = 0;  // when the next character may start
    WordWrap wrap_;
    std::deque<uint8_t> text_;
    std::deque<uint8_t> heard_;
};

}  // namespace vpc
