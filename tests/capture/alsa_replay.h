#pragma once
// A scratch ALSA configuration whose capture devices work through the real sound stack without
// sound hardware:
//   "testsrc" and "default"  replay a raw file of numbered frames (Frame(i)),
//   "monosrc"                has one channel only, so it refuses stereo,
//   "stallsrc"               reads a pipe that this object holds open; it delivers what is written
//                            into StallPipe() and then nothing more, like a device that went away.
// ALSA reads its configuration once, so Export() must run before PortAudio starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/capture_format.h"

class AlsaReplay {
public:
    // A frame that tells its own number: any frame out of order or missing shows.
    static StereoFrame Frame(int64_t i) {
        return StereoFrame{static_cast<int16_t>(static_cast<uint16_t>(i * 40503)),
                           static_cast<int16_t>(static_cast<uint16_t>(i >> 16) ^ 0x5a5a)};
    }

    // Replays Frame(0), Frame(1), ... up to `frames`.
    explicit AlsaReplay(int64_t frames) : AlsaReplay(NumberedFrames(frames)) {}
    // Replays the given frames.
    explicit AlsaReplay(const std::vector<StereoFrame>& data) {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvermoss-alsa-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        dir_ = pattern;

        std::ofstream(dir_ / "in.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 4));

        const std::string pipe = (dir_ / "stall.fifo").string();
        if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe");
        // Held open for writing, so that opening the device never waits for a writer.
        stallPipe_ = open(pipe.c_str(), O_RDWR);

        std::ofstream config(dir_ / "asoundrc");
        config << Replay("testsrc", (dir_ / "in.raw").string()) << Replay("!default", (dir_ / "in.raw").string())
               << Replay("stallsrc", pipe)
               << "pcm.monosrc {\n  type multi\n  slaves.a { pcm \"null\" channels 1 }\n"
                  "  bindings.0 { slave a channel 0 }\n  hint { show on description \"One channel\" }\n}\n";
    }
    ~AlsaReplay() {
        if (stallPipe_ >= 0) close(stallPipe_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    AlsaReplay(const AlsaReplay&) = delete;
    AlsaReplay& operator=(const AlsaReplay&) = delete;

    // The value for ALSA_CONFIG_PATH: the system's configuration first, then ours.
    std::string ConfigPath() const { return "/usr/share/alsa/alsa.conf:" + (dir_ / "asoundrc").string(); }
    void Export() const { setenv("ALSA_CONFIG_PATH", ConfigPath().c_str(), 1); }
    int StallPipe() const { return stallPipe_; }

private:
    static std::vector<StereoFrame> NumberedFrames(int64_t frames) {
        std::vector<StereoFrame> data(frames);
        for (int64_t i = 0; i < frames; ++i) data[i] = Frame(i);
        return data;
    }
    static std::string Replay(const std::string& name, const std::string& file) {
        return "pcm." + name + " {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile \"" + file +
               "\"\n  format \"raw\"\n  hint { show on description \"Raw file replay\" }\n}\n";
    }

    std::filesystem::path dir_;
    int stallPipe_ = -1;
};
