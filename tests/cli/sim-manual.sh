#!/usr/bin/env bash
# Every option in the usage of vk62sim is described in its manual. Usage: sim-manual.sh VK62SIM MANUAL
set -u
failed=0
options=$("$1" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[[ -n $options ]] || { echo "no options in the usage"; exit 1; }
for option in $options; do
    grep -qF -- "${option//-/\\-}" "$2" || { echo "$option is not in $2"; failed=1; }
done
exit $failed
