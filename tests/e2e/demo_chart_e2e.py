"""The demo device's chart in a real terminal: CHART, F1 on the announcement, and the picture
starts at the chart's top row, whenever F1 came during the lead time.

Usage: demo_chart_e2e.py PROGRAM WRITE_DEMO_CHART Late|Early [unittest arguments]
"""
import os
import subprocess
import sys
import time
import unittest

from nimbo_e2e import Workspace
from receiver_steps import leave, read_file, save
from program_texts import program_text

DEMO_ONLY = {"NIMBO_COM1": "demo", "NIMBO_COM2": "none", "NIMBO_COM3": "none", "NIMBO_COM4": "none"}
ROW = 80
LEAD_TIME = 5.0
# When F1 comes after the announcement: late in the lead time or early in it.
DELAYS = {"Late": LEAD_TIME - 1.5, "Early": 0.2}


class DemoChart(unittest.TestCase):
    def assert_starts_with_chart(self, picture, chart):
        # The first byte lands at row 0, column 1; every byte after it follows the chart.
        received = picture[1:]
        count = len(received.rstrip(b"\0"))
        self.assertGreaterEqual(count, 4 * ROW, f"only {count} bytes of the chart arrived")
        if received[:count - ROW] != chart[:count - ROW]:
            first = next(k for k in range(count) if received[k] != chart[k])
            self.fail(f"the picture leaves the chart at byte {first} of {count}")

    def test_picture_starts_at_the_charts_top(self):
        delay = DELAYS[WHEN]
        with Workspace() as ws:
            chart_path = os.path.join(ws.folder, "chart.fax")
            subprocess.run([WRITE_CHART, chart_path], check=True)
            chart = read_file(chart_path)
            term = ws.terminal([PROGRAM], env=DEMO_ONLY)
            term.wait_for_text("Type HELP")
            # One key at a time: nimbo-polled sends a key only when the transmitter is free.
            for key in "CHART":
                term.type_text(key)
                time.sleep(0.05)
            term.send_keys("Enter")
            term.wait_for_text("press F1 now")
            time.sleep(delay)
            term.send_keys("F1")
            time.sleep(LEAD_TIME - delay + 3.0)
            term.send_keys("x")
            term.wait_for_text(program_text("reception_finished"))
            path = os.path.join(ws.folder, "received.fax")
            save(term, path)
            self.assert_starts_with_chart(read_file(path), chart)
            leave(term)


if __name__ == "__main__":
    PROGRAM, WRITE_CHART, WHEN = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
