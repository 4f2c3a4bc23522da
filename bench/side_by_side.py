"""What the benchmarks share: the programs and the reference serial terminals (picocom, tio, where
installed) started the same way on a socat pty in an 80x25 tmux pane, what /proc tells of a
process (CPU time to the nanosecond, voluntary context switches, peak memory), and the table
that prints our figures beside the references' with the ratios.
"""
import os
import shutil
import sys
import time

from nimbo_e2e import Workspace, wait_until  # noqa: F401
from program_texts import program_text  # noqa: F401

QUIET_PORTS = {f"NIMBO_COM{n}": "none" for n in range(2, 5)}
# What each reference prints once it has opened the port.
REFERENCES = {
    "picocom": (lambda port, baud: ["picocom", "-b", str(baud), port], "Terminal ready"),
    "tio": (lambda port, baud: ["tio", "-b", str(baud), port], "Connected"),
}
# Our programs take the rate as a signed 16-bit number: 32767 is divisor 3, 38400 baud.
OUR_ARGUMENT = {38400: 32767}


def references():
    return [name for name in REFERENCES if shutil.which(name)]


def is_ours(program):
    return os.path.sep in program


def name_of(program):
    return os.path.basename(program)


def command(program, port, baud):
    """The command line and environment that open `port` at `baud`, and what it shows when ready."""
    if is_ours(program):
        argument = OUR_ARGUMENT.get(baud, baud)
        return [program, "1", str(argument)], dict(QUIET_PORTS, NIMBO_COM1=port), program_text(f"{name_of(program)}.baud_label")
    make, ready = REFERENCES[program]
    return make(port, baud), {}, ready


def find_pid(ws, name):
    """The process of that name that belongs to this workspace."""
    return find_process(ws, lambda argv: os.path.basename(argv[0].decode()) == name)


def find_process(ws, is_it):
    """The process whose argv is_it() takes that belongs to this workspace (its port or its
    environment)."""
    mark = ws.folder.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as handle:
                argv = handle.read().split(b"\0")
            with open(f"/proc/{entry}/environ", "rb") as handle:
                environment = handle.read()
        except OSError:
            continue
        if argv and is_it(argv) and (mark in b" ".join(argv) or mark in environment):
            return int(entry)
    return None


def start(ws, program, baud, device=None):
    """The program in tmux on a new pty (or `device`): (device, terminal, pid), once it is ready."""
    device = device or ws.serial_device()
    argv, env, ready = command(program, device.port, baud)
    term = ws.terminal(argv, env=env)
    term.wait_for_text(ready)
    pid = wait_until(lambda: find_pid(ws, name_of(program)), what=f"the pid of {name_of(program)}")
    return device, term, pid


def send_paced(device, stream, rate, pieces_a_second=10):
    """`stream` at `rate` bytes a second, written in `pieces_a_second` pieces a second."""
    piece = max(1, rate // pieces_a_second)
    began = time.monotonic()
    for offset in range(0, len(stream), piece):
        device.write(stream[offset:offset + piece])
        time.sleep(max(0.0, began + (offset + piece) / rate - time.monotonic()))


def tick_seconds(pid):
    """User and system time of the whole process, threads that ended included, in clock ticks."""
    with open(f"/proc/{pid}/stat") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_seconds(pid):
    """Time on a CPU of the threads still running, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as handle:
                total += int(handle.read().split()[0])
        except OSError:
            continue  # ended meanwhile: its time is in the ticks
    return total / 1e9


def cpu_seconds(pid):
    """CPU time so far. Both readings fall short of it: the ticks by less than one, the threads by
    the time of those that ended (a thread pool, an audio client's); the larger is the nearer."""
    return max(tick_seconds(pid), thread_seconds(pid))


def status_field(pid, field):
    with open(f"/proc/{pid}/status") as handle:
        for line in handle:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def voluntary_switches(pid):
    return status_field(pid, "voluntary_ctxt_switches")


def peak_memory_mb(pid):
    return status_field(pid, "VmHWM") / 1024.0


def proportional_memory_mb(pid):
    """The process's share of what is resident (PSS): pages it shares with others (the C library,
    say) count by the number of processes that have them."""
    with open(f"/proc/{pid}/smaps_rollup") as handle:
        for line in handle:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


class Table:
    """Rows of figures, one column a program; ours are then compared with each reference."""

    def __init__(self, title, programs):
        self.title = title
        self.names = [name_of(p) for p in programs]
        self.rows = []

    def add(self, measure, figures, unit="", digits=2):
        """figures: {program name: value or None}."""
        self.rows.append((measure, figures, unit, digits))

    def print(self):
        ours = [n for n in self.names if n.startswith("nimbo")]
        refs = [n for n in self.names if not n.startswith("nimbo")]
        print(f"== {self.title}")
        header = ["measure"] + self.names + [f"{o}/{r}" for o in ours for r in refs]
        lines = [header]
        for measure, figures, unit, digits in self.rows:
            cells = [f"{measure} ({unit})" if unit else measure]
            for name in self.names:
                value = figures.get(name)
                cells.append("-" if value is None else f"{value:.{digits}f}")
            for o in ours:
                for r in refs:
                    a, b = figures.get(o), figures.get(r)
                    cells.append("-" if a is None or b is None else ("inf" if b == 0 and a > 0 else
                                                                     "1.0" if b == 0 else f"{a / b:.1f}"))
            lines.append(cells)
        widths = [max(len(line[k]) for line in lines) for k in range(len(header))]
        for line in lines:
            print("  ".join(cell.rjust(width) if k else cell.ljust(width) for k, (cell, width) in enumerate(zip(line, widths))))
        sys.stdout.flush()
