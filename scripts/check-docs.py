#!/usr/bin/env python3
"""Checks that the docs name only what exists: every path and every C++/QML
name that README.md, CONTRIBUTING.md and docs/*.md put in backticks.

Usage: check-docs.py [ROOT]. Prints each name that is gone, with its file
and line, and exits with 1 when there is one.

- A path (a span with a "/", or a file name ending in a source extension)
  must match a file or folder of the tree: as written from the root, or as
  the end of a longer path ("net/http" is app/net/http). "<x>" and "…" in it
  stand for any part. Paths of the build, of the installed system, of the
  home folder and URLs are not the tree's and are left alone.
- A name (a span that reads as code: CamelCase, snake_case, a::b, a.b,
  f(...), Name<T>) must occur as a word in a file of the tree outside the
  docs; each part of a::b and a.b does. Plain lower-case words, commands
  with spaces, options and values are not names. In a command only its
  paths are checked.

The one exception: the lines between
    <!-- docs-check: off (what they are) -->
and
    <!-- docs-check: on -->
are not checked. It is for the records, wire fields and settings keys of the
system's own formats that a doc lists for users; say in the marker which.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SOURCE_EXT = (".h", ".cpp", ".qml", ".sh", ".py", ".cmake", ".in", ".supp", ".dict")
# Paths that lie outside the tree: the build's, the system's, the user's.
FOREIGN_PATH = re.compile(r"^(/|~|\$|:|build[^/]*/|bin/|qrc:|image:|https?:|file:|[a-z]+://|\.\./)")
# Qt's own names (QImageReader, qDebug, QT_QPA_PLATFORM) are not the tree's.
QT_NAME = re.compile(r"^(Q[A-Z]|q[A-Z]|QT_|QSG_|QML_)")
NAME = re.compile(r"^[A-Za-z_][\w]*((::|\.|/)[A-Za-z_~][\w]*)*(<[\w:, ]*>)?(\(.*\))?$")
OFF = re.compile(r"<!--\s*docs-check:\s*off\b")
ON = re.compile(r"<!--\s*docs-check:\s*on\s*-->")


def tracked_files():
    try:
        out = subprocess.run(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"], check=True,
                             capture_output=True, text=True).stdout.split("\n")
        return [f for f in out if f]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for d, dirs, files in os.walk(ROOT):
            dirs[:] = [x for x in dirs if not x.startswith((".git", "build"))]
            found += [os.path.relpath(os.path.join(d, f), ROOT) for f in files]
        return found


def is_doc(path):
    return path in ("README.md", "CONTRIBUTING.md") or (path.startswith("docs/") and path.endswith(".md"))


def build_index(files):
    """The tree's paths (files and folders) and the words of its files."""
    paths, words = set(), set()
    for f in files:
        parts = f.split("/")
        for i in range(1, len(parts) + 1):
            paths.add("/".join(parts[:i]))
        for part in parts:
            words.add(part)
            words.add(os.path.splitext(part)[0])
        # A test's CTest name and target: tests/<area>/…/tst_<name>.cpp is
        # <area>_<name> and tst_<area>_<name> (tests/CMakeLists.txt).
        test = re.match(r"tests/([^/]+)/(?:.*/)?tst_(\w+)\.cpp$", f)
        if test:
            words.add(f"{test[1]}_{test[2]}")
            words.add(f"tst_{test[1]}_{test[2]}")
        if is_doc(f):
            continue
        try:
            with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as handle:
                words.update(re.findall(r"\w+", handle.read()))
        except (IsADirectoryError, FileNotFoundError):
            pass
    return paths, words


