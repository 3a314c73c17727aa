#!/usr/bin/env bash
# Runs scripts/install-deps against stand-ins first on PATH, without network or root:
# a dpkg-query that, like Debian's, exits 1 when a named package is not installed; an
# apt-get that records its calls; a sudo that runs its arguments (the real one's
# secure_path would skip the stand-in apt-get); an id that says who runs it.
# Argument: the source folder.
set -euo pipefail
source=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
failures=0 cases=0

cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/bash
# Every package is installed but those in STUB_MISSING (unknown to dpkg) and
# STUB_REMOVED (removed, its configuration files left).
status=0
for arg in "$@"; do
    case $arg in -*) continue ;; esac
    if [[ " $STUB_MISSING " == *" $arg "* ]]; then
        echo "dpkg-query: no packages found matching $arg" >&2
        status=1
    elif [[ " $STUB_REMOVED " == *" $arg "* ]]; then
        echo "$arg deinstall ok config-files"
    else
        echo "$arg:amd64 install ok installed"
    fi
done
exit $status
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/bash
echo "${DEBIAN_FRONTEND:-interactive} $*" >>"$STUB_LOG"
[[ " $* " == *" $STUB_FAILING "* ]] && exit 100
exit 0
EOF
cat >"$stubs/sudo" <<'EOF'
#!/bin/bash
echo "sudo" >>"$STUB_LOG"
exec "$@"
EOF
cat >"$stubs/id" <<'EOF'
#!/bin/bash
echo "$STUB_UID"
EOF
chmod +x "$stubs"/*

# Runs install-deps once and checks its exit status (0, or "fails" for any other), the
# calls it made (apt-get's as "FRONTEND ARGUMENTS", sudo's as "sudo"), and a text in its
# output ("" for no output at all).
# Arguments: name, uid, packages missing, removed, apt-get command that fails, arguments,
# status, text, calls...
check() {
    local name=$1 uid=$2 missing=$3 removed=$4 failing=$5 args=$6 want_status=$7 want_text=$8
    shift 8
    local log=$stubs/log status=0 output problems=()
    cases=$((cases + 1))
    : >"$log"
    output=$(PATH="$stubs:${STUB_PATH:-$PATH}" STUB_UID=$uid STUB_MISSING=$missing STUB_REMOVED=$removed \
        STUB_FAILING=${failing:-none} STUB_LOG=$log \
        "$source/scripts/install-deps" $args 2>&1) || status=$?
    if [ "$want_status" = 0 ]; then
        [ "$status" = 0 ] || problems+=("exit status $status, not 0")
    else
        [ "$status" != 0 ] || problems+=("exit status 0 for a failure")
    fi
    local want_log=""
    [ $# -eq 0 ] || want_log=$(printf '%s\n' "$@")
    [ "$(cat "$log")" = "$want_log" ] || problems+=("calls
$(cat "$log")
expected
$want_log")
    if [ -n "$want_text" ]; then
        grep -qF "$want_text" <<<"$output" || problems+=("output lacks '$want_text': $output")
    else
        [ -z "$output" ] || problems+=("output when there is nothing to do: $output")
    fi
    if [ ${#problems[@]} -ne 0 ]; then
        printf 'FAIL %s:\n' "$name" >&2
        printf '  %s\n' "${problems[@]}" >&2
        failures=$((failures + 1))
    fi
}

apt="noninteractive -o DPkg::Lock::Timeout=600"
install="$apt install -y -qq --no-install-recommends"
check "some missing" 0 "clang libclang-rt-14-dev" "" "" "" 0 "installing clang libclang-rt-14-dev" \
    "$apt update -qq" "$install clang libclang-rt-14-dev"
check "none missing" 0 "" "" "" "" 0 ""
check "a named one missing, one removed, as a user" 1000 "hello" "lintian" "" "hello" 0 \
    "installing lintian hello" "sudo" "$apt update -qq" "sudo" "$install lintian hello"
check "install fails" 0 "hello" "" install "hello" fails "could not install hello" \
    "$apt update -qq" "$install hello"
check "update fails" 0 "hello" "" update "hello" fails "update failed" "$apt update -qq"

# Node.js: Debian's with npm where no node is found; one from elsewhere is never replaced.
nonode=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$stubs" "$nonode" "$elsewhere"' EXIT
for tool in bash env awk sed grep readlink; do ln -s "$(command -v "$tool")" "$nonode/$tool"; done
printf '#!/bin/sh\necho v22.0.0\n' >"$elsewhere/node"
cp "$elsewhere/node" "$elsewhere/npm"
chmod +x "$elsewhere"/*
STUB_PATH=$nonode check "no node" 0 "nodejs npm" "" "" "" 0 "installing nodejs npm" \
    "$apt update -qq" "$install nodejs npm"
STUB_PATH=$elsewhere:$nonode check "a node from elsewhere" 0 "nodejs npm" "" "" "" 0 ""
echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
