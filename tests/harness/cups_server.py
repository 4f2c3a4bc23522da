"""CUPS with a PDF queue, for a print that really goes through a spooler:

    with CupsPdfQueue() as queue:        # a scheduler of its own, on a socket in its folder
        ... NIMBO_LPT1=lp:{queue.name}, with queue.environment ...
        pdf = queue.wait_for_pdf()       # the page cups-pdf wrote, in the user's ~/PDF

The scheduler keeps its printers, spool and state in its own folder and listens on a socket
there alone; its clients (lpadmin here, the program's lp) find it by CUPS_SERVER, so that no other
cupsd on the machine, or reached over its network, is ever asked. It is stopped and its folder
removed at the end. One such queue at a time on the machine (a lock in /tmp): ~/PDF is the
machine's, and tests of several checkouts may run at once.
"""
import fcntl
import glob
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time

from nimbo_e2e import HarnessError, stop_process, wait_until

SYSTEM_CONFIGURATION = "/etc/cups/cupsd.conf"


def write_configuration(folder):
    """The machine's policies, listening on the folder's socket alone; everything the scheduler
    writes kept in the folder. Gives the socket's path."""
    socket = os.path.join(folder, "cups.sock")
    with open(SYSTEM_CONFIGURATION) as system:
        policies = [line for line in system
                    if not re.match(r"\s*(Listen|Port|Browsing|BrowseLocalProtocols)\b", line)]
    with open(os.path.join(folder, "cupsd.conf"), "w") as conf:
        conf.writelines(policies)
        conf.write(f"Listen {socket}\nBrowsing No\n")
    places = {"RequestRoot": "spool", "TempDir": "spool/tmp", "CacheDir": "cache", "StateDir": "run",
              "AccessLog": "log/access_log", "ErrorLog": "log/error_log", "PageLog": "log/page_log"}
    with open(os.path.join(folder, "cups-files.conf"), "w") as files:
        files.write(f"SystemGroup root lpadmin\nPeerCred on\nServerRoot {folder}\n")
        for directive, place in places.items():
            files.write(f"{directive} {os.path.join(folder, place)}\n")
    for place in ("spool/tmp", "cache", "run", "log"):
        os.makedirs(os.path.join(folder, place))
    return socket


class CupsPdfQueue:
    def __enter__(self):
        self.name = f"nimbo-test-{os.getpid()}"
        self._lock = open("/tmp/nimbo-cups-pdf.lock", "w")
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        self._made = []
        # The filters run as the scheduler's user, who must reach the spool.
        self._own = tempfile.mkdtemp(prefix="nimbo-cups-")
        os.chmod(self._own, 0o755)
        socket = write_configuration(self._own)
        self.environment = {"CUPS_SERVER": socket}
        self._cupsd = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(self._own, "cupsd.conf"),
             "-s", os.path.join(self._own, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(self._scheduler_running, timeout=15, what="cupsd")
        except HarnessError:
            self.__exit__()
            raise
        # cups-pdf writes into the home folder of the job's user, as the passwd file has it.
        self.folder = os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF")
        self._started = time.time()
        self._before = set(glob.glob(os.path.join(self.folder, "*.pdf")))
        result = self._client(
            ["lpadmin", "-p", self.name, "-E", "-v", "cups-pdf:/", "-m",
             "lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd", "-o", "TitlePref-default=1",
             "-o", "orientation-requested-default=3", "-o", "fit-to-page-default=true"])
        if result.returncode != 0:
            self.__exit__()
            raise HarnessError(f"lpadmin: {result.stderr}")
        return self

    def _client(self, command):
        return subprocess.run(command, capture_output=True, text=True,
                              env=dict(os.environ, **self.environment))

    def _scheduler_running(self):
        result = self._client(["lpstat", "-r"])
        return result.returncode == 0 and "is running" in result.stdout and "not" not in result.stdout

    def wait_for_pdf(self, timeout=60):
        def written():
            fresh = [p for p in set(glob.glob(os.path.join(self.folder, "*.pdf"))) - self._before
                     if os.path.getmtime(p) >= self._started - 1]
            # cups-pdf writes the file in place: it is whole once its size stands still.
            if len(fresh) != 1:
                return None
            size = os.path.getsize(fresh[0])
            time.sleep(0.3)
            return fresh[0] if size > 0 and size == os.path.getsize(fresh[0]) else None
        pdf = wait_until(written, timeout=timeout, interval=0.5, what="the PDF from cups-pdf")
        self._made.append(pdf)
        return pdf

    def __exit__(self, *exc):
        for pdf in self._made:
            if os.path.exists(pdf):
                os.remove(pdf)
        stop_process(self._cupsd)
        shutil.rmtree(self._own, ignore_errors=True)
        self._lock.close()
        return False
