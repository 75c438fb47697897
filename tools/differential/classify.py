#!/usr/bin/env python3
"""Classifies the documents whose hashes differ between two builds of the
differential driver: each is run again with its whole text on both sides,
and each parse section (from one "== " line to the next) is compared.

A differing section is a mend case when the earlier build marked it
"mendable at LINE COLUMN" (it stopped on the ">" of a declaration without a
name, "<??>" or "<? ?>", there: code 4, or code 2 when no element came
before, or code 11 when a first tag was asked for), the header and so the
settings agree, and the rebuilt parser read past that point: it gives a
tree with code 0 or 1, a first tag not found (11), or code 2 or an error
at a later line and column.  Code 2 or an error at or before that point, or
the same result, means the text before the declaration was read
differently: a failure, as is every other difference, shown with its first
differing lines.  A document whose hashes differed but whose texts agree
when run again is counted as unsteady, and fails too: the comparison cannot
be trusted there.

usage: classify.py BASE_DRIVER CURRENT_DRIVER TMPDIR SEEDS_FILE (one seed a line)
Prints the details of the first failures, the mend cases by the rebuilt
parser's code, and a last line: "classified documents N mend-documents N
mend-parses N failed-documents N failed-parses N unsteady N"; one line per
document on the standard error.  Exits 1 when anything failed."""
import re
import subprocess
import sys

SHOWN_FAILURES = 10
CONTEXT_LINES = 3
# Characters shown of a differing line, from this many before the first
# differing one.
SHOWN_WIDTH = 240
CONTEXT_BEFORE = 60


def sections(driver, seed, tmpdir):
    out = subprocess.run([driver, "--full", str(seed), tmpdir], check=True,
                         stdout=subprocess.PIPE).stdout.decode("latin-1")
    result = []
    for line in out.split("\n"):
        if line.startswith("== ") or not result:
            result.append([line])
        else:
            result[-1].append(line)
    return result


# warningNoXMLTagFound gives the place where the parse ended (or failed
# before any element), which must lie past the declaration as an error's
# must; errorFirstTagNotFound and the other codes below it have no such
# place.
NO_ELEMENT_FOUND = 2
FIRST_TAG_NOT_FOUND = 11


def result(section):
    """The code, line and column of a section's "result" line, or None."""
    if len(section) < 2 or not section[1].startswith("result "):
        return None
    return tuple(int(v) for v in section[1].split()[1:4])


MENDABLE = re.compile(r" mendable at (\d+) (\d+)$")


def is_mend(x, y):
    """Whether the difference between base section x and current section y
    is the mend's own: see the module's description."""
    stop = MENDABLE.search(x[0])
    if header(x) != header(y) or not stop:
        return False
    before, after = result(x), result(y)
    if before is None or after is None or before == after:
        return False
    code, line, column = after
    if code < NO_ELEMENT_FOUND or code == FIRST_TAG_NOT_FOUND:
        return True
    return (line, column) > (int(stop.group(1)), int(stop.group(2)))


def header(section):
    return MENDABLE.sub("", section[0])


def first_difference(a, b):
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else "<end>"
        y = b[i] if i < len(b) else "<end>"
        if x != y:
            return i
    return None


def main(argv):
    base, current, tmpdir = argv[1], argv[2], argv[3]
    with open(argv[4]) as f:
        seeds = f.read().split()
    totals = dict(documents=0, mend_documents=0, mend_parses=0, failed_documents=0,
                  failed_parses=0, unsteady=0)
    shown = 0
    mend_codes = {}
    log = sys.stderr
    for seed in seeds:
        totals["documents"] += 1
        a = sections(base, seed, tmpdir + "/base")
        b = sections(current, seed, tmpdir + "/current")
        mends, failures = 0, []
        for i in range(max(len(a), len(b))):
            x = a[i] if i < len(a) else ["<no section>"]
            y = b[i] if i < len(b) else ["<no section>"]
            if header(x) == header(y) and x[1:] == y[1:]:
                continue  # the mark alone differs: the same text
            if is_mend(x, y):
                mends += 1
                code = result(y)[0]
                mend_codes[code] = mend_codes.get(code, 0) + 1
            else:
                failures.append((x, y))
        totals["mend_parses"] += mends
        totals["failed_parses"] += len(failures)
        if mends:
            totals["mend_documents"] += 1
        if failures:
            totals["failed_documents"] += 1
        if not mends and not failures:
            totals["unsteady"] += 1
            print(f"seed {seed}: UNSTEADY, the hashes differed but the texts agree")
            print(f"seed {seed}: unsteady", file=log)
            continue
        print(f"seed {seed}: {mends} mend parses, {len(failures)} failed parses", file=log)
        for x, y in failures:
            if shown >= SHOWN_FAILURES:
                break
            shown += 1
            line = first_difference(x, y)
            print(f"FAILED seed {seed}, section {header(x)}")
            print(f"  (the document: differential --doc {seed}; all: --full {seed})")
            for k in range(line, min(line + CONTEXT_LINES, max(len(x), len(y)))):
                u = x[k] if k < len(x) else "<end>"
                v = y[k] if k < len(y) else "<end>"
                start = max(0, first_difference(u, v) - CONTEXT_BEFORE) if u != v else 0
                cut = "..." if start else ""
                print(f"    base:    {cut}{u[start:start + SHOWN_WIDTH]}")
                print(f"    current: {cut}{v[start:start + SHOWN_WIDTH]}")
    if mend_codes:
        print("mend cases by the rebuilt parser's code: " +
              ", ".join(f"{c}: {n}" for c, n in sorted(mend_codes.items())))
    print("classified documents {documents} mend-documents {mend_documents} "
          "mend-parses {mend_parses} failed-documents {failed_documents} "
          "failed-parses {failed_parses} unsteady {unsteady}".format(**totals))
    return 1 if totals["failed_parses"] or totals["unsteady"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
