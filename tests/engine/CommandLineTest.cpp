// The command line: each option read into its field, each bad value refused with the option's message,
// --help listing every option, and README.md's table of options the one the parser's table makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/CommandLine.h"

namespace {

using engine::CommandLine;
using engine::ParseCommandLine;

// Checks the parser by handing it argument lists and comparing what comes back. Tests of accepted
// input go through this helper, which records a failure with the parser's text and then returns a
// default CommandLine, so the caller's field checks still run. Tests of refused input call
// ParseCommandLine themselves, since they need the error. The last two tests walk or print the
// parser's own option table and hold the help text and README.md to it, so a new option is covered
// without an edit here.
CommandLine Parsed(const std::vector<std::string>& args) {
    auto parsed = ParseCommandLine(args);
    EXPECT_TRUE(parsed) << parsed.ErrorText();
    return parsed ? parsed.Value() : CommandLine{};
}

TEST(CommandLineTest, EachOptionIsReadIntoItsField) {
    // The list holds no program name: its first element is already an option. A value with a
    // space, such as "some assets", is one element and has to reach its field whole.
    CommandLine line = Parsed({"--headless",
                               "--fixed-fps",
                               "30",
                               "--realtime",
                               "--quit-after",
                               "0",
                               "--screen",
                               "800x600",
                               "--settings",
                               "s.db",
                               "--input",
                               "in.txt",
                               "--capture-frame",
                               "f.png",
                               "--capture-audio",
                               "a.wav",
                               "--dump-scene",
                               "d.json",
                               "--audio-buffer",
                               "256",
                               "--audio-timing",
                               "next-block",
                               "--midi",
                               "off",
                               "--scene",
                               "Scenes/K.json",
                               "--assets",
                               "some assets",
                               "--services",
                               "http://127.0.0.1:8080"});
    const engine::EngineOptions& o = line.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fixedFps, 30);
    EXPECT_TRUE(o.realtime);
    // Zero is a real value here, distinct from the -1 that stands when the option is absent, so a
    // parser that took 0 for "not given" would fail.
    EXPECT_EQ(o.quitAfter, 0);
    EXPECT_EQ(o.screen.w, 800);
    EXPECT_EQ(o.screen.h, 600);
    EXPECT_EQ(o.settingsPath, "s.db");
    EXPECT_EQ(o.inputScript, "in.txt");
    EXPECT_EQ(o.captureFrame, "f.png");
    EXPECT_EQ(o.captureAudio, "a.wav");
    EXPECT_EQ(o.dumpScene, "d.json");
    EXPECT_EQ(o.audioBuffer, 256);
    EXPECT_EQ(o.audioTiming, engine::AudioTiming::NextBlock);
    // The field is an optional, and an empty optional compares unequal to false, so this passes
    // only when "off" was read and stored.
    EXPECT_EQ(o.midi, false);
    EXPECT_EQ(o.scene, "Scenes/K.json");
    EXPECT_EQ(line.assetRoot, "some assets");
    EXPECT_EQ(o.servicesUrl, "http://127.0.0.1:8080");
    EXPECT_FALSE(line.help);
}

TEST(CommandLineTest, NoOptionsLeaveTheDefaults) {
    CommandLine line = Parsed({});
    EXPECT_FALSE(line.options.headless);
    EXPECT_EQ(line.options.quitAfter, -1);
    EXPECT_EQ(line.options.audioTiming, engine::AudioTiming::Stamped);
    EXPECT_FALSE(line.options.midi.has_value());
    EXPECT_EQ(line.options.scene, "Scenes/Main.json");
    EXPECT_TRUE(Parsed({"-h"}).help);
    EXPECT_TRUE(Parsed({"--help"}).help);
    // --render and --out are given together because either one alone is refused, and --kit needs
    // --render too. The upper-case OUT.FLAC shows that the check of the ending accepts capitals,
    // while the path is kept as typed. 240 is the highest tempo accepted; the next test has 241
    // refused.
    const CommandLine takes = Parsed({"--render", "a b.mid", "--out", "OUT.FLAC", "--kit", "metal",
                                      "--metronome", "240", "--record", "r.mid"});
    EXPECT_EQ(takes.options.renderMidi, "a b.mid");
    EXPECT_EQ(takes.options.renderOut, "OUT.FLAC");
    EXPECT_EQ(takes.options.renderKit, "metal");
    EXPECT_EQ(takes.options.metronomeBpm, 240);
    EXPECT_EQ(takes.options.recordMidi, "r.mid");
    EXPECT_EQ(Parsed({"--midi", "on"}).options.midi, true);
    EXPECT_EQ(Parsed({"--audio-timing", "stamped"}).options.audioTiming, engine::AudioTiming::Stamped);
}

