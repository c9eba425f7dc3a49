"""Tests for tools/gps_receiver_sim (run: python3 -m unittest, from tools/)."""

import contextlib
import importlib.machinery
import io
import os
import re
import signal
import subprocess
import tempfile
import threading
import time
import types
import unittest
from functools import reduce
from pathlib import Path

SIM = Path(__file__).resolve().with_name("gps_receiver_sim")
CAPTURES = SIM.parent.parent / "tests" / "data" / "nmea"
SAMPLE_BODY = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"


def load_sim():
    module = types.ModuleType("gps_receiver_sim")
    module.__file__ = str(SIM)
    importlib.machinery.SourceFileLoader(module.__name__, str(SIM)).exec_module(module)
    return module


sim = load_sim()


def sentence_ok(line):
    """Independent check: '$body*HH' with HH the XOR of body, upper-case."""
    match = re.fullmatch(rb"\$([^*]*)\*([0-9A-F]{2})", line.rstrip(b"\r\n"))
    return bool(match) and reduce(lambda a, b: a ^ b, match.group(1), 0) == \
        int(match.group(2), 16)


def utc_hms(second):
    return time.strftime("%H%M%S", time.gmtime(second)).encode()


def capture(name):
    path = CAPTURES / name
    if not path.exists():
        raise unittest.SkipTest(f"{path} is not here")
    return path.read_bytes()


class ChecksumTest(unittest.TestCase):
    def test_known_sample_sums_to_47(self):
        self.assertEqual(sim.checksum(SAMPLE_BODY), 0x47)
        self.assertEqual(sim.make_sentence(SAMPLE_BODY), b"$" + SAMPLE_BODY.encode() + b"*47\r\n")


class LiveSentenceTest(unittest.TestCase):
    SECOND = 1700000000   # 2023-11-14 22:13:20 UTC

    def test_options_shape_the_gga(self):
        rows = [  # name, options, talker, stamp offset, fix, checksum right, line end
            ("default", [], b"GP", 0, b"1", True, b"\r\n"),
            ("talker", ["--talker", "GN"], b"GN", 0, b"1", True, b"\r\n"),
            ("fix 0", ["--fix", "0"], b"GP", 0, b"0", True, b"\r\n"),
            ("5 s ahead", ["--offset-s", "5"], b"GP", 5, b"1", True, b"\r\n"),
            ("behind midnight", ["--offset-s", "-80001"], b"GP", -80001, b"1", True, b"\r\n"),
            ("bad checksum", ["--bad-checksum"], b"GP", 0, b"1", False, b"\r\n"),
            ("lf", ["--line-end", "lf"], b"GP", 0, b"1", True, b"\n"),
            ("cr cr lf", ["--line-end", "crcrlf"], b"GP", 0, b"1", True, b"\r\r\n"),
        ]
        for name, argv, talker, offset, fix, good, end in rows:
            with self.subTest(name):
                line = sim.live_gga(self.SECOND, sim.parse_args(argv + ["-"]))
                fields = line.rstrip(b"\r\n").split(b",")
                self.assertEqual(fields[0], b"$" + talker + b"GGA")
                self.assertEqual(fields[1], utc_hms(self.SECOND + offset) + b".00")
                self.assertEqual(fields[6], fix)
                self.assertEqual(sentence_ok(line), good)
                self.assertTrue(line.endswith(end))
                self.assertFalse(line[:-len(end)].endswith((b"\r", b"\n")))

    def test_extras_carry_right_checksums_and_the_same_time(self):
        opts = sim.parse_args(["--offset-s", "5", "-"])
        extras = sim.live_extras(self.SECOND, opts)
        self.assertEqual([e[3:6] for e in extras], [b"RMC", b"GSA", b"GSV", b"GSV"])
        self.assertTrue(all(sentence_ok(e) for e in extras))
        rmc = extras[0].split(b",")
        self.assertEqual(rmc[1], utc_hms(self.SECOND + 5) + b".00")
        self.assertEqual(rmc[9], b"141123")
        pads = [sim.padding_sentence(self.SECOND, n, opts) for n in range(6)]
        self.assertTrue(all(sentence_ok(p) and b"GGA" not in p for p in pads))


