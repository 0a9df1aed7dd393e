#!/usr/bin/env bash
# The Debian package, as a user gets it.
#   package_test.sh build BUILD        scripts/package into BUILD; BUILD/deb-path names the .deb
#   package_test.sh contents BUILD VERSION
#                                      unpacks it and checks what it holds and that it runs
#   package_test.sh lintian BUILD      no lintian error (its other tags are printed)
set -uo pipefail
source_dir=$(realpath "$(dirname "$0")/../..")
mode=$1
build=$2

failures=0
checks=0
check() {
    local what=$1
    shift
    checks=$((checks + 1))
    local output
    if ! output=$("$@" 2>&1); then
        failures=$((failures + 1))
        printf 'FAIL %s\n%s\n' "$what" "$output"
    fi
}
finish() {
    echo "$mode: $((checks - failures)) passed, $failures failed"
    ((failures == 0))
    exit
}

deb_file() {
    local deb
    deb=$(cat "$build/deb-path" 2>/dev/null) && [[ -f "$deb" ]] || {
        echo "no package: run the package_build test first" >&2
        exit 1
    }
    echo "$deb"
}

case "$mode" in
build)
    mkdir -p "$build"
    rm -f "$build/deb-path"
    deb=$(QVR1_PACKAGE_BUILD=$build "$source_dir/scripts/package") || exit 1
    echo "$deb" >"$build/deb-path"
    echo "built $deb"
    ;;

contents)
    version=$3
    deb=$(deb_file)
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root" || exit 1

    check "the package version is the project's ($version)" \
        test "$(dpkg-deb -f "$deb" Version)" = "$version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libqt6core6 libqt6serialport6 libqt6widgets6; do
        check "the package depends on $library, as dpkg-shlibdeps finds" \
            grep -q "$library (>= " <<<"$depends"
    done

    share=$root/usr/share
    files=(
        usr/bin/qvr1config usr/bin/qvr1ctl usr/bin/qvr1sim
        usr/share/applications/qvr1config.desktop
        usr/share/mime/packages/qvr1config.xml
        usr/share/icons/hicolor/scalable/apps/qvr1config.svg
        usr/share/metainfo/uk.co.marlo.qvr1config.metainfo.xml
        usr/share/bash-completion/completions/qvr1ctl
        usr/share/man/man1/qvr1config.1.gz usr/share/man/man1/qvr1ctl.1.gz usr/share/man/man1/qvr1sim.1.gz
        usr/share/doc/qvr1config/README.md usr/share/doc/qvr1config/copyright
        usr/share/doc/qvr1config/changelog.gz usr/share/doc/qvr1config/qvr1ctl.schema.json
        usr/share/ansible/plugins/modules/qvr1.py
    )
    for file in "${files[@]}"; do
        check "the package holds /$file" test -s "$root/$file"
    done
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
    for size in 16 32 48 64 128 256; do
        check "the ${size}x$size icon has that size" \
            test "$(png_size "$share/icons/hicolor/${size}x$size/apps/qvr1config.png")" = "${size}x$size"
    done

    # The programs as installed, on their own.
    check "qvr1ctl --help runs from the package" \
        grep -q '^Usage: qvr1ctl SUBCOMMAND' <<<"$("$root/usr/bin/qvr1ctl" --help)"
    check "qvr1sim --help runs from the package" \
        grep -q -- '--load <FILE.qvx>' <<<"$("$root/usr/bin/qvr1sim" --help)"

    check "the desktop entry is valid" desktop-file-validate "$share/applications/qvr1config.desktop"
    # A double-clicked .qvx opens in the program: the entry takes the file
    # and names the type, and the type is the one of *.qvx.
    desktop=$share/applications/qvr1config.desktop
    check "the desktop entry passes the file it is opened with" grep -qx 'Exec=qvr1config %f' "$desktop"
    check "the desktop entry opens the .qvx type" grep -qx 'MimeType=application/x-qvr1-config;' "$desktop"
    mime=$share/mime/packages/qvr1config.xml
    check "the MIME type description is well-formed XML" xmllint --noout "$mime"
    mime_db=$root/mime-db
    mkdir -p "$mime_db/packages" && cp "$mime" "$mime_db/packages/"
    check "the MIME database takes the type" update-mime-database "$mime_db"
    check "the MIME database knows *.qvx as application/x-qvr1-config" \
        grep -qx 'application/x-qvr1-config:\*\.qvx' "$mime_db/globs"
    check "the package recommends shared-mime-info" \
        grep -q 'shared-mime-info' <<<"$(dpkg-deb -f "$deb" Recommends)"
    check "the package brings no maintainer script of its own for the MIME database" \
        bash -c '! dpkg-deb -I "$1" postinst >/dev/null 2>&1' _ "$deb"
    check "the AppStream data is valid" appstreamcli validate --no-net "$share/metainfo/uk.co.marlo.qvr1config.metainfo.xml"
    newest_release=$(grep -o -m1 '<release version="[^"]*"' "$share/metainfo/uk.co.marlo.qvr1config.metainfo.xml")
    check "the newest AppStream release is $version" test "$newest_release" = "<release version=\"$version\""
    newest_entry=$(zcat "$share/doc/qvr1config/changelog.gz" | head -n1)
    check "the newest changelog entry is $version" grep -q "^qvr1config ($version) " <<<"$newest_entry"

    # What mandb reads for man -k, and a page that man renders without a warning.
    for tool in qvr1config qvr1ctl qvr1sim; do
        page=$share/man/man1/$tool.1.gz
        check "man -k finds $tool" grep -q "\"$tool - " <<<"$(lexgrog "$page")"
        check "man renders $tool's page cleanly" \
            test -z "$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    done
    check "every subcommand of qvr1ctl has its section" \
        test "$(zcat "$share/man/man1/qvr1ctl.1.gz" | grep -c '^\.SS ')" \
        -eq "$("$root/usr/bin/qvr1ctl" --help | grep -c '^  qvr1ctl [a-z-]* ' | awk '{ print $1 - 1 }')"

    # The module as installed documents itself (ansible-doc) and its
    # examples are a play Ansible takes.
    if command -v ansible-doc >/dev/null && python3 -c 'import yaml' 2>/dev/null; then
        check "ansible-doc documents the installed module, and its examples pass --syntax-check" \
            python3 "$source_dir/tests/packaging/ansible_doc_test.py" "$share/ansible/plugins/modules"
    fi
    check "bash completes qvr1ctl with the installed script" \
        bash -c 'source "$1" && test "$(complete -p qvr1ctl)" = "complete -F _qvr1ctl qvr1ctl"' _ \
        "$share/bash-completion/completions/qvr1ctl"
    finish
    ;;

lintian)
    deb=$(deb_file)
    checks=1
    lintian --fail-on error --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges"
    status=${PIPESTATUS[0]}
    if ((status != 0)); then
        failures=1
        echo "FAIL lintian reports errors (exit $status)"
    fi
    finish
    ;;

*)
    echo "usage: package_test.sh build|contents|lintian BUILD [VERSION]" >&2
    exit 2
    ;;
esac