TEST(CommandLineTest, BadValuesAreRefusedWithTheOptionsMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Numeric limits are probed one step outside: 0 and 1001 for 1 to 1000, 15 and 8193 for 16 to
    // 8192, 39 and 241 for 40 to 240. "60fps" shows that the number must fill the whole value. A
    // missing value and a bad one give the same message. The rows with --render, --out and --kit
    // also cover rules between options, where each is well formed by itself and the combination is
    // still refused.
    const Case cases[] = {
        {{"--fixed-fps"}, "--fixed-fps needs a number of frames a second from 1 to 1000"},
        {{"--fixed-fps", "0"}, "--fixed-fps needs a number of frames a second from 1 to 1000"},
        {{"--fixed-fps", "1001"}, "--fixed-fps needs a number of frames a second from 1 to 1000"},
        {{"--fixed-fps", "60fps"}, "--fixed-fps needs a number of frames a second from 1 to 1000"},
        {{"--quit-after", "-1"}, "--quit-after needs a number of frames"},
        {{"--screen", "1280"}, "--screen needs WIDTHxHEIGHT in pixels, such as 1280x720"},
        {{"--screen", "0x720"}, "--screen needs WIDTHxHEIGHT in pixels, such as 1280x720"},
        {{"--screen", "16385x720"}, "--screen needs WIDTHxHEIGHT in pixels, such as 1280x720"},
        {{"--settings"}, "--settings needs a path"},
        {{"--settings", ""}, "--settings needs a path"},
        {{"--input", ""}, "--input needs a path"},
        {{"--capture-frame"}, "--capture-frame needs a path"},
        {{"--capture-audio", ""}, "--capture-audio needs a path"},
        {{"--dump-scene"}, "--dump-scene needs a path"},
        {{"--scene", ""}, "--scene needs a path"},
        {{"--assets"}, "--assets needs a path"},
        {{"--audio-buffer", "15"}, "--audio-buffer needs a number of frames from 16 to 8192"},
        {{"--audio-buffer", "8193"}, "--audio-buffer needs a number of frames from 16 to 8192"},
        {{"--audio-timing", "late"}, "--audio-timing needs stamped or next-block"},
        {{"--midi", "yes"}, "--midi needs on or off"},
        {{"--services", "ftp://host"}, "--services needs a base address starting with http:// or https://"},
        {{"--services", "http://"}, "--services needs a base address starting with http:// or https://"},
        {{"--services", "http://a b"}, "--services needs a base address starting with http:// or https://"},
        {{"--headless", "--bogus"}, "unknown option --bogus (see --help)"},
        {{"--record", ""}, "--record needs a path"},
        {{"--render", "in.mid"}, "--render needs --out OUT.wav or OUT.flac"},
        {{"--out", "out.wav"}, "--out is the file of --render"},
        {{"--render", "in.mid", "--out", "out.mp3"}, "--out needs a file ending in .wav or .flac"},
        {{"--render", "in.mid", "--out", "out.wav", "--kit", "disco"}, "--kit needs rock, jazz or metal"},
        {{"--kit", "jazz"}, "--kit is the kit of --render"},
        {{"--metronome", "39"}, "--metronome needs a tempo from 40 to 240 beats a minute"},
        {{"--metronome", "241"}, "--metronome needs a tempo from 40 to 240 beats a minute"},
        {{"--metronome", "fast"}, "--metronome needs a tempo from 40 to 240 beats a minute"},
        {{"headless"}, "unknown option headless (see --help)"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.args);
        // Fatal, because the error text below has meaning only for a refused list; the first list
        // wrongly accepted ends the loop. The label is just the first argument, which several rows
        // share.
        ASSERT_FALSE(parsed) << c.args[0];
        EXPECT_EQ(parsed.ErrorText(), c.error) << c.args[0];
    }
}

TEST(CommandLineTest, HelpListsEveryOption) {
    const std::string help = engine::CommandLineHelp();
    EXPECT_TRUE(help.starts_with("usage: pulvano [options]\n"));
    for (const engine::CommandLineOption& option : engine::CommandLineOptions()) {
        // The line break and two spaces tie the name to the start of a help line, so a mention
        // inside another option's text does not count.
        std::string usage = "\n  " + std::string(option.name);
        if (!option.argument.empty()) usage += " " + std::string(option.argument);
        // The added space stops a name or argument from matching as the beginning of a longer one.
        EXPECT_NE(help.find(usage + " "), std::string::npos) << option.name;
        // Only the first line of an option's help is looked for. For a text without a line break
        // find gives npos, and substr then takes it whole.
        EXPECT_NE(help.find(std::string(option.help.substr(0, option.help.find('\n')))), std::string::npos)
            << option.name;
    }
}

// README.md's table of options, from its header row to the first line that is no table row.
std::string ReadmeTable(const std::string& readme) {
    std::istringstream in(readme);
    std::string line, table;
    bool inside = false;
    while (std::getline(in, line)) {
        // The header must match to the character; if it never does, the result is empty. The
        // header itself also passes the checks below, so it becomes the first row of the result.
        if (line == "| option | meaning |") inside = true;
        if (!inside) continue;
        if (!line.starts_with("|")) break;
        // getline drops the line break, so it is put back; the last row gets one even where the
        // file ends without it.
        table += line + "\n";
    }
    return table;
}

TEST(CommandLineTest, ReadmeTableIsTheParsersTable) {
    const char* path = std::getenv("PULVANO_README");
    // Has to end the test, as the stream below would otherwise be opened from a null pointer.
    ASSERT_NE(path, nullptr) << "PULVANO_README names README.md (set by tests/engine/CMakeLists.txt)";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string table = engine::CommandLineReadmeTable();
    if (ReadmeTable(readme.str()) != table)
        ADD_FAILURE() << "README.md's table of options differs from the table in "
                         "platform/runtime/CommandLine.cpp; replace it with:\n"
                      << table;
}

}  // namespace
