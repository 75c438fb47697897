#!/usr/bin/env bash
# `xmltool each` on an input of gigabytes read from a pipe: every record
# comes out once, in order and whole, while the tool holds one record at a
# time.  The input is made on the fly and never stored.
#   each_stream_test.sh XMLTOOL RECORD_FEED PEAK_MEMORY [MEGABYTES]
set -u
tool=${1:?usage: each_stream_test.sh XMLTOOL RECORD_FEED PEAK_MEMORY [MEGABYTES]}
feed=${2:?usage: each_stream_test.sh XMLTOOL RECORD_FEED PEAK_MEMORY [MEGABYTES]}
peak=${3:?usage: each_stream_test.sh XMLTOOL RECORD_FEED PEAK_MEMORY [MEGABYTES]}
# Three gigabytes: past 2 GiB, the most a signed 32-bit count of bytes holds.
megabytes=${4:-3072}
# The most the tool may hold, in kilobytes: the program, the reader's
# buffer and one record of about a kilobyte, far below the input's size.
limit_kb=65536
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

set -o pipefail
count=$("$feed" generate "$megabytes" | "$peak" "$work/peak" "$tool" each rec - |
        "$feed" verify "$megabytes")
status=$?
failed=0
if [ "$status" != 0 ]; then
    echo "FAIL: the records of $megabytes MB did not come through whole (status $status)"
    failed=1
fi
peak_kb=$(cat "$work/peak" 2>/dev/null || echo unknown)
echo "$count records of $megabytes MB; peak resident memory $peak_kb kB"
if ! [ "$peak_kb" -lt "$limit_kb" ] 2>/dev/null; then
    echo "FAIL: peak resident memory $peak_kb kB, limit $limit_kb kB"
    failed=1
fi
[ "$failed" = 0 ]
