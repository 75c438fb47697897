# expect.sh - the checks of the tool's test scripts, sourced by them after
# they have made and entered their work directory $work.  Each check counts
# a pass or prints the failure; `finish NAME` prints the counts and fails
# the script when a check failed.
passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*"; }

# expect NAME STATUS EXPECTED_STDOUT -- COMMAND...
expect() {
    local name=$1 status=$2 want=$3
    shift 4
    local out rc
    out=$("$@" 2>"$work/stderr")
    rc=$?
    if [ "$rc" != "$status" ]; then
        bad "$name: exit status $rc, expected $status (stderr: $(cat "$work/stderr"))"
    elif [ "$out" != "$want" ]; then
        bad "$name: output"$'\n'"$out"$'\n'"expected"$'\n'"$want"
    else
        ok
    fi
}

# expect_stderr NAME PATTERN: the last command's standard error matches.
expect_stderr() {
    if grep -q -- "$2" "$work/stderr"; then ok; else bad "$1: stderr lacks '$2': $(cat "$work/stderr")"; fi
}

# expect_stderr_is NAME TEXT: the last command's standard error is exactly TEXT.
expect_stderr_is() {
    local err
    err=$(cat "$work/stderr")
    if [ "$err" = "$2" ]; then ok; else bad "$1: stderr"$'\n'"$err"$'\n'"expected"$'\n'"$2"; fi
}

# expect_usage NAME -- COMMAND...: a usage error is exit status 2, nothing on
# standard output and one line on standard error that points to --help.
expect_usage() {
    local name=$1
    shift 2
    expect "$name" 2 "" -- "$@"
    local lines
    lines=$(wc -l < "$work/stderr")
    if [ "$lines" = 1 ] && grep -q "^xmltool: .*; try 'xmltool --help'\$" "$work/stderr"; then ok
    else bad "$name: usage message: $(cat "$work/stderr")"; fi
}

# finish NAME: the counts, and the script's exit status.
finish() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}

# The three documents that check is tested on, in the work directory: one
# without fault, one the parser repairs (a warning) and one it refuses.
write_check_documents() {
    printf '<r><a k="v">text</a><b/></r>' > good.xml
    printf '<r><a></r>' > warn.xml
    printf '<r>\n  <a b=>\n</r>' > error.xml
}
