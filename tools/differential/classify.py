#!/usr/bin/env python3
"""Classifies the documents whose hashes differ between two builds of the
differential driver: each is run again with its whole text on both sides,
and each parse section (from one "== " line to the next) is compared.

A differing section is a mend case when the earlier build marked it
"mendable" (it failed with errorMissingStartTagName on the ">" of a
declaration without a name, "<??>" or "<? ?>") and the rebuilt parser's
result line differs from it; any other difference is a failure, shown with
its first differing lines.  A document whose hashes differed but whose
texts agree when run again is counted as unsteady, and fails too: the
comparison cannot be trusted there.

usage: classify.py BASE_DRIVER CURRENT_DRIVER TMPDIR SEEDS_FILE (one seed a line)
Prints one line per document, the details of the first failures, and a
last line: "classified documents N mend-documents N mend-parses N
failed-documents N failed-parses N unsteady N".  Exits 1 when anything failed."""
import subprocess
import sys

SHOWN_FAILURES = 10
CONTEXT_LINES = 3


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


def header(section):
    return section[0].replace(" mendable", "")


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
    for seed in seeds:
        totals["documents"] += 1
        a = sections(base, seed, tmpdir + "/base")
        b = sections(current, seed, tmpdir + "/current")
        mends, failures = 0, []
        for i in range(max(len(a), len(b))):
            x = a[i] if i < len(a) else ["<no section>"]
            y = b[i] if i < len(b) else ["<no section>"]
            if x == y:
                continue
            if (header(x) == header(y) and "mendable" in x[0] and len(x) > 1
                    and len(y) > 1 and x[1] != y[1]):
                mends += 1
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
            continue
        print(f"seed {seed}: {mends} mend parses, {len(failures)} failed parses")
        for x, y in failures:
            if shown >= SHOWN_FAILURES:
                break
            shown += 1
            line = first_difference(x, y)
            print(f"  FAILED section {header(x)}")
            print(f"  (the document: differential --doc {seed}; all: --full {seed})")
            for k in range(line, min(line + CONTEXT_LINES, max(len(x), len(y)))):
                print("    base:    " + (x[k] if k < len(x) else "<end>")[:300])
                print("    current: " + (y[k] if k < len(y) else "<end>")[:300])
    print("classified documents {documents} mend-documents {mend_documents} "
          "mend-parses {mend_parses} failed-documents {failed_documents} "
          "failed-parses {failed_parses} unsteady {unsteady}".format(**totals))
    return 1 if totals["failed_parses"] or totals["unsteady"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
