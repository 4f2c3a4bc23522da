// The software weather-fax demodulator: audio in, in pieces of any size, and out each fax line
// in grey at its full resolution, beginning at the line start; what a hardware demodulator
// sends is made from the lines (image::ScaleAndSlice, the device's RowFormer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "demod/below_band.h"
#include "demod/fm_discriminator.h"
#include "demod/frequency_track.h"
#include "demod/level_tracker.h"
#include "demod/noise_blanker.h"
#include "demod/options.h"
#include "demod/phasing.h"
#include "demod/rates.h"
#include "demod/resampler.h"
#include "demod/slant_tracker.h"
#include "demod/snr_meter.h"
#include "demod/tone_detector.h"
#include "demod/tone_history.h"

namespace demod {

enum class State { kSearching, kStartSignal, kPhasing, kPicture };

struct Event {
    enum class Kind {
        kStart,    // a start signal: `ioc`, as far as its form tells; or, `joined`, a chart
                   // heard in the middle, without one
        kPicture,  // rows follow from `seconds` into the audio: `ioc`, `aligned` (to the line
                   // start, from phasing), `lpm`, `ppm`
        kRow,      // `line`
        kStop,     // the picture is over; its last `rowsInStop` rows were the stop signal's;
                   // `dropped`: it was no chart (a false start), and all of them are dropped
    };
    Kind kind;
    int ioc = 0;
    bool joined = false;
    bool aligned = false;
    int lpm = 0;
    double ppm = 0;
    double seconds = 0;
    std::vector<uint8_t> line = {};  // in grey, LineSamples(ioc) wide (demod/chart_lines.h)
    int rowsInStop = 0;
    bool dropped = false;
};

class Demodulator {
public:
    // `sampleRate` is the audio's; throws std::invalid_argument for options no fax has,
    // AudioError for a rate it cannot take.
    explicit Demodulator(int sampleRate, const Options& options = Options());

    // Mono samples in [-1, 1] (louder ones are clipped); what they completed, in order.
    // Throws AudioError for what its libraries refuse.
    std::vector<Event> Push(const float* audio, size_t count);
    // Starts a picture now, by hand: rows from here on, not aligned to the line start.
    void StartPicture();
    // The audio has ended: a row begun is completed in white, so that a chart cut short keeps
    // every line received.
    std::vector<Event> Finish();

    State GetState() const { return state_; }
    double LevelDbfs() const;  // the audio's, over the last second
    double CarrierOffsetHz() const { return levels_.Carrier(); }  // from the centre
    double ClockErrorPpm() const;
    double SnrDb() const { return snr_.SnrDb(); }  // in 3 kHz, over the last seconds
    int Lpm() const { return lpm_; }
    int Ioc() const { return ioc_; }
    // Samples that were no number (NaN, infinite) and were taken as silence.
    int64_t BrokenSamples() const { return brokenSamples_; }
    // How many of the rows emitted last a stop or start signal not yet recognised could still
    // claim as its own (kStop's rowsInStop): what a device that streams rows holds back.
    int RowsUnsettled() const;

private:
    const float* Sound(const float* audio, size_t count);
    void MeasureLevel(const float* audio, size_t count);
    void EndBlock(std::vector<Event>* events);
    double UnmeasuredLine() const;
    void Search(std::vector<Event>* events);
    void BeginStartSignal(Tone tone, std::vector<Event>* events);
    void LookForPicture(std::vector<Event>* events);
    void FollowStartSignal(const ToneBlock& block);
    bool ConfirmStart();
    void FollowPhasing(std::vector<Event>* events);
    void FollowPicture(std::vector<Event>* events);
    void BeginUnaligned(std::vector<Event>* events);
    void BeginPicture(double lineStart, double line, bool aligned, std::vector<Event>* events);
    void EmitRows(std::vector<Event>* events);
    bool Confirm();
    void EndPicture(int64_t stopStart, std::vector<Event>* events);
    void EndPicture(const Event& stop, std::vector<Event>* events);
    int RowsFrom(double signalStart) const;

    const Options options_;
    const int sampleRate_;
    Resampler resampler_;
    BelowBand belowBand_;
    FmDiscriminator discriminator_;
    NoiseBlanker blanker_;
    ToneDetector tones_;
    ToneHistory history_;
    FrequencyTrack track_;
    LevelTracker levels_;
    std::optional<Phasing> phasing_;
    SlantTracker slant_;
    SnrMeter snr_;

    State state_ = State::kSearching;
    int ioc_ = 576;
    int lpm_ = 120;
    Tone startTone_ = Tone::kNone;
    double alternationSum_ = 0;  // the start signal's mean frequencies, for the carrier
    int alternationBlocks_ = 0;
    double toneHzSum_ = 0;  // or its plain tone's, for the IOC once the carrier is known
    int toneBlocks_ = 0;
    bool carrierKnown_ = false;  // from a chart: plain tones are told apart by it
    int guardBlocks_ = 0;        // the guard band stays in for so many blocks more
    int64_t lastSignalEnd_ = 0;  // where the last block that held a start or stop signal ended
    int blocksSearched_ = 0;
    std::optional<int> joinRates_[2];  // what the last looks for a picture found, latest first
    bool otherChart_ = false;      // a chart with a start signal not taken is on
    bool confirmed_ = true;      // the picture is a chart, not a false start
    int64_t lookableFrom_ = 0;   // where the track is as heard, for the looks that confirm
    int rowsEmitted_ = 0;        // of this picture
    double rowStart_ = 0;        // the next row's, in discriminator samples
    double line_ = 0;
    bool measureSlant_ = false;
    bool startRequested_ = false;
    struct RowMark {
        double start;
        double carrierBefore;  // the carrier the row was read with
    };
    std::deque<RowMark> rows_;  // the last rows, to tell which were the stop signal's

    std::vector<float> sound_;  // scratch: a piece that needed mending
    int64_t brokenSamples_ = 0;
    std::vector<float> audio_;  // scratch: one piece at the demodulator's rate
    std::vector<float> below_;  // and its power below the fax band
    std::vector<float> hz_;
    std::vector<float> noise_;
    int blockFill_ = 0;
    double meanSquare_ = 0;
};

}  // namespace demod
