#!/usr/bin/env bash
# Completes qvr1ctl command lines as bash would and checks what is offered.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail

completion=$(realpath "$1")
# shellcheck source=/dev/null
source "$completion" || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.qvx B.QVX "my site.qvx" notes.txt send.log
mkdir sub

failures=0
checks=0

# The words bash offers for LINE, sorted, one a line. A LINE ending in a
# space completes a new, empty word.
offered() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qvr1ctl
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect LINE WORD...: exactly these words are offered.
expect() {
    local line=$1 got want
    shift
    got=$(offered "$line")
    want=$(printf '%s\n' "$@" | sort)
    checks=$((checks + 1))
    if [[ "$got" != "$want" ]]; then
        failures=$((failures + 1))
        printf 'FAIL "%s"\n  offered: %s\n  wanted:  %s\n' "$line" "$(echo $got)" "$(echo $want)"
    fi
}

# expect_among LINE WORD...: at least these words are offered.
expect_among() {
    local line=$1 got word
    shift
    got=$(offered "$line")
    checks=$((checks + 1))
    for word in "$@"; do
        if ! grep -qxF -- "$word" <<<"$got"; then
            failures=$((failures + 1))
            printf 'FAIL "%s": "%s" not offered (offered: %s)\n' "$line" "$word" "$(echo $got)"
            return
        fi
    done
}

subcommands=(export show diff send read version set-defaults reset key ports sync verify get set new)
qvx=(a.qvx B.QVX "my site.qvx" sub)

# Subcommands
expect "qvr1ctl " "${subcommands[@]}" help --help
expect "qvr1ctl se" send set set-defaults
expect "qvr1ctl help " "${subcommands[@]}"
expect "qvr1ctl help send "

# Options, without those already given
expect "qvr1ctl send a.qvx --" --port --only --log --changes-from --json --progress --quiet --verbose --fast --help
expect "qvr1ctl send a.qvx --port COM1 --log x.txt --" --only --changes-from --json --progress --quiet --verbose --fast --help
expect "qvr1ctl send a.qvx --changes-from a.qvx --" --port --log --json --progress --quiet --verbose --fast --help
expect "qvr1ctl send a.qvx --only system --" --port --log --json --progress --quiet --verbose --fast --help
expect "qvr1ctl read -" --port -o --output --only --log --json --progress --quiet --verbose --fast --help
expect "qvr1ctl version " --port --log --json --progress --quiet --verbose --fast --help
expect "qvr1ctl ports --" --probe --json --help
expect "qvr1ctl verify a.qvx --" --port --only --log --json --progress --quiet --verbose --fast --help
expect "qvr1ctl export a.qvx -" -o --output --help

# --only and its numbers
expect "qvr1ctl send a.qvx --only " all outputs inputs system zone group input
expect "qvr1ctl send a.qvx --only z" zone
expect "qvr1ctl send a.qvx --only zone " 1 2 3 4 5 6 7 8
expect "qvr1ctl send a.qvx --only group " 1 2 3 4
expect "qvr1ctl send a.qvx --only input " 1 2 3 4 5 6 7 8
# The zone number is no file: the file is still to come.
expect "qvr1ctl send --only zone 3 " "${qvx[@]}"
expect "qvr1ctl send --only system " "${qvx[@]}"

# Ports: COM1-COM4, auto, a device server's schemes and every serial device
# of this system
shopt -s nullglob
devices=(/dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*)
shopt -u nullglob
expect "qvr1ctl send a.qvx --port " COM1 COM2 COM3 COM4 auto tcp:// telnet:// rfc2217:// "${devices[@]}"
expect "qvr1ctl verify a.qvx --port rf" rfc2217://
expect "qvr1ctl version --port t" tcp:// telnet://
expect "qvr1ctl read --port CO" COM1 COM2 COM3 COM4
expect "qvr1ctl version --port a" auto

# Files: configuration files where the subcommand takes them, as many as it takes
expect "qvr1ctl show " "${qvx[@]}"
expect "qvr1ctl show my" "my site.qvx"
expect "qvr1ctl diff a.qvx " "${qvx[@]}"
expect "qvr1ctl diff a.qvx B.QVX " --json --help
expect "qvr1ctl sync " "${qvx[@]}"
expect "qvr1ctl send a.qvx " --port --only --log --changes-from --json --progress --quiet --verbose --fast --help
expect "qvr1ctl send --changes-from " "${qvx[@]}"
expect "qvr1ctl read -o " "${qvx[@]}"
expect "qvr1ctl export a.qvx -o " notes.txt sub
expect_among "qvr1ctl send a.qvx --log " notes.txt send.log sub

# Setting keys, and the values of a key, from the setting table
expect "qvr1ctl get a.qvx zone3.l" zone3.level zone3.line_enables
expect "qvr1ctl get a.qvx zone3.level zone3.ma" zone3.max_level
expect "qvr1ctl set a.qvx zone3.l" zone3.level= zone3.line_enables=
expect "qvr1ctl set a.qvx zone1.output_type=" zone1.output_type=Mono zone1.output_type=Stereo
expect "qvr1ctl set a.qvx zone1.output_type=st" zone1.output_type=Stereo
expect "qvr1ctl set a.qvx zone3.level=-2" zone3.level=-2 zone3.level=-20 zone3.level=-21 zone3.level=-22 \
    zone3.level=-23 zone3.level=-24 zone3.level=-25 zone3.level=-26 zone3.level=-27 zone3.level=-28 zone3.level=-29
expect "qvr1ctl set a.qvx zone3.name="
expect "qvr1ctl set a.qvx group2.members=" group2.members=none group2.members={1..8}
# As bash cuts the word where "=" breaks words: the values alone, escaped.
offered_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qvr1ctl
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect_words() {
    local want=$1 got
    shift
    got=$(offered_words "$@" | tr '\n' ' ')
    checks=$((checks + 1))
    if [[ "$got" != "$want" ]]; then
        failures=$((failures + 1))
        printf 'FAIL "%s"\n  offered: %s\n  wanted:  %s\n' "$*" "$got" "$want"
    fi
}
expect_words 'Mono Stereo ' qvr1ctl set a.qvx zone1.output_type =
expect_words 'Stereo ' qvr1ctl set a.qvx zone1.output_type = S
expect_words 'Input\ 3 ' qvr1ctl set a.qvx zone3.source = 'Input\ 3'
expect_words 'Factory ' qvr1ctl set a.qvx system.power_up_mode = f
expect_words ' ' qvr1ctl get a.qvx zone3.source = I

checks=$((checks + 1))
registered=$(complete -p qvr1ctl 2>&1)
if [[ "$registered" != "complete -F _qvr1ctl qvr1ctl" ]]; then
    failures=$((failures + 1))
    echo "FAIL qvr1ctl is not completed by _qvr1ctl: $registered"
fi

echo "completion: $((checks - failures)) passed, $failures failed"
((failures == 0))
