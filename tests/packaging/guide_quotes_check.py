#!/usr/bin/env python3
"""Checks that what the guides quote is what the programs print, read and take:
the user guide (packaging/README.txt) and the one for deploying to many PCs
(packaging/DEPLOY.txt), read as one text, "the guide" below.

  guide_quotes_check.py REPO [README [TABLE [DEPLOY]]]

The table (tests/packaging/guide_quotes.txt) holds one quotation per row, "kind | text".
Each row's text must stand in the guide, and:
  Tockwise, TockwiseCheck, SvcTockwise, install.cmd, uninstall.cmd, package:
      the text is in that program's own texts. Where the program fills in a
      value (%s, %u, !SERVICE!), the guide may show any word there (COM3, N),
      or a phrase the same program prints elsewhere, or a path (C:\...).
  key       KEY=DEFAULT: Tockwise reads KEY with that default, the sample sets
            it so, and the guide's settings list has it on a line of its own.
  sample    KEY=VALUE: a key the sample (and so every Tockwise.ini made for the
            user) sets to another value than Tockwise's default: Tockwise
            reads KEY, the sample sets it so, and the guide's settings list
            has it on a line of its own.
  property  PROPERTY KEY: the package writes the property into that key.
  switch    PROPERTY=VALUE: the package acts on the property given so (a
            condition of its tables reads PROPERTY="VALUE").
  option    --name: TockwiseCheck takes the option.
  exitcode  SCRIPT N WORDS: the script lists exit code N as WORDS in its
            header and ends with N somewhere (set "RC=N", or exit /b N); the
            guide has a line "N  WORDS" in its table.
  folder    NAME: the package has a folder (Directory) of that name, which a
            command line may set (NAME="D:\...").
  event     N LEVEL: the programs write event id N (events/event_ids.h; a
            problem's end line is its id plus kEndOffset), the guide's event
            table has a line "N  LEVEL", and where the service's own code
            names the level (service/service_events.cpp) it is that one. Every
            id the programs write needs a row.
  heading   a heading of the guide that a program's message points to.
  windows   the text is Windows' own (a path, a menu, NAME=value of a property
            of Windows Installer itself); it is only looked for in the guide.
  coming    a feature on its way: the text is in the guide but in no program
            yet. Once a program has it, the row fails, to be made a checked one.
The other way round, every double-quoted text, every Name=value and every
--option in the guide must be covered by a row, and every key Tockwise reads
must have a key row. Prints one line per finding; exit code 1 on any.
"""
import glob
import os
import re
import sys

WILD = object()  # a value the program fills in
MACRO = "\ue000"  # a macro between two literals: "TockwiseCheck " TOCKWISE_VERSION ": ..."
SPEC = re.compile(r"%%|%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|z|j|t|L)?[diouxXcsfgeEp]")

SOURCES = {
    "Tockwise": ["clocksync/**/*.cpp", "clocksync/**/*.h"],
    "TockwiseCheck": ["checker/**/*.cpp", "checker/**/*.h", "clocksync/link/nmea_fields.cpp",
                      "clocksync/settings/receiver_settings.cpp", "clocksync/link/line_settings.cpp"],
    "SvcTockwise": ["service/*.cpp", "service/*.h"],
    "install.cmd": ["packaging/install.cmd"],
    "uninstall.cmd": ["packaging/uninstall.cmd"],
    "timeserver.cmd": ["packaging/timeserver.cmd"],
    "package": ["packaging/msi/*", "cmake/package.cmake"],
}


def squash(text):
    return " ".join(text.split())