def nmea(body, end=b"\r\n"):
    """A sentence with its checksum worked out here, not by the simulator."""
    return b"$%s*%02X%s" % (body, reduce(lambda a, b: a ^ b, body, 0), end)


def changes_outside_time_and_checksum(before, after):
    """Byte positions that differ, other than the time field (field 1) and
    the two checksum digits."""
    time_start = before.index(b",") + 1
    time_end = before.index(b",", time_start)
    star = before.index(b"*")
    return [i for i, (x, y) in enumerate(zip(before, after))
            if x != y and not time_start <= i < time_end and not star < i <= star + 2]


class OrderTest(unittest.TestCase):
    def test_epoch_holds_the_types_in_order_with_one_time(self):
        opts = sim.parse_args(["--order", "rmc,vtg,GGA,gsa,gsv,gsv,gll", "--hz", "10", "-"])
        lines = sim.epoch_sentences(1700000000, 30, opts)
        self.assertEqual([line[3:6] for line in lines],
                         [b"RMC", b"VTG", b"GGA", b"GSA", b"GSV", b"GSV", b"GLL"])
        self.assertTrue(all(sentence_ok(line) and line.endswith(b"\r\n") for line in lines))
        stamp = utc_hms(1700000000) + b".30"
        self.assertEqual(lines[0].split(b",")[1], stamp)
        self.assertEqual(lines[2].split(b",")[1], stamp)
        self.assertEqual(lines[6].split(b",")[5], stamp)
        self.assertEqual([line.split(b",")[1:3] for line in lines[4:6]],
                         [[b"2", b"1"], [b"2", b"2"]])

    def test_bad_orders_are_refused(self):
        for args in (["--order", "RMC,VTG"], ["--order", "GGA,GGA"], ["--order", "GGA,XYZ"],
                     ["--hz", "10"], ["--order", "GGA", "--extra"]):
            with self.subTest(args), contextlib.redirect_stderr(io.StringIO()), \
                    self.assertRaises(SystemExit):
                sim.parse_args([*args, "-"])


class ExpectationTest(unittest.TestCase):
    """The clock value and correction the --expect file gives for a GGA."""

    def test_value_and_correction_of_a_gga(self):
        noon = 1733140800.0  # 2024-12-02 12:00:00 UTC
        rows = [
            ("whole second", "120000.00", noon + 0.7, 1000, "2024-12-02T12:00:01.000Z 300.0"),
            ("5 Hz fraction", "120000.40", noon + 0.54, 500, "2024-12-02T12:00:00.900Z 360.0"),
            ("milliseconds, extra digits dropped", "115959.8099", noon + 0.25, 0,
             "2024-12-02T11:59:59.809Z -441.0"),
            ("the day before, near midnight", "235959", noon - 12 * 3600 + 0.3, 1000,
             "2024-12-02T00:00:00.000Z -300.0"),
            ("the day after", "000000.50", noon + 12 * 3600 - 0.2, -250,
             "2024-12-03T00:00:00.250Z 450.0"),
        ]
        for name, hms, written, offset, expected in rows:
            with self.subTest(name):
                line = sim.make_sentence(SAMPLE_BODY.replace("123519", hms))
                self.assertEqual(sim.expectation_text(line, written, offset), expected + "\n")

    def test_other_lines_and_cut_times_give_nothing(self):
        for body in ("GPRMC,123519.00,A", "GPGGA,1235,4807.038", "GPGGA,,4807.038"):
            with self.subTest(body):
                self.assertIsNone(sim.expectation_text(sim.make_sentence(body), 0.0, 1000))


