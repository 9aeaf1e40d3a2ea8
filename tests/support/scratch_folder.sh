#!/usr/bin/env bash
# A folder of one test run's own under the temporary folder, removed when the run ends, so that script
# tests write nowhere else and can run in parallel, twice at once, and from a build that cannot be
# written.
#   source scratch_folder.sh NAME         sets $scratch for the sourcing script
#   bash scratch_folder.sh NAME COMMAND…  runs COMMAND with SCRATCH set to the folder
name=${1:?a name for the folder}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqx_${name}_XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  shift
  SCRATCH=$scratch "$@"
  exit
fi
