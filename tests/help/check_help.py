#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The help pages against the program.

check_help.py SOURCE_DIR READER LOGGER

Fails (exit 1, a line per finding) on
- a program text quoted in help/*.html (a <samp>) with wording that no string
  literal of the program's sources holds. What stands in <var>, <i> or <em> is
  a placeholder, numbers, dates, times, file names and paths are examples, and
  so is "…": they split the wording, each piece of which must be in one
  literal (or in literals the program joins at punctuation, such as a
  name, " = " and a value). <samp class="example"> marks a quote that is not the program's
  wording (what the user types, what the system names);
- an option of `READER --help` that no page of help/ names, or of
  `LOGGER --help` that help/logger.html does not name.
Only literals count, not comments: a comment quoting an old text must not
keep its quote in the help alive.
"""
import html
import os
import re
import subprocess
import sys

SOURCE_FOLDERS = ("src", "sim", "demo")
SOURCE_ENDINGS = (".cpp", ".h", ".in")

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e in "uU":
            width = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)) if m else "x")
            i += 2 + (len(m.group(0)) if m else 0)
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    return "".join(out)


LITERAL_PREFIX = re.compile(r'(?:u8|u|U|L)?R?"')


def literals(code):
    """The string literals of a C++ file, adjacent ones ("a" "b") joined."""
    found, i, n = [], 0, len(code)
    last_end = None  # where the previous literal ended, while only blanks and comments follow it
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            i = code.find("\n", i)
            i = n if i < 0 else i
            continue
        if code.startswith("/*", i):
            i = code.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        if c == "'":
            # a digit separator (1'000), or a character literal: '"' must not start a string
            m = None if i > 0 and code[i - 1].isalnum() else re.match(r"'(\\.|[^'\\\n])*'", code[i:])
            i += len(m.group(0)) if m else 1
            last_end = None
            continue
        m = LITERAL_PREFIX.match(code, i) if c in 'uULR"' else None
        if m and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            if m.group(0).endswith('R"'):
                d = re.match(r'R"([^(\s]*)\(', code[m.end() - 2:])
                if not d:
                    i = m.end()
                    continue
                close = ")" + d.group(1) + '"'
                start = m.end() - 2 + len(d.group(0))
                stop = code.find(close, start)
                stop = n if stop < 0 else stop
                text, i = code[start:stop], stop + len(close)
            else:
                j = m.end()
                while j < n and code[j] != '"':
                    j += 2 if code[j] == "\\" else 1
                text, i = unescape(code[m.end():j]), j + 1
            if last_end is not None:
                found[-1] += text
            else:
                found.append(text)
            last_end = i
            continue
        if not c.isspace():
            last_end = None
        i += 1
    return found


def program_texts(source_dir):
    texts = []
    for folder in SOURCE_FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        texts += literals(f.read())
    # HTML shows a run of blanks as one
    return [" ".join(t.split()) for t in texts]


PLACEHOLDER = re.compile(r"<(var|i|em)\b[^>]*>.*?</\1>", re.S)
SAMP = re.compile(r"<samp(\s[^>]*)?>(.*?)</samp>", re.S)


def quotes(page):
    with open(page, encoding="utf-8") as f:
        body = f.read()
    for m in SAMP.finditer(body):
        attributes = m.group(1) or ""
        if re.search(r'class\s*=\s*"[^"]*\bexample\b', attributes):
            continue
        text = PLACEHOLDER.sub(" \u2026 ", m.group(2))
        text = html.unescape(re.sub(r"<[^>]+>", "", text))
        yield body.count("\n", 0, m.start()) + 1, " ".join(text.split())


# What a quote shows as an example: file names, paths, numbers, dates and times, an ellipsis.
EXAMPLE = re.compile(r"\S+\.(?:csv|txt|po|html|png)\b|/dev/\S+|[A-Za-z]:\\\S*|~?/[\w./-]+"
                     r"|\d+(?:[.,:/-]\d+)*|\u2026|\.\.\.")


def wording(text):
    for piece in EXAMPLE.split(text):
        piece = piece.strip(" \t-_.,;:()'\"")
        if re.search(r"[^\W\d_]", piece):
            yield piece


# Where a program joins a text from literals: a value after " = ", a unit in
# brackets, the status bar's parts between " · ".
JOINS = re.compile(r"[()=;:,\u00b7]")


def is_program_wording(piece, corpus):
    """In one literal, or made of literals joined at punctuation."""
    if piece in corpus:
        return True
    parts = [p.strip() for p in JOINS.split(piece)]
    return len(parts) > 1 and all(p in corpus for p in parts if re.search(r"[^\W\d_]", p))


def options_of(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if run.returncode != 0:
        sys.exit(f"{program} --help ended with status {run.returncode}: {run.stderr.strip()}")
    options = set()
    for line in run.stdout.splitlines():
        # an option's own line: "  -x, --name <value>   what it does"
        m = re.match(r"\s+(?:-\S, )?(--[a-z][a-z0-9-]*)", line)
        if m:
            options.add(m.group(1))
    return sorted(options - {"--help", "--help-all", "--version"})


def names(option, text):
    return re.search(re.escape(option) + r"(?![\w-])", text) is not None


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source_dir, reader, logger = sys.argv[1:]
    help_dir = os.path.join(source_dir, "help")
    pages = sorted(os.path.join(help_dir, p) for p in os.listdir(help_dir) if p.endswith(".html"))
    texts = program_texts(source_dir)
    corpus = "\n".join(texts)
    findings = []
    for page in pages:
        for line, quote in quotes(page):
            missing = [w for w in wording(quote) if not is_program_wording(w, corpus)]
            if missing:
                findings.append(f'{page}:{line}: "{quote}" is no text of the program (no "{missing[0]}")')

    def page_text(paths):
        text = ""
        for p in paths:
            with open(p, encoding="utf-8") as f:
                text += html.unescape(f.read())
        return text

    for program, paths in ((reader, pages), (logger, [os.path.join(help_dir, "logger.html")])):
        text = page_text(paths)
        where = "help/logger.html does not name it" if len(paths) == 1 else "no page of help/ names it"
        for option in options_of(program):
            if not names(option, text):
                findings.append(f"{os.path.basename(program)} --help lists {option}; {where}")
    for finding in findings:
        print(finding)
    print(f"{len(findings)} finding(s) in {len(pages)} pages against {len(texts)} texts of the program")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