class RestampTest(unittest.TestCase):
    STAMP_MS = 1700000000 * 1000 + 500   # 22:13:20.5 UTC

    def test_good_gpgga_gets_the_time_in_its_own_format(self):
        sample = nmea(SAMPLE_BODY.encode())
        rows = [  # name, recorded line, expected time field
            ("hhmmss", sample, b"221320"),
            ("hhmmss.ss, lf", nmea(b"GPGGA,030131.00,2638.1728,N,08011.3893,W,1,06,1.5,"
                                   b"00016,M,-0028,M,,", b"\n"), b"221320.50"),
            ("hhmmss.sss, cr cr lf", nmea(b"GPGGA,043539.000,4333.190206,N,00127.618380,E,1,"
                                          b"05,1.3,250.8,M,50.0,M,,", b"\r\r\n"), b"221320.500"),
            ("lower-case checksum", sample[:-4] + sample[-4:].lower(), b"221320"),
            ("no line end", sample[:-2], b"221320"),
        ]
        for name, line, stamp in rows:
            with self.subTest(name):
                self.assertTrue(sim.restampable(line))
                after = sim.restamp(line, self.STAMP_MS)
                self.assertEqual(len(after), len(line))
                self.assertEqual(after.split(b",")[1], stamp)
                self.assertTrue(sentence_ok(after))
                self.assertEqual(changes_outside_time_and_checksum(line, after), [])

    def test_other_lines_are_not_restamped(self):
        good = SAMPLE_BODY.encode()
        rows = [
            ("wrong checksum", b"$" + good + b"*48\r\n"),
            ("no checksum", b"$" + good + b"\r\n"),
            ("fix 0", nmea(good.replace(b",E,1,", b",E,0,"))),
            ("fix 6", nmea(good.replace(b",E,1,", b",E,6,"))),
            ("fix empty", nmea(good.replace(b",E,1,", b",E,,"))),
            ("fix 1 and a space", nmea(good.replace(b",E,1,", b",E,1 ,"))),
            ("empty time", nmea(good.replace(b"123519", b""))),
            ("short time", nmea(good.replace(b"123519", b"12351"))),
            ("other talker", nmea(good.replace(b"GPGGA", b"GNGGA"))),
            ("leading NUL", b"\0" + nmea(good)),
            ("spliced", b"$GPGGA,030130$GPGLL,2638.1728,N,08011.3893,W,030131.000,A,A*41\n"),
        ]
        for name, line in rows:
            with self.subTest(name):
                self.assertFalse(sim.restampable(line))


class EpochTest(unittest.TestCase):
    def epochs(self, name):
        return sim.group_epochs(sim.split_lines(capture(name)), 10)

    def test_step_is_the_captures_own(self):
        rows = [("bt451.nmea", 500), ("rst39.nmea", 100), ("GPSmap-76S.nmea", 2000),
                ("bundg_zeus_9.nmea", 1000), ("firefly-II.nmea", 1000)]
        for name, step_ms in rows:
            with self.subTest(name):
                self.assertEqual(sim.capture_step_ms(self.epochs(name)), step_ms)

    def test_grouping_keeps_every_byte_in_order(self):
        for path in sorted(CAPTURES.glob("*.nmea")):
            with self.subTest(path.name):
                data = path.read_bytes()
                joined = b"".join(b"".join(e.lines) for e in self.epochs(path.name))
                self.assertEqual(joined, data)

    def test_one_gpgga_per_epoch_even_without_times(self):
        # bt451 starts indoors with empty time fields; telit-he910 has long
        # stretches of them.
        for name in ("bt451.nmea", "telit-he910.nmea", "bu353s4.nmea", "triton400.nmea",
                     "bundg_zeus_9.nmea", "telit-pls83-w.nmea", "sirfstarv-nmea.nmea"):
            with self.subTest(name):
                data, epochs = capture(name), self.epochs(name)
                per_epoch = [sum(line.startswith(b"$GPGGA,") for line in e.lines)
                             for e in epochs]
                self.assertLessEqual(max(per_epoch), 1)
                self.assertEqual(sum(per_epoch), data.count(b"\n$GPGGA,") +
                                 data.startswith(b"$GPGGA,"))

    def test_same_time_ggas_of_two_talkers_share_an_epoch(self):
        for name, other in (("sirfstarv-nmea.nmea", b"$GLGGA,"), ("telit-pls83-w.nmea", b"$GAGGA,")):
            with self.subTest(name):
                for epoch in self.epochs(name):
                    gp = [line[7:16] for line in epoch.lines if line.startswith(b"$GPGGA,")]
                    if gp:
                        self.assertIn(other + gp[0], [line[:16] for line in epoch.lines])

    def test_untimed_capture_groups_by_line_count(self):
        lines = [b"$PXYZ,%d*00\r\n" % i for i in range(25)]
        epochs = sim.group_epochs(lines, 10)
        self.assertEqual([len(e.lines) for e in epochs], [10, 10, 5])


