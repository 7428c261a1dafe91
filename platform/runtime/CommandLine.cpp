#include "platform/runtime/CommandLine.h"

#include <charconv>

namespace engine {
namespace {

template <class T>
bool Whole(const std::string& s, T& out, T min) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= min;
}

}  // namespace

const char* CommandLineHelp() {
    return "usage: pulvano [options]\n"
           "  --headless             no window and no audio device; frames drawn offscreen, audio mixed in "
           "step\n"
           "  --fixed-fps N          every frame advances time by 1/N s (headless runs then go as fast as "
           "they can)\n"
           "  --realtime             pace a headless run in real time\n"
           "  --quit-after N         quit after N frames\n"
           "  --screen WxH           screen size in pixels (default 1280x720)\n"
           "  --settings PATH        the settings store file (default: the user's data folder)\n"
           "  --input FILE           timed input, one event a line (see README.md)\n"
           "  --capture-frame PATH   write the last frame as PNG at exit\n"
           "  --capture-audio PATH   write everything mixed as WAV at exit\n"
           "  --dump-scene PATH      write the scene as JSON at exit\n"
           "  --audio-buffer N       audio device buffer in frames (default 128)\n"
           "  --audio sdl|jack       the sound output with a window: SDL's device (default) or a JACK "
           "server\n"
           "  --audio-ports PORTS    where JACK's two outputs go: none, PORT or PORT,PORT (default: the\n"
           "                         system's playback ports)\n"
           "  --audio-timing MODE    stamped (default): a hit sounds one buffer after its input arrived;\n"
           "                         next-block: at the start of the next buffer\n"
           "  --midi on|off          read MIDI drum kits and pad controllers (default: on with a window)\n"
           "  --scene PATH           the scene file under the assets (default Scenes/Main.json)\n"
           "  --assets PATH          the asset folder\n"
           "  --services URL         the base address of every online service (http:// or https://)\n"
           "  --help                 this text\n";
}

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    EngineOptions& o = cl.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--fixed-fps") {
            if (!value(v) || !Whole(v, o.fixedFps, 1) || o.fixedFps > 1000)
                return Error{"--fixed-fps needs a number of frames a second from 1 to 1000"};
        } else if (a == "--quit-after") {
            if (!value(v) || !Whole(v, o.quitAfter, 0L))
                return Error{"--quit-after needs a number of frames"};
        } else if (a == "--screen") {
            auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !Whole(v.substr(0, x), o.screen.w, 1) ||
                !Whole(v.substr(x + 1), o.screen.h, 1) || o.screen.w > 16384 || o.screen.h > 16384)
                return Error{"--screen needs WIDTHxHEIGHT in pixels, such as 1280x720"};
        } else if (a == "--audio-buffer") {
            if (!value(v) || !Whole(v, o.audioBuffer, 16) || o.audioBuffer > 8192)
                return Error{"--audio-buffer needs a number of frames from 16 to 8192"};
        } else if (a == "--services") {
            if (!value(v) || !(v.starts_with("http://") || v.starts_with("https://")) || v.size() <= 8 ||
                v.find_first_of(" \t\r\n") != std::string::npos)
                return Error{"--services needs a base address starting with http:// or https://"};
            o.servicesUrl = v;
        } else if (a == "--midi") {
            if (!value(v) || (v != "on" && v != "off")) return Error{"--midi needs on or off"};
            o.midi = v == "on";
        } else if (a == "--audio") {
            if (!value(v) || (v != "sdl" && v != "jack")) return Error{"--audio needs sdl or jack"};
            o.audioOutput = v;
        } else if (a == "--audio-ports") {
            if (!value(v) || v.empty()) return Error{"--audio-ports needs none, PORT or PORT,PORT"};
            o.audioPorts = v;
        } else if (a == "--audio-timing") {
            if (!value(v) || (v != "stamped" && v != "next-block"))
                return Error{"--audio-timing needs stamped or next-block"};
            o.audioTiming = v == "stamped" ? AudioTiming::Stamped : AudioTiming::NextBlock;
        } else if (a == "--settings" || a == "--input" || a == "--capture-frame" || a == "--capture-audio" ||
                   a == "--dump-scene" || a == "--scene" || a == "--assets") {
            if (!value(v) || v.empty()) return Error{a + " needs a path"};
            if (a == "--settings")
                o.settingsPath = v;
            else if (a == "--input")
                o.inputScript = v;
            else if (a == "--capture-frame")
                o.captureFrame = v;
            else if (a == "--capture-audio")
                o.captureAudio = v;
            else if (a == "--dump-scene")
                o.dumpScene = v;
            else if (a == "--scene")
                o.scene = v;
            else
                cl.assetRoot = v;
        } else {
            return Error{"unknown option " + a + " (see --help)"};
        }
    }
    if (!o.audioPorts.empty() && o.audioOutput != "jack") return Error{"--audio-ports needs --audio jack"};
    return cl;
}

}  // namespace engine
