#!/usr/bin/env python3
"""Refuses temporaries with a destructor inside a co_await's full expression.

GCC 12 destroys such a temporary twice when the coroutine resumes (a
double free or a crash long after), so every one of them is given a name
on the line before instead. Without a type checker the kinds that are
known to bite are found by their shape:

  conditional   `a ? b : c` anywhere in the full expression
  lambda        a lambda with captures (`[this] { ... }`, `[=](...)`)
  braced        a braced temporary (`Type{...}`, `std::optional<T>{...}`)
  function      `std::function` named in the expression
  string        a QString made in place (`QString(...)`, `QString::number`,
                `QStringLiteral(...)`, `.arg(...)`, `u"..."_s`)

The awaited call itself and named values passed to it are fine. A line may
carry `// coawait: ok <why>` when a shape above is not a temporary (a
lambda whose closure has no captures needs none: it is not matched).

    scripts/check-coawait.py [folder ...]   (default: app host tests bench fuzz)
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_FOLDERS = ["app", "host", "tests", "bench", "fuzz"]


def blank_literals_and_comments(text):
    """The text with comments, strings and characters blanked (same length,
    newlines kept), so that positions still map to lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(keep_ok_marker(text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:end - 1]) + '"')
            i = end
        elif c in "\"'":
            if c == "'" and i and text[i - 1].isalnum():  # a digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def keep_ok_marker(comment):
    blank = re.sub(r"[^\n]", " ", comment)
    m = re.search(r"coawait:\s*ok", comment)
    if m:
        return blank[: m.start()] + "@COAWAIT_OK" + blank[m.start() + 11:]
    return blank


OPEN, CLOSE = "([{", ")]}"


def closes_block(code, i, at):
    """Whether the `}` at i ends a block of statements before the
    co_await at `at`, rather than a braced value inside its expression."""
    before = code[:i].rstrip()
    after = code[i + 1:at].lstrip()
    return (not before or before[-1] in ";{}") and not (after and after[0] in ",)];.-+*/&|=")


def statement_bounds(code, at):
    """The full expression around the co_await at `at`: from after the
    statement's start (`;`, `{` or `}` at its depth, or the `(` of an `if`,
    `while`, `for` or `switch`) to its end (`;` or the matching `)`)."""
    depth = 0
    i = at - 1
    start = 0
    while i >= 0:
        c = code[i]
        if c == "}" and depth == 0 and closes_block(code, i, at):
            start = i + 1
            break
        if c in CLOSE:
            depth += 1
        elif c in OPEN:
            if depth == 0:
                if c == "(":
                    before = code[:i].rstrip()
                    if re.search(r"\b(if|while|for|switch)\s*$", before) or before.endswith("constexpr"):
                        start = i + 1
                        break
                    # a call's argument list: the expression goes on outside
                    i -= 1
                    continue
                if c == "{":
                    # a braced initialiser or a block: a block starts the statement
                    before = code[:i].rstrip()
                    if (not before or before[-1] in ";{}):" or
                            re.search(r"\b(else|do|try|mutable|noexcept|const|override)$", before) or
                            re.search(r"->\s*[^;{}()=]*$", before)):
                        start = i + 1
                        break
                    i -= 1
                    continue
                i -= 1
                continue
            depth -= 1
        elif c == ";" and depth == 0:
            start = i + 1
            break
        elif c == "}" and depth == 0:
            start = i + 1
            break
        i -= 1
    depth = 0
    j = at
    n = len(code)
    end = n
    while j < n:
        c = code[j]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            if depth == 0:
                end = j
                break
            depth -= 1
        elif c == ";" and depth == 0:
            end = j
            break
        j += 1
    return start, end


LAMBDA = re.compile(r"(?:^|[(,=:{?]|\breturn)\s*\[\s*([^\]\s][^\]]*)\]\s*(?:\(|\{|mutable\b|->)")
BRACED = re.compile(r"(?:[A-Za-z_]\w*|>)\s*\{")
STRING = re.compile(r"\bQString\s*[({]|\bQString::\w+\s*\(|\bQStringLiteral\s*\(|\.arg\s*\(|\"\s*_s\b|\bu\"")
FUNCTION = re.compile(r"\bstd::function\b")
DECLARATOR = re.compile(r"^\s*(?:(?:const|constexpr|static|auto|[\w:]+(?:<[^;=]*>)?[&*]*)\s+)+[&*]*\s*[A-Za-z_]\w*\s*(?=[{=(])")


