// A smart weather-fax demodulator in software: it listens to a radio's audio (a recording, a
// sound card, a pipe), greets when DTR rises and answers typed commands; when a start signal
// comes in it announces it and streams the picture's rows (a row a line, or the chart at its
// true shape: ROWS), each from its line start at the line's pace, until the stop signal or byte
// 3 from the receiver. A row goes out once no signal heard later can claim it, so that the stop
// signal's rows never reach the picture.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demod/demodulator.h"
#include "demod/row_former.h"
#include "platform/vpc/devices/demod/audio_feed.h"
#include "platform/vpc/devices/demod/demod_cable_module.h"
#include "platform/vpc/devices/command_line.h"
#include "platform/vpc/devices/talking_device.h"

namespace vpc {

class DemodDevice : public TalkingDevice {
public:
    // `source` names the audio for the user (a file, "pulse", "-"); `notice` hears "chart ended"
    // once a chart's last row has gone out after its stop signal, so that the user knows the
    // reception may be ended, and an empty text when a new chart, session or key makes it old.
    DemodDevice(std::unique_ptr<AudioFeed> feed, std::string source, DeviceNotice notice = nullptr);

    void ModemOutputsChanged(bool dtr, bool rts) override;
    bool Receive(Nanos now, uint8_t& byte) override;
    Nanos NextEvent(Nanos now) const override;
    // Live audio wakes it while a terminal is on line, whose next look takes it; without one it
    // waits, and would only spin.
    int WakeDescriptor() const override { return dtr_ ? feed_->WakeDescriptor() : -1; }
    void Woken() override { feed_->Woken(); }

private:
    // None until the audio has told its rate.
    std::unique_ptr<demod::Demodulator> MakeDemodulator(const demod::Options& options) const;
    void Listen(Nanos now);
    void Take(const demod::Event& event, Nanos now);
    void Hear(uint8_t byte) override;
    void RunCommand(const std::string& command);
    void Force(const std::string& what, const std::string& value);
    std::string Status() const;
    void StartStream(const std::string& announcement);
    void EndStream();
    void EndChart();
    void Queue(const std::vector<uint8_t>& bytes, Nanos now);
    void Release(size_t lines, Nanos now);
    void TellOnceSent();
    void Tell(const std::string& text);

    std::unique_ptr<AudioFeed> feed_;
    const std::string source_;
    std::string sourceState_ = "playing";
    demod::Options options_;
    std::unique_ptr<demod::Demodulator> demodulator_;
    std::vector<float> audio_;

    bool dtr_ = false;
    bool listening_ = false;  // since the first terminal came on line
    CommandLine line_;

    demod::RowForm rowForm_ = demod::RowForm::kChart;
    std::optional<demod::RowFormer> former_;  // while a picture's lines come in
    bool streaming_ = false;           // from the announcement to the stop
    // Lines a signal not yet recognised could still claim.
    std::deque<std::vector<uint8_t>> held_;
    std::deque<uint8_t> rows_;  // picture bytes not yet sent, from the lead on
    size_t fill_ = 0;           // white bytes to send after them
    Nanos rowByteAt_ = 0;          // when the next of them is due
    Nanos rowByteTime_ = 0;        // a line's time over its 80 bytes

    DeviceNotice notice_;
    bool chartEnding_ = false;  // the stop has come; its notice waits for the last row to go out
    bool told_ = false;         // "chart ended" is shown
};

}  // namespace vpc