def cpp_literals(code):
    """The string literals of C++ code, adjacent ones joined; a literal that
    ends a printed line is joined to the next call's one (Print("...\\n");
    Print("...")), as the reader sees them one after the other."""
    pieces = []  # (start, end, text)
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            i = code.find("\n", i)
            i = n if i < 0 else i
        elif code.startswith("/*", i):
            i = code.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j, text = i + 1, []
            while j < n and code[j] != '"':
                if code[j] == "\\":
                    text.append({"n": "\n", "t": "\t", "r": ""}.get(code[j + 1], code[j + 1]))
                    j += 2
                else:
                    text.append(code[j])
                    j += 1
            pieces.append((i, j + 1, "".join(text)))
            i = j + 1
        else:
            i += 1
    joined = []
    for start, end, text in pieces:
        if joined:
            between = code[joined[-1][1]:start]
            # "a " "b", or a macro between them: "TockwiseCheck " TOCKWISE_VERSION ": ..."
            adjacent = re.fullmatch(r"\s*(?:[A-Z_]+\s*)?", between)
            next_line = joined[-1][2].endswith("\n") and re.fullmatch(
                r"\s*(?:,[^;\"]*)?\)\s*;\s*\w+\s*\(\s*(?:\w+\s*,\s*)?", between)
            if adjacent or next_line:
                joined[-1] = (joined[-1][0], end, joined[-1][2] + (MACRO if between.strip() and adjacent else "") + text)
                continue
        joined.append((start, end, text))
    return [text for _, _, text in joined]


def tokens_of_format(text):
    """A printf format as a list of characters and WILD."""
    out, last = [], 0
    for m in SPEC.finditer(text):
        out.extend(text[last:m.start()])
        out.append("%" if m.group() == "%%" else WILD)
        last = m.end()
    out.extend(text[last:])
    return squash_tokens(out)


def squash_tokens(tokens):
    """Runs of blanks and line ends become one blank, as in the guide."""
    out = []
    for t in tokens:
        if t == MACRO:
            t = WILD
        if t is not WILD and t.isspace():
            if not out or out[-1] == " ":
                continue
            t = " "
        out.append(t)
    while out and out[-1] == " ":
        out.pop()
    return out


def cmd_texts(code):
    """A script's lines, with its variables (%X%, !X!, %1, %~dp0) as WILD and
    cmd's escapes (^() undone."""
    texts = []
    for line in code.splitlines():
        line = re.sub(r"\^(.)", r"\1", line)
        texts.append(line)
    return texts


def tokens_of_cmd(text):
    out, last = [], 0
    for m in re.finditer(r"%~?[a-z0-9]+|%[A-Za-z_]+%|![A-Za-z_]+!|\[[A-Z_]+\]", text):
        out.extend(text[last:m.start()])
        out.append(WILD)
        last = m.end()
    out.extend(text[last:])
    return squash_tokens(out)


class Program:
    def __init__(self, repo, patterns):
        self.raw = ""
        self.formats = []
        for pattern in patterns:
            for path in sorted(glob.glob(os.path.join(repo, pattern), recursive=True)):
                code = open(path, encoding="utf-8", errors="replace").read()
                self.raw += code + "\n"
                if path.endswith((".cpp", ".h")):
                    self.formats += [tokens_of_format(t) for t in cpp_literals(code)]
                else:
                    self.formats += [tokens_of_cmd(t) for t in cmd_texts(code)]
        self.plain = "\0".join(
            "".join(" " if t is WILD else t for t in f) for f in self.formats)

    def filler(self, text):
        """What a WILD may stand for: one word, a phrase printed elsewhere, or a
        path such as C:\\Program Files\\Tockwise\\Tockwise.ini."""
        return " " not in text or text in self.plain or re.fullmatch(r"[A-Z]:\\[\w .\\-]+", text)

    def says(self, quote):
        quote = squash(quote)
        if quote in self.plain:
            return True
        words = set(re.findall(r"[A-Za-z]{4,}", quote))
        return any(self.within(quote, f) for f in self.formats
                   if sum(1 for t in f if t is not WILD) >= 4 and
                   any(w in "".join(t for t in f if t is not WILD) for w in words))

    def within(self, q, f):
        """Whether q is part of what format f can print, with at least half of
        q matched by the format's own characters (a quote that values alone
        could make up proves nothing)."""
        memo = {}
        none = -len(q) - 1

        def go(qi, ti):  # the most own characters q[qi:] can match from f[ti:]
            if qi == len(q):
                return 0
            if ti == len(f):
                return none
            key = (qi, ti)
            if key not in memo:
                t = f[ti]
                if t is WILD:
                    # a phrase the program prints elsewhere counts as its own
                    memo[key] = max([go(e, ti + 1) + (e - qi if " " in q[qi:e] else 0)
                                     for e in range(qi, len(q) + 1)
                                     if self.filler(q[qi:e])] + [none])
                else:
                    memo[key] = 1 + go(qi + 1, ti + 1) if q[qi] == t else none
            return memo[key]

        best = none
        for ti, t in enumerate(f):
            if t is WILD:  # q may begin inside a filled-in value
                best = max([best] + [go(s, ti + 1) for s in range(1, len(q) + 1)
                                     if self.filler(q[:s])])
            elif t == q[0]:
                best = max(best, go(0, ti))
        return 2 * best >= len(q.replace(" ", ""))


