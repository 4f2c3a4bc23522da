"""What a Linux user expects of a program: --help, -h and --version answered before the PC starts,
and `make install` putting the programs, their modules, the tools and the documentation in place.

Usage: host_conventions_e2e.py options PROGRAM...
       host_conventions_e2e.py install SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from program_texts import program_text

PROGRAMS = []
SOURCE_DIR = BUILD_DIR = None


def run(command, **options):
    # No terminal at all: a program that started its PC would fail or wait, not answer.
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=10, **options)


class Options(unittest.TestCase):
    def test_help_and_version_are_answered_and_the_dos_command_line_is_left_alone(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with self.subTest(program=name):
                title = run([program, "/?"]).stdout.splitlines()[0]
                version = re.search(r"v\. (\S+)", title).group(1)
                answer = run([program, "--version"])
                self.assertEqual((answer.returncode, answer.stdout, answer.stderr),
                                 (0, f"{name} {version}\n", ""))
                for option in ["--help", "-h"]:
                    answer = run([program, option])
                    self.assertEqual(answer.returncode, 0)
                    self.assertTrue(answer.stdout.startswith(f"Usage: {name} [PORT# BAUDRATE]\n"),
                                    answer.stdout)
                    for named in ["NIMBO_COM1", "demod:SOURCE", "NIMBO_LPT1", "NIMBO_PICTURE", "man nimbo"]:
                        self.assertIn(named, answer.stdout)
                    self.assertNotIn("\x1b", answer.stdout)
                # With a second argument "-h" is the DOS program's port number: 0, refused.
                answer = run([program, "-h", "9600"])
                self.assertEqual(answer.returncode, 0)
                self.assertIn(program_text("port_failure"), answer.stdout)
                self.assertNotIn("Usage:", answer.stdout)


def cached_option(build_dir, name):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise LookupError(f"{name} is not in {build_dir}'s CMake cache")


class Install(unittest.TestCase):
    def test_make_install_puts_programs_tools_and_documentation_under_destdir(self):
        destination = tempfile.mkdtemp(prefix="nimbo-install-")
        try:
            # `make install` as a user runs it, on the build the tests use, with the options
            # that build has: other ones would rebuild the programs under the running tests.
            result = subprocess.run(
                ["make", "-s", "-C", SOURCE_DIR, "install", f"BUILD_DIR={BUILD_DIR}",
                 f"WERROR={cached_option(BUILD_DIR, 'NIMBO_WERROR')}",
                 f"DESTDIR={destination}", "PREFIX=/opt/nimbo"],
                capture_output=True, text=True, timeout=600)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            root = os.path.join(destination, "opt", "nimbo")
            programs = ["nimbo", "nimbo-polled"] + sorted(
                entry for entry in os.listdir(os.path.join(SOURCE_DIR, "tools"))
                if os.path.isdir(os.path.join(SOURCE_DIR, "tools", entry)))
            for program in programs:
                path = os.path.join(root, "bin", program)
                self.assertTrue(os.access(path, os.X_OK), path)
            for document in ["share/doc/nimbo/nimbo.doc", "share/doc/nimbo/README.md",
                             "share/doc/nimbo/dos.md", "share/doc/nimbo/demodulator.md"]:
                self.assertTrue(os.path.isfile(os.path.join(root, document)), document)
            # Nothing outside DESTDIR's prefix.
            self.assertEqual(os.listdir(destination), ["opt"])
            # The installed programs run from there, and the manual page renders cleanly.
            answer = run([os.path.join(root, "bin", "nimbo"), "--version"])
            self.assertEqual(answer.returncode, 0)
            self.assertTrue(answer.stdout.startswith("nimbo "))
            # The modules where the installed programs look for them: the demodulator is loaded
            # and reports on its recording, until its module is taken away.
            demod = [os.path.join(root, "bin", "nimbo-device"), "demod:/nonexistent/chart.wav"]
            self.assertIn("demod:/nonexistent/chart.wav: /nonexistent/chart.wav: No such file", run(demod).stderr)
            modules = os.path.join(root, "lib", "nimbo")
            for module in ["nimbo-demod-cable.so", "nimbo-picture-chafa.so", "nimbo-picture-window.so",
                           "nimbo-picture-kitty.so", "nimbo-printer-png.so"]:
                self.assertTrue(os.path.isfile(os.path.join(modules, module)), module)
            os.remove(os.path.join(modules, "nimbo-demod-cable.so"))
            self.assertIn(f"cannot load the demodulator: no nimbo-demod-cable.so in {root}/bin/../lib/nimbo",
                          run(demod).stderr)
            # A manual page for every program, each rendering cleanly and giving its synopsis.
            for program, synopsis in [("nimbo-polled", "nimbo-polled [PORT# BAUDRATE]"),
                                      ("nimbo", "nimbo [PORT# BAUDRATE]"),
                                      ("nimbo-demod", "nimbo-demod [OPTIONS] IN -o OUT"),
                                      ("nimbo-device", "nimbo-device [--pty | --listen PORT | --serial PATH]"),
                                      ("nimbo-convert", "nimbo-convert [--from FORMAT] [--to FORMAT] INPUT OUTPUT")]:
                self.assertIn(program, programs)
                page = run(["man", "--warnings", "-l", os.path.join(root, f"share/man/man1/{program}.1")],
                           cwd=os.path.join(root, "share/man"), env={**os.environ, "MANWIDTH": "80"})
                self.assertEqual(page.stderr, "", program)
                self.assertIn(synopsis, " ".join(page.stdout.split()))  # as justified
                if program in ("nimbo", "nimbo-device"):
                    self.assertIn("demod:SOURCE", page.stdout, "a cable the page leaves out")
            # The DOS programs that were built, with the manual beside them in DOS line ends.
            dos = os.path.join(root, "share", "nimbo", "dos")
            for name in ["NIMBO.COM", "NIMBOPOL.COM"]:
                if os.path.exists(os.path.join(BUILD_DIR, "dos", name)):
                    self.assertTrue(os.path.isfile(os.path.join(dos, name)), name)
            with open(os.path.join(dos, "NIMBO.DOC"), "rb") as manual, \
                    open(os.path.join(SOURCE_DIR, "docs", "nimbo.doc"), "rb") as source:
                text = source.read()
                self.assertEqual(manual.read(), text.replace(b"\n", b"\r\n"))
                self.assertIn(b"demod:SOURCE", text)
            # The DOSBox configuration beside them, mounting them where they were installed.
            with open(os.path.join(root, "share", "nimbo", "dosbox-nimbo.conf")) as installed, \
                    open(os.path.join(SOURCE_DIR, "docs", "dosbox-nimbo.conf")) as source:
                self.assertEqual(installed.read(), source.read().replace(
                    "\nmount c build/dos\n", '\nmount c "/opt/nimbo/share/nimbo/dos"\n'))
        finally:
            shutil.rmtree(destination)


if __name__ == "__main__":
    group = sys.argv.pop(1)
    if group == "options":
        PROGRAMS[:] = [os.path.abspath(path) for path in sys.argv[1:]]
        del sys.argv[1:]
        unittest.main(defaultTest="Options")
    else:
        SOURCE_DIR, BUILD_DIR = (os.path.abspath(path) for path in sys.argv[1:3])
        del sys.argv[1:]
        unittest.main(defaultTest="Install")