def findings(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    code = blank_literals_and_comments(text)
    # Strings blanked: shapes inside them no longer count, but QStringLiteral("…")
    # keeps its name and so still counts.
    seen = set()
    for m in re.finditer(r"\bco_await\b", code):
        start, end = statement_bounds(code, m.start())
        if (start, end) in seen:
            continue
        seen.add((start, end))
        expr = code[start:end]
        if "@COAWAIT_OK" in expr or "@COAWAIT_OK" in code[end:code.find("\n", end) + 1 if code.find("\n", end) >= 0 else len(code)]:
            continue
        # A declaration's own braces initialise the named value: not a temporary.
        body = expr
        d = DECLARATOR.match(body)
        if d:
            rest = body[d.end():]
            if rest.lstrip().startswith("{"):
                k = body.index("{", d.end())
                body = body[:k] + " " + body[k + 1:]
        line = text.count("\n", 0, m.start()) + 1
        kinds = []
        if re.search(r"\?(?!\?)", body.replace("?:", "  ")):
            kinds.append("conditional")
        if LAMBDA.search(body):
            kinds.append("lambda with captures")
        braced = [b for b in BRACED.finditer(body) if not re.match(r"(?:return|else|do|try|mutable)\b", b.group(0)) and not body[:b.start()].rstrip().endswith(")")]
        if braced:
            kinds.append("braced temporary")
        if FUNCTION.search(body):
            kinds.append("std::function")
        if STRING.search(code[start:end]):
            kinds.append("QString made in place")
        if kinds:
            yield line, ", ".join(kinds), " ".join(text[start:end].split())[:160]


# (source, kinds it must report or "" for none): the shapes of the faults
# that crashed the program, and the named forms that replace them.
SELF_TEST = [
    ("auto t = co_await pick(self ? self->open : Opener(), std::move(current));", "conditional"),
    ("co_await open(GalleryPreview{items, index});", "braced temporary"),
    ("co_await run([this, id] { return start(id); });", "lambda with captures"),
    ("co_await run(std::function<void()>(f));", "std::function"),
    ("co_await confirm(QStringLiteral(\"End?\"), text);", "QString made in place"),
    ("co_await send(path.arg(id));", "QString made in place"),
    ("const Opener open = self ? self->open : Opener();\nco_await pick(open, std::move(c));", ""),
    ("const auto start = [this, id] { return begin(id); };\nco_await run(start);", ""),
    ("const std::optional<int> n{co_await ask(key)};", ""),
    ("if (!co_await create()) { return; }", ""),
    ("for (int i = 0; i < n; ++i) { items << Item{i}; }\nco_await save(items);", ""),
    ("try { co_await send(request); } catch (const Error& e) { log(QString::number(1)); }", ""),
    ("auto body = [&]() -> QCoro::Task<> { co_await task; };", ""),
    ("co_await run(check); // coawait: ok the helper takes a plain pointer", ""),
    ("co_await write(\"a ? b : c\"); // a string is no conditional", ""),
]


def self_test():
    import tempfile
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for source, expected in SELF_TEST:
            path = Path(folder) / "case.cpp"
            path.write_text("QCoro::Task<> f() {\n" + source + "\n}\n")
            found = ", ".join(kinds for _, kinds, _ in findings(path))
            if found != expected:
                failed += 1
                print(f"self-test: {source!r}: reported {found!r}, expected {expected!r}")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    folders = argv[1:] or DEFAULT_FOLDERS
    bad = 0
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or "build" in path.relative_to(ROOT).parts[:1]:
                continue
            for line, kinds, expr in findings(path):
                bad += 1
                print(f"{path.relative_to(ROOT)}:{line}: {kinds} inside a co_await: {expr}")
    if bad:
        print(f"\n{bad} co_await expression(s) hold a temporary that GCC 12 destroys twice;"
              " give each a named local on the line before.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
