"""Tests of gga_delay: run `cd tools && python3 -m unittest test_gga_delay`."""

import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
_loader = importlib.machinery.SourceFileLoader("gga_delay", str(HERE / "gga_delay"))
_spec = importlib.util.spec_from_loader("gga_delay", _loader)
gga_delay = importlib.util.module_from_spec(_spec)
_loader.exec_module(gga_delay)


def sentence(body):
    value = 0
    for byte in body.encode():
        value ^= byte
    return ("$%s*%02X" % (body, value)).encode()


def gga(talker="GN", time_field="123519.00", fix="1"):
    return sentence(f"{talker}GGA,{time_field},4807.038,N,01131.000,E,{fix},08,0.9,545.4,M,"
                    "46.9,M,,")


def wrong_checksum(line):
    return line[:-1] + (b"1" if line.endswith(b"0") else b"0")


def unix_at(hour, minute, second, ms=0, day=20000):
    return day * 86400 + hour * 3600 + minute * 60 + second + ms / 1000


class ParseGga(unittest.TestCase):
    def test_lines(self):
        lettered = next(line for line in (gga("GN", f"0000{k:02d}") for k in range(60))
                        if line[-2:].strip(b"0123456789"))
        rows = [
            ("GNGGA with a fix", gga(), ("GN", 45319, False, "1")),
            ("GPGGA, fraction .50", gga("GP", "123519.50"), ("GP", 45319.5, True, "1")),
            ("fraction .000 is none", gga("GL", "000000.000"), ("GL", 0, False, "1")),
            ("no fraction", gga("GA", "235959"), ("GA", 86399, False, "1")),
            ("differential fix", gga(fix="2"), ("GN", 45319, False, "2")),
            ("junk before the $", b"\x00zz" + gga(), ("GN", 45319, False, "1")),
            ("fix 0", gga(fix="0"), "without a fix"),
            ("empty fix", gga(fix=""), "without a fix"),
            ("estimated fix", gga(fix="6"), "other fix quality"),
            ("wrong checksum", wrong_checksum(gga()), "bad checksum"),
            ("lower-case checksum", lettered[:-2] + lettered[-2:].lower(), "bad checksum"),
            ("no checksum", gga()[:-3], "bad checksum"),
            ("hour 24", gga(time_field="240000"), "no time"),
            ("empty time", gga(time_field=""), "no time"),
            ("five digits", gga(time_field="12351"), "no time"),
            ("another sentence", sentence("GNRMC,123519.00,A,,,,,,,050324,,"), None),
            ("GGA spliced into a GLL", b"$GPGGA,030130" + sentence("GPGLL,4916.45,N"), None),
            ("text holding GGA", sentence("GPTXT,01,01,02,GPGGA,"), None),
        ]
        for name, line, expected in rows:
            with self.subTest(name):
                self.assertEqual(gga_delay.parse_gga(line), expected)


class DelayMs(unittest.TestCase):
    def test_delays(self):
        rows = [
            ("within the second", unix_at(12, 35, 19, 700), 45319, 700),
            ("a second late", unix_at(12, 35, 20, 100), 45319, 1100),
            ("early", unix_at(12, 35, 18, 900), 45319, -100),
            ("sentence before midnight, line feed after", unix_at(0, 0, 0, 300), 86399, 1300),
            ("sentence after midnight, line feed before", unix_at(23, 59, 59, 900), 0, -100),
        ]
        for name, arrival, second, expected in rows:
            with self.subTest(name):
                self.assertAlmostEqual(gga_delay.delay_ms(arrival, second), expected, places=3)


