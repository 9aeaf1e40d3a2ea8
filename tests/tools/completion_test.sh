#!/usr/bin/env bash
# The bash completion of vqx, driven as bash drives it (COMP_WORDS, COMP_CWORD): commands, options of
# each command, values of options, and the member names of the document on the line.
# usage: completion_test.sh VQX COMPLETION_SCRIPT
set -u
vqx=$1 script=$2
source "$(dirname "$0")/../support/scratch_folder.sh" completion
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$scratch/bin" "$scratch/src/sub" "$scratch/out"
ln -s "$vqx" "$scratch/bin/vqx"
export PATH=$scratch/bin:$PATH
cd "$scratch" || exit 1
echo '<p>home' >src/index.html
echo '<p>page' >src/sub/page.htm
echo '<p>other' >src/sub/other.htm
echo '<p>spaced' >"src/read me.htm"
vqx pack src -o doc.vqx >/dev/null || exit 1
vqx pack src -o keyed.vqx --key 77 >/dev/null || exit 1
echo '<p>a page of its own' >alone.html

source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
source "$script"

# complete LINE: what Tab offers at the end of LINE, sorted, one a line.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _vqx
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# line | offered words that must all be there | words that must not be
cases=(
  "vqx |list render thumbnail help --version --help|doc.vqx"
  "vqx ren|render|list"
  "vqx help th|thumbnail|help"
  "vqx list --|--long --key --help|--password --width"
  "vqx render doc.vqx --w|--width|--long"
  "vqx pack src --|--key|--SETTING"
  "vqx cat doc.vqx |index.html sub/page.htm sub/other.htm|doc.vqx"
  "vqx cat doc.vqx sub/p|sub/page.htm|sub/other.htm index.html"
  "vqx extract -C out doc.vqx |index.html sub/page.htm|out"
  "vqx text keyed.vqx --key 77 |index.html sub/page.htm|"
  "vqx render doc.vqx -o |doc.vqx src|index.html"
  "vqx render alone.html |alone.html doc.vqx|"
  "vqx list d|doc.vqx|keyed.vqx"
  "vqx compress alone.html --method |LH5 NON|"
  "vqx thumbnail -s ||doc.vqx"
)
for case in "${cases[@]}"; do
  IFS='|' read -r line wanted unwanted <<<"$case"
  offered=$(complete_line "$line")
  for word in $wanted; do
    grep -qxF -- "$word" <<<"$offered" || fail "\"$line\" does not offer $word: $(echo $offered)"
  done
  for word in $unwanted; do
    grep -qxF -- "$word" <<<"$offered" && fail "\"$line\" offers $word: $(echo $offered)"
  done
done
# A name with a space is one word, which bash quotes as it does a file name's.
offered=$(complete_line "vqx cat doc.vqx re")
[ "$offered" = "read me.htm" ] || fail "\"vqx cat doc.vqx re\" offers: $offered"
exit $((failures > 0))
