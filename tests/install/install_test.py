#!/usr/bin/env python3
"""Installs the build into a temporary prefix (a path with a space) and uses it as a user would: the app
started from another folder with no asset setting, the server's documents, the desktop files checked by
the desktop's validators, and the Debian package built, unpacked into a scratch root and run from there.

usage: install_test.py BUILD_DIR BUILD_PULVANO SOURCE_DIR SCRATCH_DIR
"""
import os, re, shutil, struct, subprocess, sys, unittest

BUILD, BUILD_APP, SOURCE, SCRATCH = sys.argv[1:5]
APP_ID = "app.pulvano.Pulvano"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def clean_env(home):
    """The environment of a user who never set anything: no asset folder, a home of the test's own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("PULVANO_")}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    return env


def run_app(binary, folder, cwd, env=None):
    """Runs an app binary headless for a few frames from `cwd`; returns (process, frame path)."""
    os.makedirs(folder, exist_ok=True)
    frame = os.path.join(folder, "frame.png")
    r = subprocess.run([binary, "--headless", "--fixed-fps", "60", "--quit-after", "5",
                        "--settings", os.path.join(folder, "settings.db"), "--capture-frame", frame],
                       cwd=cwd, env=env or clean_env(folder), capture_output=True, text=True, timeout=120)
    return r, frame


def png_header(path):
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25]


def help_options(binary):
    out = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=60).stdout
    return sorted(set(re.findall(r"(?m)^\s+(--[a-z][a-z0-9-]*)", out)))


class InstallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.prefix = os.path.join(SCRATCH, "with space", "prefix")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], capture_output=True, text=True,
                           timeout=300)
        assert r.returncode == 0, r.stdout + r.stderr
        cls.share = os.path.join(cls.prefix, "share")
        cls.elsewhere = os.path.join(SCRATCH, "elsewhere")
        os.makedirs(cls.elsewhere)
        # What the build's own binary draws from the checkout: the installed one must draw the same.
        r, cls.reference = run_app(BUILD_APP, os.path.join(SCRATCH, "reference"), SCRATCH,
                                   dict(clean_env(os.path.join(SCRATCH, "reference")),
                                        PULVANO_ASSET_DIR=os.path.join(SOURCE, "assets")))
        assert r.returncode == 0, r.stderr

    def test_the_installed_app_starts_from_another_folder_on_its_installed_assets(self):
        r, frame = run_app(os.path.join(self.prefix, "bin", "pulvano"), os.path.join(SCRATCH, "installed"),
                           self.elsewhere)
        self.assertEqual(r.returncode, 0, r.stderr)
        first = r.stderr.splitlines()[0]
        self.assertEqual(first, "[info] Assets from " + os.path.join(self.share, "pulvano"))
        with open(frame, "rb") as a, open(self.reference, "rb") as b:
            self.assertEqual(a.read(), b.read(), "the installed app drew another first frame")

    def test_an_installed_folder_without_the_main_scene_is_passed_over(self):
        # A copy of the tree whose share folder lost its scene: the program must not pick it.
        copy = os.path.join(SCRATCH, "broken tree")
        shutil.copytree(self.prefix, copy, symlinks=True)
        os.remove(os.path.join(copy, "share", "pulvano", "Scenes", "Main.json"))
        r, _ = run_app(os.path.join(copy, "bin", "pulvano"), os.path.join(SCRATCH, "broken-run"), self.elsewhere)
        self.assertNotIn(os.path.join(copy, "share", "pulvano"), r.stderr.splitlines()[0])

    def test_an_asset_option_still_wins(self):
        folder = os.path.join(SCRATCH, "option")
        os.makedirs(folder, exist_ok=True)
        r = subprocess.run([os.path.join(self.prefix, "bin", "pulvano"), "--headless", "--quit-after", "2",
                            "--assets", os.path.join(SOURCE, "assets"),
                            "--settings", os.path.join(folder, "settings.db")],
                           cwd=self.elsewhere, env=clean_env(folder), capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines()[0], "[info] Assets from " + os.path.join(SOURCE, "assets"))

    def test_the_server_and_its_documents_are_installed(self):
        server = os.path.join(self.prefix, "bin", "pulvano-services")
        self.assertEqual(subprocess.run([server, "--help"], capture_output=True, timeout=60).returncode, 0)
        for doc in ("privacy-policy.txt", "terms-of-service.txt"):
            installed = os.path.join(self.share, "pulvano-services", "policies", doc)
            with open(installed, "rb") as a, open(os.path.join(SOURCE, "server", "policies", doc), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_the_desktop_entry_and_metainfo_pass_their_validators(self):
        desktop = os.path.join(self.share, "applications", APP_ID + ".desktop")
        r = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("error", r.stdout.lower())
        with open(desktop) as f:
            text = f.read()
        self.assertIn("Categories=AudioVideo;Audio;Music;Game;\n", text)
        self.assertIn(f"Icon={APP_ID}\n", text)
        metainfo = os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.share, "doc", "pulvano", "screenshots", "rock-kit.png")))
        self.assertEqual(png_header(os.path.join(self.share, "doc", "pulvano", "screenshots", "rock-kit.png"))[:2],
                         (1280, 720))

    def test_icons_at_every_size_and_as_svg(self):
        for size in ICON_SIZES:
            png = os.path.join(self.share, "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
            width, height, colour_type = png_header(png)
            self.assertEqual((width, height), (size, size), png)
            self.assertEqual(colour_type, 6, f"{png}: the icon lost its transparency")
        svg = os.path.join(self.share, "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
        with open(svg) as f:
            self.assertTrue(f.read().startswith("<svg "))

    def test_manual_pages_render_cleanly_and_list_every_option(self):
        for page, binary in (("man1/pulvano.1", "pulvano"), ("man8/pulvano-services.8", "pulvano-services")):
            path = os.path.join(self.share, "man", page)
            r = subprocess.run(["groff", "-man", "-ww", "-z", path], capture_output=True, text=True, timeout=60)
            self.assertEqual((r.returncode, r.stderr), (0, ""), page)
            with open(path) as f:
                text = f.read().replace("\\-", "-")
            options = help_options(os.path.join(self.prefix, "bin", binary))
            self.assertGreater(len(options), 2)
            for option in options:
                self.assertIn(f"\\fB{option}\\fR", text, f"{page} misses {option}")


class DebianPackage(unittest.TestCase):
    def test_the_package_unpacks_runs_and_declares_what_its_binaries_link(self):
        out = os.path.join(SCRATCH, "deb")
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(debs), 1, debs)
        deb = os.path.join(out, debs[0])
        self.assertRegex(debs[0], r"^pulvano_1\.0_[a-z0-9]+\.deb$")
        root = os.path.join(SCRATCH, "scratch root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=300)
        r, frame = run_app(os.path.join(root, "usr", "bin", "pulvano"), os.path.join(SCRATCH, "from-deb"),
                           SCRATCH)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines()[0],
                         "[info] Assets from " + os.path.join(root, "usr", "share", "pulvano"))
        self.assertEqual(png_header(frame)[:2], (1280, 720))

        declared = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True,
                                  check=True).stdout.strip()
        # dpkg-shlibdeps reads a source package's control file: a minimal one of the test's own.
        work = os.path.join(SCRATCH, "shlibdeps")
        os.makedirs(os.path.join(work, "debian"), exist_ok=True)
        with open(os.path.join(work, "debian", "control"), "w") as f:
            f.write("Source: pulvano\n\nPackage: pulvano\nArchitecture: any\n")
        binaries = [os.path.join(root, "usr", "bin", b) for b in ("pulvano", "pulvano-services")]
        found = subprocess.run(["dpkg-shlibdeps", "-O", *(f"-e{b}" for b in binaries)], cwd=work,
                               capture_output=True, text=True, timeout=300)
        self.assertEqual(found.returncode, 0, found.stderr)
        needed = found.stdout.strip().split("=", 1)[1]
        split = lambda text: sorted(p.strip() for p in text.split(",") if p.strip())
        self.assertEqual(split(declared), split(needed))
        self.assertIn("libsdl2", declared)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