class ReplayClockTest(unittest.TestCase):
    def test_late_line_keeps_its_slot_while_within_the_lateness_allowed(self):
        rows = [  # name, step ms, lateness of the line (s), slots moved on
            ("on time, 1 s", 1000, 0.0, 1),
            ("0.2 s late, 1 s", 1000, 0.2, 1),
            ("0.3 s late, 1 s", 1000, 0.3, 2),
            ("0.04 s late, 10 Hz", 100, 0.04, 1),
            ("0.06 s late, 10 Hz", 100, 0.06, 2),
            ("0.2 s late, 2 Hz", 500, 0.2, 1),
            ("0.3 s late, 2 Hz", 500, 0.3, 2),
            ("2.6 steps late, 2 Hz", 500, 1.3, 4),
        ]
        for name, step_ms, late, moved in rows:
            with self.subTest(name), contextlib.redirect_stderr(io.StringIO()):
                clock = sim.ReplayClock(step_ms, 0.7)
                first = clock.claim(1700000000.25)
                # the grid runs through whole seconds + the phase
                self.assertAlmostEqual((first - 0.7) * 1000 % step_ms, 0, places=3)
                self.assertLess(first - 1700000000.25, step_ms / 1000)
                clock.slot += 1     # the first epoch went out
                anchor = clock.claim(first + step_ms / 1000 + late)
                self.assertAlmostEqual(anchor, first + moved * step_ms / 1000, places=6)


