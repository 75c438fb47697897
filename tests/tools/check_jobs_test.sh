#!/usr/bin/env bash
# `xmltool check -j N`: the files parsed on several threads are reported
# exactly as check reports them one after the other, in the order of the
# command line, with the same exit status.  Small enough to run under the
# thread sanitizer, which is what makes the parallel parses' sharing of the
# library's state visible.
#   check_jobs_test.sh PATH_TO_XMLTOOL
set -u
tool=${1:?usage: check_jobs_test.sh PATH_TO_XMLTOOL}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

. "$here/expect.sh"

write_check_documents
# The encoding decides the caret's column: a Latin-1 file long enough for
# the guess (legacy, one byte a character), a UTF-8 file, and a file too
# short to guess from, parsed under the encoding in force before it.
printf '<r>\xe9\xe9 and some more text</b></r>' > latin1.xml
printf '<r>\xc3\xa9\xc3\xa9 and some more text</b></r>' > utf8.xml
printf '<r>\xc3\xa9</b>' > short.xml
# A big document keeps a thread busy while the others finish after it.
{ printf '<r>'; printf '<a k="%d">text</a>' $(seq 20000); printf '</q>'; } > big.xml
for i in $(seq 12); do printf '<r>\n<x>%d</y>\n</r>' "$i" > "many$i.xml"; done

# same_as_serial NAME ARGS...: check -j N with ARGS prints what check
# without -j prints, and exits the same, for several N.
same_as_serial() {
    local name=$1
    shift
    local want rc
    want=$("$tool" check "$@" 2>&1)
    rc=$?
    for jobs in 1 2 3 16; do
        expect "$name -j $jobs" "$rc" "$want" -- "$tool" check -j "$jobs" "$@"
    done
}

same_as_serial "mixed" good.xml error.xml warn.xml missing.xml good.xml
same_as_serial "strict" --strict good.xml warn.xml
same_as_serial "warnings only" good.xml warn.xml
same_as_serial "all good" good.xml good.xml
same_as_serial "encodings" latin1.xml short.xml utf8.xml short.xml latin1.xml utf8.xml
same_as_serial "big first" big.xml many1.xml good.xml error.xml many2.xml
same_as_serial "many" many*.xml big.xml error.xml many*.xml
same_as_serial "directory" . good.xml
# The serial reports of the encoding files differ by encoding, or the case
# above would not tell a file parsed under the wrong one.
if [ "$("$tool" check latin1.xml short.xml | head -n 1)" != "$("$tool" check utf8.xml short.xml | head -n 1)" ] &&
   [ "$("$tool" check latin1.xml short.xml | sed -n 4p)" != "$("$tool" check utf8.xml short.xml | sed -n 4p)" ]; then
    ok
else
    bad "the encodings do not change the reports"
fi
# Standard input and a pipe by name are read before the parses start.
want=$("$tool" check good.xml - error.xml < error.xml)
expect "stdin -j 2" 1 "$want" -- sh -c "\"$tool\" check -j 2 good.xml - error.xml < error.xml"
expect "-jN" 1 "$want" -- sh -c "\"$tool\" check -j2 good.xml - error.xml < error.xml"
expect "pipe by name -j 2" 1 "${want/<stdin>//dev/stdin}" -- \
    sh -c "cat error.xml | \"$tool\" check -j 2 good.xml /dev/stdin error.xml"

for j in 0 -1 x 1025 99999 '' 2x; do
    expect_usage "check -j '$j'" -- "$tool" check -j "$j" good.xml
done
expect_usage "check -j without value" -- "$tool" check good.xml -j
expect_stderr "check -j without value" "-j needs a number"

finish "check -j"
