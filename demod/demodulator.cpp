#include "demod/demodulator.h"

#include <algorithm>
#include <cmath>

#include "demod/chart_lines.h"
#include "demod/line_rate.h"
#include "demod/seam.h"

namespace demod {
namespace {

// A start or stop signal counts once it fills most of a second; a stop, which fades as the
// rest does, somewhat less. A start inside a picture must fill two, so that no picture is cut
// short by its own content.
constexpr int kSignalNeeded = 8;
constexpr int kStopNeeded = 6;
constexpr int kSignalWindow = 10;
constexpr int kRestartNeeded = 19;
constexpr int kRestartWindow = 20;
constexpr int kLongestWindow = std::max(kSignalWindow, kRestartWindow);
// The start signal is over once it fills less than this of the window: a fade or a crash
// inside it does not end it.
constexpr int kSignalStays = 3;
// While searching, the track keeps enough for the phasing to look back to the start's end, and
// for a chart joined in the middle to be taken up from where its signal began.
constexpr int64_t kSearchMemory = 20 * kFrequencyRate;
constexpr size_t kRowsRemembered = 8;
constexpr int kGuardBlocks = 20;
// A chart joined in the middle is looked for every second in the last 8 s, away from any start
// or stop signal (alternations repeat at every line length too), and taken up once two looks
// out of three find the same line rate (a look that falls on a sparse stretch of the chart does
// not count against it).
constexpr int kJoinEvery = 10;
constexpr int64_t kJoinLook = 8 * kFrequencyRate;
// Before the looks that found it, a chart's sparse stretch (its title, a blank sea) is told from
// noise, speech or silence by its frequency, which stays between black and white: this much of a
// second's samples within an eighth of a shift of them.
constexpr double kFaxBandShare = 0.9;
constexpr double kFaxBandReach = 0.125;
// A picture that neither phasing nor a look at it showed to be a chart (a start signal that was
// none, or phasing that never ended) must show the line rate within this much, as a chart
// joined in the middle does, or it is dropped.
constexpr int64_t kConfirmWithin = 30 * kFrequencyRate;

Tone StartToneOf(int ioc) { return ioc == 288 ? Tone::kStart288 : Tone::kStart576; }

// Whether [from, to) of `track` is a fax signal's frequency, whatever the picture holds.
bool HeardAsFax(const FrequencyTrack& track, int64_t from, int64_t to,
                const LevelTracker& levels) {
    const int64_t inside = std::count_if(track.From(from), track.From(to - 1) + 1, [&](float hz) {
        const double level = levels.Level(hz);
        return level >= -kFaxBandReach && level <= 1 + kFaxBandReach;
    });
    return double(inside) >= kFaxBandShare * double(to - from);
}

// A picture holds black and white; what follows a stop signal, or a carrier, holds one level.
// The middle four fifths of the samples must span a quarter of the shift.
bool HoldsPicture(const FrequencyTrack& track, int64_t from, int64_t to, double shiftHz) {
    std::vector<float> samples(track.From(from), track.From(to - 1) + 1);
    const size_t low = samples.size() / 10, high = samples.size() - 1 - low;
    std::nth_element(samples.begin(), samples.begin() + low, samples.end());
    const float bottom = samples[low];
    std::nth_element(samples.begin(), samples.begin() + high, samples.end());
    return samples[high] - bottom > shiftHz / 4;
}

// The lines a minute of a chart that fills the last look of `track`: like itself a line later,
// and holding black and white in either half of the look, which phasing turning into noise
// does not.
std::optional<int> ChartInLook(const FrequencyTrack& track, double shiftHz,
                               std::optional<int> lpm) {
    const int64_t from = track.End() - kJoinLook, middle = from + kJoinLook / 2;
    if (!HoldsPicture(track, from, middle, shiftHz) ||
        !HoldsPicture(track, middle, track.End(), shiftHz))
        return std::nullopt;
    return FindLineRate(track, from, track.End(), lpm);
}

}  // namespace

Demodulator::Demodulator(int sampleRate, const Options& options)
    : options_((CheckOptions(options), options)),
      sampleRate_(sampleRate),
      resampler_(sampleRate, kAudioRate),
      discriminator_(options.centreHz, options.shiftHz),
      tones_(options.centreHz, options.shiftHz),
      levels_(options.shiftHz),
      snr_(options.centreHz),
      ioc_(options.ioc.value_or(576)),
      lpm_(options.lpm.value_or(120)),
      line_(UnmeasuredLine()),
      startRequested_(options.manualStart) {}

std::vector<Event> Demodulator::Push(const float* audio, size_t count) {
    std::vector<Event> events;
    if (startRequested_) {
        startRequested_ = false;
        confirmed_ = true;
        BeginPicture(double(track_.End()), UnmeasuredLine(), false, &events);
    }
    audio = Sound(audio, count);
    MeasureLevel(audio, count);
    audio_.clear();
    resampler_.Process(audio, count, &audio_);
    belowBand_.Powers(audio_.data(), audio_.size(), &below_);
    snr_.Add(audio_.data(), below_.data(), audio_.size());
    // Block by block, so that what the signals say and the rows come out in time order.
    for (size_t done = 0; done < audio_.size();) {
        size_t piece = std::min(audio_.size() - done, size_t(kToneBlockAudio - blockFill_));
        hz_.clear();
        noise_.clear();
        discriminator_.Process(&audio_[done], &below_[done], piece, &hz_, &noise_);
        blanker_.Process(hz_.data(), noise_.data(), hz_.size(), line_);
        track_.Append(hz_.data(), hz_.size());
        tones_.AddAudio(&audio_[done], piece);
        done += piece;
        blockFill_ += int(piece);
        if (blockFill_ == kToneBlockAudio) {
            blockFill_ = 0;
            EndBlock(&events);
        }
    }
    return events;
}

void Demodulator::StartPicture() { startRequested_ = true; }

std::vector<Event> Demodulator::Finish() {
    std::vector<Event> events;
    // A picture whose seam was still awaited begins with the lines there are.
    if (state_ == State::kPhasing &&
        phasing_->Advance(track_, &levels_) == Phasing::Progress::kAbsent) {
        BeginUnaligned(&events);
        phasing_.reset();
    }
    if (state_ == State::kPicture && !confirmed_) {
        EndPicture(track_.End(), &events);
        return events;
    }
    if (state_ != State::kPicture) return events;
    // Rows come at the end of a block; the audio since may have completed one more.
    EmitRows(&events);
    if (rowStart_ >= double(track_.End())) return events;
    const std::vector<float> white(size_t(std::ceil(rowStart_ + line_)) - size_t(track_.End()),
                                   float(levels_.White()));
    track_.Append(white.data(), white.size());
    EmitRows(&events);
    return events;
}

// One sample that is no number would run through every filter after it and blacken the rest of
// the chart, and a huge one would overflow the level: the first is silence, the other clipped.
const float* Demodulator::Sound(const float* audio, size_t count) {
    auto sound = [](float sample) { return sample >= -1.0f && sample <= 1.0f; };
    if (std::all_of(audio, audio + count, sound)) return audio;
    sound_.assign(audio, audio + count);
    for (float& sample : sound_) {
        if (!std::isfinite(sample)) {
            sample = 0;
            ++brokenSamples_;
        }
        sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return sound_.data();
}

void Demodulator::MeasureLevel(const float* audio, size_t count) {
    const double share = 1.0 / sampleRate_;
    for (size_t i = 0; i < count; ++i) meanSquare_ += share * (audio[i] * audio[i] - meanSquare_);
}

double Demodulator::LevelDbfs() const {
    return std::max(-120.0, 10 * std::log10(std::max(meanSquare_, 1e-12)));
}

double Demodulator::UnmeasuredLine() const {
    return NominalLineSamples(lpm_) * (1 + options_.ppm.value_or(0) * 1e-6);
}

double Demodulator::ClockErrorPpm() const { return (line_ / NominalLineSamples(lpm_) - 1) * 1e6; }

void Demodulator::EndBlock(std::vector<Event>* events) {
    const int64_t blockStart = track_.End() - kToneBlockFrequency;
    const ToneBlock block =
        tones_.Classify(track_.From(blockStart),
                        carrierKnown_ ? std::optional<double>(levels_.Carrier()) : std::nullopt);
    history_.Add(block.tone, blockStart);
    if (block.tone != Tone::kNone) lastSignalEnd_ = blockStart + kToneBlockFrequency;
    // Noise alone, filled from a line earlier, would look like a chart joined, or confirm a
    // false start's picture.
    blanker_.Engage(state_ == State::kStartSignal || state_ == State::kPhasing ||
                    (state_ == State::kPicture && confirmed_));
    switch (state_) {
        case State::kSearching: Search(events); break;
        case State::kStartSignal: FollowStartSignal(block); break;
        case State::kPhasing: FollowPhasing(events); break;
        case State::kPicture: FollowPicture(events); break;
    }
}

void Demodulator::Search(std::vector<Event>* events) {
    for (Tone tone : {Tone::kStart576, Tone::kStart288}) {
        if (!history_.Holds(tone, kSignalNeeded, kSignalWindow)) continue;
        // A chart whose start signal is not taken (the other IOC than the one forced) is not
        // joined either, until a stop signal ends it.
        if (options_.ioc && StartToneOf(*options_.ioc) != tone) {
            otherChart_ = true;
            continue;
        }
        BeginStartSignal(tone, events);
        return;
    }
    if (history_.Holds(Tone::kStop, kStopNeeded, kSignalWindow)) otherChart_ = false;
    LookForPicture(events);
    if (state_ == State::kSearching) track_.Release(track_.End() - kSearchMemory);
}

// Taken up from where its signal began, through the phasing if that is where it was joined; the
// carrier, unless a chart showed it, midway between the looks' darkest and lightest.
void Demodulator::LookForPicture(std::vector<Event>* events) {
    if (++blocksSearched_ % kJoinEvery != 0 || otherChart_) return;
    const int64_t from = track_.End() - kJoinLook;
    std::optional<int> rate;
    if (from >= track_.Begin() && from >= lastSignalEnd_)
        rate = ChartInLook(track_, options_.shiftHz, options_.lpm);
    const bool confirmed = rate && (rate == joinRates_[0] || rate == joinRates_[1]);
    joinRates_[1] = joinRates_[0];
    joinRates_[0] = rate;
    if (!confirmed) return;
    joinRates_[0].reset();
    joinRates_[1].reset();
    const int64_t step = kJoinEvery * kToneBlockFrequency;
    int64_t began = from - step;
    if (!carrierKnown_) {
        std::vector<float> look(track_.From(began), track_.From(track_.End() - 1) + 1);
        std::sort(look.begin(), look.end());
        levels_.Centre((look[look.size() / 20] + look[look.size() - 1 - look.size() / 20]) / 2);
    }
    while (began - step >= std::max(track_.Begin(), lastSignalEnd_) &&
           HeardAsFax(track_, began - step, began, levels_)) {
        began -= step;
    }
    lpm_ = *rate;
    startTone_ = Tone::kNone;
    toneBlocks_ = 0;
    Event event{Event::Kind::kStart};
    event.ioc = ioc_ = options_.ioc.value_or(576);
    event.joined = true;
    events->push_back(event);
    confirmed_ = true;
    phasing_.emplace(began, options_.lpm, options_.ppm);
    state_ = State::kPhasing;
}

void Demodulator::BeginStartSignal(Tone tone, std::vector<Event>* events) {
    state_ = State::kStartSignal;
    startTone_ = tone;
    ioc_ = tone == Tone::kStart288 ? 288 : 576;
    alternationSum_ = 0;
    alternationBlocks_ = 0;
    toneHzSum_ = 0;
    toneBlocks_ = 0;
    confirmed_ = false;
    Event event{Event::Kind::kStart};
    event.ioc = ioc_;
    events->push_back(event);
}

void Demodulator::FollowStartSignal(const ToneBlock& block) {
    if (block.tone == startTone_ && block.alternation) {
        alternationSum_ += block.meanHz;
        ++alternationBlocks_;
    } else if (block.tone == startTone_) {
        toneHzSum_ += block.audioHz;
        ++toneBlocks_;
    }
    if (history_.Holds(startTone_, kSignalStays, kSignalWindow)) return;
    // An alternation swings evenly about the carrier: its mean is where the carrier is.
    if (alternationBlocks_ > 0) levels_.Centre(alternationSum_ / alternationBlocks_);
    phasing_.emplace(history_.LastEnd(startTone_), options_.lpm, options_.ppm);
    state_ = State::kPhasing;
}

// A plain tone's meaning depends on the carrier, which the phasing has just found: a stop
// signal heard while searching (a broadcast joined at its end) is not a start.
bool Demodulator::ConfirmStart() {
    carrierKnown_ = true;
    if (toneBlocks_ == 0) return true;
    switch (ToneDetector::PlainTone(toneHzSum_ / toneBlocks_, levels_.Carrier())) {
        case Tone::kStart576: ioc_ = 576; return true;
        case Tone::kStart288: ioc_ = 288; return true;
        case Tone::kStop: return false;
        case Tone::kNone: return true;
    }
    return true;
}

void Demodulator::FollowPhasing(std::vector<Event>* events) {
    const bool stopped = history_.Holds(Tone::kStop, kStopNeeded, kSignalWindow);
    const Phasing::Progress progress = phasing_->Advance(track_, &levels_);
    if (stopped && progress != Phasing::Progress::kAbsent) {
        phasing_.reset();
        state_ = State::kSearching;
        return;
    }
    switch (progress) {
        case Phasing::Progress::kMore: return;
        case Phasing::Progress::kAbsent:
            // The track keeps the lines from the phasing's look on until the seam can be found:
            // a stop signal or the audio's end leaves it those there are.
            if (!stopped &&
                double(track_.End() - phasing_->From()) < kSeamLines * UnmeasuredLine())
                return;
            {
                // Read before the picture's beginning clears the history.
                const int64_t stopStart =
                    stopped ? history_.FirstStart(Tone::kStop, kSignalWindow) : 0;
                BeginUnaligned(events);
                if (stopped && state_ == State::kPicture) EndPicture(stopStart, events);
            }
            break;
        case Phasing::Progress::kFound: {
            Phasing::Lines lines = phasing_->Found();
            if (!ConfirmStart()) {
                state_ = State::kSearching;
                break;
            }
            lpm_ = lines.lpm;
            confirmed_ = confirmed_ || lines.ended;
            BeginPicture(lines.firstStart, lines.length, true, events);
            break;
        }
    }
    phasing_.reset();
}

// Without phasing, what follows must hold black and white to be a picture, its rows from the
// line start the picture itself shows.
void Demodulator::BeginUnaligned(std::vector<Event>* events) {
    const int64_t from = phasing_->From();
    if (!HoldsPicture(track_, from, track_.End(), options_.shiftHz)) {
        state_ = State::kSearching;
        return;
    }
    BeginPicture(double(from) + FindSeam(track_, from, UnmeasuredLine(), levels_).value_or(0),
                 UnmeasuredLine(), false, events);
}

void Demodulator::BeginPicture(double lineStart, double line, bool aligned,
                               std::vector<Event>* events) {
    state_ = State::kPicture;
    // What the blanker filled in before is not looked at to confirm the picture.
    lookableFrom_ = track_.End();
    rowsEmitted_ = 0;
    rowStart_ = lineStart;
    line_ = line;
    measureSlant_ = !aligned && !options_.ppm;
    slant_ = SlantTracker(NominalLineSamples(lpm_));
    rows_.clear();
    history_.Clear();
    Event event{Event::Kind::kPicture};
    event.ioc = ioc_;
    event.aligned = aligned;
    event.lpm = lpm_;
    event.ppm = ClockErrorPpm();
    event.seconds = lineStart / kFrequencyRate;
    events->push_back(event);
    EmitRows(events);
}

void Demodulator::FollowPicture(std::vector<Event>* events) {
    // Keyed Morse has gaps: the band stays in for a while after the carrier was last heard.
    guardBlocks_ = tones_.InterfererBeside(levels_.Carrier()) ? kGuardBlocks
                                                               : std::max(0, guardBlocks_ - 1);
    discriminator_.Guard(guardBlocks_ > 0);
    EmitRows(events);
    if (!confirmed_ && !Confirm()) {
        EndPicture(track_.End(), events);
        return;
    }
    if (history_.Holds(Tone::kStop, kStopNeeded, kSignalWindow)) {
        EndPicture(history_.FirstStart(Tone::kStop, kSignalWindow), events);
        return;
    }
    for (Tone tone : {Tone::kStart576, Tone::kStart288}) {
        if (options_.ioc && StartToneOf(*options_.ioc) != tone) continue;
        if (history_.Holds(tone, kRestartNeeded, kRestartWindow)) {
            EndPicture(history_.FirstStart(tone, kRestartWindow), events);
            BeginStartSignal(tone, events);
            return;
        }
    }
}

void Demodulator::EmitRows(std::vector<Event>* events) {
    std::vector<float> pixels(kRowSamples);
    while (rowStart_ + line_ <= double(track_.End())) {
        const double step = line_ / kRowSamples;
        for (int x = 0; x < kRowSamples; ++x) {
            pixels[x] = float(track_.Mean(rowStart_ + x * step, rowStart_ + (x + 1) * step));
        }
        Event event{Event::Kind::kRow};
        ReadGreyLine(track_, rowStart_, line_, levels_, LineSamples(ioc_), &event.line);
        events->push_back(event);

        rows_.push_back({rowStart_, levels_.Carrier()});
        if (rows_.size() > kRowsRemembered) rows_.pop_front();
        levels_.Follow(pixels.data(), pixels.size());
        discriminator_.Tune(levels_.Carrier());
        if (measureSlant_) {
            if (std::optional<double> line = slant_.Follow(pixels, line_)) line_ = *line;
        }
        rowStart_ += line_;
        ++rowsEmitted_;
        // A picture not yet confirmed keeps what its next look needs.
        track_.Release(confirmed_ ? int64_t(rowStart_) - 1
                                  : std::min(int64_t(rowStart_) - 1, track_.End() - kJoinLook));
    }
}

// Every second, once it has lasted a look: a chart is like itself a line later.
bool Demodulator::Confirm() {
    const int64_t from = track_.End() - kJoinLook;
    if (++blocksSearched_ % kJoinEvery == 0 && from >= lookableFrom_ &&
        from >= track_.Begin() && ChartInLook(track_, options_.shiftHz, lpm_) == lpm_) {
        confirmed_ = true;
    }
    return confirmed_ || track_.End() < lookableFrom_ + kConfirmWithin;
}

// The stop signal's rows moved the carrier as the picture's did: it is put back where the
// picture left it, which is the chart's.
void Demodulator::EndPicture(int64_t stopStart, std::vector<Event>* events) {
    Event event{Event::Kind::kStop};
    event.rowsInStop = RowsFrom(double(stopStart));
    if (event.rowsInStop > 0) {
        levels_.Centre(rows_[rows_.size() - size_t(event.rowsInStop)].carrierBefore);
        discriminator_.Tune(levels_.Carrier());
    }
    if (!confirmed_) {
        event.dropped = true;
        event.rowsInStop = rowsEmitted_;
    }
    EndPicture(event, events);
}

void Demodulator::EndPicture(const Event& stop, std::vector<Event>* events) {
    events->push_back(stop);
    state_ = State::kSearching;
    guardBlocks_ = 0;
    discriminator_.Guard(false);
}

// A row that began more than half a line before the signal was mostly picture.
int Demodulator::RowsFrom(double signalStart) const {
    return int(std::count_if(rows_.begin(), rows_.end(), [&](const RowMark& row) {
        return row.start + line_ / 2 >= signalStart;
    }));
}

// A signal recognised later begins inside the window it is recognised in, which reaches back
// from then, so from now at most this far.
int Demodulator::RowsUnsettled() const {
    if (state_ != State::kPicture) return 0;
    return RowsFrom(double(track_.End() - kLongestWindow * kToneBlockFrequency));
}

}  // namespace demod
