// The live feeds the demod: cable reads without blocking the machine: raw samples on a pipe, and a
// blocking source read on a thread.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demod/audio_file.h"
#include "demod/fifo_recording.h"
#include "platform/vpc/devices/demod/live_feed.h"
#include "platform/vpc/devices/demod/paced_feed.h"
#include "platform/vpc/devices/demod/pcm_pipe_feed.h"
#include "tests/demod/support/audio_writer.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

TEST(PcmPipeFeed, TakesWhatHasComeInSampleBySampleUntilThePipeCloses) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PcmPipeFeed feed(ends[0]);
    EXPECT_EQ(feed.SampleRate(), 11025);
    std::vector<float> samples;
    EXPECT_TRUE(feed.Take(0, &samples)) << "nothing yet is no end";
    EXPECT_TRUE(samples.empty());

    // Little-endian 16-bit: half of full scale, then a sample split across two writes.
    const uint8_t first[] = {0x00, 0x40, 0x00};
    ASSERT_EQ(write(ends[1], first, sizeof first), 3);
    EXPECT_TRUE(feed.Take(0, &samples));
    EXPECT_EQ(samples, std::vector<float>({0.5f}));
    const uint8_t rest[] = {0xC0, 0xFF, 0x7F};
    ASSERT_EQ(write(ends[1], rest, sizeof rest), 3);
    EXPECT_TRUE(feed.Take(0, &samples));
    EXPECT_EQ(samples, std::vector<float>({0.5f, -0.5f, 32767 / 32768.0f}));

    close(ends[1]);
    EXPECT_FALSE(feed.Take(0, &samples));
    EXPECT_EQ(feed.WakeDescriptor(), -1);
    close(ends[0]);
}

// A small file's bytes.
std::string FileBytes(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[65536];
    bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    std::fclose(file);
    return bytes;
}

// A WAV as a recorder writes it while it records: its lengths say "unknown" (0 or 0xFFFFFFFF)
// until it ends. `samples` 16-bit samples of a quarter of full scale follow the header.
std::string RecordingBeingWritten(const std::string& path, uint32_t length, size_t samples) {
    std::string error;
    EXPECT_TRUE(demod::WriteAudio(path, std::vector<float>(samples, 0.25f), 8000, &error)) << error;
    std::string bytes = FileBytes(path);
    const size_t data = bytes.find("data");
    for (size_t at : {size_t(4), data + 4})
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(length >> (8 * i));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

void Append(const std::string& path, size_t samples) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    for (size_t i = 0; i < samples; ++i) std::fwrite("\x00\x20", 1, 2, file);
    std::fclose(file);
}