class Run:
    """The simulator writing to a pipe; a thread notes when each line arrives."""

    def __init__(self, *args, device="-"):
        self.proc = subprocess.Popen([str(SIM), *args, device], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.data, self.lines = b"", []     # lines: (arrival time, bytes)
        self.thread = threading.Thread(target=self._read, args=(self.proc.stdout.fileno(),))
        self.thread.start()

    def _read(self, fd):
        pending = b""
        while chunk := os.read(fd, 65536):
            arrival = time.time()
            self.data += chunk
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                self.lines.append((arrival, line + b"\n"))

    def finish(self, timeout=15):
        self.proc.wait(timeout)
        self.thread.join(timeout)
        if not self.proc.stderr.closed:
            self.stderr = self.proc.stderr.read()
            self.proc.stderr.close()
            self.proc.stdout.close()
        return self.proc.returncode


class ReplayTest(unittest.TestCase):
    CASES = ("gp-320fw-2019-04-07-coldboot.nmea",   # NUL bytes, broken sentences
             "triton400.nmea",                       # spliced GGA
             "telit-pls83-w.nmea",                   # CR CR LF, GP and GA GGAs
             "bundg_zeus_9.nmea",                    # hhmmss, non-ASCII bytes
             "bt451.nmea")                           # hhmmss.ss at 2 Hz

    def test_restamp_changes_only_good_gga_time_and_checksum(self):
        for name in self.CASES:
            with self.subTest(name):
                recorded = capture(name)
                started = time.time()
                run = Run("--replay", str(CAPTURES / name), "--restamp", "--step", "0.005")
                self.assertEqual(run.finish(), 0, run.stderr)
                self.check_replay(recorded, run.data, started, time.time())

    def check_replay(self, recorded, sent, started, ended):
        before, after = sim.split_lines(recorded), sim.split_lines(sent)
        self.assertEqual(len(after), len(before))
        restamped = 0
        for old, new in zip(before, after):
            if not sim.restampable(old):
                self.assertEqual(new, old)
                continue
            restamped += 1
            self.assertTrue(sentence_ok(new))
            self.assertEqual(changes_outside_time_and_checksum(old, new), [])
            old_time, new_time = old.split(b",")[1], new.split(b",")[1]
            self.assertEqual(re.sub(rb"\d", b"9", new_time), re.sub(rb"\d", b"9", old_time))
            self.assertIn(new_time[:6], {utc_hms(s) for s in range(int(started) - 1,
                                                                    int(ended) + 1)})
        self.assertEqual(restamped, sum(sim.restampable(line) for line in before))

    def test_keep_gaps_holds_recorded_silences_in_steps(self):
        # garmin-10x has 9 s and 22 s holes; at 0.02 s a step they last
        # 0.18 s and 0.44 s, every other pause 0.02 s
        capture("garmin-10x.nmea")
        run = Run("--replay", str(CAPTURES / "garmin-10x.nmea"), "--keep-gaps",
                  "--step", "0.02")
        self.assertEqual(run.finish(), 0, run.stderr)
        pauses = [(b[0] - a[0], b[1][:17]) for a, b in zip(run.lines, run.lines[1:])]
        long = [(round(pause, 1), line) for pause, line in pauses if pause > 0.1]
        self.assertEqual(long, [(0.2, b"$GPGGA,165019.000"), (0.4, b"$GPGGA,165044.000")])

    def test_plain_replay_is_byte_exact(self):
        recorded = capture("gp-320fw-2019-04-07-coldboot.nmea")
        run = Run("--replay", str(CAPTURES / "gp-320fw-2019-04-07-coldboot.nmea"),
                  "--step", "0.005")
        self.assertEqual(run.finish(), 0, run.stderr)
        self.assertEqual(run.data, recorded)


class LiveRunTest(unittest.TestCase):
    """Short real-time runs, all started together to keep the suite quick.
    The tolerances are wide: these check behaviour, not performance."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.log = os.path.join(cls.tmp.name, "lf.log")
        cls.expect = os.path.join(cls.tmp.name, "expect.txt")
        cls.master, slave = os.openpty()
        cls.pty_name = os.ttyname(slave)
        cls.pty_slave = slave
        cls.pty_data = b""
        cls.pty_thread = threading.Thread(target=cls._read_pty)
        cls.pty_thread.start()
        cls.runs = {
            "phase 0.7": Run("--count", "2", "--log", cls.log),
            "phase 0.25 ahead": Run("--count", "2", "--phase", "0.25", "--offset-s", "5"),
            "rate": Run("--count", "2", "--extra", "--rate", "10", "--line-end", "lf"),
            "noise": Run("--noise", "0.2", "--baud", "9600", "--seed", "7", "--count", "1"),
            "burst": Run("--endless-burst", "0.3", "--count", "1"),
            "sigterm": Run(),
            "pty": Run("--count", "1", "--line-end", "lf", device=cls.pty_name),
            "crowded": Run("--count", "3", "--extra", "--rate", "30", "--baud", "9600"),
            "ordered 10 Hz": Run("--order", "RMC,GGA,GSV", "--hz", "10", "--phase", "0.5",
                                 "--count", "4", "--baud", "115200"),
            "expect 5 Hz": Run("--order", "GGA,RMC", "--hz", "5", "--count", "3", "--expect",
                               cls.expect, "--offset-ms", "500"),
            "2 Hz replay": Run("--replay", str(CAPTURES / "bt451.nmea"), "--restamp",
                               "--baud", "9600", "--duration", "4"),
        }

    @classmethod
    def _read_pty(cls):
        deadline = time.time() + 5
        while time.time() < deadline and not cls.pty_data.endswith(b"\n"):
            try:
                cls.pty_data += os.read(cls.master, 4096)
            except OSError:
                break

    @classmethod
    def tearDownClass(cls):
        for run in cls.runs.values():
            if run.proc.poll() is None:
                run.proc.kill()
            run.finish()
        cls.pty_thread.join()
        os.close(cls.master)
        os.close(cls.pty_slave)
        cls.tmp.cleanup()

    def ggas(self, name, code=0):
        run = self.runs[name]
        self.assertEqual(run.finish(), code, run.stderr)
        return [(t, line) for t, line in run.lines if line.startswith(b"$GPGGA,")]

    def assert_on_phase(self, arrivals, phase, offset=0):
        for arrival, line in arrivals:
            second = int(arrival)
            self.assertLess(abs(arrival - second - phase), 0.2, f"{arrival:.3f} {line}")
            self.assertEqual(line.split(b",")[1], utc_hms(second + offset) + b".00")
            self.assertTrue(sentence_ok(line))

    def test_line_feed_lands_at_the_phase_and_is_logged(self):
        ggas = self.ggas("phase 0.7")
        self.assertEqual(len(ggas), 2)
        self.assert_on_phase(ggas, 0.7)
        with open(self.log) as log:
            entries = [row.split(" ", 2) for row in log.read().splitlines()]
        self.assertEqual(len(entries), 2)
        for (stamp, is_gga, text), (arrival, line) in zip(entries, ggas):
            self.assertRegex(stamp, r"^\d+\.\d{6}$")
            self.assertLess(abs(float(stamp) - arrival), 0.1)
            self.assertEqual((is_gga, text.encode() + b"\r\n"), ("1", line))

    def test_phase_and_offset_options(self):
        ggas = self.ggas("phase 0.25 ahead")
        self.assertEqual(len(ggas), 2)
        self.assert_on_phase(ggas, 0.25, offset=5)

    def test_rate_pads_the_second_with_good_sentences(self):
        lines = [line for _, line in self.runs["rate"].lines] if self.ggas("rate") else []
        self.assertEqual([i for i, line in enumerate(lines) if b"GGA," in line], [0, 10])
        self.assertEqual(len(lines), 15)   # the last GGA is followed by its extras only
        self.assertTrue(all(sentence_ok(line) and not line.endswith(b"\r\n") for line in lines))

    def test_padding_the_line_cannot_carry_is_dropped(self):
        ggas = self.ggas("crowded")
        self.assertEqual(len(ggas), 3)
        self.assert_on_phase(ggas, 0.7)
        lines = [line for _, line in self.runs["crowded"].lines]
        between = lines.index(ggas[1][1]) - lines.index(ggas[0][1])
        self.assertLess(between, 30)    # 30 lines of ~55 bytes need 1.7 s at 9600 bd
        self.assertGreater(between, 10)
        self.assertIn(b"dropping", self.runs["crowded"].stderr)

    def test_ordered_epochs_put_the_gga_line_feed_on_the_grid(self):
        ggas = self.ggas("ordered 10 Hz")
        lines = [line for _, line in self.runs["ordered 10 Hz"].lines]
        self.assertEqual([line[3:6] for line in lines], [b"RMC", b"GGA", b"GSV"] * 4)
        stamps = [line.split(b",")[1] for _, line in ggas]
        self.assertEqual(len(set(stamps)), 4)
        for arrival, line in ggas:
            slot = round((arrival - 0.05) * 10)
            self.assertLess(abs(arrival - (slot + 0.5) / 10), 0.03, f"{arrival:.3f}")
            self.assertEqual(line.split(b",")[1],
                             utc_hms(slot // 10) + b".%02d" % (slot % 10 * 10))

    def test_expect_gives_each_ggas_value_and_correction_at_its_line_feed(self):
        ggas = self.ggas("expect 5 Hz")
        with open(self.expect) as expect:
            entries = [row.split(" ") for row in expect.read().splitlines()]
        self.assertEqual(len(entries), 3)
        for (iso, correction), (arrival, line) in zip(entries, ggas):
            hms = line.split(b",")[1].decode()
            self.assertEqual(iso[11:13] + iso[14:16], hms[:4])
            # the value is the sentence's time plus 500 ms; read at the line
            # feed (phase 0.7 of a 200 ms slot: 140 ms in) the correction is
            # about 360 ms
            self.assertEqual(int(iso[20:23]), (int(hms[7:9]) * 10 + 500) % 1000)
            self.assertLess(abs(float(correction) - 360), 50, f"{iso} {correction}")

    def test_noise_has_no_line_feed_and_live_follows(self):
        self.ggas("noise")
        data = self.runs["noise"].data
        self.assertNotIn(b"\n", data[:192])    # 0.2 s at 960 bytes a second
        self.assertTrue(data[192:].startswith(b"$GPGGA,"))
        self.assertEqual(data.count(b"\n"), 1)

    def test_burst_sends_without_pause_then_goes_live(self):
        run = self.runs["burst"]
        ggas = self.ggas("burst")
        self.assertGreater(len(run.lines), 100)
        self.assertTrue(all(sentence_ok(line) for _, line in run.lines))
        self.assert_on_phase(ggas[-1:], 0.7)

    def test_sigterm_exits_cleanly(self):
        run = self.runs["sigterm"]
        deadline = time.time() + 3
        while not run.lines and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(run.lines, "no sentence before the signal")
        run.proc.send_signal(signal.SIGTERM)
        self.assertEqual(run.finish(timeout=2), 0, run.stderr)   # not killed by the signal

    def test_2hz_replay_restamps_on_its_grid_at_the_line_rate(self):
        capture("bt451.nmea")
        lines = self.runs["2 Hz replay"].lines
        self.assertEqual(self.runs["2 Hz replay"].finish(), 0)
        good = [i for i, (_, line) in enumerate(lines) if line.startswith(b"$GPGGA,")
                and line.split(b",")[6] == b"1" and sentence_ok(line)]
        self.assertGreaterEqual(len(good), 2)
        for i in good:
            arrival, line = lines[i]
            stamp = line.split(b",")[1]
            self.assertRegex(stamp, rb"^\d{6}\.[05]0$")
            h, m, s = int(stamp[:2]), int(stamp[2:4]), float(stamp[4:])
            late = (arrival - (h * 3600 + m * 60 + s)) % 86400
            self.assertLess(abs(late - 0.7), 0.2, line)
            # the next line follows back-to-back at 960 bytes a second
            gap = lines[i + 1][0] - arrival
            self.assertLess(abs(gap - len(lines[i + 1][1]) / 960), 0.02, lines[i + 1][1])
        arrivals = [lines[i][0] for i in good]
        for a, b in zip(arrivals, arrivals[1:]):
            self.assertLess(abs(b - a - 0.5), 0.1)

    def test_tty_is_put_in_raw_mode(self):
        self.assertEqual(self.runs["pty"].finish(), 0)
        self.pty_thread.join()
        # a cooked tty would turn the lone LF into CR LF
        self.assertRegex(self.pty_data, rb"^\$GPGGA,[^\r\n]*\*[0-9A-F]{2}\n$")


if __name__ == "__main__":
    unittest.main()