def path_exists(span, paths, tops, folders):
    """None when the span is not a path of the tree's kind, else whether it exists."""
    span = span.rstrip(".,;:")
    if FOREIGN_PATH.match(span) or span.startswith(("<", "…")):
        return None
    pattern = re.sub(r"<[^>]*>|…", "\x00", span).rstrip("/")
    if "/" not in pattern:
        # A file name alone: a source file ("http_server.cpp", "outgoing_show.*").
        stem = pattern[: -len(".*")] if pattern.endswith(".*") else os.path.splitext(pattern)[0]
        if not stem or not (pattern.endswith(".*") or pattern.endswith(SOURCE_EXT)):
            return None
    else:
        # A path: of the tree when it starts at a top folder or at a folder
        # of the tree ("net/http", "ui/components/"); else not ours.
        first = pattern.split("/")[0]
        if first not in tops and first not in folders and first != "\x00":
            return None
    regex = re.escape(pattern).replace("\x00", "[^/]*").replace(r"\*", "[^/]*")
    full = re.compile(r"(^|.*/)" + regex + r"$")
    return any(full.match(p) for p in paths)


def names_of(span):
    """The words a code-like span names, or none when it is not one."""
    if "…" in span or " " in span.split("(")[0]:
        return []
    if not NAME.match(span):
        return []
    head = re.sub(r"\(.*\)$", "", span)
    head = re.sub(r"<[^>]*>$", "", head)
    if QT_NAME.match(head):
        return []
    parts = [p for p in re.split(r"::|\.|/", head) if p]
    looks_like_code = ("::" in span or "(" in span or "_" in head or re.search(r"[A-Z]", head)
                       or "." in head)
    if not looks_like_code:
        return []
    if "." in head and "::" not in head and not re.search(r"[A-Z_(]", span):
        return []  # a dotted lower-case word (a domain, a file without a source extension)
    return [p.lstrip("~") for p in parts]


def check(doc, paths, words, tops, folders):
    problems = []
    fenced = False
    off = False
    with open(os.path.join(ROOT, doc), encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            if OFF.search(line):
                off = True
                continue
            if ON.search(line):
                off = False
                continue
            if off:
                continue
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            spans = [line] if fenced else re.findall(r"`([^`]+)`", line)
            # In a table row whose first cell is a folder ("| `app/gallery/` |
            # `renditions/` …"), the row's other folders are inside it.
            row = re.match(r"^\|\s*`([\w./-]+/)`\s*\|", line)
            base = row[1] if row and path_exists(row[1], paths, tops, folders) else None
            for index, span in enumerate(spans):
                if base and index > 0 and span.endswith("/") and span.split("/")[0] not in tops:
                    inside = (path_exists(base + span, paths, tops, folders)
                              or path_exists(base + "*/" + span, paths, tops, folders))
                    if not inside:
                        problems.append((number, span, f"is no folder of {base}"))
                    continue
                span = span.strip()
                if span.startswith(".") and "/" not in span:
                    continue  # a file extension (".h") or a hidden file's name
                # A placeholder ("<screen family>") is one token.
                tokens = re.sub(r"<[^>]*>", "<x>", span).split()
                if fenced or len(tokens) > 1 and not NAME.match(span):
                    # A command: only the tree's paths in it.
                    for token in tokens:
                        if "/" in token and token.split("/")[0] in tops:
                            if path_exists(token, paths, tops, folders) is False:
                                problems.append((number, token, "is no path of the tree"))
                    continue
                code_name = "::" in span or QT_NAME.match(span)
                exists = (path_exists(span, paths, tops, folders)
                          if ("/" in span or "." in span) and not code_name else None)
                if exists is not None:
                    if not exists:
                        problems.append((number, span, "is no path of the tree"))
                    continue
                for name in names_of(span):
                    if name not in words:
                        problems.append((number, span, f"names {name}, which no file of the tree has"))
    return problems


def main():
    files = tracked_files()
    paths, words = build_index(files)
    tops = {f.split("/")[0] for f in files if "/" in f}
    folders = {part for f in files for part in f.split("/")[:-1]}
    docs = sorted(f for f in files if is_doc(f) and os.path.exists(os.path.join(ROOT, f)))
    failed = 0
    for doc in docs:
        for number, span, why in check(doc, paths, words, tops, folders):
            print(f"{doc}:{number}: `{span}` {why}")
            failed += 1
    print(f"check-docs: {len(docs)} docs, {failed} stale name(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
