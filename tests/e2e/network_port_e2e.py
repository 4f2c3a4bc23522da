"""A serial port over the network, as people reach remote receivers: the real program with
NIMBO_COM1 leading to ser2net on 127.0.0.1, in front of a socat pty played by the test.

Usage: network_port_e2e.py PROGRAM GROUP     (GROUP: ComPort or Raw)
"""
import os
import socket
import sys
import threading
import time
import unittest

from nimbo_e2e import Workspace, resident_kib, wait_until
from program_texts import program_text
from receiver_steps import enter_picture, expected_picture, leave, read_file, save
from ser2net_server import Ser2netServer

PROGRAM = None
# Every byte value, 0xFF (telnet's escape) most of all, over five rows.
STREAM = bytes(range(256)) + b"\xff" * 80 + bytes((k * 37 + 11) % 256 for k in range(64))
NBSP = "\u00a0"  # the terminal character of code page 437's byte 0xFF


def receive_picture(term, device, bytes_per_second):
    enter_picture(term)
    time.sleep(0.5)
    device.write(STREAM)
    wait_until(lambda: device.unread_by_program() == 0, what="the stream to be taken")
    time.sleep(len(STREAM) / bytes_per_second + 1.5)
    device.clear()
    term.send_keys("x")
    term.wait_for_text(program_text("reception_finished"))
    device.expect(b"\x03")


class NetworkPort(unittest.TestCase):
    def session(self, scheme, speed, bytes_per_second, check_line=lambda device: None):
        with Workspace() as ws:
            device = ws.serial_device()
            server = Ser2netServer(ws.folder, device.port)
            self.addCleanup(server.close)
            address = server.com_port_address if scheme == "rfc2217://" else server.raw_address
            term = ws.terminal([PROGRAM, "1", str(speed)], env={"NIMBO_COM1": scheme + address})
            term.wait_for_text(program_text("instructions"))
            check_line(device)
            # 0xFF both ways: a typed key and a received picture.
            term.type_text("a")
            time.sleep(0.1)
            term.type_text(NBSP)
            time.sleep(0.1)
            term.type_text("b")
            device.expect(b"a\xffb")
            receive_picture(term, device, bytes_per_second)
            picture = os.path.join(ws.folder, "over-the-network.fax")
            save(term, picture)
            self.assertEqual(read_file(picture), expected_picture(STREAM))
            leave(term)

    def test_com_port(self):
        # 1280 baud is no standard rate: only the termios2 rate shows it on the pty.
        def rate_reaches_the_pty(device):
            wait_until(lambda: device.kernel_speed() == 1280, timeout=5,
                       what="the programmed rate on the server's pty")
        self.session("rfc2217://", 1280, 128, rate_reaches_the_pty)

    def test_raw(self):
        self.session("tcp:", 9600, 960)


class FloodingServer:
    """A serial server on 127.0.0.1 that asks for the option and takes it back, over and over,
    and never reads what it is answered."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.address = "127.0.0.1:%d" % self.listener.getsockname()[1]
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._flood)
        self.thread.start()

    def _flood(self):
        self.listener.settimeout(5)
        try:
            peer, _ = self.listener.accept()
        except OSError:
            return
        with peer:
            peer.settimeout(0.05)
            while not self.stopped.is_set():
                try:
                    peer.send(b"\xff\xfd\x2c\xff\xfe\x2c" * 500)
                except (socket.timeout, BlockingIOError):
                    pass
                except OSError:
                    return

    def close(self):
        self.stopped.set()
        self.thread.join()
        self.listener.close()


class Flood(unittest.TestCase):
    def test_a_server_that_never_reads_leaves_memory_flat_and_escape_works(self):
        server = FloodingServer()
        self.addCleanup(server.close)
        with Workspace() as ws:
            term = ws.terminal([PROGRAM, "1", "9600"], env={"NIMBO_COM1": "rfc2217://" + server.address})
            term.wait_for_text(program_text("instructions"))
            pid = term.program_pid(PROGRAM)
            time.sleep(1)
            before = resident_kib(pid)
            time.sleep(3)
            self.assertLess(resident_kib(pid) - before, 1024)
            term.send_keys("Escape")
            self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    group = {"ComPort": "NetworkPort.test_com_port", "Raw": "NetworkPort.test_raw",
             "Flood": "Flood"}[sys.argv.pop(1)]
    unittest.main(argv=[sys.argv[0], group], verbosity=2)
