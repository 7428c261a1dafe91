#!/usr/bin/env python3
"""tools/check-includes against small trees: a clean tree passes, and each kind of include the layering
forbids, added to it one at a time, is caught and named by file and line. Then the repository itself
passes. Usage: check_includes_test.py REPO_ROOT SCRATCH_DIR"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
SCRATCH = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
TOOL = REPO / "tools" / "check-includes"

# One file in each unit an include below may point at, each including only what the layering allows.
CLEAN_TREE = {
    "platform/base/Log.h": "#include <string>\n#include <sys/types.h>\n",
    "platform/settings/SettingsStore.cpp": '#include <sqlite3.h>\n#include "platform/base/Log.h"\n',
    "platform/mixer/WavDecoder.cpp": "#include <sndfile.h>\n#include <samplerate.h>\n",
    "platform/web/WebRequest.h": '#include "platform/base/Log.h"\n',
    "platform/web/curl/CurlTransport.cpp": '#include <curl/curl.h>\n#include "platform/web/WebRequest.h"\n',
    "platform/runtime/App.h": "#include <platform/base/Log.h>\n",
    "platform/backend/sdl/SdlHandles.h": '#include <SDL.h>\n#include "platform/runtime/App.h"\n',
    "platform/backend/jack/JackConnection.cpp": '#include <jack/jack.h>\n#include "platform/runtime/App.h"\n',
    "platform/backend/midi/MidiInput.cpp": ('#include <rtmidi/RtMidi.h>\n'
                                            '#include "platform/backend/jack/JackConnection.cpp"\n'),
    "core/Globals.h": '#include "platform/runtime/App.h"\n',
    "core/Prefs.h": '#include "core/Globals.h"\n',
    "apptools/popup/Vantix.h": '#include "platform/runtime/App.h"\n',
    "services/Analytics.h": '#include "apptools/popup/Vantix.h"\n',
    "kits/DrumKit.h": '#include "core/Globals.h"\n',
    "menus/MainMenu.h": '#include "kits/DrumKit.h"\n#include "core/Prefs.h"\n',
    "core/AppController.h": '#include "kits/DrumKit.h"\n#include "services/Analytics.h"\n',
    "core/AppController.cpp": '#include "core/AppController.h"\n#include "menus/MainMenu.h"\n',
    "app/AppComponents.h": "void RegisterAppComponents();\n",
    "app/main.cpp": ('#include "app/AppComponents.h"\n#include "core/AppController.h"\n'
                     '#include "platform/backend/sdl/SdlHandles.h"\n'),
    "server/ServicesServer.cpp": ('#include <httplib.h>\n#include <openssl/evp.h>\n#include <microhttpd.h>\n'
                                  '#include <libpq-fe.h>\n#include "platform/base/Log.h"\n'),
    "tests/support/Loopback.h": "#include <netinet/in.h>\n",
    "tests/engine/EngineTest.cpp": ('#include <gtest/gtest.h>\n#include <SDL.h>\n#include "tests/support/Loopback.h"\n'
                                    '#include "platform/backend/midi/MidiInput.cpp"\n#include "server/ServicesServer.cpp"\n'),
    "benchmarks/render/RenderBench.cpp": '#include <benchmark/benchmark.h>\n#include "platform/backend/sdl/SdlHandles.h"\n',
}

# (what is wrong, the file added to the clean tree, its text, a piece of the message that must name it).
VIOLATIONS = [
    ("an include in angle brackets up the order", "platform/base/Paths.h",
     "#include <platform/runtime/App.h>\n", "platform/base may not include platform/runtime"),
    ("a quoted include up the order", "platform/base/Paths.h",
     '#include "platform/web/WebRequest.h"\n', "platform/base may not include platform/web"),
    ("a relative include up the order", "platform/base/Paths.h",
     '#include "../runtime/App.h"\n', "platform/base may not include platform/runtime"),
    ("peers in one layer", "platform/settings/Prefs.h",
     '#include "platform/mixer/WavDecoder.cpp"\n', "they are peers in one layer"),
    ("app code reaching a backend", "core/Globals.cpp",
     '#include "platform/backend/sdl/SdlHandles.h"\n', "only platform/backend, app, tests"),
    ("engine code reaching a backend", "platform/runtime/Engine.cpp",
     "#include <platform/backend/midi/MidiInput.cpp>\n", "may include platform/backend"),
    ("one backend reaching the other", "platform/backend/midi/MidiPort.cpp",
     '#include "platform/backend/sdl/SdlHandles.h"\n', "they are peers in one layer"),
    ("the server reaching the menus", "server/Policies.cpp",
     '#include "menus/MainMenu.h"\n', "server sees only platform, not menus"),
    ("the server reaching app state", "server/Store.cpp",
     '#include "core/Globals.h"\n', "server sees only platform, not core"),
    ("the server reaching a backend", "server/Store.cpp",
     '#include "platform/backend/sdl/SdlHandles.h"\n', "may include platform/backend"),
    ("curl outside its wrapper", "platform/web/WebResponse.h",
     "#include <curl/curl.h>\n", "curl is wrapped by platform/web/curl"),
    ("SDL in an app component", "menus/Settings.cpp",
     "#include <SDL.h>\n", "SDL is wrapped by platform/backend/sdl"),
    ("SDL_mixer outside the mixer benchmark", "tests/render/RenderTest.cpp",
     "#include <SDL_mixer.h>\n", "SDL_mixer is wrapped by benchmarks/mixer"),
    ("SQLite outside the settings store", "platform/runtime/UserSettings.cpp",
     "#include <sqlite3.h>\n", "SQLite is wrapped by platform/settings"),
    ("sndfile outside the mixer", "kits/DrumPad.cpp",
     "#include <sndfile.h>\n", "sndfile is wrapped by platform/mixer"),
    ("samplerate outside the mixer", "platform/sceneaudio/AudioSource.cpp",
     "#include <samplerate.h>\n", "samplerate is wrapped by platform/mixer"),
    ("httplib outside the server", "platform/web/WebTransport.cpp",
     '#include "httplib.h"\n', "httplib is wrapped by server"),
    ("OpenSSL outside the server", "platform/cloud/CloudIdentity.cpp",
     "#include <openssl/sha.h>\n", "OpenSSL is wrapped by server"),
    ("JACK outside the JACK backend", "platform/backend/midi/MidiPort.cpp",
     "#include <jack/jack.h>\n", "JACK is wrapped by platform/backend/jack"),
    ("the JACK backend reaching the MIDI backend", "platform/backend/jack/JackMidi.cpp",
     '#include "platform/backend/midi/MidiInput.cpp"\n', "above it"),
    ("RtMidi outside the MIDI backend", "platform/input/MidiParser.cpp",
     "#include <rtmidi/RtMidi.h>\n", "RtMidi is wrapped by platform/backend/midi"),
    ("microhttpd outside the server", "platform/web/WebRequest.cpp",
     "#include <microhttpd.h>\n", "microhttpd is wrapped by server"),
    ("libpq outside the server", "platform/settings/SqliteDatabase.cpp",
     "#include <libpq-fe.h>\n", "libpq is wrapped by server"),
    ("a library the tool does not know", "platform/mixer/Mixer.cpp",
     "#include <portaudio.h>\n", "add the library to LIBRARIES"),
    ("the shared state reaching the kits", "core/Globals.cpp",
     '#include "kits/DrumKit.h"\n', "core may not include kits"),
    ("the shared state reaching the menus", "core/Prefs.cpp",
     '#include "menus/MainMenu.h"\n', "core may not include menus"),
    ("the kits reaching the controller", "kits/Rockset.cpp",
     '#include "core/AppController.h"\n', "kits may not include core/AppController"),
    ("the kits reaching the menus", "kits/Rockset.cpp",
     '#include "menus/MainMenu.h"\n', "kits may not include menus"),
    ("the toolkit reaching the services", "apptools/popup/Vantix.cpp",
     '#include "services/Analytics.h"\n', "apptools may not include services"),
    ("app code reaching the executable", "menus/MainMenu.cpp",
     '#include "app/AppComponents.h"\n', "menus may not include app"),
    ("the engine reaching test support", "platform/runtime/Engine.cpp",
     '#include "tests/support/Loopback.h"\n', "platform/runtime may not include tests/support"),
    ("a folder in no layer", "platform/widgets/Knob.cpp", "#include <string>\n", None),
]


def write_tree(root, files):
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run_tool(root):
    return subprocess.run([sys.executable, str(TOOL), str(root)], capture_output=True, text=True)


class CheckIncludesTest(unittest.TestCase):
    def make_tree(self, extra=None):
        base = tempfile.mkdtemp(prefix="check includes ", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, ignore_errors=True)
        root = pathlib.Path(base)
        write_tree(root, CLEAN_TREE)
        if extra:
            write_tree(root, extra)
        return root

    def test_clean_tree_passes(self):
        result = run_tool(self.make_tree())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"{len(CLEAN_TREE)} files follow the layering", result.stdout)

    def test_each_violation_is_caught_alone(self):
        for what, relative, text, message in VIOLATIONS:
            with self.subTest(what):
                root = self.make_tree({relative: text})
                result = run_tool(root)
                self.assertEqual(result.returncode, 1, f"{what}: passed\n{result.stdout}{result.stderr}")
                problems = [line for line in result.stderr.splitlines() if not line.startswith("check-includes:")]
                self.assertEqual(len(problems), 1, f"{what}: {result.stderr}")
                self.assertTrue(problems[0].startswith(relative), problems[0])
                if message is None:
                    self.assertIn("in no layer", problems[0])
                else:
                    self.assertIn(f"{relative}:1:", problems[0])
                    self.assertIn(message, problems[0])

    def test_unknown_library_message_says_how_to_allow_it(self):
        root = self.make_tree({"platform/mixer/Mixer.cpp": "#include <portaudio.h>\n"})
        result = run_tool(root)
        self.assertIn("tools/check-includes", result.stderr)
        self.assertIn("LIBRARIES", result.stderr)
        self.assertIn("folders that wrap it", result.stderr)

    def test_repository_follows_the_layering(self):
        result = run_tool(REPO)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    if SCRATCH is not None:
        SCRATCH.mkdir(parents=True, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