def event_ids(repo):
    """{id: constant name} of every event the programs write."""
    text = open(os.path.join(repo, "events/event_ids.h"), encoding="utf-8").read()
    lines = re.findall(r"constexpr std::uint32_t (k\w+) = (\d+);(.*)", text)
    offset = int(next(v for name, v, _ in lines if name == "kEndOffset"))
    ids = {}
    for name, value, note in lines:
        if name == "kEndOffset":
            continue
        ids[int(value)] = name
        if 100 < int(value) < 2 * offset and "no end line" not in note:
            ids[int(value) + offset] = name + " end"
    return ids


def load_table(path):
    rows = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        kind, sep, text = line.partition(" | ")
        if not sep:
            sys.exit(f"{path}:{number}: not 'kind | text': {line}")
        rows.append((number, kind.strip(), text.strip()))
    return rows


def main():
    repo = sys.argv[1]
    guide_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, "packaging/README.txt")
    table_path = sys.argv[3] if len(sys.argv) > 3 else os.path.join(repo, "tests/packaging/guide_quotes.txt")
    deploy_path = sys.argv[4] if len(sys.argv) > 4 else os.path.join(repo, "packaging/DEPLOY.txt")
    guide_text = "\n".join(open(path, encoding="utf-8").read().replace("\r", "")
                           for path in (guide_path, deploy_path))
    guide = squash(guide_text)
    rows = load_table(table_path)
    programs = {name: Program(repo, patterns) for name, patterns in SOURCES.items()}
    clocksync = programs["Tockwise"].raw
    sample = open(os.path.join(repo, "packaging/Tockwise.ini.sample"), encoding="utf-8").read()
    idt = open(os.path.join(repo, "packaging/msi/IniFile.idt"), encoding="utf-8").read()
    help_options = set(re.findall(r'"(--[a-z]+)"', programs["TockwiseCheck"].raw))
    findings = []
    covered_keys, covered_options = set(), set()
    ids = event_ids(repo)
    service_levels = dict((name, level) for level, name in re.findall(
        r"EventLevel::k(\w+),\s*events::(k\w+)", programs["SvcTockwise"].raw))
    covered_ids = set()
    unquoted = guide

    def finding(number, text):
        findings.append(f"row {number}: {text}")

    for number, kind, text in rows:
        if kind in ("key", "sample", "coming"):
            covered_keys.add(text.partition("=")[0])
        if kind in ("option", "coming"):
            covered_options.add(text)
        if kind in ("property", "folder"):
            covered_keys.add(text.partition(" ")[0])
        if kind == "switch":
            covered_keys.add(text.partition("=")[0])
        if kind == "windows" and re.match(r"[A-Z][A-Za-z]+=", text):
            covered_keys.add(text.partition("=")[0])  # Windows Installer's own property
        if kind == "exitcode":
            script, code, words = text.split(" ", 2)
            line = f"{code}  {words}"
            if not re.search(r"^  %s\r?$" % re.escape(line), guide_text, re.M):
                finding(number, f"the guide's exit code table has no line '  {line}'")
            raw = programs[script].raw if script in programs else ""
            listed = raw.replace('"', "")  # the header may quote a character: "!"
            if not re.search(r"^rem\s+%s %s\r?$" % (code, re.escape(words)), listed, re.M):
                finding(number, f"{script} does not list exit code {code} as: {words}")
            if code != "0" and f'set "RC={code}"' not in raw and f"exit /b {code}\n" not in raw:
                finding(number, f"{script} never ends with exit code {code}")
            continue
        if kind == "event":
            number_text, level = text.split(" ", 1)
            event = int(number_text)
            covered_ids.add(event)
            if event not in ids:
                finding(number, f"no program writes event {event}")
            elif service_levels.get(ids[event], level) != level:
                finding(number, f"the service writes event {event} as {service_levels[ids[event]]}")
            if not re.search(r"^  %d +%s " % (event, re.escape(level)), guide_text, re.M):
                finding(number, f"the guide's event table has no line '  {event}  {level}'")
            continue
        if squash(text) not in guide:
            finding(number, f"not in the guide: {text}")
            continue
        if '"' in text:  # an example line holding quotation marks of its own
            unquoted = unquoted.replace(squash(text), " ")
        if kind in programs:
            if not programs[kind].says(text):
                finding(number, f"{kind} does not say: {text}")
        elif kind in ("key", "sample"):
            key, _, default = text.partition("=")
            reads = r'"%s",\s*"' % re.escape(key) + (re.escape(default) + '"' if kind == "key" else "")
            if not re.search(reads, clocksync):
                finding(number, f"Tockwise does not read {key}" +
                        (f" with default '{default}'" if kind == "key" else ""))
            if not re.search(r"^%s\r?$" % re.escape(text), sample, re.M):
                finding(number, f"Tockwise.ini.sample does not set {text}")
            if not re.search(r"^%s$" % re.escape(text), guide_text, re.M):
                finding(number, f"the guide's settings list has no line {text}")
        elif kind == "property":
            prop, _, key = text.partition(" ")
            if not re.search(r"\t%s\t\[%s\]\t" % (re.escape(key), re.escape(prop)), idt):
                finding(number, f"the package does not write {prop} into {key}")
        elif kind == "option":
            if text not in help_options:
                finding(number, f"TockwiseCheck takes no option {text}")
        elif kind == "coming":
            who = [name for name, p in programs.items() if p.says(text)]
            if who:
                finding(number, f"{' and '.join(who)} now says it: make this a checked row: {text}")
        elif kind == "switch":
            prop, _, value = text.partition("=")
            if f'{prop}="{value}"' not in programs["package"].raw:
                finding(number, f"the package does not act on {text}")
        elif kind == "folder":
            if f'<Directory Id="{text}"' not in programs["package"].raw:
                finding(number, f"the package has no folder {text}")
        elif kind == "heading":
            if not re.search(r"^%s\n-+$" % re.escape(text), guide_text, re.M):
                finding(number, f"the guide has no heading {text}")
            if not any(f'"{text}"' in p.raw for p in programs.values()):
                finding(number, f"no program points to the heading {text}")
        elif kind != "windows":
            finding(number, f"unknown kind '{kind}'")

    row_texts = {squash(text) for _, _, text in rows}
    for quoted in re.findall(r'"([^"]*)"', unquoted):
        if squash(quoted) in row_texts:
            continue
        findings.append(f"the guide quotes a text that no row covers: \"{quoted}\"")
    for key in sorted(set(re.findall(r"(?<![\w/])([A-Z][A-Za-z]+)=", guide))):
        if key not in covered_keys:
            findings.append(f"the guide names a key that no row covers: {key}")
    for key in sorted(set(re.findall(r'"(GPS\w+|LogPath|Statistics)",\s*"', clocksync))):
        if key not in covered_keys:
            findings.append(f"Tockwise reads {key}, which the guide's settings list lacks")
    for event in sorted(set(ids) - covered_ids):
        findings.append(f"the programs write event {event}, which the guide's table lacks")
    for option in sorted(set(re.findall(r"(?<![\w-])--[a-z]+", guide))):
        if option not in covered_options:
            findings.append(f"the guide names an option that no row covers: {option}")

    for line in findings:
        print("FAIL:", line)
    print(f"{len(rows)} rows, {len(findings)} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
