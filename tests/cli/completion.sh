#!/usr/bin/env bash
# The bash completion of vk6: a table of command lines and what completing their last word gives,
# then every command and option that `vk6 help` names. Usage: completion.sh VK6 COMPLETION-FILE
set -u
vk6=$1
source "$2"
failed=0

# Prints what completing the last of the words gives, sorted, on one line.
complete_words()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vk6 vk6 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect()
{
    local want=$1
    shift
    local got
    got=$(complete_words "$@")
    if [[ $got != "$want" ]]; then
        echo "completing '$*': got '$got', want '$want'"
        failed=1
    fi
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir sub
touch a.VK6 b.vk6 c.txt

expect "export" vk6 ex
expect "--version" vk6 --v
expect "en ja" vk6 --lang ""
expect "check" vk6 --lang ja ch
expect "a.VK6 b.vk6 sub" vk6 check ""
expect "csv html pdf" vk6 export ""
expect "a.VK6 b.vk6 sub" vk6 export pdf ""
expect "a.VK6 b.vk6 c.txt sub" vk6 export csv a.VK6 ""
expect "--category --lang" vk6 export pdf a.VK6 out.pdf --
expect "a.VK6 b.vk6 sub" vk6 diff a.VK6 ""
expect "--defaults --device --instrument --lang --port --version" vk6 diff a.VK6 --
expect "a.VK6 b.vk6 show sub" vk6 history ""
expect "a.VK6 b.vk6 sub" vk6 history show ""
expect "" vk6 history show a.VK6 ""
expect "a.VK6 b.vk6 sub" vk6 history show a.VK6 abc ""
expect "--instrument --lang" vk6 history --
expect "a.VK6 b.vk6 sub" vk6 apply ""
expect "a.VK6 b.vk6 c.txt sub" vk6 apply a.VK6 ""
expect "--dry-run --lang --output --partial" vk6 apply a.VK6 c.txt --
expect "a.VK6 b.vk6 sub" vk6 apply a.VK6 c.txt --output ""
expect "a.VK6 b.vk6 sub" vk6 textconv ""
expect "" vk6 textconv a.VK6 ""
expect "--no-verify" vk6 write a.VK6 --n
expect "1 10 11 12 13 14 15 16" vk6 read x.VK6 --port 1
expect "A3 A4" vk6 render a.VK6 x.pdf --page ""
expect "a.VK6 b.vk6 c.txt sub" vk6 render a.VK6 ""
expect "H1= H2=" vk6 unit a.VK6 1 --source H
expect "render" vk6 help ren
expect "" vk6 version ""

# Every command of the usage, and every option of each command's usage.
while read -r name; do
    [[ " $(complete_words vk6 "$name") " == *" $name "* ]] ||
        { echo "the command $name is not completed"; failed=1; }
    offered=" $(complete_words vk6 "$name" --) "
    for option in $("$vk6" help "$name" | sed -n '/^options:/,$s/^  \(--[a-z-]*\).*/\1/p'); do
        [[ $offered == *" $option "* ]] ||
            { echo "the option $option of $name is not completed"; failed=1; }
    done
done < <("$vk6" help | sed -n 's/^  vk6 \([a-z]*\).*/\1/p' | sort -u)

exit $failed
