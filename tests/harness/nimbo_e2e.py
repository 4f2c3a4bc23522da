"""End-to-end harness: a real program in a tmux terminal, with socat ptys as its serial devices.

    with Workspace() as ws:
        device = ws.serial_device()                  # pty pair; plug device.port into NIMBO_COMn
        term = ws.terminal([program, "2", "4800"], env={"NIMBO_COM2": device.port})
        term.wait_for_text("Baud Rate")
        device.write(b"hello\r\n"); term.wait_for_text("hello")
        term.send_keys("a"); device.expect(b"a")
        term.send_keys("Escape"); assert term.wait_exit() == 0
"""
import fcntl
import os
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
import uuid

DEFAULT_TIMEOUT = 10.0


class HarnessError(AssertionError):
    pass


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def stop_process(process):
    """SIGTERM, then SIGKILL after 5 s; reaped either way."""
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def pty_numbered(number, keeper, timeout=DEFAULT_TIMEOUT):
    """A pty (master, slave) of the number that `keeper`, a descriptor on it, held; None when
    another takes it. The free ptys below it are held from before the keeper is closed, so that
    once the kernel has freed the number (soon after the close, not at once) the next pty made
    anywhere has it: asked for here again and again, that is mostly this one."""
    held = []
    deadline = time.monotonic() + timeout
    try:
        while len(held) < 1024 and time.monotonic() < deadline:
            master, slave = os.openpty()
            got = int(os.ttyname(slave).rsplit("/", 1)[1])
            if got == number:
                return master, slave
            if got < number:
                held += [master, slave]
                continue
            os.close(master)
            os.close(slave)
            if keeper is not None:
                os.close(keeper)
                keeper = None
            time.sleep(0.002)
        return None
    finally:
        for fd in held:
            os.close(fd)