// A recording still being written is followed as it grows, and does not end at the end it has
// for now; one whose length is known ends there.
TEST(PacedFeed, FollowsARecordingThatIsStillBeingWritten) {
    TemporaryFolder folder("nimbo-growing");
    ASSERT_FALSE(folder.Path().empty());
    const struct {
        uint32_t length;  // as the header says it
        bool followed;
    } cases[] = {{0xFFFFFFFF, true}, {0, true}, {800 * 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string path = RecordingBeingWritten(folder.Path("live.wav"), c.length, 800);
        PacedFeed feed(std::make_unique<demod::AudioFile>(path));
        std::vector<float> samples;
        Nanos now = 0;
        EXPECT_TRUE(feed.Take(now, &samples));
        now += 2 * kSecond;  // more than the recording holds by now
        EXPECT_EQ(feed.Take(now, &samples), c.followed);
        EXPECT_EQ(samples.size(), 800u);
        Append(path, 400);
        now += PacedFeed::kInterval;
        EXPECT_EQ(feed.Take(now, &samples), c.followed);
        EXPECT_EQ(samples.size(), c.followed ? 1200u : 800u);
        EXPECT_EQ(feed.NextDue() != kNever, c.followed);
        EXPECT_NEAR(samples.back(), 0.25f, 1e-3);
    }
}

// Everything that has come through `feed` within `ms` milliseconds.
std::vector<float> TakeFor(AudioFeed& feed, int ms, bool* more) {
    std::vector<float> samples;
    for (int waited = 0; waited < ms; waited += 10) {
        pollfd wake = {feed.WakeDescriptor(), POLLIN, 0};
        if (poll(&wake, 1, 10) == 1) feed.Woken();
        *more = feed.Take(0, &samples);
        if (!*more) break;
    }
    return samples;
}

// A recording through a named pipe: opened at once without a writer, its rate known once the
// header has come, heard as it comes (a length that says 0, as a pipe's writer may, reads to the
// end), and ended when the writer closes.
TEST(LiveFeed, HearsARecordingThroughANamedPipeOnceItsWriterComes) {
    TemporaryFolder folder("nimbo-fifo");
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder.Path("radio");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    LiveFeed feed(std::make_unique<demod::FifoRecording>(fifo));
    bool more = false;
    EXPECT_TRUE(TakeFor(feed, 200, &more).empty());
    EXPECT_TRUE(more);
    EXPECT_EQ(feed.SampleRate(), 0);

    const std::string wav = RecordingBeingWritten(folder.Path("radio.wav"), 0, 8000);
    std::string bytes = FileBytes(wav);
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const size_t half = bytes.size() / 2 + 1;  // the pipe cut within a sample
    ASSERT_EQ(write(writer, bytes.data(), half), ssize_t(half));
    std::vector<float> heard = TakeFor(feed, 500, &more);
    EXPECT_EQ(feed.SampleRate(), 8000);
    ASSERT_EQ(write(writer, bytes.data() + half, bytes.size() - half), ssize_t(bytes.size() - half));
    close(writer);
    const std::vector<float> rest = TakeFor(feed, 2000, &more);
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_FALSE(more) << "the writer's close ends it";
    EXPECT_EQ(heard.size(), 8000u);
    EXPECT_NEAR(heard.back(), 0.25f, 1e-3);
}

// A second of audio written at once is heard over a second of the machine's time, and the pipe
// wakes the machine only once the audio is behind its time.
TEST(PcmPipeFeed, TakesAFastPipeAtTheAudiosRate) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PcmPipeFeed feed(ends[0], 8000);
    const std::vector<uint8_t> second(2 * 8000, 0);
    ASSERT_EQ(write(ends[1], second.data(), second.size()), ssize_t(second.size()));
    std::vector<float> samples;
    const Nanos start = 3 * kSecond;
    struct Step {
        Nanos at;
        size_t samples;
        bool ahead;
    };
    for (const Step& step : {Step{0, 1600, true}, Step{kSecond / 2, 5600, true},
                             Step{2 * kSecond, 8000, false}}) {
        EXPECT_TRUE(feed.Take(start + step.at, &samples));
        EXPECT_EQ(samples.size(), step.samples) << step.at;
        EXPECT_EQ(feed.WakeDescriptor() == -1, step.ahead) << step.at;
        EXPECT_EQ(feed.NextDue() != kNever, step.ahead) << step.at;
    }
    close(ends[1]);
    close(ends[0]);
}

TEST(LiveFeed, HandsOverEverythingItsThreadReadAndWakesForIt) {
    TemporaryFolder folder("nimbo-live-feed");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("ramp.wav");
    std::vector<float> ramp(8000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 200) / 400.0f;
    std::string error;
    ASSERT_TRUE(demod::WriteAudio(path, ramp, 8000, &error)) << error;
    std::vector<float> expected(ramp.size());
    ASSERT_EQ(demod::AudioFile(path).Read(expected.data(), expected.size()), expected.size());

    LiveFeed feed(std::make_unique<demod::AudioFile>(path));
    EXPECT_EQ(feed.SampleRate(), 8000);
    std::vector<float> heard;
    for (bool more = true; more;) {
        pollfd woken = {feed.WakeDescriptor(), POLLIN, 0};
        ASSERT_EQ(poll(&woken, 1, 5000), 1) << "no wake with " << heard.size() << " samples in";
        feed.Woken();
        more = feed.Take(0, &heard);
    }
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace vpc
