"""An X server of its own for a test, headless (Xvfb), on a display number that no other test's
server holds.

    display = Display("1024x768x24")      # display.name: ":N"
    ...
    display.close()
"""
import os
import socket
import subprocess
import time

from nimbo_e2e import HarnessError


class Display:
    """An Xvfb server on a display number it chooses itself."""

    def __init__(self, screen="800x600x24"):
        self._screen = screen
        # Servers started at the same moment can race for one number: the loser is replaced.
        for _ in range(5):
            self._process, number = self._start()
            if number is not None and self._accepts(number):
                self.name = f":{number}"
                return
            self.close()
        raise HarnessError("Xvfb did not start")

    def _start(self):
        read_end, write_end = os.pipe()
        # Without -noreset the server starts over whenever its last client leaves (an xdotool
        # that looked for a window), and a client that connects meanwhile is refused: on a loaded
        # machine, a third of DOSBox's starts and at times all five of a session.
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self._screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        text = b""
        while not text.endswith(b"\n"):
            piece = os.read(read_end, 16)
            if not piece:
                break
            text += piece
        os.close(read_end)
        return process, (int(text) if text.strip().isdigit() else None)

    def _accepts(self, number):
        time.sleep(0.1)
        if self._process.poll() is not None:
            return False
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(f"/tmp/.X11-unix/X{number}")
            return self._process.poll() is None
        except OSError:
            return False
        finally:
            probe.close()

    def close(self):
        self._process.terminate()
        try:
            self._process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