class SerialDevice:
    """A socat pty pair: the program opens `port`; the test plays the device on the other end."""

    def __init__(self, folder, name):
        self.port = os.path.join(folder, f"{name}-port")
        self._device_path = os.path.join(folder, f"{name}-device")
        self._received = bytearray()
        self._start()

    def _start(self):
        self._socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.port}", f"pty,raw,echo=0,link={self._device_path}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.port) and os.path.exists(self._device_path),
                   timeout=5, what="socat ptys")
        # Held open so that socat does not see a hang-up when the program closes its end.
        self._port_keeper = os.open(self.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self._device = os.open(self._device_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def unplug(self):
        """The cable pulled: socat ends, the program's end hangs up and its path goes. A descriptor
        of ours on that end keeps its number taken until the replug, so that no pty of another test
        running beside this one gets it meanwhile."""
        self._unplugged_as = os.path.realpath(self.port)
        self._number_keeper = os.open(self._unplugged_as, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.close()

    def replug(self):
        """The same device back under the same path: the pty of the same number, which a program
        takes back only while no other holds it. Made here and handed to socat, so that no pty
        made while socat starts takes the number."""
        number = int(self._unplugged_as.rsplit("/", 1)[1])
        pty = pty_numbered(number, self._number_keeper)
        if not pty:
            raise HarnessError(f"{self._unplugged_as} did not come free again")
        self._start_on(*pty)

    def _start_on(self, master, slave):
        """socat between the program's end, a pty made here, and a new device end."""
        tty.setraw(slave)  # as socat's raw,echo=0
        # socat keeps the slave open too, as it does with the ptys it makes.
        self._socat = subprocess.Popen(
            ["socat", f"fd:{master}", f"pty,raw,echo=0,link={self._device_path}"],
            pass_fds=(master, slave), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(master)
        os.close(slave)
        os.symlink(self._unplugged_as, self.port)
        wait_until(lambda: os.path.exists(self._device_path), timeout=5, what="socat's pty")
        self._port_keeper = None
        self._device = os.open(self._device_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def write(self, data):
        view = memoryview(bytes(data))
        while view:
            try:
                written = os.write(self._device, view)
                view = view[written:]
            except BlockingIOError:
                select.select([], [self._device], [], 1.0)

    def _drain(self, timeout):
        ready, _, _ = select.select([self._device], [], [], timeout)
        if ready:
            try:
                chunk = os.read(self._device, 65536)
                self._received.extend(chunk)
                return len(chunk)
            except (BlockingIOError, OSError):
                return 0
        return 0

    def received(self, quiet=0.2):
        """Everything the program has sent so far, after `quiet` seconds without new bytes."""
        while self._drain(quiet):
            pass
        return bytes(self._received)

    def expect(self, data, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while data not in self._received:
            if time.monotonic() > deadline:
                raise HarnessError(f"device did not receive {data!r}; got {bytes(self._received)!r}")
            self._drain(0.05)

    def clear(self):
        self.received(quiet=0.1)
        self._received.clear()

    def unread_by_program(self):
        """Bytes written by the device that the program has not read from its end yet."""
        count = self._on_port(lambda fd: fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))
        return int.from_bytes(count, sys.byteorder)

    def port_settings(self):
        """The termios attributes of the program's end, as the program left them."""
        return self._on_port(termios.tcgetattr)

    def speed(self):
        """The line speed the program set on its end, in bits per second."""
        constant = self.port_settings()[5]
        for name in dir(termios):
            if name.startswith("B") and name[1:].isdigit() and getattr(termios, name) == constant:
                return int(name[1:])
        return None

    def kernel_speed(self):
        """The output speed of the program's end as termios2 holds it: any rate, standard or not."""
        tcgets2 = 0x802C542A
        settings = self._on_port(lambda fd: fcntl.ioctl(fd, tcgets2, bytes(44)))
        return struct.unpack_from("I", settings, 40)[0]

    def _on_port(self, look):
        """`look` at a descriptor of the program's end: the one kept, else one opened for it (a
        device plugged in again is not held, so that the program takes it back)."""
        if self._port_keeper is not None:
            return look(self._port_keeper)
        fd = os.open(self.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return look(fd)
        finally:
            os.close(fd)

    def close(self):
        for fd in (self._device, self._port_keeper):
            if fd is None:
                continue
            try:
                os.close(fd)
            except OSError:
                pass
        # SIGKILL, and the paths removed here: socat can sleep through a SIGTERM that comes just
        # before its select, and a pty path left behind may later name another program's pty.
        self._socat.kill()
        self._socat.wait()
        for path in (self.port, self._device_path):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass


class Terminal:
    """A program in its own tmux server, of a given size. The server's socket is in `folder`, so
    that it goes with the folder and no other server is ever addressed."""

    def __init__(self, folder, command, env=None, columns=80, rows=25):
        name = f"tmux-{uuid.uuid4().hex[:12]}"
        self._socket = os.path.join(folder, name)
        self._exit_file = os.path.join(folder, f"{name}.exit")
        assignments = " ".join(f"{key}={shlex.quote(str(value))}" for key, value in (env or {}).items())
        program = " ".join(shlex.quote(str(part)) for part in command)
        # The shell stays after the program ends, so its last screen can still be read. A
        # desktop the tests run on reaches the program only where a test gives it.
        script = (f"env -u DISPLAY -u WAYLAND_DISPLAY {assignments} {program}; "
                  f"echo $? > {shlex.quote(self._exit_file)}; "
                  "exec sleep 86400")
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                   "-s", "main", "sh", "-c", script)

    def _tmux(self, *arguments, check=True):
        return subprocess.run(["tmux", "-S", self._socket, *arguments], check=check,
                              capture_output=True, text=True)

    def tty(self):
        """The path of the terminal device the program runs on."""
        return self._tmux("display-message", "-p", "-t", "main", "#{pane_tty}").stdout.strip()

    def screen(self):
        """The visible rows as text, trailing blanks removed."""
        result = self._tmux("capture-pane", "-p", "-t", "main", check=False)
        return [line.rstrip() for line in result.stdout.split("\n")]

    def text(self):
        return "\n".join(self.screen())

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT):
        try:
            return wait_until(lambda: text in self.text(), timeout, what=repr(text))
        except HarnessError:
            raise HarnessError(f"{text!r} not on the screen:\n{self.text()}") from None

    def wait_for(self, condition, timeout=DEFAULT_TIMEOUT, what="the screen"):
        try:
            return wait_until(lambda: condition(self.screen()), timeout, what=what)
        except HarnessError:
            raise HarnessError(f"timed out waiting for {what}:\n{self.text()}") from None

    def send_keys(self, *keys):
        """tmux key names: "Escape", "F1", "Up", "Enter", "C-c"."""
        self._tmux("send-keys", "-t", "main", *keys)

    def type_text(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def program_pid(self, program):
        """The process running `program` on this terminal."""
        tty, path = self.tty(), os.path.realpath(program)
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if (os.readlink(f"/proc/{pid}/exe") == path
                        and os.readlink(f"/proc/{pid}/fd/0") == tty):
                    return int(pid)
            except OSError:
                continue
        raise HarnessError(f"{program} does not run on {tty}")

    def title(self):
        """The title the program gave its terminal."""
        return self._tmux("display-message", "-p", "-t", "main", "#{pane_title}").stdout.strip()

    def send_bytes(self, data):
        """Raw bytes as the terminal would send them, e.g. another terminal's key sequence."""
        self._tmux("send-keys", "-t", "main", "-H", *(f"{byte:02x}" for byte in data))

    def exit_code(self):
        """The program's exit code once it has ended, else None."""
        try:
            with open(self._exit_file) as handle:
                content = handle.read().strip()
            return int(content) if content else None
        except FileNotFoundError:
            return None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.exit_code() is not None, timeout, what="the program to end")
        return self.exit_code()

    def close(self):
        self._tmux("kill-server", check=False)


class Workspace:
    """A unique temporary folder that owns every terminal and device made from it."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="nimbo-e2e-")
        self._owned = []
        return self

    def serial_device(self, name="com"):
        device = SerialDevice(self.folder, f"{name}{len(self._owned)}")
        self._owned.append(device)
        return device

    def terminal(self, command, env=None, columns=80, rows=25):
        terminal = Terminal(self.folder, command, env, columns, rows)
        self._owned.append(terminal)
        return terminal

    def __exit__(self, *exc):
        for item in reversed(self._owned):
            item.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def run_plain(command, env=None, timeout=DEFAULT_TIMEOUT, pipe_to_cat=False):
    """Runs a program with standard output not a terminal; gives (exit code, output)."""
    environment = dict(os.environ, **(env or {}))
    if pipe_to_cat:
        shell = " ".join(shlex.quote(str(part)) for part in command) + " | cat; exit ${PIPESTATUS[0]}"
        result = subprocess.run(["bash", "-c", shell], env=environment, capture_output=True,
                                timeout=timeout, stdin=subprocess.DEVNULL)
    else:
        result = subprocess.run(command, env=environment, capture_output=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", "replace")