class Report(unittest.TestCase):
    def tally(self, samples):
        tally = gga_delay.Tally()
        for line, arrival in samples:
            tally.add_line(line, arrival)
        return tally

    def test_medians_per_talker_and_keys_to_use(self):
        samples = []
        for k, (gn_ms, gl_ms) in enumerate([(300, 380), (310, 390), (900, 395)]):
            samples.append((gga("GN", f"1200{k:02d}.00"), unix_at(12, 0, k, gn_ms)))
            samples.append((gga("GL", f"1200{k:02d}.00", "2"), unix_at(12, 0, k, gl_ms)))
        samples.append((gga("GP", "120003.00", "0"), unix_at(12, 0, 3, 300)))
        text, suggestion = gga_delay.report(self.tally(samples), "COM3", 60)
        self.assertEqual(suggestion, ("GN,GL", "1,2", 385))
        self.assertIn("6 GGA sentences measured (skipped: 1 without a fix)", text)
        self.assertIn("  GN      1              3    310 ms   300 ms   900 ms", text)
        self.assertIn("  GL      2              3    390 ms   380 ms   395 ms", text)
        self.assertIn("  GPSTimeOffsetMs=385", text)
        self.assertIn("The delay varies by 600 ms", text)
        self.assertNotIn("fractions", text)

    def test_a_wrong_pc_clock_gives_no_keys(self):
        samples = [(gga("GN", f"1200{k:02d}.00"), unix_at(12, 0, k + 7, 500)) for k in range(3)]
        text, suggestion = gga_delay.report(self.tally(samples), "COM3", 60)
        self.assertIsNone(suggestion)
        self.assertIn("A receiver is not 7500 ms late: the PC clock is off.", text)
        self.assertNotIn("GPSTimeOffsetMs", text)

    def test_a_talker_with_stale_time_is_left_out(self):
        samples = []
        for k in range(3):
            samples.append((gga("GN", f"1200{k:02d}.00"), unix_at(12, 0, k, 450)))
            samples.append((gga("GL", f"0900{k:02d}.00"), unix_at(12, 0, k, 500)))
        text, suggestion = gga_delay.report(self.tally(samples), "COM3", 60)
        self.assertEqual(suggestion, ("GN", "1", 450))
        self.assertIn("GL: its sentences' time is far from the PC clock's", text)
        self.assertIn("All: median 450 ms, spread 0 ms.", text)

    def test_sentences_several_a_second_are_named(self):
        samples = [(gga("GP", f"120000.{k}0"), unix_at(12, 0, 0, 100 * k + 50)) for k in range(10)]
        text, suggestion = gga_delay.report(self.tally(samples), "COM3", 60)
        # The delay after each sentence's own time, as Tockwise counts it.
        self.assertEqual(suggestion, ("GP", "1", 50))
        self.assertIn("carry fractions of a second", text)

    def test_nothing_measured(self):
        text, suggestion = gga_delay.report(self.tally([(gga(fix="0"), 0.0)]), "COM3", 60)
        self.assertIsNone(suggestion)
        self.assertIn("Nothing to measure", text)


class Measure(unittest.TestCase):
    def test_a_line_arrives_with_the_chunk_that_holds_its_line_feed(self):
        line = gga("GN", "120000.00") + b"\r\n"
        chunks = [(b"noise" + line[:20], unix_at(12, 0, 0, 100)),
                  (line[20:] + line[:5], unix_at(12, 0, 0, 400)),
                  (line[5:].replace(b"120000", b"120001"), unix_at(12, 0, 1, 450))]
        tally = gga_delay.Tally()
        gga_delay.measure(chunks, tally)
        # the second line's checksum is wrong: its time was changed
        self.assertEqual(len(tally.delays["GN"]), 1)
        self.assertAlmostEqual(tally.delays["GN"][0], 400.0, places=2)
        self.assertEqual(tally.skipped, {"bad checksum": 1})


class Runs(unittest.TestCase):
    """Real time, with wide tolerances."""

    def test_from_the_simulator_on_stdin(self):
        sim = subprocess.Popen([sys.executable, str(HERE / "gps_receiver_sim"), "--talker", "GN",
                                "--phase", "0.25", "--count", "3", "--extra", "-"],
                               stdout=subprocess.PIPE)
        out = subprocess.run([sys.executable, str(HERE / "gga_delay"), "--seconds", "8", "-"],
                             stdin=sim.stdout, capture_output=True, text=True, timeout=20)
        sim.wait(timeout=5)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        offset = int(out.stdout.split("GPSTimeOffsetMs=")[1].split()[0])
        self.assertTrue(230 <= offset <= 330, out.stdout)
        self.assertIn("3 GGA sentences measured", out.stdout)
        self.assertIn("GPSTalkers=GN", out.stdout)

    def test_from_a_pty_emptied_first(self):
        master, slave = os.openpty()
        path = os.ttyname(slave)
        os.write(master, gga("GP", "000000.00") + b"\r\n")  # waiting before the start: dropped
        tool = subprocess.Popen([sys.executable, str(HERE / "gga_delay"), "--seconds", "5",
                                 "--baud", "9600", path], stdout=subprocess.PIPE, text=True)

        def receiver():  # a GGA for each second, its line feed 0.6 s into it
            for _ in range(3):
                now = time.time()
                second = int(now) + 1
                time.sleep(second + 0.6 - now)
                stamp = time.strftime("%H%M%S", time.gmtime(second))
                os.write(master, gga("GN", stamp + ".00") + b"\r\n")
        feeder = threading.Thread(target=receiver)
        time.sleep(0.3)
        feeder.start()
        out, _ = tool.communicate(timeout=15)
        feeder.join()
        os.close(master)
        os.close(slave)
        self.assertEqual(tool.returncode, 0, out)
        self.assertIn("GPSTalkers=GN\n", out)
        offset = int(out.split("GPSTimeOffsetMs=")[1].split()[0])
        self.assertTrue(580 <= offset <= 680, out)


if __name__ == "__main__":
    unittest.main()
