/*
 * Turns the program's arguments into engine options by way of one table, in which an entry holds
 * an option's name, its texts and the function that checks and stores its value. The parser, the
 * --help text and the README table walk that same table, so an option added there shows up in all
 * three. Parsing goes left to right and stops at the first error; rules that involve two options
 * are checked after the loop, so the order in which options are given does not matter to them.
 */
#include "platform/runtime/CommandLine.h"

#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace engine {
namespace {

// Reads a number that must fill the whole string and be at least min. Upper limits are left to the
// callers, which test the stored value afterwards.
template <class T>
bool Whole(const std::string& s, T& out, T min) {
    // from_chars skips no leading spaces, takes no plus sign, ignores the locale and reports
    // failure through ec instead of throwing.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The end test refuses trailing text: "60fps" parses as 60 but stops at the "f". An empty
    // string or a number too large for T fails through ec. A number below min has already been
    // written to out by then, which does no harm because the parser drops the whole line on
    // failure.
    return ec == std::errc() && end == s.data() + s.size() && out >= min;
}

// Stores a path option's value; an empty path is refused like a missing one.
template <auto Field>
bool ReadPath(CommandLine& line, const std::string& value) {
    if (value.empty()) return false;
    // Field is a pointer to a member of EngineOptions, so one template serves several table
    // entries without a lambda for each.
    line.options.*Field = value;
    return true;
}

// Splits the value at the first lower-case "x" and reads both sides as whole numbers: "1280x720"
// gives "1280" and "720". In "1280x720x2" the second part is "720x2", which Whole refuses. Each
// side may be 1 to 16384.
bool ReadScreen(CommandLine& line, const std::string& value) {
    Size& screen = line.options.screen;
    auto x = value.find('x');
    // The test for npos has to come first. Without it "1280" would pass as 1280x1280, because
    // substr(0, npos) is the whole string and npos + 1 wraps round to 0, which gives the whole
    // string again.
    return x != std::string::npos && Whole(value.substr(0, x), screen.w, 1) &&
           Whole(value.substr(x + 1), screen.h, 1) && screen.w <= 16384 && screen.h <= 16384;
}

bool ReadServices(CommandLine& line, const std::string& value) {
    if (!(value.starts_with("http://") || value.starts_with("https://")) || value.size() <= 8 ||
        value.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    line.options.servicesUrl = value;
    return true;
}

bool ReadAudioTiming(CommandLine& line, const std::string& value) {
    // Both words are tested before the field is touched, so the choice below only has to tell one
    // from the other.
    if (value != "stamped" && value != "next-block") return false;
    line.options.audioTiming = value == "stamped" ? AudioTiming::Stamped : AudioTiming::NextBlock;
    return true;
}

// The options in the order --help and README.md list them.
const std::array kOptions = {
    CommandLineOption{
        .name = "--headless",
        .help = "no window and no audio device; frames drawn offscreen, audio mixed in step",
        .readme =
            "no window and no audio device: frames are drawn offscreen, audio is mixed in step with the "
            "frames",
        .read = [](CommandLine& l, const std::string&) { return l.options.headless = true; },
    },
    CommandLineOption{
        .name = "--fixed-fps",
        .argument = "N",
        .help = "every frame advances time by 1/N s (headless runs then go as fast as they can)",
        .readme = "every frame advances time by exactly 1/N s; a headless run then steps as fast as it can",
        .error = "--fixed-fps needs a number of frames a second from 1 to 1000",
        .read =
            [](CommandLine& l, const std::string& v) {
                // Both ends are allowed: 1 and 1000 pass, 0 and 1001 do not. Whole must run first,
                // since it fills the field that the upper limit is tested on.
                return Whole(v, l.options.fixedFps, 1) && l.options.fixedFps <= 1000;
            },
    },
    CommandLineOption{
        .name = "--realtime",
        .help = "pace a headless run in real time",
        .readme =
            "pace a headless run in real time (frames at the frame rate, input waited for between frames)",
        .read = [](CommandLine& l, const std::string&) { return l.options.realtime = true; },
    },
    CommandLineOption{
        .name = "--quit-after",
        .argument = "N",
        .help = "quit after N frames",
        .readme = "quit after N frames (exit steps run as on a normal quit)",
        .error = "--quit-after needs a number of frames",
        .read = [](CommandLine& l, const std::string& v) { return Whole(v, l.options.quitAfter, 0L); },
    },
    CommandLineOption{
        .name = "--screen",
        .argument = "WxH",
        .help = "screen size in pixels (default 1280x720)",
        .readme = "screen size in pixels, default 1280x720 (a window's size, or the offscreen size)",
        .error = "--screen needs WIDTHxHEIGHT in pixels, such as 1280x720",
        .read = ReadScreen,
    },
    CommandLineOption{
        .name = "--settings",
        .argument = "PATH",
        .help = "the settings store file (default: the user's data folder)",
        .readme =
            "the settings store file; default `$XDG_DATA_HOME/pulvano/settings.db` "
            "(`~/.local/share/pulvano/`). A file that cannot be used (locked, read-only folder, a folder "
            "or device, full disk) is logged once and the app plays on defaults, trying the file again "
            "at each save; a file that is not a store is moved aside as "
            "`settings.db.corrupt-<UTC time>`",
        .error = "--settings needs a path",
        .read = ReadPath<&EngineOptions::settingsPath>,
    },
    CommandLineOption{
        .name = "--input",
        .argument = "FILE",
        .help = "timed input, one event a line (see README.md)",
        .readme = "timed input, format below; a malformed line stops the run with its line number; a folder, "
                  "pipe or device is refused",
        .error = "--input needs a path",
        .read = ReadPath<&EngineOptions::inputScript>,
    },
    CommandLineOption{
        .name = "--capture-frame",
        .argument = "PATH",
        .help = "write the last frame as PNG at exit",
        .readme = "the last frame as PNG, written at exit",
        .error = "--capture-frame needs a path",
        .read = ReadPath<&EngineOptions::captureFrame>,
    },
    CommandLineOption{
        .name = "--capture-audio",
        .argument = "PATH",
        .help = "write everything mixed as WAV at exit",
        .readme =
            "everything mixed as a WAV file (32-bit float stereo, extensible format), written at exit "
            "(with or without `--headless`); aligned with the mix, so a sound placed at a frame is found "
            "at that frame: the 1.5 ms by which the output limiter's look-ahead delays what the device "
            "plays is taken out",
        .error = "--capture-audio needs a path",
        .read = ReadPath<&EngineOptions::captureAudio>,
    },
    CommandLineOption{
        .name = "--dump-scene",
        .argument = "PATH",
        .help = "write the scene as JSON at exit",
        .readme = "the scene as JSON at exit (format below)",
        .error = "--dump-scene needs a path",
        .read = ReadPath<&EngineOptions::dumpScene>,
    },
    CommandLineOption{
        .name = "--audio",
        .argument = "sdl|jack",
        .help = "the sound output with a window: SDL's device (default) or a JACK server",
        .readme = "the sound output with a window: `sdl` (default), SDL's default output device; `jack`, a "
                  "running JACK server: a client `Pulvano` with two output ports `out_1` and `out_2`, mixed "
                  "one period at a time (the buffer is the server's period, and follows it when it changes), "
                  "reconnected with its ports when the server restarts. Without a server at start the error "
                  "is logged and the app runs silent",
        .error = "--audio needs sdl or jack",
        .read =
            [](CommandLine& l, const std::string& v) {
                if (v != "sdl" && v != "jack") return false;
                // Kept as the word itself; ParseCommandLine compares it with "jack" when
                // --audio-ports is given.
                l.options.audioOutput = v;
                return true;
            },
    },
    CommandLineOption{
        .name = "--audio-ports",
        .argument = "PORTS",
        .help = "where JACK's two outputs go: none, PORT or PORT,PORT (default: the system's playback)",
        .readme = "with `--audio jack`: where the two outputs are connected each time the client starts: "
                  "`none`, `PORT` (both outputs to it) or `PORT,PORT` (JACK names, `client:port`); default "
                  "the server's first two playback ports",
        .error = "--audio-ports needs none, PORT or PORT,PORT",
        .read =
            [](CommandLine& l, const std::string& v) {
                // An empty value has to be refused because ParseCommandLine takes an empty
                // audioPorts to mean that the option was not given.
                if (v.empty()) return false;
                // Stored as typed: the value is not split at the comma here, nor are the port
                // names looked up.
                l.options.audioPorts = v;
                return true;
            },
    },
    CommandLineOption{
        .name = "--audio-buffer",
        .argument = "N",
        .help = "audio device buffer in frames (default 128)",
        .readme = "audio device buffer in frames, default 128. A power of two gives way to the device's own "
                  "buffer where the device insists on one; any other size is what the mixer is asked for at "
                  "every call, and SDL reblocks between it and the device",
        .error = "--audio-buffer needs a number of frames from 16 to 8192",
        .read =
            [](CommandLine& l, const std::string& v) {
                // Any whole number from 16 to 8192 passes, not just powers of two, so 100 is as
                // good as 128 here.
                return Whole(v, l.options.audioBuffer, 16) && l.options.audioBuffer <= 8192;
            },
    },
    CommandLineOption{
        .name = "--audio-timing",
        .argument = "MODE",
        .help = "stamped (default): a hit sounds one buffer after its input arrived;\n"
                "next-block: at the start of the next buffer",
        .readme =
            "where a hit's sound starts on the audio device. `stamped` (default): one buffer after the "
            "moment its touch, click or key arrived, placed to the sample by the device's clock (a "
            "delay-locked loop through the callbacks' times, laid along the earliest of the recent ones, so "
            "a late wake-up does not move it), so every hit has the same delay and none starts in a frame "
            "before its place, however late a callback woke; a hit that reaches the mixer too late for its "
            "place starts with the next buffer. `next-block`: at the start of the next buffer, so the delay "
            "varies by up to one buffer. Headless runs always start sounds with the next block, in step "
            "with the frames",
        .error = "--audio-timing needs stamped or next-block",
        .read = ReadAudioTiming,
    },
    CommandLineOption{
        .name = "--midi",
        .argument = "on|off",
        .help = "read MIDI drum kits and pad controllers (default: on with a window)",
        .readme =
            "read MIDI drum kits and pad controllers (the ALSA sequencer's and JACK's ports); default on "
            "with a window, off headless",
        .error = "--midi needs on or off",
        .read =
            [](CommandLine& l, const std::string& v) {
                if (v != "on" && v != "off") return false;
                // Only "on" and "off" get this far, so whatever is not "on" means off.
                l.options.midi = v == "on";
                return true;
            },
    },
    CommandLineOption{
        .name = "--scene",
        .argument = "PATH",
        .help = "the scene file under the assets (default Scenes/Main.json)",
        .readme = "the scene file under the assets, default `Scenes/Main.json`",
        .error = "--scene needs a path",
        .read = [](CommandLine& l, const std::string& v) { return !(l.options.scene = v).empty(); },
    },
    CommandLineOption{
        .name = "--assets",
        .argument = "PATH",
        .help = "the asset folder (default: share/pulvano beside bin/ when installed, else the checkout's)",
        .readme = "the asset folder; default `$PULVANO_ASSET_DIR`, else `share/pulvano` beside the program's "
                  "`bin/` folder when it holds the main scene (an installed app), else the `assets/` of the "
                  "checkout it was built from. The first log line names the folder in use",
        .error = "--assets needs a path",
        .read = [](CommandLine& l, const std::string& v) { return !(l.assetRoot = v).empty(); },
    },
    CommandLineOption{
        .name = "--services",
        .argument = "URL",
        .help = "the base address of every online service (http:// or https://)",
        .readme =
            "the base address of every online service for this run (`http://` or `https://`), such as a "
            "reference server started with `./serve`; default the `baseAddress` of "
            "`assets/Config/Services.json` (empty: no services)",
        .error = "--services needs a base address starting with http:// or https://",
        .read = ReadServices,
    },
    CommandLineOption{
        .name = "--record",
        .argument = "PATH.mid",
        .help = "write the hits of the run as a MIDI file at exit",
        .readme =
            "write the hits of the run (touch, mouse, keys and MIDI, with or without `--headless`) as a "
            "Standard MIDI File at exit: type 0, General MIDI percussion on channel 10, each pad's own note "
            "(see [Takes](#takes-and-the-metronome)) and velocity, at the output frame where it sounded; the "
            "tempo is the metronome's. A headless run's hit delivered before frame F sounds at F / fps "
            "seconds exactly",
        .error = "--record needs a path",
        .read = ReadPath<&EngineOptions::recordMidi>,
    },
    CommandLineOption{
        .name = "--render",
        .argument = "IN.mid",
        .help = "render a MIDI file to --out with the kit on screen, then exit",
        .readme =
            "render a MIDI file offline to `--out` on the kit on screen (the stored kit) or `--kit`, through "
            "the same mixer, reverb and lag settings as the app (see [Takes](#takes-and-the-metronome)), "
            "faster than real time; draws nothing and exits. Notes play as a MIDI drum kit's do (channel 10 "
            "when the file has notes there, else every channel). A MIDI file that cannot be read stops with "
            "its reason and exit status 1, and nothing is written",
        .error = "--render needs a path",
        .read = ReadPath<&EngineOptions::renderMidi>,
    },
    CommandLineOption{
        .name = "--out",
        .argument = "FILE",
        .help = "the sound file --render writes (.wav or .flac)",
        .readme = "the sound file `--render` writes: WAV of 32-bit float samples, or FLAC of 24-bit ones",
        .error = "--out needs a file ending in .wav or .flac",
        .read =
            [](CommandLine& l, const std::string& v) {
                // The extension runs from the last dot and includes it, so "take.1.wav" gives
                // ".wav". A file called just ".wav" counts as a name without an extension and is
                // refused.
                std::string extension = std::filesystem::path(v).extension().string();
                // Lower-casing lets "Take.WAV" through. The cast to unsigned char is needed
                // because tolower is undefined for negative values, which a plain char can hold
                // for bytes outside ASCII.
                for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (extension != ".wav" && extension != ".flac") return false;
                // The path is stored as it was typed; only the copy of its extension was
                // lower-cased.
                l.options.renderOut = v;
                return true;
            },
    },
    CommandLineOption{
        .name = "--kit",
        .argument = "rock|jazz|metal",
        .help = "the kit --render plays (default: the kit on screen)",
        .readme = "the kit `--render` plays, instead of the kit on screen",
        .error = "--kit needs rock, jazz or metal",
        .read =
            [](CommandLine& l, const std::string& v) {
                // The names are matched exactly, so "Rock" is refused. An empty value is refused
                // too, which leaves an empty renderKit to mean that no kit was asked for.
                if (v != "rock" && v != "jazz" && v != "metal") return false;
                l.options.renderKit = v;
                return true;
            },
    },
    CommandLineOption{
        .name = "--metronome",
        .argument = "BPM",
        .help = "click from the start at 40 to 240 beats a minute",
        .readme = "click from the start at 40 to 240 beats a minute (beats a bar and level as stored; "
                  "nothing is stored)",
        .error = "--metronome needs a tempo from 40 to 240 beats a minute",
        .read =
            [](CommandLine& l, const std::string& v) {
                // The tempo is a whole number with both ends allowed: 40 and 240 pass, while 39,
                // 241 and "120.5" do not.
                return Whole(v, l.options.metronomeBpm, 40) && l.options.metronomeBpm <= 240;
            },
    },
    CommandLineOption{
        .name = "--help",
        .help = "this text",
        .readme = "the options with a line each, on standard output (also `-h`)",
        .read = [](CommandLine& l, const std::string&) { return l.help = true; },
        .alias = "-h",
    },
};

// Where the --help text of every option starts.
constexpr size_t kHelpColumn = 25;

// Finds the table entry whose name or alias equals the argument exactly, or returns nullptr. There
// is no "--name=value" form: "--screen=800x600" matches nothing and ends as an unknown option. The
// pointer refers to the static table, so it stays valid after the call.
const CommandLineOption* FindOption(const std::string& arg) {
    // The test for an empty alias matters: without it an empty argument would match --headless,
    // the first entry, which has no alias.
    for (const CommandLineOption& option : kOptions)
        if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
    return nullptr;
}

// Gives the option as a user types it, such as "--screen WxH", or the name alone for a switch. The
// help text and the README table share it, so they show the same form.
std::string Usage(const CommandLineOption& option) {
    std::string usage(option.name);
    if (!option.argument.empty()) usage.append(" ").append(option.argument);
    return usage;
}

// Lays the options out in two columns, usage on the left and help text from kHelpColumn on. A help
// text may hold line breaks, and its later lines are indented to the same column.
std::string BuildHelp() {
    std::string help = "usage: pulvano [options]\n";
    for (const CommandLineOption& option : kOptions) {
        std::string line = "  " + Usage(option);
        // Pads with spaces up to the column but keeps at least one space after a long usage. "
        // --headless" is 12 characters and grows to 25; a usage of 30 characters would become 31
        // and push its text to the right.
        line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
        std::string_view text = option.help;
        // Cuts the text at its line breaks. For "ab\ncd" start goes 0, 3, 6 and the loop ends
        // because 6 is past the size of 5. With "<=" an empty help text still runs once, so the
        // option's name is printed.
        for (size_t start = 0; start <= text.size();) {
            // find returns npos on the last line, and min turns that into the end of the text.
            size_t end = std::min(text.find('\n', start), text.size());
            help += line;
            help.append(text.substr(start, end - start)).append("\n");
            // The usage belongs on the first line only, so from here on the left column is blank.
            line.assign(kHelpColumn, ' ');
            start = end + 1;
        }
    }
    return help;
}

// A markdown table cell cannot hold a bare '|'.
std::string EscapeCell(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The backslash goes in front of the bar, so "on|off" becomes "on\|off". Other characters
        // pass unchanged, backslashes included.
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// A view of the static table, which the caller may keep but does not own.
std::span<const CommandLineOption> CommandLineOptions() {
    return kOptions;
}

const char* CommandLineHelp() {
    // Built on the first call and kept for the rest of the run, which is what lets the function
    // return a plain pointer into it.
    static const std::string help = BuildHelp();
    return help.c_str();
}

// Builds a header and one row for each option, in table order. The --midi row starts with "|
// `--midi on\|off` |". Usage and description are escaped, because the bars in values such as
// "on|off" would otherwise split the cell. A readme text must hold no line break, unlike a help
// text, since a table row ends with its line.
std::string CommandLineReadmeTable() {
    std::string table = "| option | meaning |\n|---|---|\n";
    for (const CommandLineOption& option : kOptions)
        table += "| `" + EscapeCell(Usage(option)) + "` | " + EscapeCell(option.readme) + " |\n";
    return table;
}

// Returns either the complete settings or the first error met; a half-filled line is not handed
// out. The first element is already looked up as an option, so the caller must leave out the
// program's name.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const CommandLineOption* option = FindOption(args[i]);
        if (option == nullptr) return Error{"unknown option " + args[i] + " (see --help)"};
        std::string value;
        // The argument text in the table decides whether a value follows. A switch such as
        // --headless takes none and gets an empty string, so the next argument is read as an
        // option again.
        if (!option->argument.empty()) {
            // A value missing at the end of the line gives the same message as a bad one, so an
            // option that takes a value needs its error text in the table.
            if (i + 1 >= args.size()) return Error{std::string(option->error)};
            // Takes the next argument whatever it looks like and moves i past it. In "--settings
            // --headless" the second word becomes the path, not a switch.
            value = args[++i];
        }
        // An option given twice is read twice and the later value replaces the earlier. --help
        // only sets a flag here, so the arguments after it are still checked and "--help --bogus"
        // is an error.
        if (!option->read(line, value)) return Error{std::string(option->error)};
    }
    const EngineOptions& o = line.options;
    // An empty string stands for an option that was not given, here and in the tests below. That
    // holds because the read functions of these options refuse empty values.
    if (!o.audioPorts.empty() && o.audioOutput != "jack") return Error{"--audio-ports needs --audio jack"};
    if (!o.renderMidi.empty() && o.renderOut.empty())
        return Error{"--render needs --out OUT.wav or OUT.flac"};
    // With the test above, this makes --render and --out come as a pair: both or neither.
    if (o.renderMidi.empty() && !o.renderOut.empty()) return Error{"--out is the file of --render"};
    // By now --out without --render has been refused, so what is caught here is --kit without a
    // file to render.
    if (o.renderMidi.empty() && !o.renderKit.empty()) return Error{"--kit is the kit of --render"};
    return line;
}

}  // namespace engine
