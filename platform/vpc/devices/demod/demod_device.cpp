#include "platform/vpc/devices/demod/demod_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "demod/audio_source.h"

namespace vpc {
namespace {

const char kHelp[] =
    "Commands (type one and press Enter):\r\n"
    "  HELP     this list\r\n"
    "  STATUS   what is heard: state, level, carrier offset, clock error, lpm, IOC\r\n"
    "  START    start a picture now, without waiting for a start signal\r\n"
    "  LPM n    force 60, 90, 120 or 240 lines a minute (LPM AUTO: find it again)\r\n"
    "  IOC n    take only start signals of IOC 576 or 288 (IOC AUTO: either)\r\n"
    "  PPM x    force the sound card's clock error (PPM AUTO: measure it)\r\n"
    "  ROWS CHART  the whole chart at its true shape: a row for every 2.83 lines\r\n"
    "           (IOC 576), a 1300-line chart in 460 rows (the default)\r\n"
    "  ROWS LINE   a row a fax line, as hardware demodulators send\r\n"
    "A start signal is announced: press F1 then. The picture's rows follow until\r\n"
    "the stop signal or Ctrl-C (byte 3) from the receiver; after the stop, white\r\n"
    "rows fill the picture so that it is the chart from its top row.\r\n";

constexpr uint8_t kWhite = 0xFF;
// The receivers put the first byte they get at column 1 of the top row, and scroll the picture
// up as soon as its bottom row is full: this many white bytes ahead of the rows start them at
// column 0 of the next, and a fill after the stop up to the last byte of the bottom row scrolls
// the lead away, so that the picture is the offline decode's but for that byte.
constexpr size_t kLeadBytes = demod::kRowBytes - 1;
constexpr size_t kPictureRows = 480;

const char* StateName(demod::State state) {
    switch (state) {
        case demod::State::kSearching: return "listening";
        case demod::State::kStartSignal: return "start signal";
        case demod::State::kPhasing: return "phasing";
        case demod::State::kPicture: return "picture";
    }
    return "";
}

Nanos RowByteTime(int lpm, double linesPerRow) {
    return Nanos(60 * kSecond / lpm * linesPerRow / demod::kRowBytes);
}

const char* RowFormName(demod::RowForm form) {
    return form == demod::RowForm::kChart ? "CHART (the chart at its true shape)"
                                   : "LINE (a row a fax line)";
}

}  // namespace

DemodDevice::DemodDevice(std::unique_ptr<AudioFeed> feed, std::string source, DeviceNotice notice)
    : feed_(std::move(feed)),
      source_(std::move(source)),
      demodulator_(MakeDemodulator(options_)),
      rowByteTime_(RowByteTime(120, 1)),
      notice_(std::move(notice)) {}

std::unique_ptr<demod::Demodulator> DemodDevice::MakeDemodulator(
    const demod::Options& options) const {
    if (feed_->SampleRate() <= 0) return nullptr;
    return std::make_unique<demod::Demodulator>(feed_->SampleRate(), options);
}

void DemodDevice::ModemOutputsChanged(bool dtr, bool) {
    if (dtr && !dtr_) {
        // A terminal has come on line: a fresh session; a recording starts again, the radio
        // plays on.
        try {
            if (feed_->Restart()) {
                sourceState_ = "playing";
                if (demodulator_) demodulator_ = MakeDemodulator(options_);
            }
        } catch (const demod::AudioError& error) {
            sourceState_ = error.what();
        }
        listening_ = true;
        EndStream();
        Hush();
        line_.Clear();
        Say("\r\nNIMBO software weather-fax demodulator, listening to " + source_ +
            ".\r\nType HELP and press Enter for the commands.\r\n> ");
    }
    dtr_ = dtr;
}

bool DemodDevice::Receive(Nanos now, uint8_t& byte) {
    See(now);
    Listen(now);
    if (SayNext(now, byte)) {
        HearHeld();
        return true;
    }
    if (!LineFree(now)) return false;
    if (!rows_.empty() && now >= rowByteAt_) {
        byte = rows_.front();
        rows_.pop_front();
        rowByteAt_ += rowByteTime_;
    } else if (rows_.empty() && fill_ > 0) {
        // The fill goes as fast as the line takes it: the chart is over.
        byte = kWhite;
        --fill_;
    } else {
        return false;
    }
    Sent(now);
    TellOnceSent();
    return true;
}

void DemodDevice::TellOnceSent() {
    if (!chartEnding_ || !rows_.empty() || fill_ > 0) return;
    chartEnding_ = false;
    Tell("chart ended: press a key to end the reception");
}

void DemodDevice::Tell(const std::string& text) {
    if (told_ == !text.empty()) return;
    told_ = !text.empty();
    if (notice_) notice_(text);
}

Nanos DemodDevice::NextEvent(Nanos now) const {
    const Nanos due = !rows_.empty() ? rowByteAt_ : fill_ > 0 ? now : kNever;
    const Nanos next = NextByte(due, now);
    return listening_ ? std::min(next, std::max(feed_->NextDue(), now)) : next;
}

// The audio that has come in goes through the demodulator; what it completed is acted on.
void DemodDevice::Listen(Nanos now) {
    if (!listening_ || sourceState_ != "playing") return;
    audio_.clear();
    std::vector<demod::Event> events;
    try {
        const bool more = feed_->Take(now, &audio_);
        // A named pipe's rate is known once its writer has sent the header.
        if (!demodulator_) demodulator_ = MakeDemodulator(options_);
        if (!audio_.empty()) events = demodulator_->Push(audio_.data(), audio_.size());
        if (!more) {
            sourceState_ = "ended";
            // The line the audio ended in, as the offline decode keeps it.
            if (demodulator_)
                for (const demod::Event& event : demodulator_->Finish()) events.push_back(event);
        }
    } catch (const demod::AudioError& error) {
        sourceState_ = error.what();
    }
    for (const demod::Event& event : events) Take(event, now);
    // Audio that has ended brings no signal any more: what is held is the picture's end.
    const size_t unsettled =
        sourceState_ == "playing" && demodulator_ ? static_cast<size_t>(demodulator_->RowsUnsettled())
                                                  : 0;
    if (held_.size() > unsettled) Release(held_.size() - unsettled, now);
    if (sourceState_ != "playing" && streaming_) EndChart();
}

void DemodDevice::Take(const demod::Event& event, Nanos now) {
    switch (event.kind) {
        case demod::Event::Kind::kStart: {
            char announcement[100];
            std::snprintf(announcement, sizeof announcement,
                          event.joined ? "\r\nA chart heard in the middle (IOC %d): press F1 now.\r\n"
                                       : "\r\nStart signal (IOC %d), the picture after the "
                                         "phasing: press F1 now.\r\n",
                          event.ioc);
            StartStream(announcement);
            break;
        }
        case demod::Event::Kind::kPicture:
            former_.emplace(rowForm_, demodulator_->Ioc());
            rowByteTime_ = RowByteTime(event.lpm, former_->LinesPerRow());
            if (streaming_) Queue(std::vector<uint8_t>(kLeadBytes, kWhite), now);
            break;
        case demod::Event::Kind::kRow:
            if (streaming_) held_.push_back(event.line);
            break;
        case demod::Event::Kind::kStop:
            held_.resize(held_.size() - std::min<size_t>(held_.size(), event.rowsInStop));
            Release(held_.size(), now);
            EndChart();
            TellOnceSent();
            break;
    }
}

void DemodDevice::Hear(uint8_t byte) {
    if (!streaming_) {  // a key after the chart's end
        chartEnding_ = false;
        Tell("");
    }
    if (streaming_ || !rows_.empty() || fill_ > 0) {
        if (byte == kStopByte) {
            EndStream();
            return;
        }
        if (streaming_) return;
    }
    bool entered = false;
    Say(line_.Hear(byte, &entered));
    if (!entered) return;
    RunCommand(line_.Take());
}

void DemodDevice::RunCommand(const std::string& command) {
    const size_t space = command.find(' ');
    const std::string word = command.substr(0, space);
    const std::string value =
        space == std::string::npos ? "" : command.substr(command.find_first_not_of(' ', space));
    if (word == "START" && value.empty() && demodulator_) {
        demodulator_->StartPicture();
        StartStream("Picture started by hand: press F1 now.\r\n");
        return;
    }
    if (word == "START" && value.empty()) Say("No audio has come yet.\r\n");
    else if (word == "HELP" && value.empty()) Say(kHelp);
    else if (word == "STATUS" && value.empty()) Say(Status());
    else if ((word == "LPM" || word == "IOC" || word == "PPM") && !value.empty()) Force(word, value);
    else if (word == "ROWS" && (value == "LINE" || value == "CHART")) {
        rowForm_ = value == "LINE" ? demod::RowForm::kLine : demod::RowForm::kChart;
        Say(std::string("Rows: ") + RowFormName(rowForm_) + ", from the next picture on.\r\n");
    }
    else if (!command.empty()) Say(kUnknownCommand);
    Say(kPrompt);
}

// A forced value takes effect from here on: the demodulator starts afresh with it.
void DemodDevice::Force(const std::string& what, const std::string& value) {
    demod::Options options = options_;
    const bool automatic = value == "AUTO";
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (!automatic && (end == value.c_str() || *end != '\0')) {
        Say(what + " takes a number or AUTO.\r\n");
        return;
    }
    // Not a whole number: 0, which no fax has, so that the options' check says what is taken.
    const std::optional<int> whole = demod::WholeNumber(number).value_or(0);
    if (what == "LPM") options.lpm = automatic ? std::nullopt : whole;
    if (what == "IOC") options.ioc = automatic ? std::nullopt : whole;
    if (what == "PPM") options.ppm = automatic ? std::nullopt : std::optional<double>(number);
    try {
        if (auto made = MakeDemodulator(options))
            demodulator_ = std::move(made);
        else
            demod::CheckOptions(options);  // for the demodulator that the audio will bring
    } catch (const std::invalid_argument& error) {
        Say(std::string(error.what()) + "\r\n");
        return;
    }
    options_ = options;
    Say(what + " " + (automatic ? "found by itself" : value) + " from now on.\r\n");
}

std::string DemodDevice::Status() const {
    if (!demodulator_) return "State: waiting for audio. Source: " + source_ + " (" +
                              (sourceState_ == "playing" ? "waiting for audio" : sourceState_) +
                              ").\r\n";
    char status[320];
    std::snprintf(status, sizeof status,
                  "State: %s. Level: %.1f dBFS.\r\nCarrier offset: %+.1f Hz. Clock error: %+.1f ppm."
                  "\r\nLPM: %d. IOC: %d. Rows: %s.\r\nSource: %s (%s).\r\n",
                  StateName(demodulator_->GetState()), demodulator_->LevelDbfs(),
                  demodulator_->CarrierOffsetHz(), demodulator_->ClockErrorPpm(),
                  demodulator_->Lpm(), demodulator_->Ioc(), RowFormName(rowForm_),
                  source_.c_str(), sourceState_.c_str());
    const int64_t broken = demodulator_->BrokenSamples();
    if (broken == 0) return status;
    return status + ("Samples that were no number, taken as silence: " + std::to_string(broken) +
                     ".\r\n");
}

// Silence follows the announcement until the rows: text then would land in the picture.
void DemodDevice::StartStream(const std::string& announcement) {
    line_.Clear();
    Say(announcement);
    EndStream();
    streaming_ = true;
}

// Also what was said of the last chart's end: a new chart, session or key makes it old.
void DemodDevice::EndStream() {
    chartEnding_ = false;
    Tell("");
    streaming_ = false;
    held_.clear();
    rows_.clear();
    fill_ = 0;
    former_.reset();
}

// The last row, and white rows up to the picture's height.
void DemodDevice::EndChart() {
    chartEnding_ = streaming_;
    if (streaming_ && former_) {
        former_->Finish(&rows_);
        const size_t rows = size_t(former_->Rows());
        fill_ = rows < kPictureRows ? (kPictureRows - rows) * demod::kRowBytes - 1 : 0;
    }
    former_.reset();
    streaming_ = false;
}

// Bytes go out from their line start: at once when the last ones are out, else after them.
void DemodDevice::Queue(const std::vector<uint8_t>& bytes, Nanos now) {
    if (rows_.empty()) rowByteAt_ = std::max(rowByteAt_, now);
    rows_.insert(rows_.end(), bytes.begin(), bytes.end());
}

void DemodDevice::Release(size_t lines, Nanos now) {
    if (rows_.empty()) rowByteAt_ = std::max(rowByteAt_, now);
    for (; lines > 0; --lines) {
        if (former_) former_->Add(held_.front(), &rows_);
        held_.pop_front();
    }
}

}  // namespace vpc
